/*
 * Checks that choose_superset prefers a title flagged is_superset to a comparable one without the
 * flag, and that the oldest option turns this preference round. The table test flags titles by
 * full name and runs both input orders, and the trace test fixes one order because the reported
 * code depends on it.
 */
#include "modules/title_selection/choose_superset.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseSuperset, KeepsTheSupersetOrWithOldestTheOtherTitle) {
  struct Case {
    std::string label;
    Strings names;
    std::set<std::string> supersets;
    bool oldest;
    Strings survivors;  // sorted
  };
  // Two supersets never decide against each other. With USA and Europe flagged, both remove Japan
  // and stay; with oldest set, each of them loses to Japan, which is then the only survivor.
  const Case cases[] = {
      {"superset wins", {"Game (USA)", "Game (USA) (Rev 1)"}, {"Game (USA) (Rev 1)"}, false, {"Game (USA) (Rev 1)"}},
      {"oldest removes the superset",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {"Game (USA) (Rev 1)"},
       true,
       {"Game (USA)"}},
      {"two supersets stay",
       {"Game (USA)", "Game (Europe)", "Game (Japan)"},
       {"Game (USA)", "Game (Europe)"},
       false,
       {"Game (Europe)", "Game (USA)"}},
      {"oldest with two supersets keeps the plain title",
       {"Game (USA)", "Game (Europe)", "Game (Japan)"},
       {"Game (USA)", "Game (Europe)"},
       true,
       {"Game (Japan)"}},
      {"no superset", {"Game (USA)", "Game (Europe)"}, {}, false, {"Game (Europe)", "Game (USA)"}},
      {"superset of another short name",
       {"Game (USA)", "Game Plus (USA)"},
       {"Game Plus (USA)"},
       false,
       {"Game (USA)", "Game Plus (USA)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The configuration is built anew for each case because the oldest option is changed in it.
    Config config = tie_break_test::make_config();
    config.user_input.oldest = c.oldest;
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_superset(set, config, false); },
        [&](DatNode& title) { title.is_superset = c.supersets.contains(title.full_name); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseSuperset, TraceCodeSaysWhichOfThePairIsTheSuperset) {
  Config config = tie_break_test::make_config();
  config.user_input.oldest = true;
  const auto made = tie_break_test::titles(config, {"Game (USA)", "Game (USA) (Rev 1)"});
  // The superset is the first title and oldest is on, so the plain Rev 1 title must be kept. The
  // flag, not the revision in the name, decides here.
  made[0]->is_superset = true;
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_superset(set, config, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0077: ACTION: Choose supersets:"), std::string::npos) << text;
  EXPECT_NE(text.find("+ Keeping:  Game (USA) (Rev 1)\n- Removing: Game (USA)\n"), std::string::npos) << text;
}

}  // namespace
