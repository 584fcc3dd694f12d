/*
 * Settles pairs by a flag already stored on each title, keeping the flagged one. When both or
 * neither carry it, the pair is left for other tie-breaks, so a group without flagged titles comes
 * through unchanged.
 */
#include "modules/title_selection/choose_retroachievements.hpp"

#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

TitleSet& choose_retroachievements(TitleSet& title_set, bool report_on_match) {
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    if (title_1.is_retroachievement == title_2.is_retroachievement) return PairVerdict::none;
    const bool first_wins = title_1.is_retroachievement;
    if (report_on_match) {
      const DatNode& kept = first_wins ? title_1 : title_2;
      const DatNode& removed = first_wins ? title_2 : title_1;
      TraceTools::trace_title(first_wins ? "REF0137" : "REF0138", {kept.full_name, removed.full_name}, TitleSet{},
                              true);
    }
    return first_wins ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}
