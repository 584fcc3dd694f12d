/*
 * Checks the step that drops preproduction, pirate and bad dumps when an equivalent title without
 * that flaw exists, and then prefers a version tag to a revision tag. Tables of names go through
 * survivors_both_orders, which returns what is left for the given and the reversed order; both
 * must match the same sorted list. The bad dump case also passes a function that adjusts the
 * titles before the step runs.
 */
#include "modules/title_selection/choose_good.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseGood, PrefersProductionGoodAndLicensedDumpsThenVersionsOverRevisions) {
  struct Case {
    std::string label;
    Strings names;
    Strings survivors;  // sorted
  };
  // A flaw decides a pair only when one side has it. Beta and proto are both preproduction and
  // cancel out, so the next criterion gets its turn: (Beta) beats (Beta) (Pirate), and (Proto)
  // (v2.0) beats (Beta) (Rev 1) by its version tag. Two betas or two revisions both stay, whatever
  // their numbers.
  const Case cases[] = {
      {"beta against retail", {"Game (USA) (Beta)", "Game (USA)"}, {"Game (USA)"}},
      {"proto against retail", {"Game (USA)", "Game (USA) (Proto 2)"}, {"Game (USA)"}},
      {"alpha, pre-production and debug against retail",
       {"Game (USA) (Alpha)", "Game (USA) (Pre-production)", "Game (USA) (Debug Build)", "Game (USA)"},
       {"Game (USA)"}},
      {"beta against proto: both flagged, nothing decided",
       {"Game (USA) (Beta)", "Game (USA) (Proto)"},
       {"Game (USA) (Beta)", "Game (USA) (Proto)"}},
      {"two betas", {"Game (USA) (Beta 1)", "Game (USA) (Beta 2)"}, {"Game (USA) (Beta 1)", "Game (USA) (Beta 2)"}},
      {"pirate against retail", {"Game (Asia) (Pirate)", "Game (Asia)"}, {"Game (Asia)"}},
      {"beta against pirate beta", {"Game (USA) (Beta)", "Game (USA) (Beta) (Pirate)"}, {"Game (USA) (Beta)"}},
      {"revision loses to version", {"Game (USA) (Rev 1)", "Game (USA) (v1.1)"}, {"Game (USA) (v1.1)"}},
      {"two revisions", {"Game (USA) (Rev 1)", "Game (USA) (Rev 2)"}, {"Game (USA) (Rev 1)", "Game (USA) (Rev 2)"}},
      {"beta with a revision against proto with a version",
       {"Game (USA) (Beta) (Rev 1)", "Game (USA) (Proto) (v2.0)"},
       {"Game (USA) (Proto) (v2.0)"}},
      {"not equivalent", {"Game (USA) (Beta)", "Other (USA)"}, {"Game (USA) (Beta)", "Other (USA)"}},
      {"demo beta against full game",
       {"Game (USA) (Demo) (Beta)", "Game (USA)"},
       {"Game (USA)", "Game (USA) (Demo) (Beta)"}},
  };
  // One configuration serves all cases, since the step leaves it unchanged.
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] =
        survivors_both_orders(config, c.names, [&](TitleSet& set) { choose_good(set, config); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseGood, BadDumpLosesToAGoodDump) {
  const Config config = tie_break_test::make_config();
  // The test settings keep "[b]" in the short name; make the two comparable as the program
  // data's tag lists would.
  const auto [forward, backward] = survivors_both_orders(
      config, {"Game (Europe) [b]", "Game (Europe)"}, [&](TitleSet& set) { choose_good(set, config); },
      [](DatNode& title) { title.short_name = "game"; });
  // The step alone must tell the two apart by "[b]" in the full name, because their short names
  // are now the same.
  EXPECT_EQ(forward, (Strings{"Game (Europe)"}));
  EXPECT_EQ(backward, (Strings{"Game (Europe)"}));
}

TEST(ChooseGood, RevisionLosesToVersionOnlyWhenOneIsNumberedByRevisionAndTheOtherByVersion) {
  struct Case {
    std::string label;
    Strings names;
    Strings survivors;  // sorted
  };
  // Where both carry a version tag, or both a revision tag, the version steps decide later.
  const Case cases[] = {
      {"revision only against version only", {"Game (USA) (Rev 1)", "Game (USA) (v1.1)"}, {"Game (USA) (v1.1)"}},
      {"both carry both",
       {"Game (USA) (Rev 1) (v1.0)", "Game (USA) (Rev 2) (v1.1)"},
       {"Game (USA) (Rev 1) (v1.0)", "Game (USA) (Rev 2) (v1.1)"}},
      {"a version with a revision against the version",
       {"Game (USA) (v3.00) (Rev 1)", "Game (USA, Canada) (v3.00)"},
       {"Game (USA) (v3.00) (Rev 1)", "Game (USA, Canada) (v3.00)"}},
      {"a revision against a version with a revision",
       {"Game (USA) (Rev 2)", "Game (USA) (v1.0) (Rev 1)"},
       {"Game (USA) (Rev 2)", "Game (USA) (v1.0) (Rev 1)"}},
      {"both carry both against a title with neither",
       {"Game (USA) (v1.0) (Rev 1)", "Game (USA)"},
       {"Game (USA)", "Game (USA) (v1.0) (Rev 1)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] =
        survivors_both_orders(config, c.names, [&](TitleSet& set) { choose_good(set, config); });
    // A case where nothing is decided still proves something here: the list must come back whole
    // from both orders, so an accidental removal in one direction is caught.
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

}  // namespace
