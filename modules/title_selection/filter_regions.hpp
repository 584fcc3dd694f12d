#pragma once
// Removes titles from none of the wanted regions.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// Removes titles from none of the wanted regions; each removed title is added to its Removes set and emptied groups are deleted.
TitleGroups filter_regions(TitleGroups processed_titles, Config& config, Removes& removed_titles);
