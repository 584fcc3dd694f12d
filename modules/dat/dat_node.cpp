#include "modules/dat/dat_node.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "modules/base/bounded_cache.hpp"
#include "modules/base/console.hpp"
#include "modules/base/per_thread.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/dat/dat.hpp"
#include "modules/regex_cache.hpp"
#include "modules/titletools.hpp"
#include "modules/trace_tools.hpp"

namespace {

std::atomic<uint64_t> sequence_counter{1};

using TextList = std::vector<std::string>;

// Hashes a list of texts.
struct ListHash {
  std::size_t operator()(const TextList& list) const {
    std::size_t value = list.size();
    for (const std::string& text : list) value = (value ^ std::hash<std::string>{}(text)) * 0x100000001b3ULL;
    return value;
  }
};

// Hashes (by `Hash`) and compares values of T, the values they are looked up by, and the shared
// values that hold them alike.
template <class T, class Hash>
struct SameValue {
  using is_transparent = void;
  static const T& of(const Shared<T>& value) { return value.get(); }
  template <class V>
  static const V& of(const V& value) {
    return value;
  }
  template <class V>
  std::size_t operator()(const V& value) const {
    return Hash{}(of(value));
  }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return of(a) == of(b);
  }
};

// The values of T this thread has shared, at most MOST_SHARED_VALUES of them (past that the
// table starts over, so that a DAT of countless distinct values costs no more than one copy
// each), held for the DAT being read: every thread drops its table when a DAT's run ends, so
// that the next DAT's records share among themselves and the last DAT's values are let go.
constexpr std::size_t MOST_SHARED_VALUES = 4096;

template <class T, class Hash>
using SharedValues = BoundedCache<std::unordered_set<Shared<T>, SameValue<T, Hash>, SameValue<T, Hash>>>;

// This thread's tables of shared lists (regions, languages, categories) and texts.
struct ValuesSeen {
  SharedValues<TextList, ListHash> lists{MOST_SHARED_VALUES};
  SharedValues<std::string, std::hash<std::string_view>> texts{MOST_SHARED_VALUES};
};

PerThread<ValuesSeen> values_seen([](ValuesSeen& seen) {
  seen.lists.clear();
  seen.texts.clear();
});

// `value` as a T shared with every other record of this thread that holds the same (those in
// `seen`, this thread's table); made from `value` only when none does.
template <class T, class Hash, class Key>
Shared<T> shared_value(SharedValues<T, Hash>& seen, Key&& value) {
  if (const auto* found = seen.find(value)) return *found;
  return seen.add(T(std::forward<Key>(value)));
}

// `list` as a list shared with every other record of this thread that holds the same texts. A
// DAT's titles hold a few dozen distinct region, language and category lists among them.
template <class List>
Shared<TextList> shared_list(List&& list) {
  return shared_value(values_seen.get().lists, std::forward<List>(list));
}

// `text` as a text shared with every other record of this thread that holds it, as
// shared_list() does for lists: element names, regions.
Shared<std::string> shared_text(std::string_view text) { return shared_value(values_seen.get().texts, text); }

bool contains_text(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

void sort_unique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Lower-cases the digest or header value of `key`: plain ASCII (the usual case) in place, without
// a trip through the Unicode library.
void lower_in_place(FileDetails& rom, FileDetails::Key key) {
  const std::string_view text = rom.value(key);
  if (!Text::may_change_in_lowering(text)) return;
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    rom.set(key, Text::lower(text));
    return;
  }
  for (char& c : rom.edit(key))
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// True when `text` holds `lower_needle` (ASCII, lower case) in any letter case. Equivalent to
// searching the Unicode lower-cased text: no non-ASCII character lower-cases to these letters.
bool contains_ascii_ignore_case(std::string_view text, std::string_view lower_needle) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto found = std::search(text.begin(), text.end(), lower_needle.begin(), lower_needle.end(),
                           [&](char a, char b) { return lower(a) == b; });
  return found != text.end();
}

// The tags of a full name: every piece after a " (" with "(" put back, in name order, each once.
std::vector<std::string> name_tags(std::string_view full_name) {
  std::vector<std::string> tags;
  // Room for every tag at once: the list is kept with the record.
  std::size_t count = 0;
  for (std::size_t at = full_name.find(" ("); at != std::string_view::npos; at = full_name.find(" (", at + 2)) ++count;
  tags.reserve(count);
  std::size_t start = full_name.find(" (");
  while (start != std::string_view::npos) {
    const std::size_t next = full_name.find(" (", start + 2);
    std::string tag = "(";
    tag.append(full_name.substr(start + 2, next == std::string_view::npos ? std::string_view::npos : next - start - 2));
    if (!contains_text(tags, tag)) tags.push_back(std::move(tag));
    start = next;
  }
  return tags;
}

}  // namespace

DatNode::DatNode(const Config& config, const Dat& input_dat, const MetadataMap& metadata, TitleData node)
    : DatNode(config, input_dat, metadata, std::move(node), *TitleTools::compiled_lists(config)) {}

DatNode::DatNode(const Config& config, const Dat& input_dat, const MetadataMap& metadata, TitleData node,
                 const CompiledTitleLists& lists) {
  const Regex& regex = *config.regex;
  tag_name = node.tag_name == "game" ? game_element() : shared_text(node.tag_name);

  // Names.
  std::string name = std::move(node.name);
  if (input_dat.numbered) {
    numbered_name = name;
    name = Text::slice(name, 7);
  }
  full_name = TitleTools::replace_invalid_characters(name, config, false);
  full_name_original = full_name;

  tags = name_tags(full_name);
  tag_attribs = std::move(node.tag_attribs);
  unrecognized_children = std::move(node.unrecognized_children);

  // Regions.
  std::vector<std::string> region_storage;
  const std::vector<std::string>& region_order = effective_region_order(config, region_storage);
  regions_str = shared_text(TitleTools::regions(full_name, config, "get"));
  std::vector<std::string> found_regions;
  for (const std::string& region : config.region_order_default)
    if (regions_str->find(region) != std::string::npos) found_regions.push_back(region);
  if (found_regions.empty()) found_regions.push_back("Unknown");
  regions = shared_list(std::move(found_regions));
  primary_region_original = shared_text(regions->front());
  primary_region = regions->front();
  if (regions.size() > 1) {
    for (const std::string& region : region_order) {
      if (contains_text(regions, region)) {
        primary_region = region;
        break;
      }
    }
    for (const std::string& region : regions) {
      if (region != primary_region) {
        secondary_region = region;
        break;
      }
    }
  }

  // Languages from the name; those of the metadata are chosen below.
  languages_title_orig_str = TitleTools::languages(full_name, tags, config, "get");
  languages_title_str = Text::replace_all(languages_title_orig_str.get(), "+", ",");
  if (!languages_title_str.empty()) {
    std::vector<std::string> codes = Text::split(languages_title_str.get(), ",");
    sort_unique(codes);
    languages_title = shared_list(std::move(codes));
  }
  if (auto implied = config.languages_implied.find(primary_region); implied != config.languages_implied.end())
    languages_implied = shared_list(implied->second);

  // Short, region-free and group names.
  // Worked out once, for the short name's tag removal and the categories below.
  const TagMatches matches = TitleTools::tag_matches(full_name, lists);
  short_name = TitleTools::get_short_name(full_name, tags, lists, &matches);
  short_name_original = short_name;
  region_free_name = full_name;
  Text::erase_all(region_free_name, " (" + languages_title_orig_str.get() + ")");
  Text::erase_all(region_free_name, " (" + regions_str.get() + ")");
  group_name = TitleTools::get_group_name(full_name, lists);

  // Description and files.
  description = std::move(node.description);
  roms = std::move(node.files);
  // The readers' list grew as the files came; it is kept with the record.
  roms.shrink_to_fit();
  for (std::string_view key : {"name", "crc", "header", "mia", "md5", "sha1", "sha256", "size"})
    process_roms(roms, key, full_name);

  // MIA flag.
  is_mia = full_name.find("[MIA]") != std::string::npos ||
           (!roms.empty() &&
            std::all_of(roms.begin(), roms.end(), [](const FileDetails& rom) { return rom.mia() == "yes"; }));

  // Categories.
  std::vector<std::string> found;
  for (const std::string& category : node.categories) {
    const std::string& taken = category == "Console" ? std::string("BIOS") : category;
    if (!contains_text(found, taken)) found.push_back(taken);
  }
  category_assign(full_name, found, regex.addons, "Add-Ons", &matches);
  category_assign(full_name, found, regex.programs, "Applications", &matches);
  category_assign(full_name, found, regex.audio, "Audio", &matches);
  category_assign(full_name, found, regex.bios, "BIOS", &matches);
  category_assign(full_name, found, regex.demos, "Demos", &matches);
  category_assign(full_name, found, regex.multimedia, "Multimedia", &matches);
  category_assign(full_name, found, regex.preproduction, "Preproduction", &matches);
  category_assign(full_name, found, regex.video, "Video", &matches);
  if (contains_ascii_ignore_case(full_name, "[bios]")) {
    if (!contains_text(found, "BIOS")) found.push_back("BIOS");
  } else if (found.empty()) {
    found.push_back("Games");
  }
  categories = shared_list(std::move(found));

  // Demo flag. The demo patterns have just been tried on this name: when "Demos" is not among
  // the categories, none of them matched.
  is_demo = contains_text(categories, "Demos");

  version_lists = TitleTools::held_lists(lists);

  const auto entry = metadata.find(full_name);
  set_metadata_fields(config, entry == metadata.end() ? nullptr : &entry->second);
}

void DatNode::apply_metadata(const Config& config, const MetadataMap& metadata) {
  const auto entry = metadata.find(full_name_original);
  if (entry != metadata.end()) set_metadata_fields(config, &entry->second);
}

void DatNode::set_metadata_fields(const Config& config, const MetadataEntry* metadata_entry) {
  // Effective languages: the metadata's, else the name's, else those the primary region implies.
  languages_online.clear();
  if (metadata_entry != nullptr) {
    std::vector<std::string> online = metadata_entry->languages;
    std::sort(online.begin(), online.end());
    if (online.size() != 1 || online.front() != "nolang") languages_online = std::move(online);
  }
  if (!languages_online.empty()) {
    languages_original = shared_list(languages_online.get());
  } else if (!languages_title_str.empty()) {
    languages_original = languages_title;
  } else {
    languages_original = languages_implied;
  }
  languages = languages_original;
  if (contains_text(languages, "Zh")) {
    const bool simplified = contains_text(regions, "China") || contains_text(regions, "Singapore");
    const bool traditional = contains_text(regions, "Hong Kong") || contains_text(regions, "Taiwan");
    // Only the bare code is rewritten: a code that already names its script stays as it is.
    if (simplified || traditional) {
      std::vector<std::string> scripts = languages;
      for (std::string& language : scripts)
        if (language == "Zh") language = simplified ? "Zh-Hans" : "Zh-Hant";
      languages = shared_list(std::move(scripts));
    }
  }

  // Local name.
  local_name.clear();
  if (metadata_entry != nullptr && metadata_entry->has_local_name) {
    std::vector<std::string> localization_storage;
    const std::vector<std::string>& localization_order = effective_localization_order(config, localization_storage);
    std::string region_language;
    if (auto filter = config.languages_filter.find(primary_region);
        filter != config.languages_filter.end() && !filter->second.empty())
      region_language = filter->second.front();
    const bool only_english = languages.size() == 1 && languages->front() == "En";
    if (languages.size() <= 2 && !only_english && !region_language.empty() &&
        contains_text(localization_order, region_language)) {
      local_name = metadata_entry->local_name;
      // The name as first derived: a Dupe number given since is no part of the local name.
      if (const std::size_t tail = full_name_original.find(" ("); tail != std::string::npos)
        local_name.edit() += full_name_original.substr(tail);
    }
  }

  // Priorities: the best place of any of the title's regions in the region order, and, when
  // one of them is there, the best place of any of its languages in the language order.
  region_priority = 100;
  language_priority = 100;
  std::vector<std::string> region_storage;
  const std::vector<std::string>& region_order = effective_region_order(config, region_storage);
  std::vector<std::string> language_storage;
  const std::vector<std::string>& language_order = effective_language_order(config, language_storage);
  for (std::size_t i = 0; i < region_order.size(); ++i) {
    if (!contains_text(regions, region_order[i])) continue;
    region_priority = static_cast<int>(i);
    for (std::size_t j = 0; j < language_order.size(); ++j) {
      // Code patterns come from the program data, not from the title: compiled once for all titles.
      const Pattern* pattern = RegexCache::program_data().get(language_order[j]);
      if (pattern == nullptr) continue;
      if (std::any_of(languages.begin(), languages.end(),
                      [pattern](const std::string& language) { return pattern->contains(language); })) {
        language_priority = static_cast<int>(j);
        break;
      }
    }
    break;
  }
}

bool BySequence::operator()(const DatNodePtr& a, const DatNodePtr& b) const { return a->sequence < b->sequence; }
bool BySequence::operator()(const DatNodePtr& a, const DatNode* b) const { return a->sequence < b->sequence; }
bool BySequence::operator()(const DatNode* a, const DatNodePtr& b) const { return a->sequence < b->sequence; }

uint64_t DatNode::next_sequence() { return sequence_counter.fetch_add(1, std::memory_order_relaxed); }

const Shared<std::string>& DatNode::game_element() {
  static const Shared<std::string> game{std::string("game")};
  return game;
}

DatNodePtr DatNode::deep_copy() const {
  DatNodePtr copy(new DatNode(*this));
  copy->sequence = next_sequence();
  return copy;
}

namespace {

bool has_category(const std::vector<std::string>& categories, std::string_view category) {
  for (const auto& existing : categories)
    if (existing == category) return true;
  return false;
}

}  // namespace

std::vector<FileDetails>& process_roms(std::vector<FileDetails>& roms, std::string_view key,
                                       std::string_view full_name) {
  const std::optional<FileDetails::Key> field = FileDetails::key_of(key);
  if (!field) return roms;
  const bool lower = key == "crc" || key == "md5" || key == "sha1" || key == "sha256" || key == "header";
  const bool marked_mia = key == "mia" && full_name.find("[MIA]") != std::string_view::npos;
  for (FileDetails& rom : roms) {
    if (lower) lower_in_place(rom, *field);
    if (marked_mia) rom.set(*field, "yes");
  }
  return roms;
}

std::vector<std::string>& category_assign(std::string_view full_name, std::vector<std::string>& categories,
                                          const PatternTuple& patterns, std::string_view category,
                                          const TagMatches* matches) {
  if (has_category(categories, category)) return categories;
  for (const auto& pattern : patterns) {
    if (pattern && (matches == nullptr || matches->may_contain(pattern)) && pattern->contains(full_name)) {
      categories.emplace_back(category);
      break;
    }
  }
  return categories;
}

std::vector<std::string>& category_assign(std::string_view full_name, std::vector<std::string>& categories,
                                          const PatternPtr& pattern, std::string_view category,
                                          const TagMatches* matches) {
  if (!has_category(categories, category) && pattern && (matches == nullptr || matches->may_contain(pattern)) &&
      pattern->contains(full_name))
    categories.emplace_back(category);
  return categories;
}

namespace {

std::string flag_text(bool value) { return value ? "True" : "False"; }

std::string list_or_empty(const std::vector<std::string>& list) {
  return list.empty() ? std::string() : TraceTools::list_text(list);
}

std::string version_text(const NormalizedVersion& version) {
  if (version.empty()) return {};
  std::string text = "{";
  for (const auto& [kind, value] : version) {
    if (text.size() > 1) text += ", ";
    text += "'" + kind + "': " + (kind == "preproduction" ? std::string("True") : "'" + value + "'");
  }
  return text + "}";
}

std::string contains_text(const InsertionOrderedMap<std::string, ContainedTitle>& contained) {
  if (contained.empty()) return {};
  std::string text = "{";
  for (const auto& [name, place] : contained) {
    if (text.size() > 1) text += ", ";
    text += TraceTools::list_text({name}).substr(1);
    text.pop_back();
    text +=
        ": {'position': " + std::to_string(place.position) + ", 'priority': " + std::to_string(place.priority) + "}";
  }
  return text + "}";
}

// Tabs that bring the value of "  ├ <label>:" to the dump's value column (tab stops of 8).
std::string tabs_for(std::string_view label) {
  constexpr std::size_t VALUE_COLUMN = 32;
  const std::size_t width = 5 + Text::length(label);  // "  ├ " and ":"
  std::size_t column = width;
  std::string tabs;
  do {
    tabs += '\t';
    column = (column / 8 + 1) * 8;
  } while (column < VALUE_COLUMN);
  return tabs;
}

}  // namespace

std::string format_attribute(std::string_view value, std::string_view label, std::string_view tabs, bool is_rom) {
  const std::string shown = value.empty() ? Font::disabled + "None" + Font::end : std::string(value);
  if (is_rom) return std::string(label) + ": " + shown;
  return "  ├ " + std::string(label) + ":" + std::string(tabs) + shown + "\n";
}

std::string DatNode::to_string() const {
  const std::pair<std::string_view, std::string> entries[] = {
      {"numbered_name", numbered_name},
      {"local_name", local_name},
      {"description", description},
      {"region_free_name", region_free_name},
      {"short_name", short_name},
      {"group_name", group_name},
      {"group_moved_by_condition", flag_text(group_moved_by_condition)},
      {"tags", list_or_empty(tags)},
      {"regions", list_or_empty(regions)},
      {"primary_region", primary_region},
      {"secondary_region", secondary_region},
      {"languages_title_orig_str", languages_title_orig_str},
      {"languages_title", list_or_empty(languages_title)},
      {"languages_implied", list_or_empty(languages_implied)},
      {"languages_online", list_or_empty(languages_online)},
      {"languages", list_or_empty(languages)},
      {"normalized_version",
       version_text(version_lists ? TitleTools::get_normalized_version(full_name_original, *version_lists)
                                  : normalized_version.get())},
      {"cloneof", cloneof},
      {"is_demo", flag_text(is_demo)},
      {"is_mia", flag_text(is_mia)},
      {"is_oldest", flag_text(is_oldest)},
      {"is_retroachievement", flag_text(is_retroachievement)},
      {"is_superset", flag_text(is_superset)},
      {"contains_titles", contains_text(contains_titles)},
      {"clonelist_priority", std::to_string(clonelist_priority)},
      {"region_priority", std::to_string(region_priority)},
      {"language_priority", std::to_string(language_priority)},
      {"exclude_reason", exclude_reason},
      {"include_reason", include_reason},
      {"exclude_include_related", flag_text(exclude_include_related)},
      {"categories", list_or_empty(categories)},
  };
  std::string text = "  ○ full_name:" + tabs_for("full_name") + full_name + "\n";
  for (const auto& [label, value] : entries) text += format_attribute(value, label, tabs_for(label));
  text += "  └ roms ┐ \n";
  for (std::size_t i = 0; i < roms.size(); ++i) {
    const FileDetails& rom = roms[i];
    text += i + 1 == roms.size() ? "         └ " : "         ├ ";
    constexpr std::string_view FIELDS[] = {"name", "header", "mia", "crc", "md5", "sha1", "sha256", "size"};
    for (std::size_t f = 0; f < std::size(FIELDS); ++f) {
      if (f > 0) text += " | ";
      text += format_attribute(rom.field(FIELDS[f]), FIELDS[f], "", true);
    }
    text += "\n";
  }
  if (!roms.empty()) text += "\n";
  return text;
}

const std::string& written_name(const DatNode& title, bool numbered, bool local_names) {
  if (local_names && !title.local_name.empty()) return title.local_name.get();
  return numbered ? title.numbered_name.get() : title.full_name;
}

std::unordered_set<std::string> parent_names(const TitleGroups& processed_titles) {
  std::unordered_set<std::string> names;
  for (const auto& [group_name, group] : processed_titles)
    for (const DatNodePtr& title : group)
      if (title->cloneof.empty()) names.insert(title->full_name);
  return names;
}
