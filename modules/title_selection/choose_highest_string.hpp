#pragma once
// Tie-break: prefer the title whose full name sorts last.

#include "modules/dat/dat_node.hpp"

// Of each equivalent pair with different full names, removes after the pass the one that is
// smaller in code-point order.
TitleSet& choose_highest_string(TitleSet& title_set, bool report_on_match);
