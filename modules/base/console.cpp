/*
 * Turns message text and options into coloured output on standard error, and reads answers from
 * standard input. Each eprint call builds its whole output, hands it to write_text and then raises
 * a counter shared by all threads. ProgressLine compares that counter with its own copy to decide
 * whether its line may still be replaced. The yes/no questions repeat a printing callback and
 * read_line until an answer fits. The Font strings are filled from OLD_WINDOWS, so that flag must
 * stay defined above them.
 */
#include "modules/base/console.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <string>

#include "modules/base/console_platform.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/text.hpp"

namespace {

// Read once, before the codes below are filled.
const bool OLD_WINDOWS = old_windows();

// Old consoles get empty codes, so callers can join them into a text without checking.
std::string code(std::string_view sequence) { return OLD_WINDOWS ? std::string() : std::string(sequence); }

// Takes text rather than a char because "─" is three bytes in UTF-8.
std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t n = 0; n < count; ++n) out += piece;
  return out;
}

const std::string_view SECTION_BAR = "│  ";

// The view returned points into the static Font strings, so it stays valid. An empty or unknown
// level gets the reset code.
std::string_view colour_prefix(std::string_view level) {
  if (level == "warning") return Font::warning;
  if (level == "error") return Font::error;
  if (level == "success") return Font::success;
  if (level == "disabled") return Font::disabled;
  if (level == "heading") return Font::heading_bold;
  if (level == "subheading") return Font::subheading;
  return Font::end;
}

}  // namespace

// The leading 0 code drops any style still in force; the bold variants start with 1 instead and
// reset nothing.
const std::string Font::success = code("\x1b[0m\x1b[92m");
const std::string Font::success_bold = code("\x1b[1m\x1b[92m");
const std::string Font::warning = code("\x1b[0m\x1b[93m");
const std::string Font::warning_bold = code("\x1b[1m\x1b[93m");
const std::string Font::error = code("\x1b[0m\x1b[91m");
const std::string Font::error_bold = code("\x1b[1m\x1b[91m");
const std::string Font::heading = code("\x1b[0m\x1b[36m");
const std::string Font::heading_bold = code("\x1b[1m\x1b[36m");
const std::string Font::subheading = code("\x1b[0m\x1b[35m");
const std::string Font::subheading_bold = code("\x1b[1m\x1b[35m");
const std::string Font::disabled = code("\x1b[90m");
const std::string Font::bold = code("\x1b[1m");
// Code 22 ends bold but not the colour, so a bold word inside a warning leaves the rest in the
// warning's colour.
const std::string Font::bold_end = code("\x1b[22m");
const std::string Font::italic = code("\x1b[3m");
const std::string Font::italic_end = code("\x1b[23m");
const std::string Font::underline = code("\x1b[4m");
const std::string Font::underline_end = code("\x1b[24m");
const std::string Font::plain = code("\x1b[22m\x1b[23m\x1b[24m");
const std::string Font::end = code("\x1b[0m");
// Kept even on old consoles: there the escape characters show instead of replacing the line.
const std::string Font::overwrite = "\x1bM\x1b[2K";
const std::string& Font::b = Font::bold;
const std::string& Font::be = Font::bold_end;
const std::string& Font::d = Font::disabled;
const std::string& Font::i = Font::italic;
const std::string& Font::ie = Font::italic_end;
const std::string& Font::u = Font::underline;
const std::string& Font::ue = Font::underline_end;

// A console that cannot be written to has no one to tell, so a failed write is dropped.
void write_text(int fd, std::string_view text) { write_all(fd, text); }

bool read_line(std::string& line) {
  if (!std::getline(std::cin, line)) {
    // At the end of input getline may leave the old text in place, so it is cleared here.
    line.clear();
    return false;
  }
  // Without this, "y" from input with CRLF line ends would never equal "y" in ask_yes_no.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

namespace {

std::atomic<std::uint64_t> printed_messages{0};

}  // namespace

std::uint64_t printed_message_count() { return printed_messages.load(); }

std::string error_line(std::string_view message) {
  return "• " + Font::b + "Error" + Font::be + ": " + std::string(message);
}

ProgressLine::ProgressLine(std::string_view text, const PrintOptions& options) {
  eprint(text, options);
  // Taken after its own print, so the count matches in done() only if no eprint call has finished
  // since.
  printed_before_done_ = printed_message_count();
}

void ProgressLine::done(std::string_view text, PrintOptions options) const {
  options.overwrite = printed_message_count() == printed_before_done_;
  eprint(text, options);
}

void eprint(std::string_view text, const PrintOptions& options) {
  // A negative indent counts as zero, which keeps it from becoming a huge string length.
  const std::string indent_text = text.empty() ? std::string() : std::string(std::max(options.indent, 0), ' ');
  const std::string_view bar = options.section ? SECTION_BAR : std::string_view();

  std::string message;
  if (options.overwrite) message += Font::overwrite;
  message += colour_prefix(options.level);
  message += text;
  message += Font::end;

  // The whole output of one message goes out in one write, so that messages of two threads
  // never mix inside a line.
  std::string out;
  // Unwrapped messages get no indent, no rules and none of the extra blank lines for headings and
  // errors.
  if (!options.wrap) {
    out += bar;
    out += message;
    out += options.end;
  } else {
    if (options.level == "heading") {
      out += "\n\n" + Font::heading_bold + repeat("─", CONSOLE_WIDTH) + Font::end + "\n";
    } else if (options.level == "subheading") {
      out += "\n" + Font::subheading + repeat("─", 60) + Font::end + "\n";
    }
    if (options.level == "error") out += "\n";
    out += bar;
    out += wrap_text(message, CONSOLE_WIDTH, std::string(bar) + indent_text);
    out += options.end;
    if (options.level == "heading") out += "\n\n";
  }
  if (options.pause) {
    // The message's own end is already in place, so with the default "\n" this leaves a blank line
    // before the prompt.
    if (!text.empty()) out += "\n";
    out += Font::disabled + "Press enter to continue" + Font::end + "\n";
  }
  write_text(2, out);
  ++printed_messages;
  if (options.pause) {
    std::string ignored;
    // At the end of input this returns at once, so a pause cannot hang an unattended run.
    read_line(ignored);
  }
}

void eprint(std::string_view text, std::string_view level) { eprint(text, PrintOptions{.level = level}); }

bool ask_yes_no(const std::function<void()>& ask) {
  std::string answer;
  while (true) {
    ask();
    // Returning here keeps the loop from asking forever once input has ended. Other answers, such
    // as "Y" or "yes", ask again.
    if (!read_line(answer)) return false;
    if (answer == "y") return true;
    if (answer == "n") return false;
  }
}

bool ask_yes_no(std::string_view question, const PrintOptions& options) {
  return ask_yes_no([&] { eprint(question, options); });
}

std::string none_text() { return Font::disabled + "None" + Font::end; }

// to_chars without a format gives the shortest text that reads back to the same value: 0.1 gives
// "0.1" and 3.0 gives "3".
std::string number_text(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (error != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}
