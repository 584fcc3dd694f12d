#pragma once
// Applies one array (titles, compilations or supersets) of one clone list variants group to the
// title groups: finds the titles its entries name, removes ignored ones, replaces categories,
// and either makes changed copies for the group (titles, supersets) or records the group's game
// in a compilation.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/quick_lookup.hpp"

// A found title and the group key it stood in when its copy was made. It is taken out of that
// group only when every variants group is done, so that later groups can still find it.
struct DeletedTitle {
  DatNodePtr title;
  std::string group_key;
};
using DeletedTitles = std::vector<DeletedTitle>;

// The search terms that found no title, in code-point order.
using MissingTitles = std::set<std::string>;

// What the arrays of one variants run share: the title finder (which lower-cases the full names
// once), the compiled filter expressions, and whether the run has printed a warning or a trace
// after its progress line (so that the closing progress line does not overwrite it).
struct VariantsSession {
  explicit VariantsSession(const QuickLookup& quick_lookup) : finder(quick_lookup) {}

  VariantTitleFinder finder;
  RegexCache patterns{CLONE_LIST_FILTERS_ORIGIN};
  bool printed = false;
};

// Applies `variant_titles`, the array of `clone_list_group_contents` (a valid variants group)
// whose key is `variant_type` + "s" ("title", "compilation" or "superset"). Copies of found
// titles join their groups when the array is done; the found records are added to
// `deleted_titles`, unmatched terms to `missing_titles`, ignored titles to
// `removed_titles.clone_list_ignores`. `report_on_match` is the trace flag to start from;
// `is_includes` silences the traces of group moves. The entries' filters may be changed (the
// region lists of regionOrder conditions are completed).
void clone_list_variants(CloneListJson& variant_titles, std::string_view variant_type,
                         const CloneListJson& clone_list_group_contents, TitleGroups& processed_titles,
                         const QuickLookup& quick_lookup, MissingTitles& missing_titles, DeletedTitles& deleted_titles,
                         Removes& removed_titles, bool is_includes, Config& config, bool report_on_match,
                         VariantsSession& session);

// The same for a single array, with a session of its own.
void clone_list_variants(CloneListJson& variant_titles, std::string_view variant_type,
                         const CloneListJson& clone_list_group_contents, TitleGroups& processed_titles,
                         const QuickLookup& quick_lookup, MissingTitles& missing_titles, DeletedTitles& deleted_titles,
                         Removes& removed_titles, bool is_includes, Config& config, bool report_on_match);
