/*
 * Checks that choose_retroachievements lets a title flagged is_retroachievement displace an
 * unflagged one of the same short name, and otherwise leaves the set as it is. The table test sets
 * the flag by full name and expects the same survivors for both input orders, while the trace test
 * checks the printed code and lines.
 */
#include "modules/title_selection/choose_retroachievements.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseRetroAchievements, KeepsTheMarkedTitleOfEachEquivalentPair) {
  struct Case {
    std::string label;
    Strings names;
    std::set<std::string> marked;
    Strings survivors;  // sorted
  };
  // A pair is decided only when exactly one side is marked. With Europe and Japan marked out of
  // three, each of them beats USA, but neither removes the other, so two titles survive.
  const Case cases[] = {
      {"one marked", {"Game (USA)", "Game (USA) (Rev 1)"}, {"Game (USA)"}, {"Game (USA)"}},
      {"both marked",
       {"Game (USA)", "Game (Europe)"},
       {"Game (USA)", "Game (Europe)"},
       {"Game (Europe)", "Game (USA)"}},
      {"none marked", {"Game (USA)", "Game (Europe)"}, {}, {"Game (Europe)", "Game (USA)"}},
      {"two of three marked",
       {"Game (USA)", "Game (Europe)", "Game (Japan)"},
       {"Game (Europe)", "Game (Japan)"},
       {"Game (Europe)", "Game (Japan)"}},
      {"marked title of another short name",
       {"Game (USA)", "Game 2 (USA)"},
       {"Game 2 (USA)"},
       {"Game (USA)", "Game 2 (USA)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [](TitleSet& set) { choose_retroachievements(set, false); },
        [&](DatNode& title) { title.is_retroachievement = c.marked.contains(title.full_name); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseRetroAchievements, TracesTheWinnerFirst) {
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (USA)", "Game (Europe)"});
  // The marked title is the second of the pair, so the expected text shows that the Keeping line
  // comes first whatever the input position of the winner.
  made[1]->is_retroachievement = true;
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_retroachievements(set, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0138: ACTION: Choose RetroAchievements:"), std::string::npos) << text;
  EXPECT_NE(text.find("+ Keeping:  Game (Europe)\n- Removing: Game (USA)\n"), std::string::npos) << text;
}

}  // namespace
