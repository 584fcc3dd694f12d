/*
 * Checks the step that compares the "Made in" tag of a title with its primary region and prefers
 * titles made where they are sold. The step gets the tag pattern from the configuration's regex
 * table instead of the whole configuration. A table of names runs in both input orders, and a last
 * test checks the trace lines.
 */
#include "modules/title_selection/choose_made_in.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/regex_table.hpp"
#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseMadeIn, PrefersTitlesMadeInTheirOwnPrimaryRegion) {
  struct Case {
    std::string label;
    Strings names;
    Strings survivors;  // sorted
  };
  // Each side of a pair is judged on its own, so two titles made at home in different regions
  // remove each other and the set ends up empty. Nothing happens unless both titles have the tag
  // and the places differ. Of three titles, those made in Japan and Taiwan decide nothing between
  // them, but both lose to the one made in the USA.
  const Case cases[] = {
      {"U.S.A. read as USA",
       {"Game (USA) (Made in Japan)", "Game (USA) (Made in U.S.A.)"},
       {"Game (USA) (Made in U.S.A.)"}},
      {"EU read as Europe",
       {"Game (Europe) (Made in EU)", "Game (Europe) (Made in Japan)"},
       {"Game (Europe) (Made in EU)"}},
      {"each made in its own, different region: both lose",
       {"Game (USA) (Made in USA)", "Game (Japan) (Made in Japan)"},
       {}},
      {"both made in the same region",
       {"Game (USA) (Made in Japan)", "Game (USA) (Made in Japan) (Rev 1)"},
       {"Game (USA) (Made in Japan)", "Game (USA) (Made in Japan) (Rev 1)"}},
      {"only one title has the tag",
       {"Game (USA) (Made in USA)", "Game (USA)"},
       {"Game (USA)", "Game (USA) (Made in USA)"}},
      {"neither made where it is sold",
       {"Game (USA) (Made in Mexico)", "Game (USA) (Made in Japan)"},
       {"Game (USA) (Made in Japan)", "Game (USA) (Made in Mexico)"}},
      // The step compares every pair, equivalent or not.
      {"titles of different games are compared too",
       {"Alpha (USA) (Made in USA)", "Beta (USA) (Made in Taiwan)"},
       {"Alpha (USA) (Made in USA)"}},
      {"three titles",
       {"Game (USA) (Made in USA)", "Game (USA) (Made in Japan)", "Game (USA) (Made in Taiwan)"},
       {"Game (USA) (Made in USA)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_made_in(*config.regex->madein, set, false); });
    // For the case where both titles lose, this compares two empty lists, in either order.
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseMadeIn, TracesThePatternAndBothTitles) {
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (USA) (Made in Japan)", "Game (USA) (Made in U.S.A.)"});
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_made_in(*config.regex->madein, set, true);
  const std::string text = capture.text();
  // The trace shows the pattern itself, not the text it matched, so both lines carry the same
  // prefix. Taking it from the table keeps the test valid if the pattern changes.
  const std::string shown = "('" + config.regex->madein->expression() + "') ";
  EXPECT_NE(text.find("REF0037: "), std::string::npos) << text;
  EXPECT_NE(text.find("+ Keeping:  " + shown + "Game (USA) (Made in U.S.A.)\n- Removing: " + shown +
                      "Game (USA) (Made in Japan)\n"),
            std::string::npos)
      << text;
}

}  // namespace
