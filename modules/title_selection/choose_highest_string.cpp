/*
 * Settles pairs by comparing full names as plain text, so it can separate titles that differ in
 * nothing but their names.
 */
#include "modules/title_selection/choose_highest_string.hpp"

#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

TitleSet& choose_highest_string(TitleSet& title_set, bool report_on_match) {
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    // UTF-8 texts compared bytewise are in code-point order.
    const int order = title_1.full_name.compare(title_2.full_name);
    // Identical names give no winner, so both titles stay.
    if (order == 0) return PairVerdict::none;
    // A positive result means the first name sorts later: "Game B" against "Game A" keeps "Game
    // B".
    const bool first_wins = order > 0;
    if (report_on_match) {
      const DatNode& kept = first_wins ? title_1 : title_2;
      const DatNode& removed = first_wins ? title_2 : title_1;
      TraceTools::trace_title(first_wins ? "REF0058" : "REF0057", {kept.full_name, removed.full_name}, TitleSet{},
                              true);
    }
    return first_wins ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}
