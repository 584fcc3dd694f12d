#pragma once
// Removes the titles that the exclusion switches and exclude overrides name.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// Removes the titles that the exclusion switches that are on (by category, then by name
// pattern), the MIA exclusion and, unless overrides are off, the system and global exclude
// overrides name (a system or global include cancelling them as the lists say); a bracketed
// exclude also removes the rest of the matched title's group. Every removed title gets its
// `exclude_reason` and joins its Removes set; groups emptied here are deleted. Returns the
// groups.
TitleGroups excludes(TitleGroups processed_titles, Config& config, Removes& removed_titles);
