#pragma once
// Captures what the code under test prints on standard error, and feeds standard input empty
// lines so that console pauses (trace pauses included) return at once.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "test_support.hpp"

namespace test_support {

// Sends standard error to a file and reads standard input from one for the object's lifetime.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    write_file(dir_ / "in.txt", std::string(4096, '\n'));
    std::fflush(stderr);
    std::cerr.flush();
    saved_err_ = dup(2);
    saved_in_ = dup(0);
    const int err = open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open((dir_ / "in.txt").c_str(), O_RDONLY);
    dup2(err, 2);
    dup2(in, 0);
    close(err);
    close(in);
  }
  ~ConsoleCapture() { restore(); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written to standard error so far, as written; ends the capture.
  std::string text() {
    restore();
    return read_file(dir_ / "err.txt");
  }

 private:
  void restore() {
    if (saved_err_ < 0) return;
    std::fflush(stderr);
    std::cerr.flush();
    dup2(saved_err_, 2);
    dup2(saved_in_, 0);
    close(saved_err_);
    close(saved_in_);
    saved_err_ = saved_in_ = -1;
    std::cin.clear();
  }

  TempDir dir_;
  int saved_err_ = -1;
  int saved_in_ = -1;
};

// `text` without ANSI escape sequences (colours and the line-overwrite code).
inline std::string without_escapes(const std::string& text) {
  static const Pattern ESCAPES("\x1b(?:\\[[0-9;]*[A-Za-z]|M)");
  return ESCAPES.remove(text);
}

// True when the line of the raw console text `raw` that holds the last `line` begins with the
// line-overwrite code, so that it took the place of the line printed before it.
inline bool printed_over_previous_line(const std::string& raw, const std::string& line) {
  const std::size_t at = raw.rfind(line);
  if (at == std::string::npos) return false;
  const std::size_t line_end = raw.rfind('\n', at);
  const std::size_t start = line_end == std::string::npos ? 0 : line_end + 1;
  return raw.compare(start, Font::overwrite.size(), Font::overwrite) == 0;
}

// A console capture whose text comes without ANSI escape sequences.
class PlainConsoleCapture : public ConsoleCapture {
 public:
  // Everything written to standard error so far, without console codes; ends the capture.
  std::string text() { return without_escapes(ConsoleCapture::text()); }
};

// `text` with every run of white space made one space, so that wrapped messages can be found.
inline std::string flat(const std::string& text) {
  static const Pattern SPACES("\\s+");
  return SPACES.sub(text, " ");
}

// The text with every run of spaces, tabs and line breaks made one space, and none at either
// end, so that a check does not depend on where the console printer wrapped a message.
inline std::string squash(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace test_support
