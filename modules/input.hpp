#pragma once
// The run options record and the command line that fills it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/catalogues.hpp"
#include "modules/user_input.hpp"

// Parses the process's command line (argv without modification) into a UserInput; prints its
// messages on standard error and ends the run (by throwing ExitStatus) at a refusal: status 0
// after the help (-h, --help, -?, printed on standard output), 1 after a refused combination,
// a missing input, an output path that is a file or an invalid trace, 2 after an option or value
// that the parser does not accept. Reads the working folder for the .dev marker and relative paths.
UserInput check_input(int argc, const char* const* argv);
// The same with the arguments as texts; args[0] is the program as it was started.
UserInput check_input(const std::vector<std::string>& args);
// True when a word of the command line is an option that keeps the whole run in the calling
// thread (--singlecpu, --trace); reads the words alone, without parsing or printing anything.
bool asks_for_one_thread(int argc, const char* const* argv);

// The path to use for a custom data file option: `path` when it names an existing file (after
// printing "• Custom <kind> found: ..."), else the empty text, with a warning when `path` was
// given (the empty text given names no file either). `kind` is the words used in the messages,
// such as "clone list".
std::string validate_user_file(const std::optional<std::string>& path, std::string_view kind);

// The program name shown in usage texts: the last component of the path it was started by.
std::string program_name(const char* argv0);
// The short description printed when the program is started without arguments (print it at
// plain level with indent 0).
std::string description_text();
// The usage printed after the description when the program is started without arguments (print
// it unwrapped at plain level): an empty line, "Usage: ...", the update form and "Type ... -h".
std::string bare_usage_text(std::string_view program_name);
// Prints the description and the bare usage on standard error, as a run without arguments does.
void print_bare_usage(std::string_view program_name);
// The parser's usage heading, printed before its error messages and at the top of the help.
std::string usage_text(std::string_view program_name);
// The whole help screen that -h prints on standard output.
std::string help_text(std::string_view program_name);
