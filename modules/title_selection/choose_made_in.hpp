#pragma once
// Tie-break: prefer the title made in its own primary region.

#include "modules/base/regex_engine.hpp"
#include "modules/dat/dat_node.hpp"

// Of every pair (equivalent or not) whose full names both match `pattern` (the "Made in" tag),
// removes after the pass each title whose own tag lacks its primary region while the other's
// tag names the other's primary region ("." deleted, "EU" read as "Europe"); both may lose.
TitleSet& choose_made_in(const Pattern& pattern, TitleSet& title_set, bool report_on_match);
