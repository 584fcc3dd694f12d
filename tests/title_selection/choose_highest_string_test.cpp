/*
 * Checks the last-resort choice between equivalent titles: the full name that sorts last is kept.
 * The tables and the code-point test run both input orders through survivors_both_orders, and the
 * other two build a set directly, to look at identical names and at the trace.
 */
#include "modules/title_selection/choose_highest_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseHighestString, KeepsTheFullNameThatSortsLastInEachEquivalentGroup) {
  struct Case {
    std::string label;
    Strings names;
    Strings survivors;  // sorted
  };
  // A name that is the beginning of another sorts before it, so "Game (USA)" loses to "Game (USA)
  // (Alt 1)", which in turn loses to "(Alt 2)". Lower case sorts after upper case: 'a' is 0x61,
  // 'A' is 0x41.
  const Case cases[] = {
      {"three equivalent titles", {"Game (USA) (Alt 1)", "Game (USA)", "Game (USA) (Alt 2)"}, {"Game (USA) (Alt 2)"}},
      {"code-point order, not case-folded", {"Game (USA) (alt)", "Game (USA) (Alt)"}, {"Game (USA) (alt)"}},
      {"groups are decided apart",
       {"Game (USA)", "Game (USA) (Alt)", "Other (USA)", "Other (USA) (Alt)"},
       {"Game (USA) (Alt)", "Other (USA) (Alt)"}},
      {"one title", {"Game (USA)"}, {"Game (USA)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] =
        survivors_both_orders(config, c.names, [](TitleSet& set) { choose_highest_string(set, false); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseHighestString, ComparesByCodePoints) {
  const Config config = tie_break_test::make_config();
  // Tags that the short name keeps: give both one short name, as a clone list group would.
  const auto [forward, backward] = survivors_both_orders(
      config, {"Game (Europe) (\u00c9bauche)", "Game (Europe) (Zeta)", "Game (Europe) (zeta)"},
      [](TitleSet& set) { choose_highest_string(set, false); }, [](DatNode& title) { title.short_name = "game"; });
  // The accented letter is U+00C9, above 'z' at U+007A, so it sorts after both Zeta and zeta. A
  // comparison that ignored accents would put it first and keep another title.
  EXPECT_EQ(forward, (Strings{"Game (Europe) (\u00c9bauche)"}));
  EXPECT_EQ(backward, (Strings{"Game (Europe) (\u00c9bauche)"}));
}

TEST(ChooseHighestString, EqualFullNamesBothStay) {
  const Config config = tie_break_test::make_config();
  // Two separate titles with one name. Neither name is greater, so neither title may be removed.
  TitleSet set{tie_break_test::title(config, "Game (USA)"), tie_break_test::title(config, "Game (USA)")};
  choose_highest_string(set, false);
  EXPECT_EQ(set.size(), 2u);
}

TEST(ChooseHighestString, TraceCodeSaysWhichOfThePairIsGreater) {
  const Config config = tie_break_test::make_config();
  // The lesser name goes in first, so the second title of the pair is the greater one here.
  const auto made = tie_break_test::titles(config, {"Game (USA)", "Game (USA) (Alt)"});
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_highest_string(set, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0057: "), std::string::npos) << text;
  EXPECT_NE(text.find("+ Keeping:  Game (USA) (Alt)\n- Removing: Game (USA)\n"), std::string::npos) << text;
}

}  // namespace
