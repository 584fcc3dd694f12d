/*
 * Reads a date out of each full name and settles pairs whose dates differ, the oldest preference
 * turning the result round. The pass hands over two titles, date_of supplies their dates from a
 * per-title store so that a name need not be parsed for each pair, and the verdict names the
 * loser.
 */
#include "modules/title_selection/choose_date.hpp"

#include <cstdint>
#include <string>

#include "modules/title_selection/tie_break.hpp"
#include "modules/titletools.hpp"
#include "modules/trace_tools.hpp"

TitleSet& choose_date(TitleSet& title_set, const Config& config, bool report_on_match) {
  if (title_set.size() < 2) return title_set;
  const bool oldest = config.user_input.oldest;
  PerTitle<std::int64_t> dates;
  auto date_of = [&](const DatNode& title) {
    return dates.get(title, [&](const DatNode& t) { return TitleTools::get_date(t.full_name, config); });
  };
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    const std::int64_t date_1 = date_of(title_1);
    const std::int64_t date_2 = date_of(title_2);
    if (date_1 == date_2) return PairVerdict::none;
    // An undated title counts as older than any dated one: 0 sorts below every date.
    const bool first_later = date_1 > date_2;
    // True when exactly one of the two flags holds. With dates 10 and 20, first_later is false, so
    // the first title loses by default and stays when the oldest is wanted. An undated title (0)
    // likewise beats a dated one under the oldest preference.
    const bool first_stays = first_later != oldest;
    if (report_on_match) {
      const DatNode& kept = first_stays ? title_1 : title_2;
      const DatNode& removed = first_stays ? title_2 : title_1;
      const std::int64_t kept_date = first_stays ? date_1 : date_2;
      const std::int64_t removed_date = first_stays ? date_2 : date_1;
      TraceTools::trace_title("REF0024",
                              {"(" + std::to_string(kept_date) + ") " + kept.full_name,
                               "(" + std::to_string(removed_date) + ") " + removed.full_name},
                              TitleSet{}, true);
    }
    return first_stays ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}
