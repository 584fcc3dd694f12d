#pragma once
// Tie-break: keep (or drop) the title whose full name holds a pattern, or whose tags hold a text.

#include <string_view>

#include "modules/base/regex_engine.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/regex_table.hpp"

// Of each equivalent pair where only one full name holds `search_string`, removes the other
// title when `choose_title_with_string` is set, else the matching one; losers go after the pass.
TitleSet& choose_string(const Pattern& search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string);
// The same with a null-safe pattern handle: a null pattern decides nothing.
TitleSet& choose_string(const PatternPtr& search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string);
// The same where a title matches when `search_string` equals one of its tags exactly (an empty
// text decides nothing).
TitleSet& choose_string(std::string_view search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string);
