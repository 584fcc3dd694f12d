#pragma once
// A text progress bar drawn on standard error for the long per-title stages.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A bar of a fixed total that is redrawn in place on its own line: the title, the bar, a
// spinner and the percentage done with two decimals. Every redraw is one write. Use it only
// when standard error is a terminal (stderr_is_terminal); callers print a plain message
// otherwise. Not thread-safe: advance it from one thread at a time.
class ProgressBar {
 public:
  enum class Style { smooth, classic };

  // A bar for `total` steps titled `title`, `width` characters wide, drawn at once.
  ProgressBar(std::size_t total, std::string title, std::size_t width = 20, Style style = default_style());
  // Closes the bar when it is still open.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Counts `steps` more steps done; redraws when the shown percentage changes, at most every
  // 50 ms (the last step always redraws).
  void advance(std::size_t steps = 1);
  // Draws the final state and ends its line; later calls do nothing.
  void close();

  // The line as it would be drawn for `done` of `total` steps with spinner frame `frame`,
  // without the carriage return and the erase code.
  static std::string render(std::string_view title, std::size_t done, std::size_t total, std::size_t width, Style style,
                            std::size_t frame);

  // True when standard error is a terminal.
  static bool stderr_is_terminal();
  // The style to use: classic when one of the parent processes' names holds "cmd.exe",
  // "powershell.exe" or "explorer.exe" and none holds "code.exe" or "windowsterminal.exe"
  // (compared in lower case); smooth otherwise.
  static Style style_for(const std::vector<std::string>& parent_names);
  // The style for the current process's parents.
  static Style default_style();
  // The names of the current process's parent processes, nearest first; empty where the
  // platform does not tell.
  static std::vector<std::string> parent_process_names();

 private:
  void draw(bool final);

  std::size_t total_;
  std::size_t done_ = 0;
  std::string title_;
  std::size_t width_;
  Style style_;
  std::size_t frame_ = 0;
  long long shown_hundredths_ = -1;
  std::chrono::steady_clock::time_point last_draw_{};
  bool open_ = true;
};
