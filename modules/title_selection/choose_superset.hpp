#pragma once
// Tie-break: prefer the superset title (or, with the oldest preference, the other one).

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Of each equivalent pair where only one title is a superset, removes the other after the pass;
// with user_input.oldest the superset goes instead.
TitleSet& choose_superset(TitleSet& title_set, const Config& config, bool report_on_match);
