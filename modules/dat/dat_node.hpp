#pragma once
// The title record (DatNode), its handle, and the sets and groups that hold records. The record
// of one ROM or disk file (FileDetails) comes with the raw title in title_data.hpp.
//
// Records have identity: two records are the same only when they are the same object. Every
// record carries a creation sequence number, unique in the process; sets of records are ordered
// by it, so they iterate in creation order, never in address order.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/ordered_map.hpp"
#include "modules/base/shared.hpp"
#include "modules/base/sparse.hpp"
#include "modules/dat/title_data.hpp"
#include "modules/regex_table.hpp"

struct CompiledTitleLists;
class TagMatches;
struct Config;
struct Dat;
struct DatNode;

// The handle of a title record; records are shared and compared by identity.
using DatNodePtr = std::shared_ptr<DatNode>;

// A contained game's place in a compilation: its position in the compilation's language tag
// (from 1) and its clone-list priority.
struct ContainedTitle {
  int position = 0;
  int priority = 0;

  friend bool operator==(const ContainedTitle&, const ContainedTitle&) = default;
};

// The normalised versions of a title, by kind ("version", "revision", "build", "beta", "alpha",
// "proto", "alt", "firmware", "playstation", "sega", "nec", "benesse"); the kind
// "preproduction", when present, has the value "true" and only its presence matters. Empty
// for a title without any version-like tag.
using NormalizedVersion = std::map<std::string, std::string>;

// One entry of a system's metadata file: the title's language codes ("nolang" alone meaning
// none) and its optional local name.
struct MetadataEntry {
  std::vector<std::string> languages;
  std::string local_name;
  bool has_local_name = false;
};

// A system's metadata: full name to entry.
using MetadataMap = std::unordered_map<std::string, MetadataEntry>;

// Orders records by creation sequence number. Two distinct records never share a number, so
// this ordering is also identity. Transparent: sets can be searched with a raw pointer. Handles
// must not be null.
struct BySequence {
  using is_transparent = void;
  bool operator()(const DatNodePtr& a, const DatNodePtr& b) const;
  bool operator()(const DatNodePtr& a, const DatNode* b) const;
  bool operator()(const DatNode* a, const DatNodePtr& b) const;
};

// A set of title records by identity that iterates in creation order. insert, erase, find and
// contains are O(log n); iteration is in order. A record's `sequence` must not change while it
// is a member of any set.
using TitleSet = std::set<DatNodePtr, BySequence>;

// The title groups: lower-case group name to the records of that group, in insertion order of
// the group names.
using TitleGroups = InsertionOrderedMap<std::string, TitleSet>;

// The title record: one per title, with every field that the later stages read or change.
struct DatNode {
  // Creation sequence number: set at construction and on deep copy from one process-wide
  // counter, never reused.
  uint64_t sequence = next_sequence();

  // The title element's name, "game" or "machine". Like the other texts that many records hold
  // alike, held shared (Shared), replaced whole.
  Shared<std::string> tag_name = game_element();
  std::string full_name;
  std::string full_name_original;
  // The rarely set fields are held out of line (Sparse): most records leave them empty.
  Sparse<std::string> numbered_name;
  Sparse<std::string> local_name;
  // The parenthesised segments of the full name, in name order, each once.
  std::vector<std::string> tags;
  // The title element's other attributes, in document order.
  Sparse<TagAttribs> tag_attribs;
  Sparse<std::vector<std::string>> unrecognized_children;
  // The lists that many records hold alike are shared among them (Shared): they are replaced
  // whole, never changed in place.
  Shared<std::vector<std::string>> languages_implied;
  Sparse<std::vector<std::string>> languages_online;
  // Set only for a name with a language tag.
  Shared<std::vector<std::string>> languages_title;
  Shared<std::vector<std::string>> languages;
  Shared<std::vector<std::string>> languages_original;
  Shared<std::vector<std::string>> regions;
  std::string primary_region;
  Shared<std::string> primary_region_original;
  // Set only for a title of more than one region.
  Sparse<std::string> secondary_region;
  Sparse<std::string> languages_title_str;
  Sparse<std::string> languages_title_orig_str;
  Shared<std::string> regions_str;
  std::string short_name;
  std::string region_free_name;
  std::string short_name_original;
  std::string group_name;
  Sparse<std::string> group_name_conditional;
  std::string description;
  std::vector<FileDetails> roms;
  std::string cloneof;
  int clonelist_priority = 1;
  int region_priority = 100;
  int language_priority = 100;
  // The flags sit together, so that the record carries no padding between them.
  bool group_moved_by_condition = false;
  bool is_mia = false;
  bool is_retroachievement = false;
  bool is_oldest = false;
  bool is_superset = false;
  bool is_demo = false;
  bool exclude_include_related = false;
  // On a compilation: contained game's group name (as the clone list writes it) to its place.
  Sparse<InsertionOrderedMap<std::string, ContainedTitle>> contains_titles;
  Shared<std::vector<std::string>> categories;
  Sparse<std::string> exclude_reason;
  Sparse<std::string> include_reason;
  // Few titles ever meet another in a version tie-break, so a record is built without its
  // normalised versions: TitleTools::normalized_version works them out on first use from the
  // compiled lists held here, and lets go of them. An empty handle: normalized_version stands.
  Sparse<NormalizedVersion> normalized_version;
  std::shared_ptr<const CompiledTitleLists> version_lists;

  // An empty record (every field at its initial value) with a fresh sequence number.
  DatNode() = default;
  // Builds the record of the raw title `node` from the run's settings, the DAT header (only
  // `numbered` is read) and the system's metadata. The raw title's files become `roms`.
  DatNode(const Config& config, const Dat& input_dat, const MetadataMap& metadata, TitleData node);
  // The same with the Config's compiled program-data expressions fetched by the caller
  // (TitleTools::compiled_lists), for a caller that builds many records from one Config.
  DatNode(const Config& config, const Dat& input_dat, const MetadataMap& metadata, TitleData node,
          const CompiledTitleLists& lists);

  // Sets again what the metadata decides (the effective languages, the local name and the
  // priorities) from `metadata`'s entry for the full name as first derived (full_name_original,
  // which a Dupe number leaves alone), as the constructor would have with it; changes nothing
  // when there is none. For a record built before the metadata was loaded.
  void apply_metadata(const Config& config, const MetadataMap& metadata);

  // Moving keeps the record's identity (its sequence number).
  DatNode(DatNode&&) noexcept = default;
  // Records are not assigned over: that would give one identity another's contents.
  DatNode& operator=(const DatNode&) = delete;
  DatNode& operator=(DatNode&&) = delete;

  // A new record with the same contents and a new sequence number. Numbers come from one
  // counter: for a deterministic order, copy on one thread in a fixed order, or call
  // renew_sequence() in input order before adding the copies to any set.
  DatNodePtr deep_copy() const;

  // Gives the record a new sequence number, later than every earlier one. Only for records that
  // are not yet members of any set (for example, results of worker threads, renumbered in input
  // order so that creation order does not depend on thread timing).
  void renew_sequence() { sequence = next_sequence(); }

  // The developer dump of the record (not used by the pipeline).
  std::string to_string() const;

  // The next number of the process-wide sequence counter.
  static uint64_t next_sequence();

  // The element name "game", shared by every record that holds it.
  static const Shared<std::string>& game_element();

 private:
  // The fields that depend on the title's metadata entry (null: none).
  void set_metadata_fields(const Config& config, const MetadataEntry* metadata_entry);

  // Copying is only done by deep_copy(), which then gives the copy a new number.
  DatNode(const DatNode& other) = default;
};

// A new empty record.
inline DatNodePtr make_dat_node() { return std::make_shared<DatNode>(); }

// Appends `category` to `categories` when any of `patterns` is found in `full_name` and the
// category is not in the list yet; returns the list. Patterns that `matches` (when given, made
// from `full_name`) rules out are not run.
std::vector<std::string>& category_assign(std::string_view full_name, std::vector<std::string>& categories,
                                          const PatternTuple& patterns, std::string_view category,
                                          const TagMatches* matches = nullptr);
// The same with a single pattern (a null pattern finds nothing).
std::vector<std::string>& category_assign(std::string_view full_name, std::vector<std::string>& categories,
                                          const PatternPtr& pattern, std::string_view category,
                                          const TagMatches* matches = nullptr);

// The name `title` is written under in an output DAT: its local name when `local_names` is set
// and it has one, else its numbered name in a `numbered` DAT, else its full name. Without local
// names this is also the name by which a clone's cloneof names its parent.
const std::string& written_name(const DatNode& title, bool numbered, bool local_names = false);

// The full names that some record of the groups holds as a parent (empty `cloneof`). A clone
// list can copy one title into two groups; it is written once, and as a parent when it is the
// parent of any group, so that no group loses its parent.
std::unordered_set<std::string> parent_names(const TitleGroups& processed_titles);

// Completes one key of every file of `roms`: adds it with empty text when missing, lower-cases
// the digests and the header, and sets `mia` to "yes" when `full_name` contains "[MIA]".
// Returns the list.
std::vector<FileDetails>& process_roms(std::vector<FileDetails>& roms, std::string_view key,
                                       std::string_view full_name);

// Formats one entry of the developer dump: "<label>: <value>" with `is_rom`, otherwise
// "  ├ <label>:<tabs><value>\n". An empty text value shows as a grey "None".
std::string format_attribute(std::string_view value, std::string_view label, std::string_view tabs,
                             bool is_rom = false);

// Converts a metadata file's top-level object (full name to {languages, localName}) into the
// lookup map the records are built from. Entries of another shape are skipped.
template <class Json>
MetadataMap metadata_from_json(const Json& object);

// ---- template definitions ----

template <class Json>
MetadataMap metadata_from_json(const Json& object) {
  MetadataMap result;
  if (!object.is_object()) return result;
  result.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    const auto& value = it.value();
    if (!value.is_object()) continue;
    MetadataEntry entry;
    auto languages = value.find("languages");
    if (languages != value.end() && languages->is_array()) {
      for (const auto& code : *languages)
        if (code.is_string()) entry.languages.push_back(code.template get<std::string>());
    }
    auto local_name = value.find("localName");
    if (local_name != value.end() && local_name->is_string()) {
      entry.local_name = local_name->template get<std::string>();
      entry.has_local_name = true;
    }
    result.emplace(it.key(), std::move(entry));
  }
  return result;
}
