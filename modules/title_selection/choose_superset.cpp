/*
 * Settles a tie between two equivalent titles by their superset flags, handing tie_break_pass a
 * verdict for each pair and leaving the removals to it.
 */
#include "modules/title_selection/choose_superset.hpp"

#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

TitleSet& choose_superset(TitleSet& title_set, const Config& config, bool report_on_match) {
  const bool oldest = config.user_input.oldest;
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    // Two supersets, or two titles that are none, stay undecided under either preference.
    if (title_1.is_superset == title_2.is_superset) return PairVerdict::none;
    // The oldest preference favours the individual release over the later superset.
    const bool first_wins = title_1.is_superset != oldest;
    if (report_on_match) {
      const DatNode& kept = first_wins ? title_1 : title_2;
      const DatNode& removed = first_wins ? title_2 : title_1;
      // The code tells which title is the superset, not which one wins.
      TraceTools::trace_title(title_1.is_superset ? "REF0077" : "REF0078", {kept.full_name, removed.full_name},
                              TitleSet{}, true);
    }
    return first_wins ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}
