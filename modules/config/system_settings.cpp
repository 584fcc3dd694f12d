/*
 * Loads one system's settings file into the system_ fields of Config and works out which orders
 * apply when system and user settings both exist. import_system_settings drives it: it clears the
 * previous system's fields, checks the name, reads the YAML document, then fills paths, orders,
 * texts and filters, and finally lets override markers rewrite flags in config.user_input.
 * Sections stay lists of entries in which map entries carry markers and keyed values, and plain
 * texts carry names or option words. The effective_ functions later look for an override marker in
 * such a list and choose between the system's texts and the user's list. Region order has to be
 * stored before language order, because languages can be derived from it.
 */
#include "modules/config/system_settings.hpp"
#include "modules/base/file_io.hpp"
#include "modules/catalogues.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/config/read_write_config.hpp"

namespace fs = std::filesystem;

namespace {

bool has_text_entry(const SettingsEntries& entries, const std::string& text) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const SettingsEntry& entry) { return !entry.is_map && entry.value == text; });
}

// The result points into `languages`, so it is valid only while that list stays unchanged. Null
// means the name is unknown; the first match wins.
const std::string* find_code(const OrderedPairs& languages, const std::string& name) {
  for (const auto& [language, code] : languages)
    if (language == name) return &code;
  return nullptr;
}

// Runs before any early return of the import, so a system without a settings file doesn't inherit
// the values of the one before it. Flags in config.user_input are not reset here.
void clear_system_fields(Config& config) {
  config.system_user_path_settings.clear();
  config.system_clone_list.clear();
  config.system_metadata_file.clear();
  config.system_mia_file.clear();
  config.system_ra_file.clear();
  config.system_output.clear();
  config.system_language_order_user.clear();
  config.system_languages_user_found = false;
  config.system_region_order_user.clear();
  config.system_localization_order_user.clear();
  config.system_video_order_user.clear();
  config.system_user_prefix.clear();
  config.system_user_suffix.clear();
  config.system_exclusions_options.clear();
  config.system_exclude.clear();
  config.system_include.clear();
  config.system_filter.clear();
}

// The languages implied by the system region order when it overrides, else by the user's.
std::vector<std::string> implied_languages(const Config& config) {
  // Has to outlive `regions`, which refers to it when the system order overrides.
  std::vector<std::string> storage;
  const std::vector<std::string>& regions = effective_region_order(config, storage);
  std::vector<std::string> languages;
  for (const std::string& region : regions) {
    // A region without an entry in languages_filter adds nothing. Regions that share a language
    // add its code more than once; the caller deals with the repeats.
    auto filter = config.languages_filter.find(region);
    if (filter != config.languages_filter.end())
      languages.insert(languages.end(), filter->second.begin(), filter->second.end());
  }
  return languages;
}

// The override entries of a section followed by the code patterns of the languages it names
// (names the program data does not know are dropped).
SettingsEntries markers_and_codes(const SettingsEntries& section, const Config& config) {
  // Markers come first whatever their value, then the codes in the order the names were written. A
  // section of "Foo", the override marker and a known language gives the marker followed by that
  // language's code, with "Foo" gone.
  SettingsEntries result;
  for (const SettingsEntry& entry : section)
    if (is_override_entry(entry)) result.push_back(entry);
  for (const std::string& name : entry_texts(section))
    if (const std::string* code = find_code(config.languages, name)) result.push_back(SettingsEntry::text(*code));
  return result;
}

// Three cases. Marker and names: the named languages' codes, with the marker kept. Marker without
// names: the codes implied by the regions, plus a marker so that they replace the user's order. No
// marker: the implied codes alone, which effective_language_order passes over in favour of the
// user's list.
SettingsEntries system_language_order(const SettingsEntries& section, Config& config) {
  const bool overrides = has_override_marker(section);
  const bool names_language = !entry_texts(section).empty();
  SettingsEntries result;
  if (overrides && names_language) {
    config.system_languages_user_found = true;
    result = markers_and_codes(section, config);
  } else {
    for (const std::string& code : implied_languages(config)) result.push_back(SettingsEntry::text(code));
    if (overrides) result.push_back(SettingsEntry::map(OVERRIDE_KEY, "true"));
  }
  return without_repeats(result);
}

// Unlike the language order, nothing is derived from regions: without a marker the result is empty
// and the user's order stays in force. A marker with no names gives a list of just the marker, so
// the effective order is empty rather than the user's.
SettingsEntries system_localization_order(const SettingsEntries& section, const Config& config) {
  if (!has_override_marker(section)) return {};
  SettingsEntries result;
  if (!entry_texts(section).empty()) result = markers_and_codes(section, config);
  const SettingsEntry marker = SettingsEntry::map(OVERRIDE_KEY, "true");
  // markers_and_codes has already copied the marker when the section names something, so one is
  // added only where that call was skipped.
  if (std::find(result.begin(), result.end(), marker) == result.end()) result.push_back(marker);
  return result;
}

std::string quoted_file(const fs::path& file) { return Font::b + "\"" + file.string() + "\"" + Font::be; }

void override_exclusions(const SettingsEntries& section, UserInput& input, const fs::path& file) {
  // Starts from nothing excluded, so the system's letters replace the user's exclusions instead of
  // adding to them.
  for (const TitleKind& kind : TITLE_KINDS) input.*kind.field = false;
  std::string letters;
  std::u32string unknown;
  for (const SettingsEntry& entry : section) {
    if (!entry.is_map || entry.key != "exclude") continue;
    // Walking the kinds rather than the characters of the value puts the letters of one entry in
    // the table's order, however they were typed. Several "exclude" entries accumulate, and a
    // letter found in two of them is recorded once.
    for (const TitleKind& kind : title_kinds_by_letter()) {
      if (entry.value.find(kind.letter) == std::string::npos) continue;
      input.*kind.field = true;
      if (letters.find(kind.letter) == std::string::npos) letters += kind.letter;
    }
    // Gathered over all entries without repeats, so one warning covers the whole section.
    for (const char32_t c : unknown_title_letters(entry.value))
      if (unknown.find(c) == std::u32string::npos) unknown += c;
  }
  input.excludes = letters;
  if (!unknown.empty()) {
    eprint("• The exclusions of the system settings file " + quoted_file(file) +
               " hold letters that name no kind of title: " + Font::b + "\"" + Text::printable(Text::encode(unknown)) +
               "\"" + Font::be + ". They're ignored.",
           "warning");
  }
}

void override_options(const SettingsEntries& section, UserInput& input, const fs::path& file) {
  // Options flagged with_paths keep their present value here and are skipped in the loop below as
  // well; the override marker of the options doesn't govern them.
  for (const RunOption& run_option : RUN_OPTIONS) {
    if (!run_option.with_paths) input.*run_option.field = false;
  }
  input.compilations.clear();
  input.trace.clear();
  std::string letters;
  for (const SettingsEntry& entry : section) {
    // Option words are plain texts; map entries such as "compilations" and "trace" are looked up
    // by key further down.
    if (entry.is_map) continue;
    for (const RunOption& run_option : RUN_OPTIONS) {
      if (run_option.with_paths || entry.value != run_option.word) continue;
      input.*run_option.field = true;
      if (run_option.letter != '\0') letters += run_option.letter;
    }
  }
  input.compilations = get_config_value(section, "compilations", "", false);
  // An empty mode means none was given and passes silently. An unusable one is reported and then
  // emptied, so it ends up the same as no mode at all.
  if (!input.compilations.empty() && !is_compilations_mode(input.compilations)) {
    eprint("• The system settings file " + quoted_file(file) + " gives the compilations mode " + Font::b + "\"" +
               Text::printable(input.compilations) + "\"" + Font::be +
               ", which isn't i, k or o. The default mode is used.",
           "warning");
    input.compilations.clear();
  }
  input.trace = get_config_value(section, "trace", "", false);
  if (letters.empty()) return;
  // Sorting first puts equal letters side by side, which std::unique needs in order to drop them.
  // Letters gathered as "rar" become "arr", then "ar", and the text is " (-ar)".
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  input.user_options = " (-" + letters + ")";
}

}  // namespace

// The first entry with the key decides, and later ones are ignored. A value equal to the default
// comes back empty, while a missing key gives the default itself. With is_path only the default is
// made absolute, not the entry: if absolute_path turns "." into "/work", an entry "/work" gives
// "", an entry "." gives ".", and no entry gives "/work".
std::string get_config_value(const SettingsEntries& config_object, const std::string& key,
                             const std::string& default_value, bool is_path) {
  const std::string default_text = is_path && !default_value.empty() ? absolute_path(default_value) : default_value;
  for (const SettingsEntry& entry : config_object) {
    if (!entry.is_map || entry.key != key) continue;
    return entry.value == default_text ? std::string() : entry.value;
  }
  return default_text;
}

// The comparison is exact, letter case included, so "True" doesn't match "true". One matching
// entry is enough, even beside another with the same key and a different value.
bool has_marker_value(const SettingsEntries& entries, std::string_view value, const std::string& key) {
  return std::any_of(entries.begin(), entries.end(), [&](const SettingsEntry& entry) {
    return entry.is_map && entry.key == key && entry.value == value;
  });
}

bool has_override_marker(const SettingsEntries& entries, const std::string& key) {
  return has_marker_value(entries, "true", key);
}

// Looks at the key alone, so an entry whose value isn't "true" counts here although
// has_marker_value would turn it down for "true".
bool is_override_entry(const SettingsEntry& entry) { return entry.is_map && entry.key == OVERRIDE_KEY; }

std::vector<std::string> entry_texts(const SettingsEntries& entries) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (const SettingsEntry& entry : entries)
    if (!entry.is_map) texts.push_back(entry.value);
  return texts;
}

// Returns a reference either to `user_list` or to `storage`, so both must outlive its use.
// `storage` is written only when the system list overrides. A marker without texts gives an empty
// list, not the user's.
const std::vector<std::string>& effective_list(const SettingsEntries& system_list,
                                               const std::vector<std::string>& user_list,
                                               std::vector<std::string>& storage) {
  if (!has_override_marker(system_list)) return user_list;
  storage = entry_texts(system_list);
  return storage;
}

std::vector<std::string> effective_region_order(const Config& config) {
  return effective_list(config.system_region_order_user, config.region_order_user);
}

const std::vector<std::string>& effective_region_order(const Config& config, std::vector<std::string>& storage) {
  return effective_list(config.system_region_order_user, config.region_order_user, storage);
}

const std::vector<std::string>& effective_language_order(const Config& config, std::vector<std::string>& storage) {
  return effective_list(config.system_language_order_user, config.language_order_user, storage);
}

const std::vector<std::string>& effective_localization_order(const Config& config, std::vector<std::string>& storage) {
  return effective_list(config.system_localization_order_user, config.localization_order_user, storage);
}

std::vector<std::string> effective_video_order(const Config& config) {
  return effective_list(config.system_video_order_user, config.video_order_user);
}

// Returning by value copies the list before the local `storage` is destroyed, so callers needn't
// keep anything alive.
std::vector<std::string> effective_list(const SettingsEntries& system_list, const std::vector<std::string>& user_list) {
  std::vector<std::string> storage;
  return effective_list(system_list, user_list, storage);
}

bool has_option_word(const SettingsEntries& entries, std::string_view word) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const SettingsEntry& entry) { return !entry.is_map && entry.value == word; });
}

// The pointer leads into `entries` and lasts only as long as they stay unchanged. With skip_empty
// an empty value is passed over for a later one: for the values "" and "/x" under one key the
// result is "/x", otherwise "".
const std::string* first_entry_value(const SettingsEntries& entries, std::string_view key, bool skip_empty) {
  for (const SettingsEntry& entry : entries)
    if (entry.is_map && entry.key == key && !(skip_empty && entry.value.empty())) return &entry.value;
  return nullptr;
}

bool is_single_path_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Read as unsigned so that bytes of 0x80 and above, as in UTF-8 names, aren't negative and taken
  // for control characters.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
#ifdef _WIN32
    // On Windows a colon can mark a drive, and joining a path that names another drive discards
    // the folder before it.
    if (c == ':') return false;
#endif
  }
  return true;
}

// Each early return leaves the system fields cleared, so the user's settings apply alone. An error
// raised by read_config also arrives before any field has been filled.
void import_system_settings(Config& config, const std::string& search_name) {
  clear_system_fields(config);
  if (search_name.empty()) return;
  // Checked before the name is joined to the settings folder, so that a name with separators or
  // ".." can't lead out of it.
  if (!is_single_path_component(search_name)) {
    eprint("• The system name " + Font::b + Text::printable(search_name) + Font::be +
               " can't be used as a file name, so no system settings or data files are read for it.",
           "warning");
    return;
  }
  const fs::path settings_file = fs::path(config.system_settings_path) / (search_name + ".yaml");
  std::error_code error;
  // The overload taking an error code doesn't throw: a missing or unreachable file gives false and
  // simply means there are no system settings.
  if (!fs::is_regular_file(settings_file, error)) return;

  const SettingsDocument document = read_config(SettingsSchema::system, settings_file, config);
  UserInput& input = config.user_input;

  // Paths.
  config.system_user_path_settings = document.entries(SYSTEM_PATHS_KEY);
  const SettingsEntries& paths = config.system_user_path_settings;
  config.system_clone_list = get_config_value(paths, "clone list", ".");
  config.system_metadata_file = get_config_value(paths, "metadata file", ".");
  config.system_mia_file = get_config_value(paths, "mia file", ".");
  config.system_ra_file = get_config_value(paths, "retroachievements file", ".");
  config.system_output = get_config_value(paths, "output", ".");

  // Orders; "United Kingdom" stands beside "UK".
  config.system_region_order_user = document.entries(SYSTEM_REGION_ORDER_KEY);
  SettingsEntries& regions = config.system_region_order_user;
  auto uk = std::find(regions.begin(), regions.end(), SettingsEntry::text("UK"));
  // Goes right after the first "UK", so ["Europe", "UK", "USA"] becomes ["Europe", "UK", "United
  // Kingdom", "USA"]. The insertion invalidates `uk`, which isn't used again.
  if (uk != regions.end()) regions.insert(uk + 1, SettingsEntry::text("United Kingdom"));
  config.system_video_order_user = document.entries(SYSTEM_VIDEO_ORDER_KEY);
  // Needs the finished region order, since implied_languages reads it through
  // effective_region_order.
  config.system_language_order_user = system_language_order(document.entries(SYSTEM_LANGUAGE_ORDER_KEY), config);
  config.system_localization_order_user =
      system_localization_order(document.entries(SYSTEM_LOCALIZATION_ORDER_KEY), config);

  // Prefix, suffix, exclusions and options, overrides and filters.
  config.system_user_prefix = Text::join(document.texts(SYSTEM_LIST_PREFIX_KEY), "");
  config.system_user_suffix = Text::join(document.texts(SYSTEM_LIST_SUFFIX_KEY), "");
  config.system_exclusions_options = document.entries(SYSTEM_EXCLUSIONS_OPTIONS_KEY);
  config.system_exclude = document.entries(SYSTEM_OVERRIDE_EXCLUDE_KEY);
  config.system_include = document.entries(SYSTEM_OVERRIDE_INCLUDE_KEY);
  config.system_filter = document.entries(SYSTEM_FILTER_KEY);
  const SettingsEntries& options = config.system_exclusions_options;

  // Governed by the marker of the paths section, although the word itself stands among the
  // options.
  if (has_override_marker(paths)) input.replace = has_text_entry(options, "replace");

  // Both markers live in the same section under different keys, so a system can override its
  // exclusions, its options, both or neither.
  const bool exclusions = has_override_marker(options, OVERRIDE_EXCLUSIONS_KEY);
  const bool overriding_options = has_override_marker(options, OVERRIDE_OPTIONS_KEY);
  if (exclusions) override_exclusions(options, input, settings_file);
  if (overriding_options) override_options(options, input, settings_file);
  // The MIA exclusion needs MIA labels and the RetroAchievements preference needs
  // RetroAchievements labels; without them the exclusion and the preference find nothing.
  if (exclusions || overriding_options) {
    // Comes after both overrides, because they reset flags and could undo a label switched on
    // earlier.
    if (input.no_mia) input.label_mia = true;
    if (input.retroachievements) input.label_retro = true;
  }
}
