#pragma once
// One title per group: the parent choice within one title group.

#include <memory>
#include <string>
#include <vector>

#include "modules/base/ordered_map.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/regex_table.hpp"
#include "modules/title_selection/choose_language.hpp"
#include "modules/titletools.hpp"

// A clone's full name to its candidate parents (at most one record per full name). Filled by
// the superset-mode calls of choose_1g1r and resolved by the selection driver.
using PotentialParents = InsertionOrderedMap<std::string, TitleSet>;

// Chooses the parents (winners) of the non-empty group `title_set`: per region of the effective
// region order and per short name through the tie-break chain, then across regions. Every title
// equivalent to a winner, with another full name, gets the winner's name (numbered name when
// `is_numbered`) as cloneof; in superset mode cloneof is left alone and the winner is added to
// potential_parents under the title's full name instead. In compilation mode the last
// tie-break (highest full name) is skipped. Never adds or removes members; traces when the
// run's trace pattern finds a member. Returns the group's name mapped to `title_set`.
TitleGroups choose_1g1r(const Config& config, bool is_numbered, PotentialParents& potential_parents,
                        bool is_superset_titles, bool is_compilations, const TitleSet& title_set);

// What the choice works out from the settings alone: the same for every group of a run.
struct SelectionPlan {
  std::vector<std::string> language_order;                // the effective language order
  std::vector<std::string> region_order;                  // the effective region order
  std::vector<std::string> video_order;                   // the effective video order
  LanguagePlan language;                                  // the orders of the language tie-break
  std::shared_ptr<const CompiledTitleLists> title_lists;  // the compiled lists, with the modern edition patterns
};

// The plan of `config`, for the calls below; read by any number of threads at once.
SelectionPlan selection_plan(const Config& config);

// As above, with the plan of `config` made once by a caller that chooses many groups.
TitleGroups choose_1g1r(const Config& config, const SelectionPlan& plan, bool is_numbered,
                        PotentialParents& potential_parents, bool is_superset_titles, bool is_compilations,
                        const TitleSet& title_set);

// Walks the pairs of a snapshot of `titles` whose titles are equivalent (tested without the
// set). Per pair the patterns are tried in order: one that both full names hold ends the
// pair; one that only one holds flags that title. When exactly one title is flagged it is
// removed at once (when still a member). Null patterns are skipped. With `lists`, a pattern of
// those lists is searched only in names whose tags may hold it (see TagMatches). Returns the set.
TitleSet& production_retail(TitleSet& titles, const PatternTuple& patterns, bool report_on_match,
                            const CompiledTitleLists* lists = nullptr);
