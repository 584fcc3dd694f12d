#pragma once
// Tie-break: prefer production, good and licensed dumps, then a version tag over a revision tag.

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Of each equivalent pair, removes after the pass the only title flagged by a preproduction,
// bad or pirate pattern the other lacks; when neither or both are flagged, the title with a
// revision tag and no version tag against one with a version tag and no revision tag; a pair
// where both carry a version tag, or both a revision tag, is left to the version steps.
TitleSet& choose_good(TitleSet& title_set, const Config& config);
