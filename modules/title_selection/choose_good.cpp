#include "modules/title_selection/choose_good.hpp"

#include <cstdint>
#include <vector>

#include "modules/regex_table.hpp"
#include "modules/title_selection/tie_break.hpp"

namespace {

// What one full name holds: one bit per flagging pattern (preproduction, bad, pirate), and
// whether it has a revision tag and a version tag.
struct GoodMarks {
  std::uint32_t flagging = 0;
  bool revision = false;
  bool version = false;
};

}  // namespace

TitleSet& choose_good(TitleSet& title_set, const Config& config) {
  if (title_set.size() < 2) return title_set;
  const Regex& regex = *config.regex;
  std::vector<const Pattern*> flagging;
  for (const PatternPtr& pattern : regex.preproduction) flagging.push_back(pattern.get());
  flagging.push_back(regex.bad.get());
  flagging.push_back(regex.pirate.get());

  PerTitle<GoodMarks> marks;
  auto marks_of = [&](const DatNode& title) -> const GoodMarks& {
    return marks.get(title, [&](const DatNode& t) {
      GoodMarks found;
      for (std::size_t i = 0; i < flagging.size(); ++i)
        if (flagging[i]->contains(t.full_name)) found.flagging |= std::uint32_t{1} << i;
      found.revision = regex.revision->contains(t.full_name);
      found.version = regex.version->contains(t.full_name);
      return found;
    });
  };

  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    const GoodMarks& marks_1 = marks_of(title_1);
    const GoodMarks& marks_2 = marks_of(title_2);
    // A title is flagged by a pattern that its name holds and the other's does not.
    const bool flagged_1 = (marks_1.flagging & ~marks_2.flagging) != 0;
    const bool flagged_2 = (marks_2.flagging & ~marks_1.flagging) != 0;
    if (flagged_1 != flagged_2) return flagged_1 ? PairVerdict::first_loses : PairVerdict::second_loses;
    // Only a title numbered by revision alone loses to one numbered by version alone; where both
    // carry a version tag, or both a revision tag, the version steps compare them later.
    const bool by_revision_1 = marks_1.revision && !marks_1.version;
    const bool by_revision_2 = marks_2.revision && !marks_2.version;
    const bool by_version_1 = marks_1.version && !marks_1.revision;
    const bool by_version_2 = marks_2.version && !marks_2.revision;
    if (by_revision_1 && by_version_2) return PairVerdict::first_loses;
    if (by_revision_2 && by_version_1) return PairVerdict::second_loses;
    return PairVerdict::none;
  });
}
