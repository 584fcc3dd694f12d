#pragma once
// Post filters: keep only the titles that the global and system post filters match.

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

// Removes every title that no post filter matches; empty groups stay in place.
TitleGroups post_filters(TitleGroups processed_titles, Config& config, Removes& removed_titles);
