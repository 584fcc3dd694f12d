#pragma once
// Applies the clone list's variants groups to the title groups.

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/quick_lookup.hpp"

// Moves, prioritises and relabels titles as the clone list says; returns the title groups.
TitleGroups clone_list_variants_orchestrator(TitleGroups processed_titles, const QuickLookup& quick_lookup,
                                             Config& config, CloneList& clone_list, Removes& removed_titles,
                                             bool is_includes = false);
