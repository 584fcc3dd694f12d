/*
 * Checks how the exclusion stage drops titles by category, name pattern, MIA flag and user
 * override. A unit test builds settings, title records and title groups, hands them to the stage,
 * then looks for the result in the groups that come back, the sets in Removes, the reason written
 * on the record, or the console text. Records are held by pointer, so the test's own pointers see
 * what the stage wrote. The related-title tests share a fixture whose records keep their marks
 * from one run to the next within a test. The last two tests run the built program and read its
 * summary and written titles.
 */
#include "modules/title_selection/excludes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_stage_test_support.hpp"

namespace {

using namespace filter_stage_test;

// Runs the stage with its console output captured; returns the output.
std::string run_excludes(TitleGroups& groups, Config& config, Removes& removes) {
  // The capture must exist before the stage starts, or the first lines printed would escape it,
  // and its text has to be read before it goes out of scope.
  ConsoleCapture capture;
  // The groups are moved into the stage and the survivors assigned back to the caller's variable,
  // so the same variable can go through a second run.
  groups = excludes(std::move(groups), config, removes);
  return capture.text();
}

// Each row runs twice: with the switch off nothing may change, and with it on exactly one title
// goes. The first run proves that the removal comes from the switch and not from the name or
// category alone.
TEST(Excludes, EachSwitchRemovesItsKindIntoItsSet) {
  struct Case {
    // A pointer to member lets the table name a switch before any settings exist; each row applies
    // it to its own Config.
    bool UserInput::*option;
    std::string name;
    Strings dat_categories;
    std::string category;
    // Leave only a neutral category, so that the name pattern alone must find the title.
    bool pattern_only = false;
  };
  // Several switches have more than one row because their kind can be found in more than one way:
  // Demos by a category from the DAT on the plain name "Planet Runner (Europe)", or by tags such
  // as (Demo), (Taikenban) and (Kiosk).
  const Case cases[] = {
      {&UserInput::no_add_ons, "Racing Pack (USA) (Addon)", {}, "Add-Ons"},
      {&UserInput::no_add_ons, "Bonus Track Pack (Europe)", {"Add-Ons"}, "Add-Ons"},
      {&UserInput::no_aftermarket, "Star Blaster (World) (Aftermarket) (Unl)", {}, "Aftermarket"},
      {&UserInput::no_applications, "Disk Doctor (Japan) (Program)", {}, "Applications", true},
      {&UserInput::no_applications, "Paint Studio (USA)", {"Applications"}, "Applications"},
      {&UserInput::no_audio, "Ocean Sounds (Japan) (Soundtrack)", {}, "Audio"},
      {&UserInput::no_bad_dumps, "Rally Cup (Europe) [b]", {}, "Bad Dumps"},
      {&UserInput::no_bios, "[BIOS] Game Console (USA) (v1.1)", {}, "BIOS", true},
      {&UserInput::no_bios, "Sound Chip (Japan) (Enhancement Chip)", {}, "BIOS", true},
      {&UserInput::no_bonus_discs, "Space Saga (Europe) (Bonus Disc)", {"Bonus Discs"}, "Bonus Discs"},
      {&UserInput::no_coverdiscs, "Play Monthly Vol. 12 (UK)", {"Coverdiscs"}, "Coverdiscs"},
      {&UserInput::no_demos, "Speed Racer (USA) (Demo)", {}, "Demos", true},
      {&UserInput::no_demos, "Kaizoku Quest (Japan) (Taikenban)", {}, "Demos", true},
      {&UserInput::no_demos, "Planet Runner (Europe) (Kiosk)", {}, "Demos", true},
      {&UserInput::no_demos, "Planet Runner (Europe)", {"Demos"}, "Demos"},
      {&UserInput::no_educational, "Math Adventure (USA)", {"Educational"}, "Educational"},
      {&UserInput::no_games, "Harbor Story (Europe)", {}, "Games"},
      {&UserInput::no_manuals, "Quest Hero (USA) (Manual)", {}, "Manuals", true},
      {&UserInput::no_multimedia, "Game Mag Vol. 3 (Japan) (Magazine)", {}, "Multimedia", true},
      {&UserInput::no_pirate, "Hero Kombat (Asia) (Pirate)", {}, "Pirate", true},
      {&UserInput::no_preproduction, "Moon Base (USA) (Beta)", {}, "Preproduction", true},
      {&UserInput::no_preproduction, "Moon Base (USA) (Proto 2)", {}, "Preproduction", true},
      {&UserInput::no_preproduction, "Moon Base (Japan) (Alpha)", {}, "Preproduction", true},
      {&UserInput::no_promotional, "Fighter Deluxe (USA) (Promo)", {}, "Promotional", true},
      {&UserInput::no_promotional, "Fighter Deluxe EPK (Japan)", {}, "Promotional", true},
      {&UserInput::no_unlicensed, "Puzzle Box (USA) (Unl)", {}, "Unlicensed", true},
      {&UserInput::no_video, "Game Boy Advance Video - Cartoon Tales - Volume 1 (USA)", {}, "Video", true},
      {&UserInput::no_video, "Racer X (USA) (Trailer Disc)", {}, "Video", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config = make_config();
    const DatNodePtr record = title(config, c.name, c.dat_categories);
    // Overwriting after construction also discards any category the constructor derived from the
    // name, which passing {"Other"} to title() might not do.
    if (c.pattern_only) record->categories = {"Other"};
    // The bystander shares its name with the Games row on purpose: there both titles fall into one
    // group, which must survive the loss of one member.
    const DatNodePtr bystander = title(config, "Harbor Story (Japan) (Rev 2)", {"Other"});

    // With the switch off nothing goes.
    Removes removes;
    // Without the switch both titles stay and no set fills, so these groups and sets are still a
    // fresh starting point for the second run.
    TitleGroups groups = groups_of({record, bystander});
    run_excludes(groups, config, removes);
    EXPECT_EQ(removes.membership_count(), 0u);
    EXPECT_EQ(all_names(groups).size(), 2u);

    config.user_input.*c.option = true;
    run_excludes(groups, config, removes);
    const RemovalKind* kind = category_kind(c.category);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(kind, nullptr);
    // Comparing the whole list of sets also fails a title that landed in a second set. The set
    // name comes from the kind table, so the row needs only the category.
    EXPECT_EQ(sets_holding(removes, record), Strings{std::string(kind->name)});
    EXPECT_EQ(record->exclude_reason, "Category exclude, " + c.category);
    EXPECT_EQ(all_names(groups), Strings{bystander->full_name});
    // A group disappears only with its last title. For "Harbor Story (Europe)" the bystander keeps
    // the group alive, so the check is skipped there.
    if (record->group_name != bystander->group_name) {
      EXPECT_FALSE(groups.contains(record->group_name));
    }
  }
}

TEST(Excludes, NamePatternsLeaveLookAlikesAlone) {
  struct Case {
    bool UserInput::*option;
    std::string name;
  };
  // Each name holds a word that begins like the tag or word its switch looks for, such as
  // "Demolition" for Demo or "Betamax" for Beta. A pattern that matched a bare prefix would
  // wrongly remove these titles.
  const Case cases[] = {
      {&UserInput::no_demos, "Demolition Derby (USA)"}, {&UserInput::no_preproduction, "Betamax Quest (Europe)"},
      {&UserInput::no_bad_dumps, "Bad Cat (Japan)"},    {&UserInput::no_promotional, "Promotion Manager (Europe)"},
      {&UserInput::no_video, "Video Poker (USA)"},      {&UserInput::no_manuals, "Manual Labour (UK)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config = make_config();
    config.user_input.*c.option = true;
    const DatNodePtr record = title(config, c.name);
    Removes removes;
    TitleGroups groups = groups_of({record});
    run_excludes(groups, config, removes);
    // The kept name and the blank reason are both checked: a title could stay in its group and
    // still carry a mark from the stage.
    EXPECT_EQ(all_names(groups), Strings{record->full_name});
    EXPECT_EQ(record->exclude_reason, "");
  }
}

TEST(Excludes, CategoriesAreTriedInTableOrderAsWrittenOrLowerCased) {
  struct Case {
    Strings categories;
    std::string reason;
  };
  // Take {"games", "DEMOS"}: Demos is tried first, but neither "Demos" nor "demos" equals "DEMOS",
  // so the search moves on and "games" matches Games in lower case. With {"DEMOS"} alone nothing
  // matches and the title stays.
  const Case cases[] = {
      // Demos comes before Games in the table, whatever the title's own order.
      {{"Games", "Demos"}, "Category exclude, Demos"},
      {{"demos"}, "Category exclude, Demos"},
      {{"games", "DEMOS"}, "Category exclude, Games"},
      {{"DEMOS"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.categories.front());
    Config config = make_config();
    // Both switches are on in every row, so the reason shows which category was tried first and
    // not merely which one was enabled.
    config.user_input.no_demos = true;
    config.user_input.no_games = true;
    const DatNodePtr record = title(config, "Tiny Quest (USA)");
    // The categories are set directly so that the row's spelling and order reach the stage
    // unchanged.
    record->categories = c.categories;
    Removes removes;
    TitleGroups groups = groups_of({record});
    run_excludes(groups, config, removes);
    EXPECT_EQ(record->exclude_reason, c.reason);
    // A title with both categories still counts once, so the first match ends the search for that
    // title.
    EXPECT_EQ(removes.membership_count(), c.reason.empty() ? 0u : 1u);
  }
}

// Three titles of one group separate the two rules: one is only MIA, one is MIA and a demo, and
// one is neither.
TEST(Excludes, MiaTitlesGoAfterCategoriesAndPatterns) {
  Config config = make_config();
  config.user_input.no_mia = true;
  config.user_input.no_demos = true;
  const DatNodePtr missing = title(config, "Lost Island (Europe)");
  const DatNodePtr missing_demo = title(config, "Lost Island (Europe) (Demo)");
  const DatNodePtr present = title(config, "Lost Island (USA)");
  // The flag is set through the shared pointers before the run; the names themselves say nothing
  // about it.
  missing->is_mia = true;
  missing_demo->is_mia = true;
  Removes removes;
  TitleGroups groups = groups_of({missing, missing_demo, present});
  run_excludes(groups, config, removes);

  EXPECT_EQ(names_of(removes.mia_removes), Strings{"Lost Island (Europe)"});
  EXPECT_EQ(missing->exclude_reason, "Known MIA title");
  // The MIA demo is in the demo set alone. Were the MIA check first, it would show up in the MIA
  // set instead.
  EXPECT_EQ(sets_holding(removes, missing_demo), Strings{"demos_removes"});
  EXPECT_EQ(all_names(groups), Strings{"Lost Island (USA)"});
}

// Every row tests the same title, "Star Rally (World)", against a different mix of lists. An
// include only cancels an exclude and adds no reason or set of its own.
TEST(Excludes, SystemAndGlobalOverridesCancelInTheirOrder) {
  struct Case {
    std::string label;
    Strings system_exclude;
    Strings system_include;
    Strings global_exclude;
    Strings global_include;
    std::string reason;
    // The order matters in the comparison: sets_holding lists sets in field order, where
    // system_excludes precedes global_excludes.
    Strings sets;
    bool no_overrides = false;
  };
  // Plain text matches any part of the name, a leading | asks for the whole name and a leading /
  // starts a regular expression, each ignoring case here. So "rally" and "/^star" hit the title,
  // while "|star rally" does not, because the full name goes on with "(World)". When both excludes
  // apply, the title enters both sets and the global reason is the one left on the record.
  const Case cases[] = {
      {"system exclude", {"rally"}, {}, {}, {}, "User system exclude", {"system_excludes"}},
      {"system include cancels system exclude", {"rally"}, {"|star rally (world)"}, {}, {}, "", {}},
      {"global include does not cancel system exclude",
       {"rally"},
       {},
       {},
       {"rally"},
       "User system exclude",
       {"system_excludes"}},
      {"global exclude", {}, {}, {"/^star"}, {}, "User global exclude", {"global_excludes"}},
      {"global include cancels global exclude", {}, {}, {"/^star"}, {"world"}, "", {}},
      {"system include cancels global exclude", {}, {"world"}, {"/^star"}, {}, "", {}},
      {"both excludes: global reason, both sets",
       {"rally"},
       {},
       {"star"},
       {},
       "User global exclude",
       {"system_excludes", "global_excludes"}},
      {"each include cancels an exclude", {"rally"}, {"world"}, {"star"}, {"world"}, "", {}},
      {"overrides off", {"rally"}, {}, {"star"}, {}, "", {}, true},
      {"exclude lists that name nothing", {"moon"}, {}, {"|star rally"}, {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = make_config();
    // System lists hold SettingsEntry values and must be wrapped, whereas the global lists are
    // plain strings and can be assigned as they are.
    for (const std::string& text : c.system_exclude) config.system_exclude.push_back(SettingsEntry::text(text));
    for (const std::string& text : c.system_include) config.system_include.push_back(SettingsEntry::text(text));
    config.global_exclude = c.global_exclude;
    config.global_include = c.global_include;
    config.user_input.no_overrides = c.no_overrides;
    const DatNodePtr record = title(config, "Star Rally (World)");
    Removes removes;
    TitleGroups groups = groups_of({record});
    run_excludes(groups, config, removes);
    EXPECT_EQ(record->exclude_reason, c.reason);
    EXPECT_EQ(sets_holding(removes, record), c.sets);
    // The group holds this one title, so its lower-case key must survive exactly when no set took
    // the title.
    EXPECT_EQ(groups.contains("star rally"), c.sets.empty());
  }
}

TEST(Excludes, CategoryRemovalsAreNotTestedAgainstOverrides) {
  Config config = make_config();
  config.user_input.no_bios = true;
  // "console" is part of both names, so the BIOS would also enter global_excludes if titles
  // already removed by category were still compared with the overrides.
  config.global_exclude = {"console"};
  const DatNodePtr bios = title(config, "[BIOS] Game Console (USA) (v1.1)");
  const DatNodePtr game = title(config, "Console Wars (USA)");
  Removes removes;
  TitleGroups groups = groups_of({bios, game});
  run_excludes(groups, config, removes);
  EXPECT_EQ(sets_holding(removes, bios), Strings{"bios_removes"});
  EXPECT_EQ(sets_holding(removes, game), Strings{"global_excludes"});
}

// Two groups: Moon Base (with a beta, a demo, and a title a clone list moved in) and Star Rally.
struct ExcludesRelated : ::testing::Test {
  // Members are initialised in the order of declaration, so config has to stay above the records
  // that are built from it.
  Config config = make_config();
  DatNodePtr moon_usa = title(config, "Moon Base (USA)");
  DatNodePtr moon_beta = title(config, "Moon Base (Europe) (Beta)");
  DatNodePtr moon_demo = title(config, "Moon Base (Japan) (Demo)");
  DatNodePtr moved_in = title(config, "Lunar Outpost (Japan)");
  DatNodePtr rally = title(config, "Star Rally (World)");
  DatNodePtr rally_beta = title(config, "Star Rally (Japan) (Beta)");
  Removes removes;

  // Each call builds new groups around the same records. A test that runs the stage twice
  // therefore gets full groups back, but not clean records.
  TitleGroups groups() const {
    TitleGroups made = groups_of({moon_usa, moon_beta, moon_demo, rally, rally_beta});
    // "Lunar Outpost (Japan)" goes under a key other than its own name, so the tests can tell
    // whether the stage follows group membership or the title's name.
    made["moon base"].insert(moved_in);
    return made;
  }
};

// The entry inside the brackets names just one title in full; the brackets extend the exclude to
// everything that shares its group.
TEST_F(ExcludesRelated, BracketedExcludeTakesTheWholeGroupAndRelabelsIt) {
  struct Case {
    std::string label;
    bool system;
    std::string reason;
    std::string set;
  };
  const Case cases[] = {
      {"system", true, "Related to user system excludes", "system_excludes"},
      {"global", false, "Related to user global excludes", "global_excludes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starting again from default settings keeps the system exclude of the first row from helping
    // the global row to pass.
    config = make_config();
    config.user_input.no_preproduction = true;
    if (c.system) {
      config.system_exclude = {SettingsEntry::text("<|moon base (usa)>")};
    } else {
      config.global_exclude = {"<|moon base (usa)>"};
    }
    // Both rows use the same records, so the reason and the related mark of the previous run must
    // be cleared, or the second row could pass on leftovers.
    for (const DatNodePtr& record : {moon_usa, moon_beta, moon_demo, moved_in, rally, rally_beta}) {
      record->exclude_reason.clear();
      record->exclude_include_related = false;
    }
    removes = Removes();
    TitleGroups result = groups();
    run_excludes(result, config, removes);

    // The whole group is gone, the moved-in title and the beta removed by category included.
    EXPECT_FALSE(result.contains("moon base"));
    // The beta was already gone when the override was applied, yet its category reason is
    // replaced: removal by category does not protect a title from the relabelling.
    for (const DatNodePtr& record : {moon_usa, moon_beta, moon_demo, moved_in}) {
      SCOPED_TRACE(record->full_name);
      EXPECT_EQ(record->exclude_reason, c.reason);
      EXPECT_TRUE(removes.at(c.set).contains(record));
    }
    // The beta stays in its category set as well.
    EXPECT_EQ(sets_holding(removes, moon_beta), (Strings{"preproduction_removes", c.set}));
    // The other group keeps its key and loses only its beta.
    ASSERT_TRUE(result.contains("star rally"));
    EXPECT_EQ(names_of(result.at("star rally")), Strings{"Star Rally (World)"});
    EXPECT_EQ(rally_beta->exclude_reason, "Category exclude, Preproduction");
  }
}

// The switch turns off overrides only. The beta still goes by category, while the bracketed entry
// that would have taken the group has no effect and leaves no related mark.
TEST_F(ExcludesRelated, OverridesOffTakeNoGroup) {
  config.user_input.no_preproduction = true;
  config.user_input.no_overrides = true;
  config.global_exclude = {"<|moon base (usa)>"};
  TitleGroups result = groups();
  run_excludes(result, config, removes);
  EXPECT_EQ(names_of(result.at("moon base")),
            (Strings{"Moon Base (USA)", "Moon Base (Japan) (Demo)", "Lunar Outpost (Japan)"}));
  EXPECT_TRUE(removes.global_excludes.empty());
  EXPECT_FALSE(moon_usa->exclude_include_related);
}

TEST_F(ExcludesRelated, PlainExcludeTakesOnlyTheTitle) {
  config.global_exclude = {"|moon base (usa)"};
  TitleGroups result = groups();
  run_excludes(result, config, removes);
  EXPECT_EQ(names_of(removes.global_excludes), Strings{"Moon Base (USA)"});
  // Of the four titles in the group only the named one goes; the beta, the demo and the moved-in
  // title stay.
  EXPECT_EQ(result.at("moon base").size(), 3u);
}

TEST_F(ExcludesRelated, GroupsEmptiedEarlierAreLeftForTheRegionFilter) {
  TitleGroups input = groups();
  // Indexing with a new key creates an empty group, placed last in the key order.
  input["empty clone list group"];
  config.user_input.no_demos = true;
  run_excludes(input, config, removes);
  EXPECT_TRUE(input.contains("empty clone list group"));
  // This stage erases a group that it empties itself, but a group that arrives empty keeps its key
  // and its place.
  EXPECT_EQ(input.keys(), (Strings{"moon base", "star rally", "empty clone list group"}));
}

TEST_F(ExcludesRelated, TracePrintsTheStageAndItsActions) {
  config.user_input.trace = "Moon Base";
  // The settings below give each message one cause: the demo is removed by category, "Moon Base
  // (USA)" by the system exclude, "Lunar Outpost (Japan)" is excluded and then rescued by the
  // global include, and the Star Rally titles fall to the global exclude.
  config.user_input.no_demos = true;
  config.system_exclude = {SettingsEntry::text("|moon base (usa)")};
  config.global_exclude = {"lunar", "rally"};
  config.global_include = {"lunar"};
  TitleGroups result = groups();
  const std::string console = run_excludes(result, config, removes);

  EXPECT_TRUE(holds(console, "Stage: Exclusions"));
  EXPECT_TRUE(holds(console, "REF0042: ACTION: Excluded due to categories: Demos"));
  EXPECT_TRUE(holds(console, "REF0045: ACTION: Excluded due to a system override:"));
  EXPECT_TRUE(holds(console, "REF0051: Would have been a global override exclude, but was cancelled out by a"));
  EXPECT_TRUE(holds(console, "REF0046: ACTION: Excluded due to a global override:"));
  EXPECT_TRUE(holds(console, "• Applying category and user excludes... done."));
  // The Star Rally titles are not traced, yet the override messages name them: the stage traces
  // overrides for every title once any title of the DAT is traced.
  EXPECT_TRUE(holds(console, "• Star Rally (World)"));
}

TEST_F(ExcludesRelated, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    std::string trace;
    bool over_progress_line;
  };
  const Case cases[] = {{"quiet", "", true}, {"after trace lines", "Moon Base", false}};
  // This exclude gives the traced row an action to report between the progress line and the done
  // line.
  config.system_exclude = {SettingsEntry::text("|moon base (usa)")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config.user_input.trace = c.trace;
    Removes fresh;
    // A new capture for each row, so the text searched below holds the output of one run only.
    test_support::ConsoleCapture capture;
    // The returned groups are dropped, as only the printed lines matter here.
    excludes(groups(), config, fresh);
    EXPECT_EQ(
        test_support::printed_over_previous_line(capture.text(), "• Applying category and user excludes... done."),
        c.over_progress_line);
  }
}

TEST(Excludes, QuietWithoutTrace) {
  Config config = make_config();
  config.user_input.no_demos = true;
  const DatNodePtr record = title(config, "Speed Racer (USA) (Demo)");
  Removes removes;
  TitleGroups groups = groups_of({record});
  const std::string console = run_excludes(groups, config, removes);
  // The reference codes expected in the trace test all begin with REF0, so the prefix covers them
  // all, even though a demo is removed in this run.
  EXPECT_FALSE(holds(console, "REF0"));
  EXPECT_FALSE(holds(console, "Stage:"));
}

TEST(ExcludesEndToEnd, ExclusionLettersRemoveTheirKinds) {
  PocketProgram program;
  // Ten letters for the ten summary lines below, with a and A, b and B given separately.
  const auto result = program.run_command({"--exclude", "dPufabBmrA"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string console = plain_console(result.err);
  for (const char* line :
       {"-  Aftermarket titles removed: 1", "-  Applications removed: 1", "-  Audio titles removed: 1",
        "-  Bad dumps removed: 1", "-  BIOSes and other chips removed: 1", "-  Demos removed: 1",
        "-  Manuals removed: 1", "-  Preproduction titles removed: 1", "-  Promotional titles removed: 1",
        "-  Unlicensed titles removed: 1"}) {
    EXPECT_TRUE(holds(console, line)) << line;
  }
  // Left: the Moon Base parent and one Star Rally parent (the other is its clone).
  const Strings written = program.written_titles();
  // Fatal, since the next lines index both entries.
  ASSERT_EQ(written.size(), 2u) << console;
  EXPECT_EQ(written[0], "Moon Base (USA)");
  // The region is left open because either parent may be chosen; the Beta check then rules out a
  // match on the prefix alone.
  EXPECT_TRUE(written[1].starts_with("Star Rally ("));
  EXPECT_FALSE(holds(written[1], "Beta"));
}

TEST(ExcludesEndToEnd, GamesLetterKeepsEverythingElse) {
  PocketProgram program;
  const auto result = program.run_command({"--exclude", "g"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The 8 removed games and the 6 titles written below add up to the 14 titles of the fixture.
  EXPECT_TRUE(holds(plain_console(result.err), "-  Games removed: 8"));
  EXPECT_EQ(program.written_titles(),
            (Strings{"Harbor Story (Europe) (Promo)", "Moon Base (USA) (Demo)", "Ocean Sounds (Japan)",
                     "Paint Studio (USA)", "Quest Hero (USA) (Manual)", "[BIOS] Pocket System (World) (v1.0)"}));
}

}  // namespace
