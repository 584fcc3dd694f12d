/*
 * Checks the ordering of version texts and the choice of titles built on it. compare_version_texts
 * is tested directly for its sign in both directions, including mixed letters and digits, padding
 * and numbers of great length. choose_version_revision is then run for one kind of version tag at
 * a time, through a shared case runner that covers both input orders and the oldest option. A last
 * test ties each trace code to the position of the winning title.
 */
#include "modules/title_selection/choose_version_revision.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(CompareVersionTexts, OrdersVersionTexts) {
  struct Case {
    std::string lower;
    std::string higher;
  };
  // Components are compared from left to right, and numbers by value, so 2 is below 10 and 1.9
  // below 1.10. A leading zero changes that: 1.05 is below 1.1 although 5 is greater than 1.
  const Case cases[] = {
      {"1.05", "1.1"},
      {"1.01", "1.1"},
      {"1.1", "1.10"},
      {"2", "10"},
      {"A", "B"},
      {"1.0", "1.0a"},
      {"2a", "1.2"},  // a text component is below a number
      {"1.", "1.0"},
      {"SLUS-01234", "SLUS-01235"},
      {"1.1.2005.01.20", "1.1.2006.02.01"},
      {"0.9", "1.0"},
      {"1.2", "1.2.1"},
      {"1.2a", "1.2b"},
      {"1.9", "1.10"},                     // neither first token starts with "0"
      {"1.0.1", "1.0a"},                   // decided at "a" against the padding text "0"
      {"99", "123456789012345678901234"},  // longer than any machine integer
      {"123456789012345678901234", "123456789012345678901235"},
      {"1.123456789012345678901234", "1.123456789012345678901235"},
      {"-5", "3"},
      {"B", "a"},  // code points: upper case first
      {"Rev A", "Rev B"},
      {"9", "A"},  // not both numbers: texts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower + " < " + c.higher);
    // Only the sign of the result is relied on, and swapping the arguments must reverse it;
    // otherwise the title that is kept would depend on the order of the set.
    EXPECT_LT(compare_version_texts(c.lower, c.higher), 0);
    EXPECT_GT(compare_version_texts(c.higher, c.lower), 0);
  }
  // Missing trailing components count as zero, so 1.2 equals 1.2.0, and leading zeros of a whole
  // number do not matter, so 007 equals 7. Equal texts must give exactly 0 both ways, which later
  // lets both titles stay.
  const std::pair<std::string, std::string> equal[] = {{"1.2", "1.2.0"}, {"1.00", "1.0"}, {"1.0", "1.0"},
                                                       {"007", "7"},     {"1.a", "1.a"},  {"1..0", "1..0"}};
  for (const auto& [a, b] : equal) {
    SCOPED_TRACE(a + " == " + b);
    EXPECT_EQ(compare_version_texts(a, b), 0);
    EXPECT_EQ(compare_version_texts(b, a), 0);
  }
}

// In the last check the missing second component of "1" is [0], padded to [0, "0"] beside [0,
// "a"]. The text "0" is below "a", so "1" is the lower version.
TEST(CompareVersionTexts, ShorterComponentIsPaddedAfterItsFirstItem) {
  // "1b2" has the items [1, "b", 2]. The shorter component gets one zero for each item of the
  // longer after its first: "1" reads [1, "0", 0], and "1b" reads [1, "b", "0", 0], whose
  // text "0" is below the number 2.
  EXPECT_LT(compare_version_texts("0.1", "0.1b2"), 0);
  EXPECT_LT(compare_version_texts("0.1b", "0.1b2"), 0);
  // So even a trailing zero item counts: "1b" reads [1, "b", "0", 0] against [1, "b", 0].
  EXPECT_LT(compare_version_texts("0.1b", "0.1b0"), 0);
  // A missing component is the single number 0, which pads like any other.
  EXPECT_LT(compare_version_texts("1", "1.0a"), 0);
}

struct Case {
  std::string label;
  Strings names;
  // Names the sort of version tag to compare. Other tags are ignored, so two (Rev 1) titles
  // compared by "version" both stay.
  std::string kind;
  bool oldest;
  Strings survivors;  // sorted
};

// Runs each case with its own configuration, since oldest is set in it, and expects equal
// survivors for both input orders. No setup callback is passed, so the titles are used just as the
// support code builds them from their names.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = tie_break_test::make_config();
    config.user_input.oldest = c.oldest;
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_version_revision(set, c.kind, config, false); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseVersionRevision, PrefersTheHigherVersionOfOneKind) {
  // The middle version comes first and the highest last, so neither the first place nor the name
  // order of the input can give the right answer by itself.
  const Strings three = {"Game (USA) (v1.1)", "Game (USA) (v1.0)", "Game (USA) (v1.2)"};
  // A title without the tag counts as lower for revisions: Rev 1 beats it, and oldest reverses
  // that. For betas the untagged title wins with or without oldest, since a finished title is
  // preferred to a beta in both directions. The same holds for the version number of a beta, where
  // v0.9 loses to a title with no version at all.
  run_cases({
      {"three versions", three, "version", false, {"Game (USA) (v1.2)"}},
      {"three versions with oldest", three, "version", true, {"Game (USA) (v1.0)"}},
      {"equal versions both stay",
       {"Game (USA) (v1.00)", "Game (Europe) (v1.0)"},
       "version",
       false,
       {"Game (Europe) (v1.0)", "Game (USA) (v1.00)"}},
      {"equal with a trailing zero component",
       {"Game (USA) (v1.2)", "Game (Europe) (v1.2.0)"},
       "version",
       false,
       {"Game (Europe) (v1.2.0)", "Game (USA) (v1.2)"}},
      {"revision beats none", {"Game (USA)", "Game (USA) (Rev 1)"}, "revision", false, {"Game (USA) (Rev 1)"}},
      {"revision loses to none with oldest", {"Game (USA)", "Game (USA) (Rev 1)"}, "revision", true, {"Game (USA)"}},
      {"letter revisions", {"Game (USA) (Rev B)", "Game (USA) (Rev A)"}, "revision", false, {"Game (USA) (Rev B)"}},
      {"kind in neither",
       {"Game (USA) (Rev 1)", "Game (Europe) (Rev 1)"},
       "version",
       false,
       {"Game (Europe) (Rev 1)", "Game (USA) (Rev 1)"}},
      {"beta loses to no beta", {"Game (USA) (Beta)", "Game (USA)"}, "beta", false, {"Game (USA)"}},
      {"beta loses to no beta with oldest", {"Game (USA) (Beta)", "Game (USA)"}, "beta", true, {"Game (USA)"}},
      {"later beta", {"Game (USA) (Beta 2)", "Game (USA) (Beta 3)"}, "beta", false, {"Game (USA) (Beta 3)"}},
      {"a preproduction title's version loses to none",
       {"Game (USA) (Beta 2) (v0.9)", "Game (USA)"},
       "version",
       false,
       {"Game (USA)"}},
      {"PlayStation serials",
       {"Game (USA) (SLUS-01235)", "Game (USA) (SLUS-01234)"},
       "playstation",
       false,
       {"Game (USA) (SLUS-01235)"}},
      {"long build numbers",
       {"Game (USA) (Build 123456789012345678901235)", "Game (USA) (Build 123456789012345678901234)"},
       "build",
       false,
       {"Game (USA) (Build 123456789012345678901235)"}},
      {"alt", {"Game (USA) (Alt)", "Game (USA) (Alt 2)", "Game (USA)"}, "alt", false, {"Game (USA) (Alt 2)"}},
      {"different games are not compared",
       {"Game (USA) (v1.1)", "Other (USA) (v1.0)"},
       "version",
       false,
       {"Game (USA) (v1.1)", "Other (USA) (v1.0)"}},
      {"demo and full game are not compared",
       {"Game (USA) (Demo) (v1.1)", "Game (USA) (v1.0)"},
       "version",
       false,
       {"Game (USA) (Demo) (v1.1)", "Game (USA) (v1.0)"}},
  });
}

TEST(ChooseVersionRevision, TraceCodesSayWhichOfThePairHoldsOrIsHigher) {
  const Config config = tie_break_test::make_config();
  struct TraceCase {
    Strings names;
    std::string code;
    std::string kept;
    std::string removed;
  };
  // The first two codes stand for a tag in only one title, the first or the second. The last two
  // stand for tags in both, with the higher one first or second. Swapping a pair changes the code
  // but not the winner, so each order has its own case.
  const TraceCase cases[] = {
      {{"Game (USA) (Rev 1)", "Game (USA)"}, "REF0038", "Game (USA) (Rev 1)", "Game (USA)"},
      {{"Game (USA)", "Game (USA) (Rev 1)"}, "REF0039", "Game (USA) (Rev 1)", "Game (USA)"},
      {{"Game (USA) (Rev 2)", "Game (USA) (Rev 1)"}, "REF0040", "Game (USA) (Rev 2)", "Game (USA) (Rev 1)"},
      {{"Game (USA) (Rev 1)", "Game (USA) (Rev 2)"}, "REF0041", "Game (USA) (Rev 2)", "Game (USA) (Rev 1)"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.code);
    const auto made = tie_break_test::titles(config, c.names);
    TitleSet set(made.begin(), made.end());
    tie_break_test::ConsoleCapture capture;
    // The default configuration is used, and Rev 2 or Rev 1 is kept as the higher version, which
    // the action text in the trace also says.
    choose_version_revision(set, "revision", config, true);
    const std::string text = capture.text();
    EXPECT_NE(text.find(c.code + ": ACTION: Choose higher versions:"), std::string::npos) << text;
    EXPECT_NE(text.find("+ Keeping:  " + c.kept + "\n- Removing: " + c.removed + "\n"), std::string::npos) << text;
  }
}

}  // namespace
