#include "modules/title_selection/excludes.hpp"
#include "modules/catalogues.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/regex_table.hpp"
#include "modules/title_selection/overrides_post_filters.hpp"
#include "modules/trace_tools.hpp"

namespace {

constexpr std::string_view CATEGORY_REASON = "Category exclude, ";
constexpr std::string_view MIA_REASON = "Known MIA title";
constexpr std::string_view SYSTEM_EXCLUDE_REASON = "User system exclude";
constexpr std::string_view GLOBAL_EXCLUDE_REASON = "User global exclude";
constexpr std::string_view SYSTEM_RELATED_REASON = "Related to user system excludes";
constexpr std::string_view GLOBAL_RELATED_REASON = "Related to user global excludes";

// A category tested against the title's categories, as written and in lower case.
struct CategoryTest {
  std::string_view name;
  std::string lower_name;
  TitleSet* removes;
};

// A name pattern and the category under which a title it finds is removed.
struct PatternTest {
  PatternPtr pattern;
  std::string_view category;
  TitleSet* removes;
};

// The exclusions that are on, in the order in which they are tried.
struct ExclusionPlan {
  std::vector<CategoryTest> categories;
  std::vector<PatternTest> patterns;
};

// The four override lists, compiled once per stage call.
struct OverrideLists {
  MatchList system_exclude;
  MatchList system_include;
  MatchList global_exclude;
  MatchList global_include;
};

// How the stage traces: whether a title of the DAT is traced, and the trace expression compiled
// case-sensitively for the per-title category and pattern messages.
struct ExcludeTrace {
  bool flag = false;
  std::unique_ptr<Pattern> expression;

  bool names(const DatNode& title) const { return expression && expression->contains(title.full_name); }
};

// The titles excluded so far, in the order in which they were excluded.
struct Excluded {
  std::vector<DatNodePtr> order;
  TitleSet members;

  void add(const DatNodePtr& title, std::string_view reason, TitleSet& removes) {
    title->exclude_reason = std::string(reason);
    removes.insert(title);
    if (members.insert(title).second) order.push_back(title);
  }
};

ExclusionPlan plan_exclusions(const Config& config, Removes& removed_titles) {
  ExclusionPlan plan;
  for (const TitleKind& kind : TITLE_KINDS) {
    // The MIA kind tests neither: its titles go after the others, by their MIA mark.
    if (!(config.user_input.*kind.field) || (!kind.tests_category && kind.pattern_name.empty())) continue;
    TitleSet* removes = removed_titles.category(kind.category);
    if (kind.tests_category) plan.categories.push_back({kind.category, Text::lower(kind.category), removes});
    if (!kind.pattern_name.empty() && config.regex) {
      for (const PatternPtr& pattern : config.regex->patterns(kind.pattern_name)) {
        if (pattern) plan.patterns.push_back({pattern, kind.category, removes});
      }
    }
  }
  return plan;
}

ExcludeTrace make_trace(const TitleGroups& processed_titles, const std::string& trace) {
  ExcludeTrace result;
  if (trace.empty()) return result;
  result.flag = std::any_of(processed_titles.begin(), processed_titles.end(),
                            [&](const auto& group) { return TraceTools::trace_enable(group.second, trace); });
  try {
    result.expression = std::make_unique<Pattern>(trace);
  } catch (const RegexError&) {
    // A trace that does not compile names no title.
  }
  return result;
}

bool has_category(const DatNode& title, const CategoryTest& test) {
  return std::any_of(title.categories.begin(), title.categories.end(),
                     [&](const std::string& category) { return category == test.name || category == test.lower_name; });
}

// Excludes the title by the first category or pattern that finds it; false when none does.
bool exclude_by_category(const DatNodePtr& title, const ExclusionPlan& plan, const ExcludeTrace& trace,
                         Excluded& excluded) {
  for (const CategoryTest& test : plan.categories) {
    if (!has_category(*title, test)) continue;
    excluded.add(title, std::string(CATEGORY_REASON) + std::string(test.name), *test.removes);
    if (trace.names(*title)) {
      TraceTools::trace_title("REF0042", {Text::join(title->categories, ", ")}, TitleSet{title});
    }
    return true;
  }
  for (const PatternTest& test : plan.patterns) {
    const auto found = test.pattern->search(title->full_name);
    if (!found || found->end() == found->start()) continue;
    excluded.add(title, std::string(CATEGORY_REASON) + std::string(test.category), *test.removes);
    if (trace.names(*title)) TraceTools::trace_title("REF0044", {test.pattern->expression()}, TitleSet{title});
    return true;
  }
  return false;
}

void trace_if(bool flag, std::string_view code, const DatNodePtr& title) {
  if (flag) TraceTools::trace_title(code, {}, TitleSet{title});
}

// The system and global exclude overrides; both run, so a title that both remove ends with the
// global reason and stands in both sets. An include list is only tested once an exclude list
// matched, so a bracketed include flags only titles that an exclude named.
void exclude_by_overrides(const DatNodePtr& title, const OverrideLists& lists, Removes& removed_titles, bool trace_flag,
                          Excluded& excluded) {
  const MatchName name(title->full_name);
  if (!lists.system_exclude.empty() && user_override_post_filter_match(*title, name, lists.system_exclude)) {
    if (user_override_post_filter_match(*title, name, lists.system_include)) {
      trace_if(trace_flag, "REF0050", title);
    } else {
      excluded.add(title, SYSTEM_EXCLUDE_REASON, removed_titles.system_excludes);
      trace_if(trace_flag, "REF0045", title);
    }
  }
  if (!lists.global_exclude.empty() && user_override_post_filter_match(*title, name, lists.global_exclude)) {
    if (user_override_post_filter_match(*title, name, lists.global_include)) {
      trace_if(trace_flag, "REF0051", title);
    } else if (user_override_post_filter_match(*title, name, lists.system_include)) {
      trace_if(trace_flag, "REF0052", title);
    } else {
      excluded.add(title, GLOBAL_EXCLUDE_REASON, removed_titles.global_excludes);
      trace_if(trace_flag, "REF0046", title);
    }
  }
}

// A bracketed override takes the matched title's whole group: every title of the group, the
// title itself and titles already excluded for another reason included, gets the related
// reason and joins the override's set. The reasons are noted before any is relabelled, so two
// bracketed overrides of different kinds in one group both take it.
void exclude_related(const TitleGroups& processed_titles, Removes& removed_titles, Excluded& excluded) {
  struct Related {
    std::string group_name;
    std::string_view reason;
    TitleSet* removes;
  };
  std::vector<Related> noted;
  for (const DatNodePtr& title : excluded.order) {
    if (!title->exclude_include_related) continue;
    if (title->exclude_reason == SYSTEM_EXCLUDE_REASON) {
      noted.push_back({title->group_name, SYSTEM_RELATED_REASON, &removed_titles.system_excludes});
    } else if (title->exclude_reason == GLOBAL_EXCLUDE_REASON) {
      noted.push_back({title->group_name, GLOBAL_RELATED_REASON, &removed_titles.global_excludes});
    }
  }
  for (const Related& related : noted) {
    auto group = processed_titles.find(related.group_name);
    if (group == processed_titles.end()) continue;
    for (const DatNodePtr& title : group->second) excluded.add(title, related.reason, *related.removes);
  }
}

// Takes the excluded titles out of their groups and deletes the groups that this empties.
void remove_excluded(TitleGroups& processed_titles, const TitleSet& excluded) {
  for (auto group = processed_titles.begin(); group != processed_titles.end();) {
    const std::size_t removed =
        std::erase_if(group->second, [&](const DatNodePtr& title) { return excluded.contains(title); });
    group = removed > 0 && group->second.empty() ? processed_titles.erase(group) : std::next(group);
  }
}

}  // namespace

TitleGroups excludes(TitleGroups processed_titles, Config& config, Removes& removed_titles) {
  const ProgressLine progress("• Applying category and user excludes... ");
  const UserInput& options = config.user_input;
  const ExcludeTrace trace = make_trace(processed_titles, options.trace);
  const ExclusionPlan plan = plan_exclusions(config, removed_titles);

  const bool anything_to_exclude = !config.global_exclude.empty() || !config.system_exclude.empty() ||
                                   !plan.categories.empty() || !plan.patterns.empty();
  if (trace.flag && anything_to_exclude) eprint("Stage: Exclusions", "heading");

  OverrideLists lists;
  if (!options.no_overrides) {
    lists.system_exclude = MatchList::from_entries(config.system_exclude, false);
    lists.system_include = MatchList::from_entries(config.system_include, false);
    lists.global_exclude = MatchList(config.global_exclude, false);
    lists.global_include = MatchList(config.global_include, false);
  }

  Excluded excluded;
  for (const auto& [group_key, titles] : processed_titles) {
    for (const DatNodePtr& title : titles) {
      if (exclude_by_category(title, plan, trace, excluded)) continue;
      if (options.no_mia && title->is_mia) {
        excluded.add(title, MIA_REASON, removed_titles.mia_removes);
        trace_if(trace.flag, "REF0062", title);
        continue;
      }
      if (!options.no_overrides) exclude_by_overrides(title, lists, removed_titles, trace.flag, excluded);
    }
  }
  if (!options.no_overrides) exclude_related(processed_titles, removed_titles, excluded);
  remove_excluded(processed_titles, excluded.members);

  progress.done("• Applying category and user excludes... done.");
  return processed_titles;
}
