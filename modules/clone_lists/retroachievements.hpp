#pragma once
// Marks the titles that a system's RetroAchievements list names.

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/quick_lookup.hpp"

// Marks RetroAchievements titles found through the lookup indexes; changes records in place.
void retroachievements(const QuickLookup& quick_lookup, Config& config, const CloneList& clone_list);
