#pragma once
// One title per group: the selection driver.

#include "modules/config/config.hpp"
#include "modules/quick_lookup.hpp"

// Chooses each group's parent and sets the other titles' cloneof; returns the new title groups.
TitleGroups choose_1g1r_orchestrator(TitleGroups processed_titles, const QuickLookup& quick_lookup, Config& config,
                                     bool is_numbered);
