#pragma once
// Console output on standard error, console formatting codes, and small shared helpers.

#include <string>
#include <string_view>

// Console formatting codes (ANSI escape sequences); empty where the console lacks them.
struct Font {
  static const std::string success, success_bold, warning, warning_bold, error, error_bold, heading,
      heading_bold, subheading, subheading_bold, disabled, bold, bold_end, italic, italic_end,
      underline, underline_end, plain, end, overwrite;
  // Short names used inside message texts.
  static const std::string &b, &be, &d, &i, &ie, &u, &ue;
};

// How one message is printed; every field has the printer's default.
struct PrintOptions {
  bool wrap = true;
  std::string_view level = "";  // "warning", "error", "success", "disabled", "heading", "subheading"
  int indent = 2;
  bool section = false;
  bool pause = false;
  bool overwrite = false;
  std::string_view end = "\n";
  bool flush = false;
};

// Prints one message on standard error, wrapped at 95 columns, with one write per message.
void eprint(std::string_view text = "", const PrintOptions& options = {});
// Shorthand: eprint(text, {.level = level}).
void eprint(std::string_view text, std::string_view level);

// Ends a run with an exit status; thrown by library code and caught by the entry's main.
struct ExitStatus {
  int status = 0;
};

// Ends a run started from the window application quietly, at the points where a command-line
// run ends the process.
struct ExitPellix {
  int status = 0;
};

// Ends the run with `status`: throws ExitPellix in a window-started run, ExitStatus otherwise.
[[noreturn]] void exit_run(int status, bool gui_run);
