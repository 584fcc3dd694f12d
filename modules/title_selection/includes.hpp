#pragma once
// Puts back the titles that the include overrides name.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/quick_lookup.hpp"

// Re-adds included titles (with their related titles) to the title groups; returns them.
TitleGroups includes(TitleGroups processed_titles, const QuickLookup& quick_lookup, Config& config,
                     Removes& removed_titles);
