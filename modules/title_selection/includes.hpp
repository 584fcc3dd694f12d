#pragma once
// Puts back the titles that the include overrides name.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/quick_lookup.hpp"

// Brings back, as parents, the removed titles and the clones that the system include list (or
// the global include list, unless the system exclude list names them) matches, each full name
// once, and with a bracketed override the rest of the matched title's group. Included titles
// get their `include_reason` and lose `cloneof` and `exclude_reason`; they replace the records of
// their name in their groups and leave every Removes set, and each raises
// system_include_count or global_include_count. Returns the groups.
TitleGroups includes(TitleGroups processed_titles, const QuickLookup& quick_lookup, Config& config,
                     Removes& removed_titles);
