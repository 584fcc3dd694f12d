#include "modules/title_selection/includes.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/title_selection/overrides_post_filters.hpp"
#include "modules/trace_tools.hpp"

namespace {

constexpr std::string_view SYSTEM_INCLUDE_REASON = "User system include";
constexpr std::string_view GLOBAL_INCLUDE_REASON = "User global include";

enum class IncludeKind { system, global };

struct IncludedTitle {
  DatNodePtr title;
  IncludeKind kind;
};

// The titles brought back so far, in the order in which they were taken, and their full names.
struct Included {
  std::vector<IncludedTitle> titles;
  std::unordered_set<std::string> names;
};

// The include and exclude lists the stage tests, compiled once per stage call.
struct IncludeLists {
  MatchList system_include;
  MatchList global_include;
  MatchList system_exclude;
};

std::int64_t& include_counter(Config& config, IncludeKind kind) {
  return kind == IncludeKind::system ? config.stats.system_include_count : config.stats.global_include_count;
}

// A title that returns: a parent again, with nothing left of its removal.
void bring_back(DatNode& title) {
  title.cloneof.clear();
  title.exclude_reason.clear();
}

void include_title(const DatNodePtr& title, IncludeKind kind, Included& included, Config& config) {
  title->include_reason = std::string(kind == IncludeKind::system ? SYSTEM_INCLUDE_REASON : GLOBAL_INCLUDE_REASON);
  bring_back(*title);
  included.titles.push_back({title, kind});
  included.names.insert(title->full_name);
  include_counter(config, kind) += 1;
}

// Tests one candidate against the include lists, each as a step of its own, so that a bracketed
// string of either list flags the title for its group; a title that both lists name counts
// once, under the system include.
void consider(const DatNodePtr& title, const IncludeLists& lists, Included& included, Config& config) {
  if (included.names.contains(title->full_name)) return;
  const MatchName name(title->full_name);
  const bool system = user_override_post_filter_match(*title, name, lists.system_include);
  // The global list applies unless the system exclude list names the title; only then may its
  // bracketed string flag the title.
  const bool global = lists.system_exclude.first_match(name) == nullptr &&
                      user_override_post_filter_match(*title, name, lists.global_include);
  if (system) {
    include_title(title, IncludeKind::system, included, config);
  } else if (global) {
    include_title(title, IncludeKind::global, included, config);
  }
}

// Collects the included titles: first the removed ones, every set in its fixed order, then the
// clones of the current groups (the compilation keys included).
Included user_override_include(const TitleGroups& processed_titles, Removes& removed_titles, const IncludeLists& lists,
                               Config& config) {
  Included included;
  for (const auto& [field_name, removed] : removed_titles.all()) {
    for (const DatNodePtr& title : *removed) consider(title, lists, included, config);
  }
  for (const auto& [group_key, titles] : processed_titles) {
    for (const DatNodePtr& title : titles) {
      if (!title->cloneof.empty()) consider(title, lists, included, config);
    }
  }
  return included;
}

// The groups that bracketed overrides take in whole, in the order of their flagged titles, each
// with the kind of include it counts under: system when a system include flagged a title of it.
std::vector<std::pair<std::string, IncludeKind>> related_groups(const Included& included) {
  std::vector<std::pair<std::string, IncludeKind>> groups;
  for (const IncludedTitle& entry : included.titles) {
    if (!entry.title->exclude_include_related) continue;
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& group) { return group.first == entry.title->group_name; });
    if (found == groups.end()) {
      groups.emplace_back(entry.title->group_name, entry.kind);
    } else if (entry.kind == IncludeKind::system) {
      found->second = IncludeKind::system;
    }
  }
  return groups;
}

// Takes in the rest of each group that a flagged included title belongs to: its removed titles
// (each record once, sets in their fixed order), then the clones that stand in it. Returns the
// related titles, which then count as included.
std::vector<IncludedTitle> user_override_include_related(const TitleGroups& processed_titles,
                                                         const Removes& removed_titles, const Included& included,
                                                         Config& config) {
  std::vector<IncludedTitle> related;
  const auto groups = related_groups(included);
  if (groups.empty()) return related;

  // The removed records by group name, each once, in the order of a walk over the sets.
  std::unordered_map<std::string, std::vector<DatNodePtr>> removed_by_group;
  TitleSet seen;
  for (const auto& [field_name, removed] : removed_titles.all()) {
    for (const DatNodePtr& title : *removed) {
      if (seen.insert(title).second) removed_by_group[title->group_name].push_back(title);
    }
  }

  TitleSet taken;
  auto take = [&](const DatNodePtr& title, IncludeKind kind) {
    if (included.names.contains(title->full_name) || !taken.insert(title).second) return;
    bring_back(*title);
    related.push_back({title, kind});
    include_counter(config, kind) += 1;
  };
  for (const auto& [group_name, kind] : groups) {
    auto removed = removed_by_group.find(group_name);
    if (removed != removed_by_group.end()) {
      for (const DatNodePtr& title : removed->second) take(title, kind);
    }
    auto group = processed_titles.find(group_name);
    if (group == processed_titles.end()) continue;
    for (const DatNodePtr& title : group->second) {
      if (!title->cloneof.empty()) take(title, kind);
    }
  }
  return related;
}

TitleSet titles_of(const std::vector<IncludedTitle>& entries, std::optional<IncludeKind> kind = std::nullopt) {
  TitleSet titles;
  for (const IncludedTitle& entry : entries) {
    if (!kind || entry.kind == *kind) titles.insert(entry.title);
  }
  return titles;
}

// Puts one included title in the group of its group name in place of the records of its full
// name that stand in their own groups.
void place(TitleGroups& processed_titles, const QuickLookup& quick_lookup, const DatNodePtr& title) {
  auto same_name = quick_lookup.full_name_index.find(title->full_name);
  if (same_name != quick_lookup.full_name_index.end()) {
    for (const DatNodePtr& record : same_name->second) {
      auto group = processed_titles.find(record->group_name);
      if (group != processed_titles.end()) group->second.erase(record);
    }
  }
  processed_titles[title->group_name].insert(title);
}

void remove_from_removes(Removes& removed_titles, const std::unordered_set<std::string>& names) {
  for (const auto& [field_name, removed] : removed_titles.all()) {
    std::erase_if(*removed, [&](const DatNodePtr& title) { return names.contains(title->full_name); });
  }
}

}  // namespace

TitleGroups includes(TitleGroups processed_titles, const QuickLookup& quick_lookup, Config& config,
                     Removes& removed_titles) {
  const ProgressLine progress("• Applying user includes... ");
  const std::string& trace = config.user_input.trace;
  bool trace_flag = false;
  if (!trace.empty()) {
    const auto sets = removed_titles.all();
    trace_flag = std::any_of(sets.begin(), sets.end(),
                             [&](const auto& entry) { return TraceTools::trace_enable(*entry.second, trace); });
    if (trace_flag) eprint("\n\nStage: Inclusions", "warning");
  }

  const IncludeLists lists{MatchList::from_entries(config.system_include, false),
                           MatchList(config.global_include, false),
                           MatchList::from_entries(config.system_exclude, false)};
  Included included = user_override_include(processed_titles, removed_titles, lists, config);

  if (!trace.empty()) {
    const TitleSet all = titles_of(included.titles);
    if (TraceTools::trace_enable(all, trace)) {
      const TitleSet system = titles_of(included.titles, IncludeKind::system);
      const TitleSet global = titles_of(included.titles, IncludeKind::global);
      if (!system.empty()) TraceTools::trace_title("REF0047", {}, system);
      if (!global.empty()) TraceTools::trace_title("REF0048", {}, global);
    }
  }

  std::vector<IncludedTitle> related =
      user_override_include_related(processed_titles, removed_titles, included, config);
  if (!trace.empty() && !related.empty()) {
    const TitleSet related_set = titles_of(related);
    if (TraceTools::trace_enable(related_set, trace)) TraceTools::trace_title("REF0066", {}, related_set);
  }

  std::unordered_set<std::string> names = included.names;
  for (const IncludedTitle& entry : related) names.insert(entry.title->full_name);
  for (const IncludedTitle& entry : included.titles) place(processed_titles, quick_lookup, entry.title);
  for (const IncludedTitle& entry : related) place(processed_titles, quick_lookup, entry.title);
  remove_from_removes(removed_titles, names);

  progress.done("• Applying user includes... done.");
  return processed_titles;
}
