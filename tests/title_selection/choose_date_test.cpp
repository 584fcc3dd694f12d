/*
 * Checks the step that settles equivalent titles by the date in their names. A table of name lists
 * goes through survivors_both_orders, which runs the step on the titles in the given order and in
 * reverse, so that a result which hinges on input order shows up as a failure. Two more tests
 * build the set by hand, one for BIOS titles and one for the trace text.
 */
#include "modules/title_selection/choose_date.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseDate, PrefersTheLaterDateOrWithOldestTheEarlier) {
  struct Case {
    std::string label;
    Strings names;
    bool oldest;
    Strings survivors;  // sorted
  };
  // An undated title counts as date 0, as the trace test below shows. It therefore loses while the
  // later date is preferred and wins with oldest. Dates with and without hyphens compare alike:
  // 2001-05-12 is earlier than 20010601.
  const Case cases[] = {
      {"dated beats undated", {"Game (USA)", "Game (USA) (2001-05-12)"}, false, {"Game (USA) (2001-05-12)"}},
      {"undated beats dated with oldest", {"Game (USA)", "Game (USA) (2001-05-12)"}, true, {"Game (USA)"}},
      {"later date", {"Game (USA) (2001-05-12)", "Game (USA) (20010601)"}, false, {"Game (USA) (20010601)"}},
      {"earlier date with oldest",
       {"Game (USA) (2001-05-12)", "Game (USA) (20010601)"},
       true,
       {"Game (USA) (2001-05-12)"}},
      {"same date",
       {"Game (USA) (2001-05-12)", "Game (Europe) (2001-05-12)"},
       false,
       {"Game (Europe) (2001-05-12)", "Game (USA) (2001-05-12)"}},
      {"both undated", {"Game (USA)", "Game (Europe)"}, false, {"Game (Europe)", "Game (USA)"}},
      {"three dates",
       {"Game (USA) (1999-12-31)", "Game (USA) (2000-01-01)", "Game (USA) (1999-06-01)"},
       false,
       {"Game (USA) (2000-01-01)"}},
      {"three dates with oldest",
       {"Game (USA) (1999-12-31)", "Game (USA) (2000-01-01)", "Game (USA) (1999-06-01)"},
       true,
       {"Game (USA) (1999-06-01)"}},
      {"demo and full game are not compared",
       {"Game (USA) (Demo) (2001-05-12)", "Game (USA)"},
       false,
       {"Game (USA)", "Game (USA) (Demo) (2001-05-12)"}},
      {"different games are not compared",
       {"Game (USA) (2001-05-12)", "Other (USA)"},
       false,
       {"Game (USA) (2001-05-12)", "Other (USA)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each case, because oldest is set on it and must not carry over to the next
    // one.
    Config config = tie_break_test::make_config();
    config.user_input.oldest = c.oldest;
    const auto [forward, backward] =
        survivors_both_orders(config, c.names, [&](TitleSet& set) { choose_date(set, config, false); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseDate, BiosTitleIsNeverCompared) {
  const Config config = tie_break_test::make_config();
  // Same game, same region, different dates: without the BIOS category the 2001 title would lose
  // to the 2003 one.
  TitleSet set{tie_break_test::title(config, "System (USA) (2001-05-12)", {"BIOS"}),
               tie_break_test::title(config, "System (USA) (2003-01-01)", {"BIOS"})};
  choose_date(set, config, false);
  EXPECT_EQ(set.size(), 2u);
}

TEST(ChooseDate, TracesBothDateValuesKeptFirst) {
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (USA) (2001-05-12)", "Game (USA)"});
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_date(set, config, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0024: ACTION: Compare dates:"), std::string::npos) << text;
  // The date is shown filled up to fourteen digits, the missing one as 0. The two lines are
  // searched as one string, so their order and adjacency are checked as well.
  EXPECT_NE(text.find("+ Keeping:  (20010512000000) Game (USA) (2001-05-12)\n- Removing: (0) Game (USA)\n"),
            std::string::npos)
      << text;
}

}  // namespace
