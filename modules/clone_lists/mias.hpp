#pragma once
// Marks the ROMs and titles that a system's MIA list names as missing.

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/quick_lookup.hpp"

// Marks MIA ROMs and titles found through the lookup indexes; changes records in place.
void mias(const QuickLookup& quick_lookup, Config& config, const CloneList& clone_list);
