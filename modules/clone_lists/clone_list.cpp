/*
 * Three jobs build on one another here. CloneListData reads single JSON values and answers a
 * missing key or a wrong type with null, an absent optional or a default, so the code above it
 * needs no exception handling. VariantTitleFinder turns a search term into titles through the
 * lookup indexes, or by scanning lower-cased full names for a regular expression.
 * variant_conditions_hold then tests a found title against a filter and hands region ranking to
 * check_region_order. That check writes into the condition's JSON, so filter conditions are passed
 * as mutable data.
 */
#include "modules/clone_lists/clone_list.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/trace_tools.hpp"

namespace {

const std::string ALL_OTHER_REGIONS = "All other regions";

// The text of one item as the list form quotes it ("'a'"), without the brackets.
std::string quoted_text(const std::string& text) {
  // A one-element list reads like ['a'], five characters; dropping the first and the last leaves
  // 'a' with its quotes, so the quoting rules stay those of list_text.
  std::string list = TraceTools::list_text({text});
  return list.substr(1, list.size() - 2);
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The text elements of a JSON array.
std::vector<std::string> text_elements(const CloneListJson& array) {
  std::vector<std::string> texts;
  for (const CloneListJson& element : array)
    if (element.is_string()) texts.push_back(element.get<std::string>());
  return texts;
}

// Appends "United Kingdom" to a list holding "UK", and the reverse, in the JSON list itself.
void add_uk_partner(CloneListJson& list) {
  // Both tests use this snapshot, taken before any append, so at most one name is added. A list
  // that already holds both is left alone, which makes repeated calls on the same condition
  // harmless.
  const std::vector<std::string> texts = text_elements(list);
  const bool uk = contains(texts, "UK");
  const bool united_kingdom = contains(texts, "United Kingdom");
  if (uk && !united_kingdom) list.push_back("United Kingdom");
  if (united_kingdom && !uk) list.push_back("UK");
}

// The comparison is exact and case-sensitive, and the phrase must stand alone. Beside other region
// names it is not expanded and counts as an ordinary name.
bool is_all_other_regions(const std::vector<std::string>& list) {
  return list.size() == 1 && list.front() == ALL_OTHER_REGIONS;
}

// The regions of `default_order` that `other` does not name.
std::vector<std::string> other_regions(const std::vector<std::string>& default_order,
                                       const std::vector<std::string>& other) {
  std::vector<std::string> regions;
  for (const std::string& region : default_order)
    if (!contains(other, region)) regions.push_back(region);
  return regions;
}

// The earliest position in `order` of a region of `regions`, or npos.
std::size_t earliest_position(const std::vector<std::string>& order, const std::vector<std::string>& regions) {
  // The walk follows `order`, not `regions`, so the first hit is the best rank whatever order the
  // regions are written in. An empty `regions` gives npos.
  for (std::size_t position = 0; position < order.size(); ++position)
    if (contains(regions, order[position])) return position;
  return std::string::npos;
}

// The message and the entry it concerns are printed as two parts, and only the second carries the
// pause, so the user is stopped once, after reading both.
void warn(const std::string& text, const std::string& search_term, const Config& config) {
  eprint(text, "warning");
  eprint("\n  " + search_term, PrintOptions{.level = "warning", .pause = config.user_input.warningpause});
}

// Every listed text is in `values`; a list holding anything but text does not hold.
bool all_listed(const CloneListJson& list, const std::vector<std::string>& values) {
  // An empty list passes, so a condition with no entries restricts nothing.
  for (const CloneListJson& element : list) {
    if (!element.is_string() || !contains(values, element.get_ref<const std::string&>())) return false;
  }
  return true;
}

void warn_wrong_condition(std::string_view key, const std::string& search_term, const Config& config) {
  // Only the message depends on verbose mode; the callers reject the filter either way.
  if (!config.user_input.verbose) return;
  warn("• The following variant title's " + Font::b + std::string(key) + Font::be +
           " condition has a value of the wrong type, so its filter has been skipped:",
       search_term, config);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clone list values

const CloneListJson* CloneListData::member(const CloneListJson& object, std::string_view key) {
  // The result points into `object`. An ordered_json object keeps its members in a vector, so
  // adding or erasing a member can invalidate the pointer, while changing the member's own value
  // does not.
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The mutable overload exists for check_region_order, which extends the lists it finds in place.
CloneListJson* CloneListData::member(CloneListJson& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool CloneListData::has(const CloneListJson& object, std::string_view key) { return member(object, key) != nullptr; }

bool CloneListData::truthy(const CloneListJson& value) {
  switch (value.type()) {
    case CloneListJson::value_t::boolean: return value.get<bool>();
    case CloneListJson::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case CloneListJson::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case CloneListJson::value_t::number_float: return value.get<double>() != 0.0;
    // Text needs its own case because the JSON library's empty() is false for every string value,
    // even "".
    case CloneListJson::value_t::string: return !value.get_ref<const std::string&>().empty();
    case CloneListJson::value_t::array:
    case CloneListJson::value_t::object: return !value.empty();
    default: return false;
  }
}

bool CloneListData::is_true(const CloneListJson& object, std::string_view key) {
  const CloneListJson* value = member(object, key);
  // The type is tested before the read because get<bool>() throws on other types. The number 1 and
  // the text "true" therefore give false here, although truthy() accepts both.
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<std::string> CloneListData::text(const CloneListJson& object, std::string_view key) {
  const CloneListJson* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int> CloneListData::integer(const CloneListJson& object, std::string_view key) {
  const CloneListJson* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  // is_number_integer() is also true for unsigned values, so those are sent to their own branch;
  // read as int64, a value above its maximum would turn negative. Either way the range is checked
  // before narrowing: 2147483648 is one above INT_MAX and gives nothing, as does the
  // floating-point 2.0.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    const std::int64_t number = value->get<std::int64_t>();
    if (number >= INT_MIN && number <= INT_MAX) return static_cast<int>(number);
  } else if (value->is_number_unsigned()) {
    const std::uint64_t number = value->get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(number);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> CloneListData::texts(const CloneListJson& object, std::string_view key) {
  const CloneListJson* value = member(object, key);
  // An absent result and an empty one differ: no array gives nullopt, while an array without any
  // text, such as [3], gives an empty list.
  if (value == nullptr || !value->is_array()) return std::nullopt;
  return text_elements(*value);
}

NameType CloneListData::name_type(const CloneListJson& entry) {
  const std::optional<std::string> type = text(entry, "nameType");
  if (!type) return NameType::short_name;
  if (*type == "full") return NameType::full;
  if (*type == "regionFree") return NameType::region_free;
  if (*type == "regex") return NameType::regex;
  // "short" has no test of its own; it ends here together with unknown values.
  return NameType::short_name;
}

// Nested values are rendered by recursion, so {"a": [true, null]} becomes {'a': [True, None]}.
// Numbers take the default branch and keep their JSON spelling.
std::string CloneListData::value_text(const CloneListJson& value) {
  switch (value.type()) {
    case CloneListJson::value_t::null: return "None";
    case CloneListJson::value_t::boolean: return value.get<bool>() ? "True" : "False";
    case CloneListJson::value_t::string: return quoted_text(value.get<std::string>());
    case CloneListJson::value_t::array: {
      std::string out = "[";
      bool first = true;
      for (const CloneListJson& element : value) {
        if (!first) out += ", ";
        first = false;
        out += value_text(element);
      }
      return out + "]";
    }
    case CloneListJson::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        out += quoted_text(it.key()) + ": " + value_text(it.value());
      }
      return out + "}";
    }
    default: return value.dump();
  }
}

// ---------------------------------------------------------------------------------------------
// Finding titles

TitleSet VariantTitleFinder::find(const std::string& search_term, NameType name_type) const {
  // The set is returned by value, so a caller can alter its result without touching the shared
  // index.
  auto lookup = [](const QuickLookup::Index& index, const std::string& key) {
    auto found = index.find(key);
    return found == index.end() ? TitleSet{} : found->second;
  };
  switch (name_type) {
    case NameType::full: return lookup(quick_lookup_.full_name_index, search_term);
    // Only this index is searched with a lower-cased key; the full and region-free lookups are
    // case-sensitive.
    case NameType::short_name: return lookup(quick_lookup_.short_name_index, Text::lower(search_term));
    case NameType::region_free: return lookup(quick_lookup_.region_free_name_index, search_term);
    case NameType::regex: break;
  }
  const std::string expression = Text::lower(search_term);
  if (!Pattern::is_valid(expression)) return {};
  const Pattern pattern(expression);
  // The cache holds pointers to the title sets inside the index, so the index must outlive this
  // finder and must not lose entries after the first regex lookup. Full names added later would
  // not be searched.
  if (!lowered_) {
    lower_full_names_.reserve(quick_lookup_.full_name_index.size());
    for (const auto& [full_name, titles] : quick_lookup_.full_name_index)
      lower_full_names_.emplace_back(Text::lower(full_name), &titles);
    lowered_ = true;
  }
  TitleSet found;
  for (const auto& [lower_name, titles] : lower_full_names_) {
    // An expression such as x* matches the empty text at the start of any name and would otherwise
    // select every title. Only the first match counts: on "axe" it is the empty one at 0, so that
    // name is not found either.
    const std::optional<RegexMatch> match = pattern.search(lower_name);
    if (match && match->end() > match->start()) found.insert(titles->begin(), titles->end());
  }
  return found;
}

// ---------------------------------------------------------------------------------------------
// Filter conditions

RegionOrderCheck check_region_order(CloneListJson& region_order, const std::vector<std::string>& effective_order,
                                    const std::vector<std::string>& default_order) {
  CloneListJson* higher_json = CloneListData::member(region_order, "higherRegions");
  CloneListJson* lower_json = CloneListData::member(region_order, "lowerRegions");
  // When both lists are missing, the higher one is reported, since it is tested first.
  if (higher_json == nullptr || !higher_json->is_array()) return RegionOrderCheck::missing_higher;
  if (lower_json == nullptr || !lower_json->is_array()) return RegionOrderCheck::missing_lower;

  // Each phrase is defined by what the other list names, so two of them could not be resolved. The
  // phrase is looked for anywhere in the lists here, even beside other names.
  if (contains(text_elements(*higher_json), ALL_OTHER_REGIONS) &&
      contains(text_elements(*lower_json), ALL_OTHER_REGIONS)) {
    return RegionOrderCheck::both_all_other_regions;
  }
  // The partners must be added before the expansion below. With lower ["UK"] and a default order
  // that says "United Kingdom", the higher list would otherwise take in the very region that the
  // lower one means. The appends change only the arrays, so both pointers stay valid.
  add_uk_partner(*higher_json);
  add_uk_partner(*lower_json);

  std::vector<std::string> higher = text_elements(*higher_json);
  std::vector<std::string> lower = text_elements(*lower_json);
  // With a default order of USA, Europe, Japan and lower ["Europe"], higher becomes USA, Japan. At
  // most one of these two expansions runs, because the case of both lists holding the phrase has
  // already returned.
  if (is_all_other_regions(higher)) higher = other_regions(default_order, lower);
  if (is_all_other_regions(lower)) lower = other_regions(default_order, higher);

  const std::size_t higher_position = earliest_position(effective_order, higher);
  const std::size_t lower_position = earliest_position(effective_order, lower);
  // npos is the largest size_t, so without this test a lower list that names no known region would
  // compare as ranked last and the condition would hold.
  if (higher_position == std::string::npos || lower_position == std::string::npos) return RegionOrderCheck::fails;
  // In the order USA, Europe, Japan, higher ["Japan", "USA"] gives 0 and lower ["Europe"] gives 1,
  // so it holds. A region that is the earliest of both lists gives equal positions and fails.
  return higher_position < lower_position ? RegionOrderCheck::holds : RegionOrderCheck::fails;
}

bool variant_conditions_hold(CloneListJson& conditions, const DatNode& title, const Config& config,
                             const std::string& search_term, RegexCache& patterns) {
  if (!conditions.is_object()) return false;
  // A condition that merely fails clears this flag instead of returning, so the later conditions
  // still have their types checked and their warnings printed. A malformed condition returns at
  // once.
  bool holds = true;

  // The regionOrder condition is checked first, so that its warnings appear whatever the
  // other conditions come to.
  if (CloneListJson* region_order = CloneListData::member(conditions, "regionOrder")) {
    switch (check_region_order(*region_order, effective_region_order(config), config.region_order_default)) {
      case RegionOrderCheck::holds: break;
      case RegionOrderCheck::fails: holds = false; break;
      case RegionOrderCheck::missing_higher:
      case RegionOrderCheck::missing_lower: {
        // Two results share this branch, so the list at fault is worked out again. The presence
        // test must come first: on a mutable object, [] would insert the missing key, and on a
        // value that is neither an object nor null it would throw.
        const bool higher =
            !CloneListData::has(*region_order, "higherRegions") || !(*region_order)["higherRegions"].is_array();
        warn("• The following exception's " + Font::b + (higher ? "higherRegions" : "lowerRegions") + Font::be +
                 " key isn't an array and will be skipped:",
             search_term, config);
        return false;
      }
      case RegionOrderCheck::both_all_other_regions:
        warn("• The following exception has " + Font::b + ALL_OTHER_REGIONS + Font::be + " in both the " + Font::b +
                 "higherRegions" + Font::be + " and " + Font::b + "lowerRegions" + Font::be +
                 " keys, and will be skipped:",
             search_term, config);
        return false;
    }
  }

  if (const CloneListJson* languages = CloneListData::member(conditions, "matchLanguages")) {
    if (!languages->is_array()) {
      warn_wrong_condition("matchLanguages", search_term, config);
      return false;
    }
    holds = holds && all_listed(*languages, title.languages);
  }
  if (const CloneListJson* regions = CloneListData::member(conditions, "matchRegions")) {
    if (!regions->is_array()) {
      warn_wrong_condition("matchRegions", search_term, config);
      return false;
    }
    holds = holds && all_listed(*regions, title.regions);
  }
  if (const CloneListJson* match_string = CloneListData::member(conditions, "matchString")) {
    if (!match_string->is_string()) {
      warn_wrong_condition("matchString", search_term, config);
      return false;
    }
    // The expression is fetched even when an earlier condition has failed, so an invalid one is
    // still reported; only the search itself is skipped. Unlike a regex search term, it is used
    // without lower-casing.
    const Pattern* pattern = patterns.get(match_string->get<std::string>());
    if (pattern == nullptr) return false;
    if (holds) {
      const std::optional<RegexMatch> match = pattern->search(title.full_name);
      holds = match && match->end() > match->start();
    }
  }
  return holds;
}
