/*
 * Defines the strings behind the console codes, a printer that writes to standard error and the
 * throw that ends a run. The strings are built at program start from ESC, which stands first
 * because objects in one source file are initialised in order of definition. The short names are
 * references bound to the long ones.
 */
#include "modules/utils.hpp"

#include <unistd.h>

#include <string>

namespace {
const std::string ESC = "\x1b";
}

const std::string Font::success = ESC + "[0m" + ESC + "[92m";
const std::string Font::success_bold = ESC + "[1m" + ESC + "[92m";
const std::string Font::warning = ESC + "[0m" + ESC + "[93m";
const std::string Font::warning_bold = ESC + "[1m" + ESC + "[93m";
const std::string Font::error = ESC + "[0m" + ESC + "[91m";
const std::string Font::error_bold = ESC + "[1m" + ESC + "[91m";
const std::string Font::heading = ESC + "[0m" + ESC + "[36m";
const std::string Font::heading_bold = ESC + "[1m" + ESC + "[36m";
const std::string Font::subheading = ESC + "[0m" + ESC + "[35m";
const std::string Font::subheading_bold = ESC + "[1m" + ESC + "[35m";
const std::string Font::disabled = ESC + "[90m";
const std::string Font::bold = ESC + "[1m";
const std::string Font::bold_end = ESC + "[22m";
const std::string Font::italic = ESC + "[3m";
const std::string Font::italic_end = ESC + "[23m";
const std::string Font::underline = ESC + "[4m";
const std::string Font::underline_end = ESC + "[24m";
// Ends bold, italic and underline but leaves the colour on, where `end` resets everything.
const std::string Font::plain = ESC + "[22m" + ESC + "[23m" + ESC + "[24m";
const std::string Font::end = ESC + "[0m";
// ESC M moves the cursor up one line and ESC [2K clears it, so the next text takes the previous
// line's place.
const std::string Font::overwrite = ESC + "M" + ESC + "[2K";
const std::string& Font::b = Font::bold;
const std::string& Font::be = Font::bold_end;
const std::string& Font::d = Font::disabled;
const std::string& Font::i = Font::italic;
const std::string& Font::ie = Font::italic_end;
const std::string& Font::u = Font::underline;
const std::string& Font::ue = Font::underline_end;

// Placeholder printer: the full wrapping printer replaces it.
void eprint(std::string_view text, const PrintOptions& options) {
  // Text and ending are joined first so that both leave in one write.
  std::string message(text);
  message += options.end;
  ssize_t ignored = write(2, message.data(), message.size());
  (void)ignored;
}

void eprint(std::string_view text, std::string_view level) { eprint(text, PrintOptions{.level = level}); }

void exit_run(int status, bool gui_run) {
  if (gui_run) throw ExitPellix{status};
  throw ExitStatus{status};
}
