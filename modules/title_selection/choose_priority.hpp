#pragma once
// Tie-break: prefer the oldest-flagged title (with the oldest preference), else the smaller
// clone-list priority number.

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"

// Walks the pairs of a snapshot taken at the start and removes each loser at once (pairs with a
// removed title are skipped): with user_input.oldest an is_oldest title beats the other (the
// first of the pair when both have it); otherwise the larger clonelist_priority loses.
TitleSet& choose_priority(TitleSet& title_set, const Config& config, bool report_on_match);
