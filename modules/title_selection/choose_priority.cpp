/*
 * Settles pairs from fields already stored on the titles, so nothing is parsed or cached. The
 * oldest flag is looked at first and, where it applies, decides alone; the clone-list number
 * matters only for the remaining pairs.
 */
#include "modules/title_selection/choose_priority.hpp"

#include <string>

#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

namespace {

std::string priority_line(const DatNode& title) {
  return "(" + std::to_string(title.clonelist_priority) + ") " + title.full_name;
}

}  // namespace

TitleSet& choose_priority(TitleSet& title_set, const Config& config, bool report_on_match) {
  const bool oldest = config.user_input.oldest;
  return tie_break_snapshot_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    // One flag in the pair is enough to bypass the priorities: a flagged title with priority 5
    // beats an unflagged one with priority 1. When neither is flagged, the pair falls through to
    // the numbers.
    if (oldest && (title_1.is_oldest || title_2.is_oldest)) {
      // Of two oldest-flagged titles the first met stays.
      const bool first_stays = title_1.is_oldest;
      if (report_on_match) {
        const DatNode& kept = first_stays ? title_1 : title_2;
        const DatNode& removed = first_stays ? title_2 : title_1;
        TraceTools::trace_title(first_stays ? "REF0130" : "REF0131", {"((Oldest) " + kept.full_name, removed.full_name},
                                TitleSet{}, true);
      }
      return first_stays ? PairVerdict::second_loses : PairVerdict::first_loses;
    }
    if (title_1.clonelist_priority == title_2.clonelist_priority) return PairVerdict::none;
    // Lower numbers are preferred, so priority 1 beats priority 2. Equal numbers have already left
    // both titles in place.
    const bool first_stays = title_1.clonelist_priority < title_2.clonelist_priority;
    if (report_on_match) {
      const DatNode& kept = first_stays ? title_1 : title_2;
      const DatNode& removed = first_stays ? title_2 : title_1;
      const bool both_supersets = title_1.is_superset && title_2.is_superset;
      // Whether both titles are supersets changes only the trace code, not the winner.
      const char* code = both_supersets ? (first_stays ? "REF0022" : "REF0023") : (first_stays ? "REF0020" : "REF0021");
      TraceTools::trace_title(code, {priority_line(kept), priority_line(removed)}, TitleSet{}, true);
    }
    return first_stays ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}
