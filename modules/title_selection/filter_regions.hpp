#pragma once
// Removes titles from none of the wanted regions.

#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// Removes the titles none of whose regions is in the effective region order; each goes to
// region_removes with the reason "Region remove", and groups left empty (also those emptied by
// earlier stages) are deleted. Returns the groups.
TitleGroups filter_regions(TitleGroups processed_titles, Config& config, Removes& removed_titles);
