/*
 * Checks how choose_region thins a set of competing titles: by the user's region order, by region
 * priority when one title of a pair is a compilation, and with the flag that exempts some World
 * pairs. The table test builds titles from their names, runs the choice silently over both input
 * orders and compares the sorted names that survive. The trace test runs the choice with its last
 * argument true and looks in the captured console text for the code and the kept and removed
 * titles.
 */
#include "modules/title_selection/choose_region.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseRegion, RegionOrderCompilationsAndWorld) {
  struct Case {
    std::string label;
    Strings names;
    Strings order;
    // When true, a World title is left alone beside a title that has USA or Japan, even if that
    // title has further regions such as Korea. Beside Germany alone the pair is still decided by
    // the region order.
    bool world_is_usa_europe_japan;
    Strings survivors;                             // sorted
    // Titles named here become compilations in the setup callback; the rest stay individual
    // titles. A lower number wins: 0 keeps the USA compilation although Europe leads the order,
    // and 5 loses to the Europe title although Japan leads it.
    std::map<std::string, int> compilations = {};  // full name to region priority
  };
  // The first ordered region that exactly one title holds settles a pair. With USA, Europe both
  // first titles have USA, so Europe decides for the second. With USA, Europe, Japan a lone USA
  // beats Europe plus Japan, since USA is tried first and the count of regions does not matter.
  // When both titles are compilations the priorities 0 and 9 are ignored and Europe wins by the
  // order.
  const Case cases[] = {
      {"more regions higher up the order",
       {"Game (USA)", "Game (USA, Europe)"},
       {"USA", "Europe"},
       false,
       {"Game (USA, Europe)"}},
      {"first region in exactly one title",
       {"Game (Europe, Japan)", "Game (USA)"},
       {"USA", "Europe", "Japan"},
       false,
       {"Game (USA)"}},
      {"regions outside the order decide nothing",
       {"Game (Germany)", "Game (France)"},
       {"USA", "Europe"},
       false,
       {"Game (France)", "Game (Germany)"}},
      {"World against USA without the flag", {"Game (World)", "Game (USA)"}, {"USA", "World"}, false, {"Game (USA)"}},
      {"World against USA with the flag is skipped",
       {"Game (World)", "Game (USA)"},
       {"USA", "World"},
       true,
       {"Game (USA)", "Game (World)"}},
      {"World against a title that also has Japan",
       {"Game (World)", "Game (Japan, Korea)"},
       {"Korea", "World"},
       true,
       {"Game (Japan, Korea)", "Game (World)"}},
      {"World against Germany is compared",
       {"Game (World)", "Game (Germany)"},
       {"Germany", "World"},
       true,
       {"Game (Germany)"}},
      {"three titles",
       {"Game (Japan)", "Game (Europe)", "Game (USA)"},
       {"USA", "Europe", "Japan"},
       false,
       {"Game (USA)"}},
      {"compilation with the better region priority",
       {"Compilation (USA)", "Game (Europe)"},
       {"Europe", "USA"},
       false,
       {"Compilation (USA)"},
       {{"Compilation (USA)", 0}}},
      {"individual title with the better region priority",
       {"Compilation (Japan)", "Game (Europe)"},
       {"Japan", "Europe"},
       false,
       {"Game (Europe)"},
       {{"Compilation (Japan)", 5}}},
      // Equal priorities end the pair: the region order is not consulted.
      {"compilation with an equal region priority",
       {"Compilation (USA)", "Game (Europe)"},
       {"USA", "Europe"},
       false,
       {"Compilation (USA)", "Game (Europe)"},
       {{"Compilation (USA)", 1}}},
      {"two compilations follow the region order",
       {"Compilation (Japan)", "Game (Europe)"},
       {"Europe", "Japan"},
       false,
       {"Game (Europe)"},
       {{"Compilation (Japan)", 0}, {"Game (Europe)", 9}}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_region(set, c.order, c.world_is_usa_europe_japan, false); },
        [&](DatNode& title) {
          // Compilations and games compete here as one short name.
          title.short_name = "game";
          auto found = c.compilations.find(title.full_name);
          if (found == c.compilations.end()) return;
          // The entry is what makes the title count as a compilation; its key matches the short
          // name set above. Without it the priority below would not be consulted and the region
          // order would decide.
          title.contains_titles.edit().insert_or_assign("game", ContainedTitle{1, 1});
          title.region_priority = found->second;
        });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseRegion, TracesRegionsOrPriorities) {
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (USA)", "Game (USA, Europe)"});
  TitleSet set(made.begin(), made.end());
  // The capture has to exist before the call whose output it is meant to hold.
  tie_break_test::ConsoleCapture capture;
  choose_region(set, {"USA", "Europe"}, false, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0031: ACTION: Favor multiple regions higher up user region order:"), std::string::npos)
      << text;
  EXPECT_NE(text.find("+ Keeping:  (USA, Europe) Game (USA, Europe)\n- Removing: (USA) Game (USA)\n"),
            std::string::npos)
      << text;

  const auto pair = tie_break_test::titles(config, {"Game (USA)", "Game (Europe)"});
  // Making the USA title a compilation moves the decision from regions to priorities, so it loses
  // with 4 against 1 although USA leads the order. The trace then shows the priorities in the
  // parentheses where the regions stood before.
  pair[0]->contains_titles.edit().insert_or_assign("game", ContainedTitle{1, 1});
  pair[0]->region_priority = 4;
  TitleSet compilation_set(pair.begin(), pair.end());
  tie_break_test::ConsoleCapture compilation_capture;
  choose_region(compilation_set, {"USA", "Europe"}, false, true);
  const std::string compilation_text = compilation_capture.text();
  EXPECT_NE(compilation_text.find("REF0095: "), std::string::npos) << compilation_text;
  EXPECT_NE(compilation_text.find("+ Keeping:  (1) Game (Europe)\n- Removing: (4) Game (USA)\n"), std::string::npos)
      << compilation_text;
}

}  // namespace
