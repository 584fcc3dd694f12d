#pragma once
// Removes the titles that the exclusion switches and exclude overrides name.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// Removes the titles that the exclusion switches and exclude overrides name; each removed title is added to its Removes set and emptied groups are deleted.
TitleGroups excludes(TitleGroups processed_titles, Config& config, Removes& removed_titles);
