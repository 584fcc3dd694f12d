#pragma once
// The run options record and the command line that fills it.

#include <string>
#include <string_view>
#include <vector>

// Every option of one run. The command line fills it through check_input(); the window
// application fills the fields itself and then calls apply_rules().
struct UserInput {
  std::string input_file_name;
  bool update = false;
  bool no_1g1r = false;
  bool filter_languages = false;
  bool oldest = false;
  bool retroachievements = false;
  bool local_names = false;
  bool region_bias = false;
  bool legacy = false;
  bool demote_unl = false;
  bool modern = false;
  std::string compilations;
  bool no_applications = false;
  bool no_audio = false;
  bool no_bad_dumps = false;
  bool no_bios = false;
  bool no_coverdiscs = false;
  bool no_demos = false;
  bool no_add_ons = false;
  bool no_educational = false;
  bool no_aftermarket = false;
  bool no_games = false;
  bool no_mia = false;
  bool no_manuals = false;
  bool no_multimedia = false;
  bool no_bonus_discs = false;
  bool no_pirate = false;
  bool no_preproduction = false;
  bool no_promotional = false;
  bool no_unlicensed = false;
  bool no_video = false;
  std::string clone_list;
  std::string user_config;
  std::string metadata;
  std::string mia;
  std::string ra;
  bool no_overrides = false;
  bool list_names = false;
  bool report = false;
  bool machine_not_game = false;
  bool label_mia = false;
  bool label_retro = false;
  bool original_header = false;
  std::string output_folder_name;
  bool user_output_folder = false;
  bool output_region_split = false;
  bool output_remove_dat = false;
  bool replace = false;
  bool reprocess_dat = false;
  bool verbose = false;
  bool warningpause = false;
  bool single_cpu = false;
  std::string trace;
  std::string excludes;
  bool dev_mode = false;
  std::string user_options;
  std::string user_clone_list_location;
  std::string user_clone_list_metadata_download_location;
  std::string user_metadata_location;
  std::string user_mia_location;
  std::string user_ra_location;
  bool test = false;
  // True when the record was built for a run started from the window application.
  bool gui_run = false;

  // Applies the constructor rules after the fields are set: no_mia forces label_mia,
  // retroachievements forces label_retro, and a trace is checked (an invalid one ends the run)
  // and, when valid, forces single_cpu.
  void apply_rules();
};

// Parses the process's command line (argv without modification) into a UserInput; prints its
// messages on standard error and ends the run (by throwing ExitStatus) at a refusal: status 0
// after the help (-h, --help, -?, printed on standard output), 1 after a refused combination,
// a missing input, an output path that is a file or an invalid trace, 2 after an option or value
// that the parser does not accept. Reads the working folder for the .dev marker and relative paths.
UserInput check_input(int argc, const char* const* argv);
// The same with the arguments as texts; args[0] is the program as it was started.
UserInput check_input(const std::vector<std::string>& args);

// The path to use for a custom data file option: `path` when it names an existing file (after
// printing "• Custom <kind> found: ..."), else the empty text, with a warning when `path` was
// given. `kind` is the words used in the messages, such as "clone list".
std::string validate_user_file(const std::string& path, std::string_view kind);

// `path` made absolute against the working folder, with symbolic links and "." and ".." parts
// resolved; the path need not exist. The empty text gives the working folder.
std::string absolute_path(std::string_view path);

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
