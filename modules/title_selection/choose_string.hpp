#pragma once
// Tie-break: keep (or drop) the title whose full name holds a pattern, or whose tags hold a text.

#include <string_view>

#include "modules/base/regex_engine.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/regex_table.hpp"
#include "modules/title_selection/tie_break.hpp"

// The verdict of one compared pair whose match flags are known, traced as choose_string traces
// it (`shown` is the string's text): when exactly one title holds the string, the other loses
// with `choose_title_with_string` set, else the holder loses; otherwise nothing is decided.
PairVerdict string_verdict(bool first_match, bool second_match, const DatNode& title_1, const DatNode& title_2,
                           std::string_view shown, bool report_on_match, bool choose_title_with_string);

// Of each equivalent pair where only one full name holds `search_string`, removes the other
// title when `choose_title_with_string` is set, else the matching one; losers go after the pass.
TitleSet& choose_string(const Pattern& search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string);
// The same with a null-safe pattern handle: a null pattern decides nothing.
TitleSet& choose_string(const PatternPtr& search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string);
// The same where a title matches when one of its tags is `search_string` or a comma list that
// holds it (TitleTools::tag_holds); an empty text decides nothing.
TitleSet& choose_string(std::string_view search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string);
