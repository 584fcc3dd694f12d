#pragma once
// One system's clone list data: minimum program version, MIA entries, RetroAchievements
// entries and variants groups, held as parsed JSON so the stages can test each key's presence
// and type. Beside the record: reading the values of clone list entries (presence, truthiness,
// wrong types), finding the titles that an entry's searchTerm names, and the conditions of a
// variants filter.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/dat/dat_node.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/regex_cache.hpp"

class Pattern;
struct Config;

// The JSON value type of clone list, MIA and RetroAchievements data (key order kept).
using CloneListJson = nlohmann::ordered_json;

// One DAT's clone list data. A record never shares its lists with another.
struct CloneList {
  std::string min_pellix_version = "2.4";
  std::vector<CloneListJson> mias;
  std::vector<CloneListJson> retroachievements;
  std::vector<CloneListJson> variants;

  // The record of a DAT without data: minimum version "2.4", three empty lists.
  CloneList() = default;
  // The record of loaded data, in the order minimum version, MIA entries, RetroAchievements
  // entries, variants groups; omitted lists are empty.
  explicit CloneList(std::string min_version, std::vector<CloneListJson> mia_entries = {},
                     std::vector<CloneListJson> retroachievement_entries = {},
                     std::vector<CloneListJson> variant_groups = {})
      : min_pellix_version(std::move(min_version)),
        mias(std::move(mia_entries)),
        retroachievements(std::move(retroachievement_entries)),
        variants(std::move(variant_groups)) {}
};

// How a variants entry's searchTerm is matched.
enum class NameType { full, short_name, region_free, regex };

// Reading clone list values. Every operation accepts any JSON value: a missing key and a value
// of the wrong type are answered, never thrown.
class CloneListData {
 public:
  // The member `key` of `object`, or null when `object` is no object or lacks the key.
  static const CloneListJson* member(const CloneListJson& object, std::string_view key);
  static CloneListJson* member(CloneListJson& object, std::string_view key);
  // True when `object` is an object holding `key`, whatever its value.
  static bool has(const CloneListJson& object, std::string_view key);
  // Truthiness of a value: false for null, false, zero, the empty text, array and object.
  static bool truthy(const CloneListJson& value);
  // True only when `object[key]` is the boolean true.
  static bool is_true(const CloneListJson& object, std::string_view key);
  // `object[key]` when it is text; absent otherwise.
  static std::optional<std::string> text(const CloneListJson& object, std::string_view key);
  // `object[key]` when it is a whole number within int range; absent otherwise.
  static std::optional<int> integer(const CloneListJson& object, std::string_view key);
  // `object[key]` when it is an array; every element that is no text is skipped.
  static std::optional<std::vector<std::string>> texts(const CloneListJson& object, std::string_view key);
  // The entry's nameType: "full", "short", "regionFree" or "regex"; any other value, or none,
  // is short.
  static NameType name_type(const CloneListJson& entry);
  // The text form of a value in warnings: text in single quotes, lists as ['a', 'b'], objects
  // as {'key': value}, booleans as True and False, null as None.
  static std::string value_text(const CloneListJson& value);
};

// Finds the titles that a variants entry names, through the per-DAT indexes. The lower-cased
// full names for "regex" lookups are made once, at the first such lookup. Not thread-safe.
class VariantTitleFinder {
 public:
  explicit VariantTitleFinder(const QuickLookup& quick_lookup) : quick_lookup_(quick_lookup) {}

  // The titles that `search_term` names, in creation order:
  // full: the term equals a full name; short: the lower-cased term equals a short name;
  // region_free: the term equals a region-free name; regex: the lower-cased term, as a regular
  // expression, has a non-empty first match in a lower-cased full name (an invalid expression
  // finds nothing: check it with regex_test first).
  TitleSet find(const std::string& search_term, NameType name_type) const;

 private:
  const QuickLookup& quick_lookup_;
  mutable bool lowered_ = false;
  mutable std::vector<std::pair<std::string, const TitleSet*>> lower_full_names_;
};

// Where a RegexCache of clone-list filter expressions (the matchString conditions) says an invalid
// one stands: its warning then reads as the clone-list expression check's for the filters object.
inline const std::string CLONE_LIST_FILTERS_ORIGIN = "the clone list's filters object";

// What a regionOrder condition comes to.
enum class RegionOrderCheck { holds, fails, missing_higher, missing_lower, both_all_other_regions };

// Checks a regionOrder condition against `effective_order`. "UK" and "United Kingdom" stand for
// each other: a list holding one gets the other appended (the condition's own lists are
// extended). A list that is exactly ["All other regions"] stands for every region of
// `default_order` that the other list does not name (the higher list is expanded first). Holds
// when the earliest higher region stands before the earliest lower region in the order; fails
// when either list names no region of the order. Elements that are no text are skipped.
RegionOrderCheck check_region_order(CloneListJson& region_order, const std::vector<std::string>& effective_order,
                                    const std::vector<std::string>& default_order);

// True when every condition present in a filter's `conditions` holds for `title` as found:
// matchLanguages (every code among its languages), matchRegions (every name among its regions),
// matchString (a case-sensitive search in its full name has a non-empty first match) and
// regionOrder (check_region_order, in the effective region order of the region filter). A regionOrder with a missing
// list or "All other regions" in both lists prints its warning (in every mode, `search_term` naming the entry) and does
// not hold; so does a condition of the wrong type (warned in verbose mode) or an invalid matchString (warned once by
// `patterns`). Conditions that are not an object do not hold.
bool variant_conditions_hold(CloneListJson& conditions, const DatNode& title, const Config& config,
                             const std::string& search_term, RegexCache& patterns);
