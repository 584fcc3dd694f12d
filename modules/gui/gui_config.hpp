#pragma once

// Saving the window's settings into config/user-config.yaml and the shown system's settings
// file, the table of option words and exclusion letters that ties each check box to its word,
// and the run requests built from the Global widgets.
// Everything here runs on the GUI thread.

#include <QCheckBox>
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/input.hpp"

class QWidget;

// One exclusion check box (`checkBox<S>Exclude<item>`), its letter and its run field.
struct ExclusionBox {
  std::string_view item;
  char letter;
  bool UserInput::*field;
};

// The 19 exclusion boxes in the order their letters are written (by lower-case form).
inline constexpr std::array<ExclusionBox, 19> EXCLUSION_BOXES = {{
    {"Applications", 'a', &UserInput::no_applications},   {"Audio", 'A', &UserInput::no_audio},
    {"BadDumps", 'b', &UserInput::no_bad_dumps},          {"BIOS", 'B', &UserInput::no_bios},
    {"Coverdiscs", 'c', &UserInput::no_coverdiscs},       {"Demos", 'd', &UserInput::no_demos},
    {"AddOns", 'D', &UserInput::no_add_ons},              {"Educational", 'e', &UserInput::no_educational},
    {"Aftermarket", 'f', &UserInput::no_aftermarket},     {"Games", 'g', &UserInput::no_games},
    {"MIA", 'k', &UserInput::no_mia},                     {"Manuals", 'm', &UserInput::no_manuals},
    {"Multimedia", 'M', &UserInput::no_multimedia},       {"BonusDiscs", 'o', &UserInput::no_bonus_discs},
    {"Pirate", 'p', &UserInput::no_pirate},               {"Preproduction", 'P', &UserInput::no_preproduction},
    {"Promotional", 'r', &UserInput::no_promotional},     {"Unlicensed", 'u', &UserInput::no_unlicensed},
    {"Video", 'v', &UserInput::no_video},
}};

// One option check box (`checkBox<S><item>`), its settings word, its run field and the letter
// it adds to output file names ('\0' for none).
struct OptionBox {
  std::string_view item;
  std::string_view word;
  bool UserInput::*field;
  char letter;
};

// The 21 option boxes in the order their words are written.
inline constexpr std::array<OptionBox, 21> OPTION_BOXES = {{
    {"OptionsPreferRetro", "c", &UserInput::retroachievements, 'c'},
    {"OptionsDisable1G1R", "d", &UserInput::no_1g1r, 'd'},
    {"OptionsMIA", "labelmia", &UserInput::label_mia, '\0'},
    {"OptionsRetroAchievements", "labelretro", &UserInput::label_retro, '\0'},
    {"OptionsLegacy", "legacy", &UserInput::legacy, 'x'},
    {"Options1G1RNames", "listnames", &UserInput::list_names, '\0'},
    {"OptionsUseMachine", "machine", &UserInput::machine_not_game, '\0'},
    {"OptionsDisableOverrides", "nooverrides", &UserInput::no_overrides, '\0'},
    {"OptionsPreferOldest", "o", &UserInput::oldest, 'o'},
    {"OptionsOriginalHeader", "originalheader", &UserInput::original_header, '\0'},
    {"OptionsPreferRegions", "r", &UserInput::region_bias, 'r'},
    {"OptionsSplitRegions", "regionsplit", &UserInput::output_region_split, '\0'},
    {"OptionsRemovesDat", "removesdat", &UserInput::output_remove_dat, '\0'},
    {"ReplaceInputDats", "replace", &UserInput::replace, '\0'},
    {"OptionsKeepRemove", "report", &UserInput::report, '\0'},
    {"OptionsAlreadyProcessed", "reprocess", &UserInput::reprocess_dat, '\0'},
    {"OptionsDisableMultiCPU", "singlecpu", &UserInput::single_cpu, '\0'},
    {"OptionsPauseWarnings", "warningpause", &UserInput::warningpause, '\0'},
    {"OptionsReportWarnings", "warnings", &UserInput::verbose, '\0'},
    {"OptionsDemoteUnlicensed", "y", &UserInput::demote_unl, 'y'},
    {"OptionsModernPlatforms", "z", &UserInput::modern, 'z'},
}};

// The compilations letters by combo index (index 0 has none).
inline const std::array<std::string, 4> COMPILATIONS_LETTERS = {"", "i", "k", "o"};

// The explanation text of a compilations combo index (COMPILATIONS_DEFAULT for any other).
const std::string& compilations_explanation(int index);

// The check box named `checkBox` + scope word + `item` on the window, or null.
QCheckBox* scope_checkbox(QWidget* window, bool system_scope, std::string_view item);
// The exclusion box of `item` in one scope, or null.
QCheckBox* exclusion_checkbox(QWidget* window, bool system_scope, std::string_view item);

// The letters of the checked exclusion boxes of one scope, in table order.
std::string exclusion_letters(QWidget* window, bool system_scope);

// The settings entries of one scope's exclusion and option controls: the option words, then
// "compilations: <letter>" (not for index 0), "trace: \"<escaped>\"" (box checked and field not
// empty) and "exclude:" with the letters.
std::vector<std::string> option_entries(QWidget* window, bool system_scope);

// Sets one scope's exclusion and option controls from settings entries (words, "exclude",
// "compilations" and "trace" entries), leaving unnamed controls as they are; also sets the
// three-state Unlicensed (all) box and the compilations explanation. Applies no enable rule.
void apply_option_entries(QWidget* window, bool system_scope, const SettingsEntries& entries);

// The values of one save that the run requests use.
struct SaveValues {
  std::string clone_lists_folder;
  std::string metadata_folder;
  std::string mia_folder;
  std::string ra_folder;
  std::string clone_list_metadata_url;
};

// Saves the settings files from the widgets: the Go button rule, the compilations
// explanations, config/user-config.yaml, then the shown system's file (when `config.system_name`
// is set). `settings_window`, when given, is the Settings dialog whose folder labels stand in
// for the window's folder fields. With `run_pellix` it then queues the run requests (with
// `update_clone_list` they ask for the update). A file that cannot be written is reported on the
// console and ends the save there; returns false then.
bool write_config(MainWindow* main_window, DatDetails& dat_details, Config& config,
                  QWidget* settings_window = nullptr, bool run_pellix = false, bool update_clone_list = false);

// The run requests of one save: one per listed DAT in the order they were added, or one
// update-only request when none is listed. Refuses (empty result, warning printed) a Global
// trace that is no valid regular expression.
std::vector<UserInput> run_requests(MainWindow* main_window, const DatDetails& dat_details,
                                    const SaveValues& values, bool update_clone_list);

// The option letters of output file names for the Global controls: " (-" + sorted letters + ")"
// or empty.
std::string option_letters(MainWindow* main_window, bool local_names);
