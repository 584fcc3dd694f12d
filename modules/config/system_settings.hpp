#pragma once
// Importing a system's settings file (config/systems/<system>.yaml) into the run's settings and
// options, and reading values and override markers of settings sections.

#include <string>
#include <string_view>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/constants.hpp"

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

// The orders in force for the current system (effective_list of the system's and the user's
// list): regions, languages, local-name languages and video standards. The storage forms
// refer to the user's list or to `storage`, as effective_list does.
std::vector<std::string> effective_region_order(const Config& config);
const std::vector<std::string>& effective_region_order(const Config& config, std::vector<std::string>& storage);
const std::vector<std::string>& effective_language_order(const Config& config, std::vector<std::string>& storage);
const std::vector<std::string>& effective_localization_order(const Config& config, std::vector<std::string>& storage);
std::vector<std::string> effective_video_order(const Config& config);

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
