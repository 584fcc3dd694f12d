/*
 * Works through one variants array in two stages. Each entry's search term is looked up, and every
 * title found is removed, given new categories, marked as a compilation or copied; the copies join
 * their groups only after the last entry. ArrayRun carries the caller's collections, the trace
 * flag and the waiting copies through both stages, while the session's finder and compiled
 * expressions outlive the array. The search does not read the title groups, so a title that has
 * left its group can still be found, and in_group is asked before a title is changed.
 */
#include "modules/clone_lists/variants.hpp"

#include <algorithm>
#include <optional>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/clone_lists/local_names.hpp"
#include "modules/trace_tools.hpp"

namespace {

// When both lists of a regionOrder hold this text, conditions_warn counts on a warning.
const std::string ALL_OTHER_REGIONS = "All other regions";

// Everything one array's entries share while they are applied.
struct ArrayRun {
  // "compilation" marks titles in place and "superset" also sets is_superset on the copies;
  // another value gets the plain copying of the titles array.
  std::string_view variant_type;
  // The group's name in lower case, which is the form of the keys in processed_titles: "Alpha
  // Quest" becomes "alpha quest".
  std::string new_group;
  TitleGroups& processed_titles;
  MissingTitles& missing_titles;
  DeletedTitles& deleted_titles;
  Removes& removed_titles;
  bool is_includes;
  Config& config;
  VariantsSession& session;
  // Starts as the caller's flag. While the trace option is set, each entry that finds titles sets
  // it anew from those titles; an entry that finds none leaves it alone.
  bool report_on_match;
  // Filled by make_copy and read by place_copies; stays empty for a compilations array.
  std::vector<DatNodePtr> copies;
};

const UserInput& options(const ArrayRun& run) { return run.config.user_input; }

// Prints a warning whose subject follows on its own line, then pauses when asked to.
void warn(ArrayRun& run, const std::string& text, const std::string& subject) {
  // The pause belongs to the second line, so that the subject is on screen before the run waits.
  eprint(text, "warning");
  eprint("\n  " + subject, PrintOptions{.level = "warning", .pause = options(run).warningpause});
  run.session.printed = true;
}

std::string bold(std::string_view text) { return Font::b + std::string(text) + Font::be; }

// `problem` is the rest of the sentence after the word "key" and ends in a colon, because the
// search term follows on the next line.
void warn_entry_key(ArrayRun& run, std::string_view key, std::string_view problem, const std::string& term) {
  warn(run, "• The following variant title's " + bold(key) + " key " + std::string(problem), term);
}

// Looks with find, since operator[] would create an empty group merely by asking. A true answer
// also means that processed_titles.at(title->group_name) will not throw.
bool in_group(const TitleGroups& processed_titles, const DatNodePtr& title) {
  auto group = processed_titles.find(title->group_name);
  return group != processed_titles.end() && group->second.contains(title);
}

// Appends "En" to the languages unless they hold it.
void add_english(DatNode& title) {
  // Makes repeated calls harmless, as when an entry and one of its filters are both
  // englishFriendly: {"Fr", "De"} becomes {"Fr", "De", "En"} once and then stays so.
  if (std::find(title.languages.begin(), title.languages.end(), "En") != title.languages.end()) return;
  std::vector<std::string> languages = title.languages;
  languages.push_back("En");
  title.languages = std::move(languages);
}

// Must be called before the new list is stored, because the callers pass the title's current
// categories as the old ones.
void trace_categories(std::string_view code, const DatNode& title, const std::vector<std::string>& new_categories,
                      const std::vector<std::string>& old_categories) {
  TraceTools::trace_title(code);
  eprint("• " + title.full_name, PrintOptions{.wrap = false});
  eprint("  New categories: " + TraceTools::list_text(new_categories), PrintOptions{.wrap = false});
  eprint("  Old categories: " + TraceTools::list_text(old_categories),
         PrintOptions{.wrap = false, .level = "disabled", .pause = true});
}

void trace_full_name(std::string_view code, const DatNode& title, bool pause) {
  TraceTools::trace_title(code);
  eprint("• " + title.full_name, PrintOptions{.wrap = false, .pause = pause});
}

// As with trace_categories, the call has to come before the assignment, while the old value can
// still be read from the title.
void trace_change(std::string_view code, const DatNode& title, std::string_view label, const std::string& new_value,
                  const std::string& old_value) {
  TraceTools::trace_title(code);
  eprint("• " + title.full_name, PrintOptions{.wrap = false});
  eprint("  New " + std::string(label) + ": " + new_value, PrintOptions{.wrap = false});
  eprint("  Old " + std::string(label) + ": " + old_value,
         PrintOptions{.wrap = false, .level = "disabled", .pause = true});
}

// Whether checking `conditions` will print a warning (so that the closing progress line goes on
// a line of its own). An invalid matchString is compiled, and reported, here for the first time.
bool conditions_warn(const CloneListJson& conditions, ArrayRun& run) {
  // A regionOrder without both lists, or with one that isn't an array, counts as a warning whether
  // or not the run is verbose.
  if (const CloneListJson* region_order = CloneListData::member(conditions, "regionOrder")) {
    const CloneListJson* higher = CloneListData::member(*region_order, "higherRegions");
    const CloneListJson* lower = CloneListData::member(*region_order, "lowerRegions");
    if (higher == nullptr || !higher->is_array() || lower == nullptr || !lower->is_array()) return true;
    auto names_all_other = [](const CloneListJson& list) {
      return std::any_of(list.begin(), list.end(),
                         [](const CloneListJson& item) { return item.is_string() && item == ALL_OTHER_REGIONS; });
    };
    if (names_all_other(*higher) && names_all_other(*lower)) return true;
  }
  // These two keys are optional, so an absent one is silent; one that isn't an array counts only
  // in a verbose run.
  const bool verbose = options(run).verbose;
  for (std::string_view key : {"matchLanguages", "matchRegions"}) {
    const CloneListJson* list = CloneListData::member(conditions, key);
    if (verbose && list != nullptr && !list->is_array()) return true;
  }
  if (const CloneListJson* match_string = CloneListData::member(conditions, "matchString")) {
    if (!match_string->is_string()) return verbose;
    // The same cache is handed to variant_conditions_hold afterwards, so both work from one
    // compiled expression.
    if (run.session.patterns.get(match_string->get<std::string>()) == nullptr) return true;
  }
  return false;
}

// What the first filter lacks ("" when it has both objects).
std::string filters_missing(const CloneListJson& filters) {
  // The emptiness test has to come first, because front() on an empty array is undefined. Only the
  // first filter is examined: [{"conditions": {}}] gives "results object", and [{}] gives
  // "conditions and results object".
  if (!filters.is_array() || filters.empty()) return "conditions and results object";
  const bool conditions = CloneListData::has(filters.front(), "conditions");
  const bool results = CloneListData::has(filters.front(), "results");
  if (!conditions && !results) return "conditions and results object";
  if (!conditions) return "conditions object";
  if (!results) return "results object";
  return "";
}

// Applies the results of a filter whose conditions hold to the copy.
void apply_results(const CloneListJson& results, const DatNode& found, DatNode& copy, const std::string& term,
                   ArrayRun& run) {
  const bool report = run.report_on_match;
  // Replaces the whole list, so when several filters hold, the last one with categories decides.
  if (const std::optional<std::vector<std::string>> categories = CloneListData::texts(results, "categories")) {
    if (report) trace_categories("REF0108", copy, *categories, copy.categories);
    copy.categories = *categories;
  }
  if (const CloneListJson* group = CloneListData::member(results, "group")) {
    if (!group->is_string()) {
      if (options(run).verbose)
        warn_entry_key(run, "group", "in a filter isn't a string, so it has been ignored:", term);
    } else if (!copy.group_moved_by_condition) {
      // Only notes the target; place_copies makes the move. The flag lets the first matching
      // filter win: with "Alpha" and then "Beta", the copy goes to "alpha". Lower case is needed
      // to meet the existing group keys.
      copy.group_name_conditional = Text::lower(group->get_ref<const std::string&>());
      copy.group_moved_by_condition = true;
      if (report && !run.is_includes) {
        trace_change("REF0109", copy, "group", copy.group_name_conditional, copy.group_name);
      }
    }
  }
  if (CloneListData::has(results, "localNames")) {
    if (report) {
      TraceTools::trace_title("REF0115");
      eprint("  New name: " + copy.local_name.get(), PrintOptions{.wrap = false});
      eprint("  Old name: " + copy.full_name, PrintOptions{.wrap = false, .level = "disabled", .pause = true});
    }
    clone_list_local_names(results, copy, run.config, report);
  }
  if (CloneListData::is_true(results, "englishFriendly")) {
    add_english(copy);
    if (report) trace_full_name("REF0113", copy, false);
  }
  if (CloneListData::is_true(results, "isOldest")) {
    copy.is_oldest = true;
    if (report) trace_full_name("REF0132", copy, false);
  }
  if (CloneListData::has(results, "priority")) {
    if (const std::optional<int> priority = CloneListData::integer(results, "priority")) {
      if (report)
        trace_change("REF0110", copy, "priority", std::to_string(*priority), std::to_string(copy.clonelist_priority));
      // Overwrites whatever is there, unlike the entry's own priority in make_copy. With an entry
      // priority of 2 and two matching filters giving 5 and then 3, the copy ends with 3.
      copy.clonelist_priority = *priority;
    } else if (options(run).verbose) {
      warn_entry_key(run, "priority", "in a filter isn't a whole number, so it has been ignored:", term);
    }
  }
  // Can only turn the mark on: a false value does not clear one that the supersets array has
  // already set.
  if (const CloneListJson* superset = CloneListData::member(results, "superset");
      superset != nullptr && CloneListData::truthy(*superset)) {
    copy.is_superset = true;
    if (report) trace_full_name("REF0116", found, true);
  }
}

// Applies an entry's filters to the copy; the conditions look at the title as found.
void apply_filters(CloneListJson& filters, const DatNode& found, DatNode& copy, const std::string& term,
                   ArrayRun& run) {
  const std::string missing = filters_missing(filters);
  if (!missing.empty()) {
    warn(run,
         "• The following variant title's " + bold("filters") + " array is missing a " + missing +
             ", so no changes have been made:",
         term);
    return;
  }
  for (CloneListJson& filter : filters) {
    // Not const, because checking the conditions may complete their region lists in place; the
    // results are only read.
    CloneListJson* conditions = CloneListData::member(filter, "conditions");
    const CloneListJson* results = CloneListData::member(filter, "results");
    if (conditions == nullptr || results == nullptr) {
      // Only the first filter's shape stops the whole array; a later malformed one is passed by.
      if (options(run).verbose) {
        warn(run,
             "• The following variant title's " + bold("filters") +
                 " array holds a filter without a conditions or results object, which has been skipped:",
             term);
      }
      continue;
    }
    // Done before the conditions are checked, since a warning is printed whether or not they turn
    // out to hold.
    if (conditions_warn(*conditions, run)) run.session.printed = true;
    // Given `found` and not `copy`, so that what an earlier filter changed cannot decide whether a
    // later one applies.
    if (!variant_conditions_hold(*conditions, found, run.config, term, run.session.patterns)) continue;
    apply_results(*results, found, copy, term, run);
  }
}

// A titles or supersets entry: the changed copy that will join the group.
void make_copy(CloneListJson& entry, const DatNodePtr& title, const std::string& term, ArrayRun& run) {
  // The found title keeps its own priority, languages and names, so later entries and groups start
  // from it unchanged.
  DatNodePtr copy = title->deep_copy();
  if (CloneListData::has(entry, "priority")) {
    const std::optional<int> priority = CloneListData::integer(entry, "priority");
    if (!priority) {
      if (options(run).verbose) warn_entry_key(run, "priority", "isn't a whole number, so it has been ignored:", term);
    } else if (copy->clonelist_priority == 1) {
      // Only a priority of 1 gives way: a title at 1 with an entry priority of 3 gets 3, while a
      // title already at 2 stays at 2.
      copy->clonelist_priority = *priority;
    }
  }
  if (run.variant_type == "superset") copy->is_superset = true;
  // Two entries that find the same title each make a copy and each add a record, so one title can
  // be listed more than once.
  run.deleted_titles.push_back({title, title->group_name});

  if (CloneListData::has(entry, "localNames")) clone_list_local_names(entry, *copy, run.config, run.report_on_match);
  if (CloneListData::is_true(entry, "englishFriendly")) {
    add_english(*copy);
    if (run.report_on_match) trace_full_name("REF0112", *copy, options(run).warningpause);
  }
  if (CloneListData::is_true(entry, "isOldest")) {
    copy->is_oldest = true;
    if (run.report_on_match) trace_full_name("REF0129", *copy, options(run).warningpause);
  }
  // Comes after the entry's own keys, so that a matching filter's priority or local names are
  // applied on top of them.
  if (CloneListJson* filters = CloneListData::member(entry, "filters"))
    apply_filters(*filters, *title, *copy, term, run);
  run.copies.push_back(std::move(copy));
}

// A compilations entry: the compilation (and every record of its group with its full name)
// records that it holds this group's game.
void mark_compilation(const CloneListJson& entry, const DatNodePtr& title, const CloneListJson& group_contents,
                      ArrayRun& run) {
  // Keeps the clone list's capitals, unlike the lower-case key in new_group.
  const std::string game = CloneListData::text(group_contents, "group").value_or("");
  // An absent or unusable number counts as 1: an entry with only "titlePosition": 2 gives position
  // 2 and priority 1.
  const ContainedTitle place{CloneListData::integer(entry, "titlePosition").value_or(1),
                             CloneListData::integer(entry, "priority").value_or(1)};
  // The caller has checked in_group, so at() finds the group. A later entry for the same game
  // replaces the place stored here.
  for (const DatNodePtr& record : run.processed_titles.at(title->group_name)) {
    if (record->full_name == title->full_name) record->contains_titles.edit()[game] = place;
  }
  // Goes to the found title alone, not to the other records with its full name.
  if (CloneListData::has(entry, "localNames")) clone_list_local_names(entry, *title, run.config, run.report_on_match);
}

void apply_to_title(CloneListJson& entry, const DatNodePtr& title, const std::string& term,
                    const CloneListJson& group_contents, ArrayRun& run) {
  // Handled first, because an ignored title leaves its group here and then fails the in_group
  // tests below, so it gets neither new categories nor a copy.
  if (const CloneListJson* ignore = CloneListData::member(entry, "ignore")) {
    if (!ignore->is_boolean()) {
      if (options(run).verbose) warn_entry_key(run, "ignore", "isn't a boolean, so it has been kept:", term);
    } else if (ignore->get<bool>() && in_group(run.processed_titles, title)) {
      // Takes out the title only; the group's key stays in the map even when nothing is left in
      // it.
      run.processed_titles.at(title->group_name).erase(title);
      title->exclude_reason = "Clone list remove";
      run.removed_titles.clone_list_ignores.insert(title);
      if (run.report_on_match) {
        TraceTools::trace_title("REF0054");
        eprint("- Remove: " + title->full_name, PrintOptions{.wrap = false, .level = "disabled", .pause = true});
      }
    }
  }
  if (const CloneListJson* categories = CloneListData::member(entry, "categories")) {
    if (!categories->is_array()) {
      if (options(run).verbose) {
        warn_entry_key(run, "categories", "isn't an array, so no category has been assigned:", term);
      }
    } else if (in_group(run.processed_titles, title)) {
      // Changes the found title itself, before make_copy runs, so the copy inherits the new
      // categories and a filter can still replace them.
      std::vector<std::string> new_categories = *CloneListData::texts(entry, "categories");
      if (run.report_on_match) trace_categories("REF0053", *title, new_categories, title->categories);
      title->categories = std::move(new_categories);
    }
  }
  // Stops titles that this entry or an earlier one has ignored, which the finder may still return.
  if (!in_group(run.processed_titles, title)) return;
  if (run.variant_type == "compilation") {
    mark_compilation(entry, title, group_contents, run);
  } else {
    make_copy(entry, title, term, run);
  }
}

void apply_entry(CloneListJson& entry, const CloneListJson& group_contents, ArrayRun& run) {
  const std::optional<std::string> term = CloneListData::text(entry, "searchTerm");
  if (!term) {
    // There is no term to name the entry by, so its whole text is shown instead.
    warn(run, "• The following variants entry is missing a " + bold("searchTerm") + " key and will be skipped:",
         CloneListData::value_text(entry));
    return;
  }
  const NameType name_type = CloneListData::name_type(entry);
  if (name_type == NameType::regex) {
    // regex_test takes a list and removes the expressions it refuses, so an empty list afterwards
    // means that this term cannot be used.
    std::vector<std::string> expressions{*term};
    regex_test(expressions, "variants", "clone list");
    if (expressions.empty()) {
      if (options(run).warningpause) eprint("", PrintOptions{.pause = true});
      run.session.printed = true;
      return;
    }
  }
  // The target group exists from here on, even when the entry finds nothing.
  run.processed_titles[run.new_group];

  const TitleSet found = run.session.finder.find(*term, name_type);
  if (found.empty()) {
    // An entry whose term finds nothing is only recorded; it is no error and the array goes on.
    run.missing_titles.insert(*term);
    return;
  }
  if (!options(run).trace.empty()) {
    run.report_on_match = TraceTools::trace_enable(found, options(run).trace);
    if (run.report_on_match) run.session.printed = true;
  }
  for (const DatNodePtr& title : found) apply_to_title(entry, title, *term, group_contents, run);
}

// The copies join their groups: the group a filter moved them to, else the variants group.
void place_copies(ArrayRun& run) {
  for (const DatNodePtr& copy : run.copies) {
    // A copy with no group from a filter goes to the variants group. For the group "Alpha Quest"
    // that is "alpha quest", unless a matching filter named "Beta Quest", which gives "beta
    // quest".
    const std::string key = copy->group_name_conditional.empty() ? run.new_group : copy->group_name_conditional.get();
    // Saved before group_name is overwritten, for the comparison and the trace below.
    const std::string old_group = copy->group_name;
    copy->group_name = key;
    copy->short_name = key;
    // Creates the group if a filter named a new one. The key must equal the copy's group_name,
    // because in_group looks a title up under that name.
    run.processed_titles[key].insert(copy);
    if (run.report_on_match && !run.is_includes && old_group != key) {
      TraceTools::trace_title("REF0055");
      eprint("• " + copy->full_name, PrintOptions{.wrap = false});
      eprint("  New group: " + key, PrintOptions{.wrap = false});
      eprint("  Old group: " + old_group, PrintOptions{.wrap = false, .level = "disabled", .pause = true});
    }
  }
}

}  // namespace

// The lookup parameter has no name because the search goes through session.finder; the session
// must have been built from the lookup that is to be searched.
void clone_list_variants(CloneListJson& variant_titles, std::string_view variant_type,
                         const CloneListJson& clone_list_group_contents, TitleGroups& processed_titles,
                         const QuickLookup&, MissingTitles& missing_titles, DeletedTitles& deleted_titles,
                         Removes& removed_titles, bool is_includes, Config& config, bool report_on_match,
                         VariantsSession& session) {
  // Without a group name in text form there is no key for the copies, so nothing is changed at
  // all.
  const std::optional<std::string> group = CloneListData::text(clone_list_group_contents, "group");
  if (!group || !variant_titles.is_array()) return;
  // The values are matched to the fields by position, so a field added to ArrayRun needs its value
  // at the same place here.
  ArrayRun run{variant_type,
               Text::lower(*group),
               processed_titles,
               missing_titles,
               deleted_titles,
               removed_titles,
               is_includes,
               config,
               session,
               report_on_match,
               {}};
  for (CloneListJson& entry : variant_titles) apply_entry(entry, clone_list_group_contents, run);
  place_copies(run);
}

void clone_list_variants(CloneListJson& variant_titles, std::string_view variant_type,
                         const CloneListJson& clone_list_group_contents, TitleGroups& processed_titles,
                         const QuickLookup& quick_lookup, MissingTitles& missing_titles, DeletedTitles& deleted_titles,
                         Removes& removed_titles, bool is_includes, Config& config, bool report_on_match) {
  // Lives for this call only: the prepared names, the compiled expressions and the printed flag
  // are gone afterwards, so a caller with several arrays should share one session through the
  // other overload.
  VariantsSession session(quick_lookup);
  clone_list_variants(variant_titles, variant_type, clone_list_group_contents, processed_titles, quick_lookup,
                      missing_titles, deleted_titles, removed_titles, is_includes, config, report_on_match, session);
}
