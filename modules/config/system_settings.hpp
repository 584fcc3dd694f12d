#pragma once
// Importing a system's settings file (config/systems/<system>.yaml) into the run's settings and
// options, and reading values and override markers of settings sections.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/constants.hpp"

// One exclusion letter of an `exclude` entry and the switch it sets.
struct ExclusionLetter {
  char letter;
  bool UserInput::*field;
};

// The exclusion letters, in the order in which they are tested (the command line's letters).
inline constexpr std::array<ExclusionLetter, 19> EXCLUSION_LETTERS = {{
    {'a', &UserInput::no_applications}, {'A', &UserInput::no_audio},       {'b', &UserInput::no_bad_dumps},
    {'B', &UserInput::no_bios},         {'c', &UserInput::no_coverdiscs},  {'d', &UserInput::no_demos},
    {'D', &UserInput::no_add_ons},      {'e', &UserInput::no_educational}, {'f', &UserInput::no_aftermarket},
    {'g', &UserInput::no_games},        {'k', &UserInput::no_mia},         {'m', &UserInput::no_manuals},
    {'M', &UserInput::no_multimedia},   {'o', &UserInput::no_bonus_discs}, {'p', &UserInput::no_pirate},
    {'P', &UserInput::no_preproduction}, {'r', &UserInput::no_promotional}, {'u', &UserInput::no_unlicensed},
    {'v', &UserInput::no_video},
}};

// One option word of the "exclusions and options" section, the switch it sets and the letter
// it adds to the option letters of output file names ('\0' for none).
struct OptionWord {
  std::string_view word;
  bool UserInput::*field;
  char letter;
};

// The option words of the "exclusions and options" section.
inline constexpr std::array<OptionWord, 20> OPTION_WORDS = {{
    {"c", &UserInput::retroachievements, 'c'},
    {"d", &UserInput::no_1g1r, 'd'},
    {"legacy", &UserInput::legacy, 'x'},
    {"listnames", &UserInput::list_names, '\0'},
    {"report", &UserInput::report, '\0'},
    {"machine", &UserInput::machine_not_game, '\0'},
    {"labelmia", &UserInput::label_mia, '\0'},
    {"labelretro", &UserInput::label_retro, '\0'},
    {"o", &UserInput::oldest, 'o'},
    {"originalheader", &UserInput::original_header, '\0'},
    {"nooverrides", &UserInput::no_overrides, '\0'},
    {"r", &UserInput::region_bias, 'r'},
    {"regionsplit", &UserInput::output_region_split, '\0'},
    {"removesdat", &UserInput::output_remove_dat, '\0'},
    {"reprocess", &UserInput::reprocess_dat, '\0'},
    {"singlecpu", &UserInput::single_cpu, '\0'},
    {"warningpause", &UserInput::warningpause, '\0'},
    {"warnings", &UserInput::verbose, '\0'},
    {"y", &UserInput::demote_unl, 'y'},
    {"z", &UserInput::modern, 'z'},
}};

// The value of `key` in a settings section: the first single-entry map that has it.
// With `is_path`: its value, or "" when that equals the absolute, resolved `default_value`;
// without such an entry, the absolute, resolved `default_value` ("" for an empty default).
// Without `is_path`: its value, or "" when that equals `default_value`; without such an entry,
// `default_value`.
std::string get_config_value(const SettingsEntries& config_object, const std::string& key,
                             const std::string& default_value, bool is_path = true);

// True when `entries` holds the single-entry map `key` with exactly the text `value` (the letter
// case counts).
bool has_marker_value(const SettingsEntries& entries, std::string_view value, const std::string& key = OVERRIDE_KEY);

// True when the override marker `key` of a system settings section counts: `entries` holds the
// single-entry map `key` with exactly the text "true" ("True", "false" or any other text does not).
bool has_override_marker(const SettingsEntries& entries, const std::string& key = OVERRIDE_KEY);

// True when `entry` is an override marker of a list section (the map `override`, whatever its text).
bool is_override_entry(const SettingsEntry& entry);

// The plain text entries of a section, in order (map entries such as markers dropped).
std::vector<std::string> entry_texts(const SettingsEntries& entries);

// The list that counts where a system settings list may stand in for the user's: the plain
// entries of `system_list` when it holds the override marker "true" (has_override_marker), else
// `user_list`. The result refers to `user_list` or to `storage`, which receives the plain entries
// only when they are used, so that a list without the marker costs no copy.
const std::vector<std::string>& effective_list(const SettingsEntries& system_list,
                                               const std::vector<std::string>& user_list,
                                               std::vector<std::string>& storage);
// The same list as a copy.
std::vector<std::string> effective_list(const SettingsEntries& system_list, const std::vector<std::string>& user_list);

// True when a plain entry of `entries` is exactly `word` (an option word counts only whole).
bool has_option_word(const SettingsEntries& entries, std::string_view word);

// The text of the first single-entry map `key` of `entries`; with `skip_empty`, of the first one
// whose text is not empty. Null when there is none.
const std::string* first_entry_value(const SettingsEntries& entries, std::string_view key, bool skip_empty);

// True when `name` can stand as one file-name component inside a folder: not empty, not "." or
// "..", without "/", "\" or control characters (and, on Windows, without ":"). System names
// come from DAT headers, so they must never lead outside the folder they are meant for.
bool is_single_path_component(std::string_view name);

// Reads config/systems/<search_name>.yaml, when it exists, into the system fields of `config`
// (every field emptied first). Sections whose override marker is "true" replace the run's
// options: the paths marker the `replace` switch, `override exclusions` the exclusion switches
// and letters, `override options` the option switches, the compilations mode, the trace and the
// option letters. Once either of those markers is "true", the MIA exclusion turns on MIA
// labelling and the RetroAchievements preference RetroAchievements labelling, as on the command
// line. A search name that is not one path component reads no file (with a warning). A file
// that cannot be read or validated is reported by read_config and its SettingsFileError thrown;
// the system fields then stay empty and the options unchanged.
void import_system_settings(Config& config, const std::string& search_name);
