#pragma once
// The run-wide settings object: program data, user settings, the current system's settings,
// the pattern table, the CPU count, the run options and the statistics.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modules/base/ordered_map.hpp"
#include "modules/constants.hpp"
#include "modules/stats_record.hpp"
#include "modules/user_input.hpp"

class Regex;
struct TitlePatternCache;

// A fresh, empty cache of the compiled program-data expressions that title-name analysis uses
// (defined with the compiled title lists, modules/title_lists.hpp).
std::shared_ptr<TitlePatternCache> make_title_pattern_cache();

// One entry of a settings section: a plain text (`is_map` false, the text in `value`), or a
// single-entry map `key: value`.
struct SettingsEntry {
  std::string key;
  std::string value;
  bool is_map = false;

  // A plain text entry.
  static SettingsEntry text(std::string value) { return {std::string(), std::move(value), false}; }
  // A single-entry map entry.
  static SettingsEntry map(std::string key, std::string value) { return {std::move(key), std::move(value), true}; }
  bool operator==(const SettingsEntry&) const = default;
};

using SettingsEntries = std::vector<SettingsEntry>;

// The items of `list` in their order, each at its first place only.
template <class Item>
std::vector<Item> without_repeats(const std::vector<Item>& list) {
  std::vector<Item> result;
  for (const Item& item : list)
    if (std::find(result.begin(), result.end(), item) == result.end()) result.push_back(item);
  return result;
}

// One tag rule of the program data: a text and how it matches ("regex" or "string").
struct TagRule {
  std::string text;
  std::string kind;

  // True when `text` is a regular expression.
  bool is_regex() const { return kind == "regex"; }
  bool operator==(const TagRule&) const = default;
};

// An insertion-ordered list of name/value pairs (the program data's "languages", "discRename").
using OrderedPairs = std::vector<std::pair<std::string, std::string>>;

// What the start-up makes of a program-data object. `errors` make it unusable: the top level is
// no object, a key holds another kind of value than the settings object reads, or the language
// codes or region names do not make valid expressions. `missing_keys` are the keys whose absence
// only makes clone matching less accurate, in the order they are warned about. `regex` is the
// pattern table built from the languages when there is no error (null otherwise).
struct ProgramDataCheck {
  std::vector<std::string> errors;
  std::vector<std::string> missing_keys;
  std::shared_ptr<Regex> regex;
};

// Checks a program-data object the way the settings object does when it starts; never throws.
ProgramDataCheck check_program_data(const nlohmann::ordered_json& data);

// Why `bytes` may not replace the program-data file, or the empty text: they are not valid JSON,
// or check_program_data finds an error or a missing key in them, so that a download never puts a
// file in place that the next start would refuse or warn about.
std::string program_data_error(const std::string& bytes);

// The largest program-data file a download accepts: the file is some kilobytes.
inline constexpr std::uint64_t PROGRAM_DATA_DOWNLOAD_LIMIT = 4ull << 20;

// Parses `bytes` as UTF-8 JSON into `data`. Returns the empty text, or why they are not valid
// JSON: "the file is empty", or the parser's message without its code.
std::string parse_json_bytes(const std::string& bytes, nlohmann::ordered_json& data);

// The run-wide settings record. Copies are independent except for the pattern table, which is
// immutable after construction and shared by every copy.
struct Config {
  // An empty record: every field empty, no pattern table. For tests and for callers that fill
  // the fields themselves.
  Config() = default;

  // Builds the settings of one run from the program folder's config/internal-config.json and
  // the user settings file (created on a first run). `program_folder` defaults to the folder of
  // the running executable. A first command-line run prints the first-run notice and ends the
  // run with status 0 (exit_run); with `first_run_gui` a missing user settings file is created
  // quietly. A program-data file that is missing, cannot be read, is not valid JSON or fails
  // check_program_data is named (with the reason when it is there) and offered for download;
  // declining ends the run with status 1; "y" fetches it from `download_location` +
  // "/config/internal-config.json", and only a download that program_data_error accepts
  // replaces it. Errors of the user settings files are printed and passed up as exceptions.
  explicit Config(UserInput user_input, const std::filesystem::path& program_folder = {}, bool first_run_gui = false,
                  const std::string& download_location = CLONE_LIST_METADATA_DOWNLOAD_LOCATION);

  // --- set from the environment ---
  std::filesystem::path pellix_location;  // absolute folder of the program, links resolved
  bool stdout_redirected = false;         // true when standard output is not a terminal
  Stats stats;
  // The output files written so far in this run; the writer never gives two outputs one path.
  std::set<std::string> output_paths;
  // The damaged data files this run has asked about, by their resolved paths, each with the file
  // that the run reads in its place (empty: none), so that no file is asked about twice.
  std::map<std::string, std::string> data_file_stand_ins;
  std::filesystem::path config_file;  // pellix_location / "config/internal-config.json"
  std::string clone_list_metadata_download_location;
  std::string program_download_location;
  int cpu_count = 1;
  // A pooled stage starts one worker per this many items at most, so a small DAT runs in the
  // calling thread (starting threads and copying the settings would cost more); tests lower it
  // to run the pool on small inputs.
  std::size_t min_items_per_worker = 256;

  // --- program data (config/internal-config.json) ---
  std::vector<std::string> dat_file_tags;
  OrderedPairs languages;  // language name -> code pattern, in file order
  // Both in the program data's region order, "United Kingdom" last.
  InsertionOrderedMap<std::string, std::vector<std::string>> languages_implied;  // region -> {cut code}
  InsertionOrderedMap<std::string, std::vector<std::string>> languages_filter;   // region -> {} or {pattern}
  std::vector<std::string> region_order_default;                                 // with "United Kingdom" after "UK"
  std::vector<std::string> video_order_default;
  std::vector<TagRule> tags_ignore;  // "ignoreTags" then the four edition lists
  OrderedPairs tags_disc_rename;     // in file order
  std::vector<TagRule> tags_budget_editions;
  std::vector<TagRule> tags_promote_editions;
  std::vector<TagRule> tags_demote_editions;
  std::vector<TagRule> tags_modern_editions;
  std::filesystem::path user_config_file;  // absolute
  std::vector<std::string> version_ignore;
  std::string minimum_version;  // empty when the program data gives none
  std::filesystem::path path_clone_list;
  std::filesystem::path path_metadata;
  std::filesystem::path path_mia;
  std::filesystem::path path_ra;
  std::filesystem::path path_quick_import;  // always empty

  // The title pattern table, shared by copies; immutable once the constructor has finished.
  std::shared_ptr<Regex> regex;
  std::string system_settings_path;  // pellix_location / "config/systems"
  // Compiled forms of `version_ignore` and of the "regex" rules of `tags_ignore`, built by
  // TitleTools on first use and rebuilt when those lists change; shared by copies, thread-safe.
  std::shared_ptr<TitlePatternCache> title_pattern_cache = make_title_pattern_cache();

  // --- user settings (config/user-config.yaml) ---
  std::vector<std::string> region_order_languages_user;  // code patterns, no repeats
  std::vector<std::string> language_order_user;          // code patterns
  bool languages_user_found = false;
  std::vector<std::string> localization_order_user;  // code patterns
  std::vector<std::string> region_order_user;        // with "United Kingdom" after "UK"
  std::vector<std::string> video_order_user;
  std::string user_prefix;
  std::string user_suffix;
  SettingsEntries user_gui_settings;
  std::vector<std::string> global_exclude;
  std::vector<std::string> global_include;
  std::vector<std::string> global_filter;

  // --- the current system's settings, filled per DAT by import_system_settings ---
  std::string system_clone_list;
  std::string system_metadata_file;
  std::string system_mia_file;
  std::string system_ra_file;
  std::string system_name;  // set only by the window application
  std::string system_output;
  bool system_languages_user_found = false;
  SettingsEntries system_language_order_user;
  SettingsEntries system_localization_order_user;
  SettingsEntries system_region_order_user;
  SettingsEntries system_video_order_user;
  SettingsEntries system_exclude;
  SettingsEntries system_include;
  SettingsEntries system_filter;
  std::string system_user_prefix;
  std::string system_user_suffix;
  SettingsEntries system_user_path_settings;
  SettingsEntries system_exclusions_options;

  std::vector<std::string> sanitized_characters;
  std::vector<std::string> reserved_filenames;

  // The run options; import_system_settings changes them in place.
  UserInput user_input;

  // Development aid: an interactive browser of the fields on the console, reading commands
  // from `in`; returns the empty text.
  std::string debug_view(std::istream& in) const;

  // The language alternation handed to the pattern table: each code pattern, each ordered pair
  // joined by "\+", then "En\+En\+En", all joined by "|".
  static std::string language_alternation(const OrderedPairs& languages);
  // The region-tag pattern text built from a region order (not escaped; "Export" appended).
  static std::string region_pattern_text(const std::vector<std::string>& region_order);
  // The pattern text that finds one of the DAT-file tags (" (Parent-Clone)", say) in a DAT's name.
  static std::string dat_file_tag_pattern_text(const std::vector<std::string>& dat_file_tags);
  // A code pattern cut before its first character that is not a letter, digit, "_" or "-".
  static std::string cut_language_code(const std::string& code_pattern);
};
