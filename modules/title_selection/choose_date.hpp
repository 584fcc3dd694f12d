#pragma once
// Tie-break: prefer the later date tag (the earlier with the oldest preference).

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Of each equivalent pair with different get_date values, removes after the pass the undated or
// earlier title; with user_input.oldest the dated or later one.
TitleSet& choose_date(TitleSet& title_set, const Config& config, bool report_on_match);
