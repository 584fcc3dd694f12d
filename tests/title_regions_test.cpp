/*
 * Checks how TitleRegions reads region and language tags out of title names. Most tests are
 * tables: a row holds a name, the text that "get" returns and the name that "remove" leaves, and
 * both calls run on the same name. The settings come from shared_config(), so a test that needs
 * different ones works on its own copy.
 */
#include "modules/title_regions.hpp"

#include <gtest/gtest.h>

#include "modules/base/shared_threads.hpp"
#include "title_test_config.hpp"

using title_test::shared_config;
using title_test::tags_of;

TEST(TitleRegionsTest, Regions) {
  struct Case {
    std::string name;
    std::string got;
    std::string removed;
  };
  // Only the first region tag counts: "Title (Europe) (USA)" gives "Europe" and keeps "(USA)". In
  // a nested tag the inner brackets are the tag. Without a region, "remove" gives an empty string,
  // not the unchanged name.
  const std::vector<Case> cases = {
      {"Title (USA, Europe)", "USA, Europe", "Title"},
      {"Title (Export)", "World", "Title"},
      {"Title (Japan, Korea) (Rev 1)", "Japan, Korea", "Title (Rev 1)"},
      {"Title (Hong Kong) (En,Zh)", "Hong Kong", "Title (En,Zh)"},
      {"Title (En,Fr)", "", ""},
      {"Title", "", ""},
      // A tag at the very start has no space in front and stays.
      {"(USA) Title", "USA", "(USA) Title"},
      {"Title (Europe) (USA)", "Europe", "Title (USA)"},
      {"Title (Demo (Japan) (USA)", "Japan", "Title (Demo (USA)"},
      {"Title (Japan (USA))", "USA", "Title (Japan)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleRegions::regions(c.name, shared_config(), "get"), c.got);
    EXPECT_EQ(TitleRegions::regions(c.name, shared_config(), "remove"), c.removed);
  }
}

TEST(TitleRegionsTest, EachRegionOrderFindsItsOwnRegions) {
  // One thread that turns from one set of settings to another finds the regions of each.
  Config europe_only = shared_config();
  // The copied Config would still point at the shared Regex, so it gets its own before the pattern
  // changes; otherwise the other tests would see Europe alone.
  europe_only.regex = std::make_shared<Regex>(*shared_config().regex);
  europe_only.regex->region_order_default = std::make_shared<const Pattern>(Config::region_pattern_text({"Europe"}));
  // The second round returns to settings already used, which catches results remembered without
  // regard to the settings.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(TitleRegions::regions("Title (USA) (Europe)", shared_config(), "get"), "USA");
    EXPECT_EQ(TitleRegions::regions("Title (USA) (Europe)", europe_only, "get"), "Europe");
  }
}

TEST(TitleRegionsTest, Languages) {
  struct Case {
    std::string name;
    bool with_tags;
    std::string got;
    std::string removed;
  };
  // "remove" without tags returns the name even when no language is found, with a double space
  // reduced to one.
  const std::vector<Case> cases = {
      {"Title", false, "", "Title"},
      {"Title  (USA)", false, "", "Title (USA)"},
      {"Title (Europe) (En,Fr,De)", true, "En,Fr,De", "Title (Europe)"},
      {"Title (Europe) (En,Fr,De)", false, "En,Fr,De", "Title (Europe)"},
      {"Title (Europe) (En,Fr,De) (En,De)", true, "En,Fr,De", "Title (Europe)"},
      {"Title (Japan) (En, Ja) (Rev 1)", true, "En, Ja", "Title (Japan) (Rev 1)"},
      {"Game A + Game B (USA) (En+Ja)", true, "En+Ja", "Game A + Game B (USA)"},
      {"Title (Brazil) (Pt-BR)", true, "Pt-BR", "Title (Brazil)"},
      // Tags given but none is a language tag: nothing to return.
      {"Title (USA) (Rev 1)", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.with_tags ? " [tags]" : ""));
    std::vector<std::string> tags = c.with_tags ? tags_of(c.name) : std::vector<std::string>{};
    EXPECT_EQ(TitleRegions::languages(c.name, tags, shared_config(), "get"), c.got);
    EXPECT_EQ(TitleRegions::languages(c.name, tags, shared_config(), "remove"), c.removed);
  }
}

TEST(TitleRegionsTest, RegionFreeNames) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // A name that is nothing but a region tag is kept rather than emptied.
  const std::vector<Case> cases = {
      {"Title (Europe) (En,Fr,De) (Rev 1)", "Title (Rev 1)"},
      {"Title (USA)", "Title"},
      {"Title (USA) (En,Fr) (Disc 1)", "Title (Disc 1)"},
      {"Title (Unknown Region) (En,Fr)", "Title (Unknown Region)"},
      {"(USA)", "(USA)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleRegions::get_region_free_name(c.name, tags_of(c.name), shared_config()), c.expected);
  }
}

TEST(TitleRegionsTest, RegionsStayRightWhenTheThreadsMemoStartsOver) {
  // More distinct tags than a thread remembers, and a tidying of the threads part way.
  for (int i = 0; i < 10000; ++i) {
    if (i == 6000) SharedThreads::tidy_threads();
    // The serial makes a new tag every time while the right answers stay the same.
    const std::string name = "Title (Serial " + std::to_string(i) + ") (Japan) (En,Ja)";
    ASSERT_EQ(TitleRegions::regions(name, shared_config(), "get"), "Japan") << i;
    ASSERT_EQ(TitleRegions::languages(name, tags_of(name), shared_config(), "get"), "En,Ja") << i;
  }
}
