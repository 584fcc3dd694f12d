#pragma once
// The run options record of the input unit (input.hpp, whose command line fills it), in a header
// of its own so that the settings object, which carries it, needs nothing of the parser.

#include <string>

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
  // Whether the run may ask to download missing clone lists and metadata. The window clears it
  // on every request of a queue but the first, so the question comes once per queue.
  bool offer_missing_data = true;

  // Applies the constructor rules after the fields are set: no_mia forces label_mia,
  // retroachievements forces label_retro, and a trace is checked (an invalid one ends the run)
  // and, when valid, forces single_cpu.
  void apply_rules();
};
