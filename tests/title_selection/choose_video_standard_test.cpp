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
    std::string standard;
    Strings survivors;  // sorted
    bool one_short_name = false;  // the short name keeps part of an NTSC-PAL tag
  };
  const Case cases[] = {
      {"pal over ntsc", {"Game (Europe) (NTSC)", "Game (Europe) (PAL)"}, "pal", {"Game (Europe) (PAL)"}},
      {"ntsc over pal", {"Game (Europe) (NTSC)", "Game (Europe) (PAL)"}, "ntsc", {"Game (Europe) (NTSC)"}},
      {"ntsc-pal counts as ntsc", {"Game (Europe) (NTSC-PAL)", "Game (Europe) (PAL)"}, "ntsc",
       {"Game (Europe) (NTSC-PAL)"}, true},
      {"plain pal is tried before ntsc-pal", {"Game (Europe) (NTSC-PAL)", "Game (Europe) (PAL)"}, "pal",
       {"Game (Europe) (PAL)"}, true},
      {"bracketed form", {"Game (Europe) [PAL]", "Game (Europe)"}, "pal", {"Game (Europe) [PAL]"}},
      {"blank becomes underscore", {"Game (Europe) (PAL 60Hz)", "Game (Europe)"}, "pal 60hz",
       {"Game (Europe) (PAL 60Hz)"}},
      {"secam", {"Game (France) (SECAM)", "Game (France) (PAL)"}, "secam", {"Game (France) (SECAM)"}},
      {"mpal", {"Game (Brazil) (MPAL)", "Game (Brazil) (NTSC)"}, "mpal", {"Game (Brazil) (MPAL)"}},
      {"no title of the standard", {"Game (Europe) (NTSC)", "Game (Europe)"}, "secam",
       {"Game (Europe)", "Game (Europe) (NTSC)"}},
      {"unknown standard is skipped", {"Game (Europe) (NTSC)", "Game (Europe)"}, "hdtv",
       {"Game (Europe)", "Game (Europe) (NTSC)"}},
      {"other table names are not standards", {"Game (Europe) (v1.1)", "Game (Europe)"}, "version",
       {"Game (Europe)", "Game (Europe) (v1.1)"}},
  };
  const Config config = tie_break_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_video_standard(c.standard, set, config, false); },
        [&](DatNode& title) {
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
        for (const char* entry : {"secam", "pal", "ntsc"}) choose_video_standard(entry, set, config, false);
      });
  EXPECT_EQ(forward, (Strings{"Game (Europe) (SECAM)"}));
  EXPECT_EQ(backward, (Strings{"Game (Europe) (SECAM)"}));
}

}  // namespace
