#pragma once
// Tie-break by region: region priority for a title against a compilation, else the region order.

#include <string>
#include <vector>

#include "modules/dat/dat_node.hpp"

// Of each equivalent pair, removes after the pass: when exactly one is a compilation, the larger
// region_priority; otherwise the title lacking the first region of `user_region_order` that only
// one of them has. With `world_is_usa_europe_japan`, a World title against one whose regions hold
// USA, Europe or Japan is skipped.
TitleSet& choose_region(TitleSet& title_set, const std::vector<std::string>& user_region_order,
                        bool world_is_usa_europe_japan, bool report_on_match);
