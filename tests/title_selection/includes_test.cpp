/*
 * Checks how user includes bring titles back: a title held in a Removes set or standing as a clone
 * becomes a parent again, while a standing parent is left alone. Fixture tests fill the lists in
 * config, pass the surviving groups, a lookup of all the titles and the Removes to includes(),
 * then read the returned groups, the records, the Removes, config.stats and the console. Records,
 * config and removes change in place, so a test that loops over cases has to restore them between
 * runs. The end-to-end tests run the whole program with stored user lists.
 */
#include "modules/title_selection/includes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "filter_stage_test_support.hpp"
#include "modules/quick_lookup.hpp"

namespace {

using namespace filter_stage_test;

// A DAT after title selection: Star Rally with its chosen parent, a clone and a beta that the
// exclusions removed; Moon Base with a parent and a title that the region filter removed;
// Puzzle Box, whose only title the language filter removed (its group is gone).
struct Includes : ::testing::Test {
  // Members are initialised in order of declaration, so config has to come before the titles built
  // from it, and the titles before the lookup.
  Config config = make_config();
  DatNodePtr rally = title(config, "Star Rally (World)");
  DatNodePtr rally_jp = title(config, "Star Rally (Japan)");
  DatNodePtr rally_usa = title(config, "Star Rally (USA) (Rev 1)");
  DatNodePtr rally_beta = title(config, "Star Rally (Europe) (Beta)");
  DatNodePtr moon = title(config, "Moon Base (USA)");
  DatNodePtr moon_kr = title(config, "Moon Base (Korea)");
  DatNodePtr puzzle = title(config, "Puzzle Box (Japan) (Ja)");
  // The lookup is given all seven records, the removed ones too, while groups() hands out only the
  // four still standing. It is built before SetUp() links the clones.
  QuickLookup quick_lookup =
      build_quick_lookup(groups_of({rally, rally_jp, rally_usa, rally_beta, moon, moon_kr, puzzle}));
  Removes removes;

  // Some tests call this again inside a loop to undo what a run did to the clone links, exclude
  // reasons and sets. It does not clear include_reason, exclude_include_related or entries already
  // in removes; a test that depends on those resets them itself.
  void SetUp() override {
    // cloneof holds the parent's full name as text, and an empty string marks a parent.
    rally_jp->cloneof = rally->full_name;
    rally_usa->cloneof = rally->full_name;
    rally_beta->exclude_reason = "Category exclude, Preproduction";
    removes.preproduction_removes.insert(rally_beta);
    moon_kr->exclude_reason = "Region remove";
    removes.region_removes.insert(moon_kr);
    puzzle->exclude_reason = "Language remove";
    removes.language_removes.insert(puzzle);
  }
  TitleGroups groups() const { return groups_of({rally, rally_jp, rally_usa, moon}); }
  std::string run(TitleGroups& result) {
    ConsoleCapture capture;
    result = includes(groups(), quick_lookup, config, removes);
    return capture.text();
  }
  void system_include(const Strings& strings) {
    for (const std::string& text : strings) config.system_include.push_back(SettingsEntry::text(text));
  }
};

TEST_F(Includes, RemovedTitleReturnsAsAParentAndLeavesEveryRemovesSet) {
  // A second record of the same name in another set goes too.
  const DatNodePtr twin = title(config, "Moon Base (Korea)");
  removes.global_excludes.insert(twin);
  // A leading | asks for the whole name, ignoring case, so Moon Base (USA) does not match.
  config.global_include = {"|moon base (korea)"};
  TitleGroups result;
  const std::string console = run(result);

  EXPECT_EQ(names_of(result.at("moon base")), (Strings{"Moon Base (USA)", "Moon Base (Korea)"}));
  EXPECT_TRUE(result.at("moon base").contains(moon_kr));
  EXPECT_EQ(moon_kr->include_reason, "User global include");
  EXPECT_EQ(moon_kr->exclude_reason, "");
  EXPECT_EQ(moon_kr->cloneof, "");
  EXPECT_TRUE(sets_holding(removes, moon_kr).empty());
  EXPECT_TRUE(sets_holding(removes, twin).empty());
  EXPECT_EQ(config.stats.global_include_count, 1);
  EXPECT_EQ(config.stats.system_include_count, 0);
  EXPECT_TRUE(holds(console, "• Applying user includes... done."));
}

// groups() has no puzzle box key, so the group has to be created again for the returning record.
// The leading / makes the string a regular expression, matched ignoring case.
TEST_F(Includes, TitleOfADeletedGroupGetsItsGroupBack) {
  system_include({"/^puzzle box"});
  TitleGroups result;
  run(result);
  ASSERT_TRUE(result.contains("puzzle box"));
  EXPECT_EQ(names_of(result.at("puzzle box")), Strings{"Puzzle Box (Japan) (Ja)"});
  EXPECT_EQ(puzzle->include_reason, "User system include");
  EXPECT_EQ(config.stats.system_include_count, 1);
}

// Without angle brackets the include touches just the matched clone: Japan loses its parent name,
// while USA stays a clone of World. The group ends with two parents.
TEST_F(Includes, IncludedCloneStandsBesideTheChosenParent) {
  system_include({"star rally (japan)"});
  TitleGroups result;
  run(result);
  EXPECT_EQ(names_of(result.at("star rally")),
            (Strings{"Star Rally (World)", "Star Rally (Japan)", "Star Rally (USA) (Rev 1)"}));
  EXPECT_EQ(rally_jp->cloneof, "");
  EXPECT_EQ(rally_usa->cloneof, "Star Rally (World)");
  EXPECT_EQ(rally->cloneof, "");
  EXPECT_EQ(rally->include_reason, "");
  EXPECT_EQ(config.stats.system_include_count, 1);
}

TEST_F(Includes, ParentsAreNotIncludedAgain) {
  // The chosen parent is neither removed nor a clone: nothing to bring back.
  config.global_include = {"|star rally (world)"};
  TitleGroups result;
  run(result);
  EXPECT_EQ(rally->include_reason, "");
  EXPECT_EQ(config.stats.global_include_count, 0);
}

TEST_F(Includes, WhichListIncludesATitle) {
  struct Case {
    std::string label;
    Strings system_include;
    Strings global_include;
    Strings system_exclude;
    std::string reason;
    std::int64_t system_count;
    std::int64_t global_count;
  };
  // Each row aims at the removed Moon Base (Korea). In the first, "moon base" also matches the USA
  // title, but that is a standing parent, so the global count stays 0. In the second, the exclude
  // matches the whole name and blocks the global include; in the last, "japan" does not occur in
  // the name, so the include passes.
  const Case cases[] = {
      {"both lists: once, under the system include", {"korea"}, {"moon base"}, {}, "User system include", 1, 0},
      {"global include blocked by a system exclude", {}, {"korea"}, {"|moon base (korea)"}, "", 0, 0},
      {"system include whatever the system exclude says", {"korea"}, {}, {"korea"}, "User system include", 1, 0},
      {"global include", {}, {"/\\(korea\\)$"}, {"japan"}, "User global include", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh config drops the last case's list entries and its counters; without that the counts
    // would add up over the cases.
    config = make_config();
    system_include(c.system_include);
    config.global_include = c.global_include;
    for (const std::string& text : c.system_exclude) config.system_exclude.push_back(SettingsEntry::text(text));
    // The first case leaves a reason on the shared record, which would make the blocked second
    // case fail.
    moon_kr->include_reason.clear();
    moon_kr->exclude_reason = "Region remove";
    removes = Removes();
    removes.region_removes.insert(moon_kr);

    TitleGroups result;
    run(result);
    EXPECT_EQ(moon_kr->include_reason, c.reason);
    EXPECT_EQ(removes.region_removes.contains(moon_kr), c.reason.empty());
    EXPECT_EQ(result.at("moon base").contains(moon_kr), !c.reason.empty());
    EXPECT_EQ(config.stats.system_include_count, c.system_count);
    EXPECT_EQ(config.stats.global_include_count, c.global_count);
  }
}

TEST_F(Includes, BracketedIncludeBringsTheRestOfTheGroup) {
  struct Case {
    std::string label;
    Strings system_include;
    Strings global_include;
    std::string reason;
    std::int64_t system_count;
    std::int64_t global_count;
    Strings system_exclude = {};
    bool group_follows = true;
  };
  // A bracketed match on Star Rally (Japan) counts 3: the clone itself, the USA clone and the
  // removed beta. Star Rally (World) already stands as a parent and is not counted.
  const Case cases[] = {
      {"system", {"<|star rally (japan)>"}, {}, "User system include", 3, 0},
      {"global", {}, {"<|star rally (japan)>"}, "User global include", 0, 3},
      // The global list is tested on its own, so its bracket still takes the group of a title
      // that the system list included (which counts it, once).
      {"global bracket on a title the system list took",
       {"|star rally (japan)"},
       {"<|star rally (japan)>"},
       "User system include",
       3,
       0},
      {"a global bracket that the system exclude list blocks takes nothing",
       {"|star rally (japan)"},
       {"<|star rally (japan)>"},
       "User system include",
       1,
       0,
       {"(japan)"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config = make_config();
    system_include(c.system_include);
    config.global_include = c.global_include;
    for (const std::string& text : c.system_exclude) config.system_exclude.push_back(SettingsEntry::text(text));
    removes = Removes();
    // Has to follow the new removes, because it fills the sets again. It also restores the clone
    // links that the previous case emptied; without them Japan and USA would pass for parents and
    // not be included.
    SetUp();

    TitleGroups result;
    run(result);
    EXPECT_EQ(rally_jp->include_reason, c.reason);
    EXPECT_EQ(rally_jp->cloneof, "");
    EXPECT_EQ(config.stats.system_include_count, c.system_count);
    EXPECT_EQ(config.stats.global_include_count, c.global_count);
    // SetUp() leaves this flag alone, and a flag left set lets even a plain include take the
    // group, so the last case could count 3 instead of 1.
    rally_jp->exclude_include_related = false;
    if (!c.group_follows) {
      EXPECT_EQ(rally_usa->cloneof, "Star Rally (World)");
      EXPECT_TRUE(removes.preproduction_removes.contains(rally_beta));
      continue;
    }
    // The matched clone, the other clone and the removed beta all stand as parents.
    EXPECT_EQ(names_of(result.at("star rally")), (Strings{"Star Rally (World)", "Star Rally (Japan)",
                                                          "Star Rally (USA) (Rev 1)", "Star Rally (Europe) (Beta)"}));
    for (const DatNodePtr& record : {rally_jp, rally_usa, rally_beta}) {
      SCOPED_TRACE(record->full_name);
      EXPECT_EQ(record->cloneof, "");
      EXPECT_EQ(record->exclude_reason, "");
    }
    // Related titles carry no include reason of their own.
    EXPECT_EQ(rally_usa->include_reason, "");
    EXPECT_EQ(rally_beta->include_reason, "");
    EXPECT_TRUE(removes.preproduction_removes.empty());
    // Other groups are untouched.
    EXPECT_TRUE(removes.region_removes.contains(moon_kr));
  }
}

TEST_F(Includes, GroupFollowsATitleThatABracketedExcludeFlagged) {
  // The exclusion stage removed the beta through a bracketed exclude, which flagged it; a plain
  // include of the beta now brings its group's clones back with it.
  rally_beta->exclude_include_related = true;
  config.global_include = {"(beta)"};
  TitleGroups result;
  run(result);
  EXPECT_EQ(rally_jp->cloneof, "");
  EXPECT_EQ(rally_usa->cloneof, "");
  // The beta itself plus the Japan and USA clones. The include string has no brackets, so the
  // group follows through the flag.
  EXPECT_EQ(config.stats.global_include_count, 3);
}

TEST_F(Includes, IncludedRecordReplacesTheOlderRecordsOfItsName) {
  // The region filter removed a copy of the Korean title while the record that the lookup knows
  // still stands in the group as a clone.
  moon_kr->cloneof = moon->full_name;
  // Copied after the parent link is set, so that the copy carries it too.
  const DatNodePtr copy = moon_kr->deep_copy();
  // SetUp() put moon_kr itself among the region removes; starting empty leaves the copy as the
  // only removed record.
  removes = Removes();
  removes.region_removes.insert(copy);
  // run() passes groups(), which lacks the Korean record, so this test builds its own input and
  // calls includes() directly.
  TitleGroups input = groups_of({moon, moon_kr});
  config.global_include = {"|moon base (korea)"};
  ConsoleCapture capture;
  TitleGroups result = includes(std::move(input), quick_lookup, config, removes);
  capture.text();

  EXPECT_TRUE(result.at("moon base").contains(copy));
  EXPECT_FALSE(result.at("moon base").contains(moon_kr));
  EXPECT_EQ(result.at("moon base").size(), 2u);
  // The removed copy came first, so the clone of the same name was not included a second time.
  EXPECT_EQ(config.stats.global_include_count, 1);
  // The replaced record is dropped from the group but not edited: its parent link stays, unlike
  // that of an included title.
  EXPECT_EQ(moon_kr->cloneof, "Moon Base (USA)");
}

TEST_F(Includes, ClonesUnderTheCompilationKeysQualify) {
  const DatNodePtr discarded = title(config, "Star Rally + Moon Base (World)");
  discarded->cloneof = "Star Rally (World)";
  TitleGroups input = groups();
  // The record stands under a special key instead of its own group_name; the include has to find
  // it there and file it under its own group.
  input["pellix_compilations_discards"].insert(discarded);
  config.global_include = {"+ moon base"};
  ConsoleCapture capture;
  TitleGroups result = includes(std::move(input), quick_lookup, config, removes);
  capture.text();
  EXPECT_EQ(discarded->cloneof, "");
  ASSERT_TRUE(result.contains(discarded->group_name));
  EXPECT_TRUE(result.at(discarded->group_name).contains(discarded));
}

TEST_F(Includes, TraceReportsEachKindOfInclude) {
  config.user_input.trace = "star rally";
  // The bracketed string accounts for two of the messages: the system one for Japan and the
  // related one for the USA clone and the beta. The global string on Moon Base accounts for the
  // third.
  system_include({"<|star rally (japan)>"});
  config.global_include = {"moon base (korea)"};
  TitleGroups result;
  const std::string console = run(result);
  EXPECT_TRUE(holds(console, "Stage: Inclusions"));
  EXPECT_TRUE(holds(console, "REF0047: ACTION: Included due to a system override:"));
  EXPECT_TRUE(holds(console, "REF0048: ACTION: Included due to a global override:"));
  EXPECT_TRUE(holds(console, "REF0066: ACTION: Included due to being related"));
  EXPECT_TRUE(holds(console, "• Star Rally (Europe) (Beta)"));
}

TEST_F(Includes, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    std::string trace;
    bool over_progress_line;
  };
  const Case cases[] = {{"quiet", "", true}, {"after trace lines", "star rally", false}};
  // Filled once before the loop, since config is kept across the cases and each call would append
  // another entry.
  system_include({"|star rally (japan)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config.user_input.trace = c.trace;
    // The first run turns Japan into a parent; without its clone link back, the second run would
    // have nothing to include.
    SetUp();
    test_support::ConsoleCapture capture;
    includes(groups(), quick_lookup, config, removes);
    EXPECT_EQ(test_support::printed_over_previous_line(capture.text(), "• Applying user includes... done."),
              c.over_progress_line);
  }
}

TEST(IncludesEndToEnd, BracketedExcludeAndIncludeFromTheUserSettings) {
  PocketProgram program;
  program.add_user_entries("exclude", {"<|moon base (korea)>"});
  program.add_user_entries("include", {"star rally"});
  const auto result = program.run_command({"--exclude", "P"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string console = plain_console(result.err);

  // The bracketed exclude took the whole Moon Base group; the include brought back the Star
  // Rally clone and the beta that the exclusion removed, both as parents.
  const Strings written = program.written_titles();
  for (const char* name : {"Star Rally (World)", "Star Rally (Japan)", "Star Rally (Europe) (Beta)"}) {
    EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;
  }
  for (const std::string& name : written) EXPECT_FALSE(name.starts_with("Moon Base")) << name;
  EXPECT_TRUE(holds(console, "-  Titles removed by global override: 3"));
  // The Japan clone and the beta; Star Rally (World) was already the chosen parent and adds
  // nothing.
  EXPECT_TRUE(holds(console, "   +  Titles force included by global include overrides: 2"));
  // The beta leaves its removes set when it is included, so the count is 0 here, against 1 in the
  // next test, where the include does not act.
  EXPECT_TRUE(holds(console, "-  Preproduction titles removed: 0"));
  EXPECT_EQ(written.size(), 11u);
}

// The lists and --exclude are the same as in the test before, so the different output comes from
// --nooverrides alone: neither list acts, and the beta stays removed.
TEST(IncludesEndToEnd, NoOverridesIgnoresTheLists) {
  PocketProgram program;
  program.add_user_entries("exclude", {"<|moon base (korea)>"});
  program.add_user_entries("include", {"star rally"});
  const auto result = program.run_command({"--exclude", "P", "--nooverrides"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string console = plain_console(result.err);
  EXPECT_FALSE(holds(console, "global override"));
  EXPECT_FALSE(holds(console, "Applying user includes"));
  EXPECT_TRUE(holds(console, "-  Preproduction titles removed: 1"));
}

}  // namespace
