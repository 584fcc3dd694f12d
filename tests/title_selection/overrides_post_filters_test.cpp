#include "modules/title_selection/overrides_post_filters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_stage_test_support.hpp"
#include "modules/constants.hpp"

namespace {

using namespace filter_stage_test;

TEST(MatchTitleName, RecognisesTheThreeFormsIgnoringCase) {
  struct Case {
    std::string match_string;
    std::string name;
    bool expected;
  };
  const Case cases[] = {
      {"rally", "Star Rally (World)", true},
      {"RALLY (WORLD)", "Star Rally (World)", true},
      {"|star rally (world)", "Star Rally (World)", true},
      {"|Star Rally", "Star Rally (World)", false},
      {"|", "Star Rally (World)", false},
      {"/^star.*\\(world\\)$", "Star Rally (World)", true},
      {"/^rally", "Star Rally (World)", false},
      {"/STAR RALLY \\((?:USA|World)\\)", "Star Rally (World)", true},
      {"/rally \\(usa\\)", "Star Rally (World)", false},
      // The empty string and the empty expression match every name.
      {"", "Star Rally (World)", true},
      {"/", "Star Rally (World)", true},
      // A "/" string that does not compile matches nothing instead of failing.
      {"/[unclosed", "Star Rally [unclosed", false},
      // Brackets are not special here: "<...>" is plain text.
      {"<rally>", "Star Rally (World)", false},
      {"<rally>", "Star <Rally> (World)", true},
      // Case is ignored beyond ASCII.
      {"école", "ÉCOLE DES SORCIERS (France)", true},
      {"|straße (germany)", "STRASSE (Germany)", false},
      {"|ÜBER RACER (GERMANY)", "Über Racer (Germany)", true},
      {"/^über", "ÜBER Racer (Germany)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.match_string + " ~ " + c.name);
    EXPECT_EQ(match_title_name(c.match_string, c.name), c.expected);
    // The compiled form gives the same answer.
    EXPECT_EQ(match_title_name(MatchString::compile(c.match_string), MatchName(c.name)), c.expected);
  }
}

TEST(MatchList, BracketsTakeTheGroupInOverridesAndArePlainTextInPostFilters) {
  const Config config = make_config();
  struct Case {
    std::string label;
    Strings list;
    bool is_post_filter;
    std::string name;
    bool matches;
    bool takes_group;
  };
  const Case cases[] = {
      {"whole name in brackets", {"<|Star Rally (World)>"}, false, "Star Rally (World)", true, true},
      {"same string as a post filter", {"<|Star Rally (World)>"}, true, "Star Rally (World)", false, false},
      {"post filter with brackets in the name", {"<beta>"}, true, "Star Rally <Beta> (World)", true, false},
      {"empty brackets take every title", {"<>"}, false, "Moon Base (Japan)", true, true},
      {"bracketed expression", {"</^moon\\s>"}, false, "Moon Base (Japan)", true, true},
      {"bracketed invalid expression matches nothing", {"</[>"}, false, "Moon Base (Japan) [", false, false},
      {"a lone bracket is plain text", {"<"}, false, "Moon <Base> (Japan)", true, false},
      // The first string that matches ends the test: a later bracketed one does not flag.
      {"plain string first", {"moon", "<moon>"}, false, "Moon Base (Japan)", true, false},
      {"bracketed string first", {"<moon>", "moon"}, false, "Moon Base (Japan)", true, true},
      {"no string matches", {"sun", "<star>"}, false, "Moon Base (Japan)", false, false},
      {"empty list", {}, false, "Moon Base (Japan)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Names are set as they are: the record constructor would turn angle brackets into file-name
    // safe characters.
    const DatNodePtr record = title(config, "Moon Base (Japan)");
    record->full_name = c.name;
    const MatchList list(c.list, c.is_post_filter);
    EXPECT_EQ(user_override_post_filter_match(*record, list), c.matches);
    EXPECT_EQ(record->exclude_include_related, c.takes_group);
  }
}

TEST(MatchList, CloneCheckMatchesTheParentsNameWithoutBrackets) {
  const Config config = make_config();
  const DatNodePtr clone = title(config, "Star Rally (Japan)");
  clone->cloneof = "Star Rally (World)";
  const DatNodePtr parent = title(config, "Star Rally (World)");

  const MatchList post_filter({"|star rally (world)"}, true);
  EXPECT_TRUE(user_override_post_filter_match(*clone, post_filter, true));
  EXPECT_FALSE(user_override_post_filter_match(*clone, post_filter, false));
  // A title without a parent matches nothing in the clone check.
  EXPECT_FALSE(user_override_post_filter_match(*parent, post_filter, true));

  // In the clone check an override list's brackets are plain text and flag nothing.
  const MatchList override_list({"<star rally (world)>"}, false);
  EXPECT_FALSE(user_override_post_filter_match(*clone, override_list, true));
  EXPECT_FALSE(clone->exclude_include_related);
  clone->cloneof = "<Star Rally (World)>";
  EXPECT_TRUE(user_override_post_filter_match(*clone, override_list, true));
  EXPECT_FALSE(clone->exclude_include_related);
}

TEST(MatchList, FromEntriesLeavesTheMarkersOut) {
  const Config config = make_config();
  const SettingsEntries entries = {SettingsEntry::map(OVERRIDE_KEY, "true"), SettingsEntry::text("rally")};
  const MatchList list = MatchList::from_entries(entries, true);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.is_post_filter());
  const DatNodePtr record = title(config, "Rally Cup (Europe)");
  // The marker's value "true" would match a title named "...true..." if it were read as a string.
  const DatNodePtr truthy = title(config, "True Lies (USA)");
  EXPECT_TRUE(user_override_post_filter_match(*record, list));
  EXPECT_FALSE(user_override_post_filter_match(*truthy, list));
}

// A DAT's worth of families: Star Rally (parent and clone), Moon Base (parent and clone), and a
// lone title.
struct PostFilters : ::testing::Test {
  Config config = make_config();
  DatNodePtr rally = title(config, "Star Rally (World)");
  DatNodePtr rally_jp = title(config, "Star Rally (Japan) (Rev 1)");
  DatNodePtr moon = title(config, "Moon Base (USA)");
  DatNodePtr moon_eu = title(config, "Moon Base (Europe)");
  DatNodePtr lone = title(config, "Puzzle Box (Japan)");
  Removes removes;

  void SetUp() override {
    rally_jp->cloneof = rally->full_name;
    moon_eu->cloneof = moon->full_name;
  }
  TitleGroups groups() const { return groups_of({rally, rally_jp, moon, moon_eu, lone}); }
  std::string run(TitleGroups& result) {
    ConsoleCapture capture;
    result = post_filters(groups(), config, removes);
    return capture.text();
  }
};

TEST_F(PostFilters, GlobalListKeepsParentsByNameAndClonesThroughTheirParent) {
  config.global_filter = {"rally", "|puzzle box (japan)"};
  TitleGroups result;
  const std::string console = run(result);

  EXPECT_EQ(all_names(result), (Strings{"Star Rally (World)", "Star Rally (Japan) (Rev 1)", "Puzzle Box (Japan)"}));
  // The emptied group stays in the map.
  ASSERT_TRUE(result.contains("moon base"));
  EXPECT_TRUE(result.at("moon base").empty());
  EXPECT_EQ(names_of(removes.global_filter_removes), (Strings{"Moon Base (USA)", "Moon Base (Europe)"}));
  EXPECT_TRUE(removes.system_filter_removes.empty());
  EXPECT_EQ(moon->exclude_reason, "Global post filter exclude");
  EXPECT_TRUE(holds(console, "• Applying post filters... done."));
}

TEST_F(PostFilters, CloneIsJudgedByItsParentsNameOnly) {
  // The clone's own name matches, its parent's does not: the clone goes.
  config.global_filter = {"japan"};
  TitleGroups result;
  run(result);
  EXPECT_EQ(all_names(result), (Strings{"Puzzle Box (Japan)"}));
  EXPECT_EQ(rally_jp->exclude_reason, "Global post filter exclude");
}

TEST_F(PostFilters, WhichListApplies) {
  struct Case {
    std::string label;
    Strings global;
    SettingsEntries system;
    Strings kept;
    std::size_t system_removed;
    std::size_t global_removed;
    bool prints;
  };
  const auto marker = [](const char* value) { return SettingsEntry::map(OVERRIDE_KEY, value); };
  const Strings everything = {"Star Rally (World)", "Star Rally (Japan) (Rev 1)", "Moon Base (USA)",
                              "Moon Base (Europe)", "Puzzle Box (Japan)"};
  const Case cases[] = {
      {"system marker true replaces the global list",
       {"rally"},
       {marker("true"), SettingsEntry::text("moon")},
       {"Moon Base (USA)", "Moon Base (Europe)"},
       3,
       0,
       true},
      {"system marker false leaves the global list",
       {"rally"},
       {marker("false"), SettingsEntry::text("moon")},
       {"Star Rally (World)", "Star Rally (Japan) (Rev 1)"},
       0,
       3,
       true},
      {"no system list: the global list applies", {"puzzle"}, {}, {"Puzzle Box (Japan)"}, 0, 4, true},
      // A system marker "true" without strings: no filter at all, yet both lines are printed.
      {"system marker true and no strings", {"rally"}, {marker("true")}, everything, 0, 0, true},
      {"system marker false and no global list",
       {},
       {marker("false"), SettingsEntry::text("moon")},
       everything,
       0,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config.global_filter = c.global;
    config.system_filter = c.system;
    removes = Removes();
    TitleGroups result;
    const std::string console = run(result);
    EXPECT_EQ(all_names(result), c.kept);
    EXPECT_EQ(removes.system_filter_removes.size(), c.system_removed);
    EXPECT_EQ(removes.global_filter_removes.size(), c.global_removed);
    EXPECT_EQ(holds(console, "• Applying post filters... "), c.prints);
    EXPECT_EQ(holds(console, "• Applying post filters... done."), c.prints);
  }
}

TEST_F(PostFilters, SystemListRecordsItsOwnReason) {
  config.system_filter = {SettingsEntry::map(OVERRIDE_KEY, "true"), SettingsEntry::text("/^moon base \\(usa\\)$")};
  TitleGroups result;
  run(result);
  // The Moon Base clone stays through its parent's name.
  EXPECT_EQ(all_names(result), (Strings{"Moon Base (USA)", "Moon Base (Europe)"}));
  EXPECT_EQ(rally->exclude_reason, "System post filter exclude");
  EXPECT_EQ(names_of(removes.system_filter_removes),
            (Strings{"Star Rally (World)", "Star Rally (Japan) (Rev 1)", "Puzzle Box (Japan)"}));
}

TEST_F(PostFilters, NumberedClonesCarryTheNumberedParentName) {
  // In a numbered DAT a clone's parent is its numbered name, which a whole-name string misses.
  rally_jp->cloneof = "0042 - Star Rally (World)";
  config.global_filter = {"|star rally (world)"};
  TitleGroups result;
  run(result);
  EXPECT_EQ(all_names(result), (Strings{"Star Rally (World)"}));
}

TEST_F(PostFilters, RecordsOfOneNameLeaveTheirGroupsButCountOnce) {
  // A twin record of the lone title, in a second group.
  const DatNodePtr twin = title(config, "Puzzle Box (Japan)");
  TitleGroups input = groups();
  input["puzzle box (alt)"].insert(twin);
  config.global_filter = {"rally"};
  ConsoleCapture capture;
  TitleGroups result = post_filters(std::move(input), config, removes);
  capture.text();

  EXPECT_TRUE(result.at("puzzle box").empty());
  EXPECT_TRUE(result.at("puzzle box (alt)").empty());
  // Both records left their groups, but only the first of the name stands in the set.
  EXPECT_EQ(names_of(removes.global_filter_removes),
            (Strings{"Moon Base (USA)", "Moon Base (Europe)", "Puzzle Box (Japan)"}));
  EXPECT_TRUE(removes.global_filter_removes.contains(lone));
  EXPECT_FALSE(removes.global_filter_removes.contains(twin));
}

TEST_F(PostFilters, FilteredNamesLeaveBothCompilationKeys) {
  const DatNodePtr winner_copy = title(config, "Moon Base (USA)");
  const DatNodePtr discard_copy = title(config, "Moon Base (USA)");
  const DatNodePtr kept_compilation = title(config, "Star Rally + Moon Base (World)");
  TitleGroups input = groups();
  input["pellix_compilations_winners"].insert(kept_compilation);
  input["pellix_compilations_discards"].insert(discard_copy);
  config.global_filter = {"rally"};
  // The copy under the winners key is a clone of a kept title, so the filter keeps it by its
  // parent; it still goes because a filtered title has its name.
  winner_copy->cloneof = "Star Rally (World)";
  input["pellix_compilations_winners"].insert(winner_copy);

  ConsoleCapture capture;
  TitleGroups result = post_filters(std::move(input), config, removes);
  capture.text();
  EXPECT_EQ(names_of(result.at("pellix_compilations_winners")), (Strings{"Star Rally + Moon Base (World)"}));
  EXPECT_TRUE(result.at("pellix_compilations_discards").empty());
}

TEST_F(PostFilters, TraceTellsWhichParentsTheFilterKept) {
  config.user_input.trace = "star rally";
  config.global_filter = {"rally"};
  TitleGroups result;
  const std::string console = run(result);
  EXPECT_TRUE(holds(console, "Stage: Post filters"));
  EXPECT_TRUE(holds(console, "REF0100: ACTION: Kept due to global post filter:"));
  EXPECT_TRUE(holds(console, "• Star Rally (World)"));
  // The clone is kept through its parent, which the message does not report.
  EXPECT_FALSE(holds(console, "• Star Rally (Japan) (Rev 1)"));
}

TEST_F(PostFilters, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    std::string trace;
    bool over_progress_line;
  };
  const Case cases[] = {{"quiet", "", true}, {"after trace lines", "star rally", false}};
  config.global_filter = {"rally"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config.user_input.trace = c.trace;
    Removes fresh;
    test_support::ConsoleCapture capture;
    post_filters(groups(), config, fresh);
    EXPECT_EQ(test_support::printed_over_previous_line(capture.text(), "• Applying post filters... done."),
              c.over_progress_line);
  }
}

TEST(PostFiltersEndToEnd, GlobalPostFiltersKeepFamiliesByTheirParentsName) {
  PocketProgram program;
  program.add_user_entries("filters", {"rally"});
  const auto result = program.run_command({});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string console = plain_console(result.err);
  const Strings written = program.written_titles();
  ASSERT_EQ(written.size(), 2u) << console;
  EXPECT_EQ(written[0], "Rally Cup (Europe) [b]");
  EXPECT_TRUE(written[1].starts_with("Star Rally ("));
  EXPECT_TRUE(holds(console, "• Applying post filters... done."));
  EXPECT_TRUE(holds(console, "-  Titles removed by global post filters: 10"));
}

}  // namespace
