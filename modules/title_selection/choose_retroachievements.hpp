#pragma once
// Tie-break: prefer the title marked as a RetroAchievements title.

#include "modules/dat/dat_node.hpp"

// Of each equivalent pair where only one title has is_retroachievement, removes the other after
// the pass.
TitleSet& choose_retroachievements(TitleSet& title_set, bool report_on_match);
