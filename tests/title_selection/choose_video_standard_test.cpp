/*
 * Checks choose_video_standard, which keeps the titles of one named standard over comparable
 * titles without it. The first test makes a single call per case, and the later ones call it once
 * for each entry of a preference list, where the sequence of calls makes up the ranking. The last
 * test covers an untagged title beside a tagged twin, which is treated as the opposite standard of
 * the NTSC and PAL pair. Survivors are compared for both input orders.
 */
#include "modules/title_selection/choose_video_standard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

TEST(ChooseVideoStandard, KeepsTheTitlesOfTheNamedStandard) {
  struct Case {
    std::string label;
    Strings names;
    // The lower-case name of a standard, as in a user's order. A blank in it is turned into an
    // underscore for the lookup, which is how "pal 60hz" finds the (PAL 60Hz) tag.
    std::string standard;
    Strings survivors;            // sorted
    bool one_short_name = false;  // the short name keeps part of an NTSC-PAL tag
  };
  // An NTSC-PAL title wins for "ntsc" against a plain PAL one, yet loses to it for "pal". A name
  // that is not a video standard changes nothing, even if it is a valid name for another sort of
  // tag, such as "version".
  const Case cases[] = {
      {"pal over ntsc", {"Game (Europe) (NTSC)", "Game (Europe) (PAL)"}, "pal", {"Game (Europe) (PAL)"}},
      {"ntsc over pal", {"Game (Europe) (NTSC)", "Game (Europe) (PAL)"}, "ntsc", {"Game (Europe) (NTSC)"}},
      {"ntsc-pal counts as ntsc",
       {"Game (Europe) (NTSC-PAL)", "Game (Europe) (PAL)"},
       "ntsc",
       {"Game (Europe) (NTSC-PAL)"},
       true},
      {"plain pal is tried before ntsc-pal",
       {"Game (Europe) (NTSC-PAL)", "Game (Europe) (PAL)"},
       "pal",
       {"Game (Europe) (PAL)"},
       true},
      {"bracketed form", {"Game (Europe) [PAL]", "Game (Europe)"}, "pal", {"Game (Europe) [PAL]"}},
      {"blank becomes underscore",
       {"Game (Europe) (PAL 60Hz)", "Game (Europe)"},
       "pal 60hz",
       {"Game (Europe) (PAL 60Hz)"}},
      {"secam", {"Game (France) (SECAM)", "Game (France) (PAL)"}, "secam", {"Game (France) (SECAM)"}},
      {"mpal", {"Game (Brazil) (MPAL)", "Game (Brazil) (NTSC)"}, "mpal", {"Game (Brazil) (MPAL)"}},
      {"no title of the standard",
       {"Game (Europe) (NTSC)", "Game (Europe)"},
       "secam",
       {"Game (Europe)", "Game (Europe) (NTSC)"}},
      {"unknown standard is skipped",
       {"Game (Europe) (NTSC)", "Game (Europe)"},
       "hdtv",
       {"Game (Europe)", "Game (Europe) (NTSC)"}},
      {"other table names are not standards",
       {"Game (Europe) (v1.1)", "Game (Europe)"},
       "version",
       {"Game (Europe)", "Game (Europe) (v1.1)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_video_standard(c.standard, set, config, false); },
        [&](DatNode& title) {
          // Part of an NTSC-PAL tag would otherwise remain in the short name, and titles with
          // different short names are not compared.
          if (c.one_short_name) title.short_name = "game";
        });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseVideoStandard, VideoOrderEntriesApplyFirstEntryFirst) {
  const Config config = tie_break_test::make_config();
  const auto [forward, backward] = survivors_both_orders(
      config, {"Game (Europe) (NTSC)", "Game (Europe) (PAL)", "Game (Europe) (SECAM)"}, [&](TitleSet& set) {
        // The first entry that some title matches settles the set: the "secam" call removes the
        // other two titles, so the "pal" and "ntsc" calls find nothing left to decide. Reversing
        // the entries would keep the NTSC title.
        for (const char* entry : {"secam", "pal", "ntsc"}) choose_video_standard(entry, set, config, false);
      });
  EXPECT_EQ(forward, (Strings{"Game (Europe) (SECAM)"}));
  EXPECT_EQ(backward, (Strings{"Game (Europe) (SECAM)"}));
}

// Beside a twin tagged with a video standard, an untagged title is the other release of the
// pair, so the order decides between the two as it would between two tagged titles.
TEST(ChooseVideoStandard, AnUntaggedTwinIsTheOtherRelease) {
  struct Case {
    std::string label;
    Strings names;
    // Entries are applied from first to last, one call for each, so an earlier entry outranks a
    // later one.
    Strings order;
    Strings survivors;  // sorted
  };
  const Strings usual = {"mpal", "ntsc", "pal", "pal 60hz", "secam"};
  // Beside a PAL twin the untagged title counts as NTSC, so with the usual order the "ntsc" call
  // keeps it before "pal" is reached, while an order with pal first keeps the tagged twin. Beside
  // an NTSC twin it counts as PAL and a single "pal" call keeps it. SECAM, PAL 60Hz and NTSC-PAL
  // twins give it no standard, so there the tagged title wins.
  const Case cases[] = {
      {"untagged before pal",
       {"Sure Instinct (World) (v1.0.2)", "Sure Instinct (World) (v1.0.2) (PAL)"},
       usual,
       {"Sure Instinct (World) (v1.0.2)"}},
      {"pal first keeps pal",
       {"Sure Instinct (World) (v1.0.2)", "Sure Instinct (World) (v1.0.2) (PAL)"},
       {"pal", "ntsc"},
       {"Sure Instinct (World) (v1.0.2) (PAL)"}},
      {"beside secam nothing changes", {"Game (France)", "Game (France) (SECAM)"}, usual, {"Game (France) (SECAM)"}},
      {"beside pal 60hz nothing changes",
       {"Game (Europe)", "Game (Europe) (PAL 60Hz)"},
       usual,
       {"Game (Europe) (PAL 60Hz)"}},
      {"untagged beside ntsc is pal", {"Game (Europe)", "Game (Europe) (NTSC)"}, {"pal", "ntsc"}, {"Game (Europe)"}},
      {"ntsc first keeps ntsc", {"Game (Europe)", "Game (Europe) (NTSC)"}, usual, {"Game (Europe) (NTSC)"}},
      {"one pass is enough", {"Game (Europe)", "Game (Europe) (NTSC)"}, {"pal"}, {"Game (Europe)"}},
      {"beside ntsc-pal the order of tags decides",
       {"Game (Europe)", "Game (Europe) (NTSC-PAL)"},
       usual,
       {"Game (Europe) (NTSC-PAL)"}},
      {"no twin with a video tag",
       {"Game (Europe)", "Game (Europe) (Alt)"},
       usual,
       {"Game (Europe)", "Game (Europe) (Alt)"}},
      {"a standard missing from the order ranks last",
       {"Game (Europe)", "Game (Europe) (PAL)"},
       {"pal"},
       {"Game (Europe) (PAL)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names,
        [&](TitleSet& set) {
          // The order is not stored in the configuration; each call sees one entry only. The loop
          // must therefore follow the list, and a standard absent from it gets no call that could
          // prefer its titles.
          for (const std::string& entry : c.order) choose_video_standard(entry, set, config, false);
        },
        [](DatNode& title) { title.short_name = "game"; });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

}  // namespace
