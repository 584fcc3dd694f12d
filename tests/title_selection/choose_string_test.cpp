/*
 * Checks choose_string, which decides between comparable titles by whether a regular expression is
 * found in the full name or a text equals a whole tag. The table test drives both forms over both
 * input orders and compares sorted survivors. Further tests cover titles that must not be
 * compared, a null pattern, and the trace, whose code depends on which title of the pair holds the
 * match and on which side is kept.
 */
#include "modules/title_selection/choose_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseString, PatternAndTagTextKeepOrDropTheMatchingTitle) {
  struct Case {
    std::string label;
    Strings names;
    std::string pattern;  // searched in the full name when not empty
    std::string text;     // else matched against whole tags
    // True keeps the title that has the match, false keeps the one without it. If both or neither
    // have it, the pair stays whole under either value.
    bool keep_with;
    Strings survivors;            // sorted
    bool one_short_name = false;  // for tags that the short name keeps
  };
  // Every pair is judged by itself. In the last case the two (Unl) titles cannot decide against
  // each other, but each loses to the Japan title, so one title remains. In the rental case the
  // two titles without the tag both stay for the same reason.
  const Case cases[] = {
      {"unlicensed dropped", {"Game (USA)", "Game (USA) (Unl)"}, R"(\(Unl\))", "", false, {"Game (USA)"}},
      {"32X kept",
       {"Game (USA) (Sega CD 32X)", "Game (USA)"},
       R"(\((?:Sega |Mega-)CD 32X\))",
       "",
       true,
       {"Game (USA) (Sega CD 32X)"},
       true},
      {"both hold the pattern",
       {"Game (USA) (Unl)", "Game (Europe) (Unl)"},
       R"(\(Unl\))",
       "",
       false,
       {"Game (Europe) (Unl)", "Game (USA) (Unl)"}},
      {"neither holds it", {"Game (USA)", "Game (Europe)"}, R"(\(Unl\))", "", true, {"Game (Europe)", "Game (USA)"}},
      {"budget tag kept",
       {"Game (USA) (Greatest Hits)", "Game (USA)"},
       "",
       "(Greatest Hits)",
       true,
       {"Game (USA) (Greatest Hits)"}},
      {"demoted tag dropped",
       {"Game (Japan) (Rental)", "Game (Japan)", "Game (Japan) (Rev 1)"},
       "",
       "(Rental)",
       false,
       {"Game (Japan)", "Game (Japan) (Rev 1)"}},
      {"tag text must equal a whole tag",
       {"Game (USA) (Greatest Hits)", "Game (USA)"},
       "",
       "Greatest Hits",
       true,
       {"Game (USA)", "Game (USA) (Greatest Hits)"}},
      {"tag text is case-sensitive",
       {"Game (USA) (Greatest Hits)", "Game (USA)"},
       "",
       "(greatest hits)",
       true,
       {"Game (USA)", "Game (USA) (Greatest Hits)"}},
      {"both carry the tag",
       {"Game (USA) (Rental)", "Game (Europe) (Rental)"},
       "",
       "(Rental)",
       false,
       {"Game (Europe) (Rental)", "Game (USA) (Rental)"}},
      {"empty text decides nothing",
       {"Game (USA) (Rental)", "Game (USA)"},
       "",
       "",
       false,
       {"Game (USA)", "Game (USA) (Rental)"}},
      {"different short names are not compared",
       {"Game (USA) (Unl)", "Other Game (USA)"},
       R"(\(Unl\))",
       "",
       false,
       {"Game (USA) (Unl)", "Other Game (USA)"}},
      {"demo against full game is not compared",
       {"Game (USA) (Unl)", "Game (USA) (Demo)"},
       R"(\(Unl\))",
       "",
       false,
       {"Game (USA) (Demo)", "Game (USA) (Unl)"}},
      {"one of several without",
       {"Game (USA) (Unl)", "Game (Europe) (Unl)", "Game (Japan)"},
       R"(\(Unl\))",
       "",
       false,
       {"Game (Japan)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names,
        [&](TitleSet& set) {
          // A non-empty pattern selects the regular expression form; everything else goes to the
          // tag form, including the case where both strings are empty, which must leave the set
          // unchanged.
          if (!c.pattern.empty()) choose_string(Pattern(c.pattern), set, false, c.keep_with);
          else choose_string(std::string_view(c.text), set, false, c.keep_with);
        },
        [&](DatNode& title) {
          // Titles are compared only when their short names agree. The 32X tag remains part of the
          // short name, so without this override the two titles would both survive and the pattern
          // would go untested.
          if (c.one_short_name) title.short_name = "game";
        });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseString, BiosTitlesAreNeverCompared) {
  const Config config = tie_break_test::make_config();
  const auto bios = tie_break_test::title(config, "Game (USA) (Unl)", {"BIOS"});
  const auto game = tie_break_test::title(config, "Game (USA)");
  // Equal short names rule out the ordinary reason for not comparing two titles, so the unchanged
  // set size below can only come from the BIOS category.
  ASSERT_EQ(bios->short_name, game->short_name);
  TitleSet set{bios, game};
  choose_string(Pattern(R"(\(Unl\))"), set, false, false);
  EXPECT_EQ(set.size(), 2u);
}

TEST(ChooseString, NullPatternDecidesNothing) {
  const Config config = tie_break_test::make_config();
  TitleSet set{tie_break_test::title(config, "Game (USA) (Unl)"), tie_break_test::title(config, "Game (USA)")};
  // A null pattern has to act as no preference, not as a match or a miss, so both titles remain.
  choose_string(PatternPtr(), set, false, false);
  EXPECT_EQ(set.size(), 2u);
  // The same set is used again with a real pattern. Its removal of the (Unl) title shows that the
  // pair was decidable and that the null pattern alone held the choice back.
  choose_string(config.regex->unlicensed, set, false, false);
  EXPECT_EQ(tie_break_test::names_of(set), (Strings{"Game (USA)"}));
}

TEST(ChooseString, TraceNamesTheCodeTheSearchTextAndBothTitles) {
  const Config config = tie_break_test::make_config();
  struct Case {
    bool first_has;
    bool keep_with;
    std::string code;
    std::string kept;
  };
  // The code joins the position of the match with the side that is kept: 0032 and 0033 when the
  // first title has it, 0034 and 0035 when the second does, with the lower number of each two for
  // keeping the match. Input order therefore matters here, and each case runs in one order only.
  const Case cases[] = {{true, true, "REF0032", "Game (USA) (Unl)"},
                        {true, false, "REF0033", "Game (USA)"},
                        {false, true, "REF0034", "Game (USA) (Unl)"},
                        {false, false, "REF0035", "Game (USA)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Places the (Unl) title first or second, since that position selects the code.
    const Strings names =
        c.first_has ? Strings{"Game (USA) (Unl)", "Game (USA)"} : Strings{"Game (USA)", "Game (USA) (Unl)"};
    const auto made = tie_break_test::titles(config, names);
    TitleSet set(made.begin(), made.end());
    tie_break_test::ConsoleCapture capture;
    choose_string(Pattern(R"(\(Unl\))"), set, true, c.keep_with);
    const std::string text = capture.text();
    // There are just two titles, so the one not kept must be the one reported as removed.
    const std::string removed = c.kept == "Game (USA)" ? "Game (USA) (Unl)" : "Game (USA)";
    EXPECT_NE(text.find(c.code + ": "), std::string::npos) << text;
    // The trace quotes the pattern source, backslashes included. The doubled backslashes are C++
    // escapes, so the text searched for begins with '\(Unl\)'.
    EXPECT_NE(text.find("+ Keeping:  '\\(Unl\\)' " + c.kept + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("- Removing: '\\(Unl\\)' " + removed + "\n"), std::string::npos) << text;
    EXPECT_EQ(tie_break_test::names_of(set), (Strings{c.kept}));
  }
}

TEST(ChooseString, TagTextTraceShowsTheTextItself) {
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (USA)", "Game (USA) (Greatest Hits)"});
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  // The second title holds the tag and is kept, which gives the same code as the pattern form
  // would. Unlike a pattern, the tag text is printed without quotes.
  choose_string(std::string_view("(Greatest Hits)"), set, true, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0034: "), std::string::npos) << text;
  EXPECT_NE(text.find("+ Keeping:  (Greatest Hits) Game (USA) (Greatest Hits)\n"), std::string::npos) << text;
}

}  // namespace
