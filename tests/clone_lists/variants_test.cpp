/*
 * Runs the variants stage of clone list processing on small in-memory DATs and checks the title
 * groups, the found records and the console text it leaves. Stage builds the records, groups,
 * lookup indexes and clone list. A test may then adjust the settings, and run() passes everything
 * through the orchestrator, takes back the new groups and keeps what was printed. Most checks rest
 * on the difference between a found record, which stays reachable through the lookup, and the copy
 * of it that an entry puts into a group. The last tests call the local name functions directly or
 * through a one-entry clone list.
 */
#include "modules/clone_lists/variants.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "console_capture.hpp"
#include "modules/base/console.hpp"
#include "modules/clone_lists/local_names.hpp"
#include "modules/clone_lists/variants_orchestrator.hpp"
#include "modules/dat/dat.hpp"
#include "test_support.hpp"
#include "title_test_config.hpp"

namespace {

using clone_list_test::count_of;
using clone_list_test::flat;
using clone_list_test::StdinFeed;
using test_support::fixtures_dir;
using test_support::read_file;

using Strings = std::vector<std::string>;
using Layout = std::vector<std::pair<std::string, Strings>>;

// The title-test settings with a language table, implied languages and user orders.
Config variants_config() {
  Config config = title_test::make_config();
  // Pairs a language name with the pattern for its codes. User orders repeat the pattern text
  // itself, such as "Fr(?:-CA)?", so a pattern changed here must be changed in the orders of the
  // tests too.
  config.languages = {{"English", "En(?:-US|-GB)?"},    {"French", "Fr(?:-CA)?"}, {"German", "De"},
                      {"Spanish", "Es(?:-XL)?"},        {"Japanese", "Ja"},       {"Korean", "Ko"},
                      {"Chinese", "Zh(?:-Hans|-Hant)?"}};
  // Gives titles without a language tag their languages: "Neon Speedway (USA)" gets En and "Sora
  // no Rally (Japan)" gets Ja. A tag in the name takes precedence, so "Skyward Rally (Europe)
  // (Fr,De)" has no English.
  title_test::imply_languages(config, {{"USA", "En(?:-US|-GB)?"},
                                       {"Europe", "En(?:-US|-GB)?"},
                                       {"Japan", "Ja"},
                                       {"France", "Fr(?:-CA)?"},
                                       {"Germany", "De"},
                                       {"Korea", "Ko"}});
  // USA stands before Europe and Japan stands behind both. The region order test relies on this
  // for its "user order" case, where neither condition may hold.
  config.region_order_user = {"USA", "Europe", "Japan", "World", "France"};
  config.localization_order_user = {"Ja"};
  return config;
}

// Parses a whole clone list text and returns copies of the elements of its "variants" array, so
// the parsed document may go out of scope. Text without that key throws and fails the test. The
// elements needn't be objects, which lets the warning tests pass a plain string as a group.
std::vector<CloneListJson> variants_of(const std::string& json_text) {
  const CloneListJson clone_list = CloneListJson::parse(json_text);
  return clone_list.at("variants").get<std::vector<CloneListJson>>();
}

std::vector<CloneListJson> fixture_variants(const std::string& file) {
  return variants_of(read_file(fixtures_dir() / "clone_lists" / "variants" / file));
}

// Console text without escape sequences, with its wrapping undone (each line break and the
// indent after it become one space), so that messages can be searched whatever their length.
std::string plain(const std::string& text) { return flat(test_support::without_escapes(text)); }

// One DAT's worth of the stage: title records built from real-looking names, grouped by their
// group names, the lookup indexes, and the clone list.
struct Stage {
  // Tests may change this after construction, as they do for verbose, trace and warningpause. Such
  // changes reach run() but come too late for anything the records took from the settings while
  // they were built. Region and language orders are therefore set on a Config that is passed to
  // the constructor.
  Config config = variants_config();
  TitleGroups groups;
  QuickLookup lookup;
  Removes removes;
  CloneList clone_list;
  std::string console;

  // Takes the variants by value because the stage writes into them while it runs; each Stage needs
  // its own set.
  Stage(const Strings& names, std::vector<CloneListJson> variants, Config settings = variants_config())
      : config(std::move(settings)) {
    Dat dat;
    for (const std::string& name : names) {
      TitleData raw;
      raw.name = name;
      FileDetails rom;
      // Gives each record one ROM, and all of them the same CRC. The copy test later changes the
      // CRC of one copy and expects this value to remain in the found record.
      rom.set(FileDetails::NAME, name + ".gb");
      rom.set(FileDetails::CRC, "0badc0de");
      raw.files.push_back(rom);
      // The record works out its full name, group name, languages and flags from the raw name and
      // the settings, so the names in the DAT lists are the real test input.
      DatNodePtr title = std::make_shared<DatNode>(config, dat, MetadataMap{}, std::move(raw));
      groups[title->group_name].insert(title);
    }
    // Must follow the loop, since it indexes the records that are in the groups at this moment. It
    // isn't rebuilt after the run, so original() still reaches records that have left the groups.
    lookup = build_quick_lookup(groups);
    clone_list.variants = std::move(variants);
  }

  // Runs the stage once and replaces both the groups and the console text. Entries of the clone
  // list may also be changed by it, so tests that compare two runs build two Stages.
  void run(bool is_includes = false) {
    // Replaces standard input until the function returns, so a warning that waits for enter can't
    // hang the test.
    StdinFeed no_answers("");
    testing::internal::CaptureStderr();
    // The groups are moved in and replaced by the result, so a key or record that the stage
    // doesn't return is gone from the Stage. The lookup, the removes and the clone list are passed
    // as they are and can be read afterwards.
    groups = clone_list_variants_orchestrator(std::move(groups), lookup, config, clone_list, removes, is_includes);
    console = testing::internal::GetCapturedStderr();
  }

  // Reduces the groups to names in iteration order. Tests compare these as vectors, so the order
  // of the groups and of the titles in a group counts as well as their content.
  Layout layout() const {
    Layout result;
    for (const auto& [key, titles] : groups) {
      Strings names;
      for (const DatNodePtr& title : titles) names.push_back(title->full_name);
      result.emplace_back(key, names);
    }
    return result;
  }

  // The record named `full_name` in the group `key` (null when there is none).
  DatNodePtr in(const std::string& key, const std::string& full_name) const {
    // Uses find rather than the index operator, which would not work on a const map and would
    // otherwise add the key. With two records of the same name, the first in set order is
    // returned.
    auto group = groups.find(key);
    if (group == groups.end()) return nullptr;
    for (const DatNodePtr& title : group->second)
      if (title->full_name == full_name) return title;
    return nullptr;
  }

  // The record that the DAT gave the name `full_name` (as the lookup indexes keep it).
  DatNodePtr original(const std::string& full_name) const { return *lookup.full_name_index.at(full_name).begin(); }

  // True when the record stands in any group.
  bool grouped(const DatNodePtr& title) const {
    // Looks for this very record. A copy with the same full name in a group doesn't count, which
    // is what lets tests show that a record was replaced.
    for (const auto& [key, titles] : groups)
      if (titles.contains(title)) return true;
    return false;
  }
};

// "Lone Wolf (USA)" must stay last: the copy test takes its sequence number as the highest in the
// DAT and expects the copies to lie above it.
const Strings MOVES_DAT = {
    "Skyward Rally (USA)",
    "Skyward Rally (Europe) (Fr,De)",
    "Sora no Rally (Japan)",
    "Neon Speedway (USA)",
    "Neon Speedway (Japan)",
    "Brick Breaker Deluxe (USA)",
    "Brick Breaker (Japan)",
    "Dungeon Depths (USA)",
    "Dungeon Depths - Complete Edition (USA)",
    "Puzzle Garden Junior (USA) (Demo)",
    "Puzzle Garden (Europe)",
    "Trivia Master 2003 (USA)",
    "Trivia Master 1999 (Europe)",
    "Trivia Masters (USA)",
    "Lone Wolf (USA)",
};

// Written as it reads after plain(), with the escape sequences removed and the wrapping undone.
const std::string PROGRESS_DONE = "• Processing clone list variants... done";

TEST(CloneListVariants, MovesCopiesIntoTheirGroupsAndDropsEmptiedGroups) {
  Stage stage(MOVES_DAT, fixture_variants("moves.json"));
  stage.run();

  // Groups from the DAT keep their order and new ones follow. Neither "sora no rally" nor "neon
  // speedway" is left as a key, because moves took all their titles. "Neon Speedway (USA)" appears
  // twice, since two groups name it and each gets its own copy.
  const Layout expected = {
      {"skyward rally", {"Skyward Rally (USA)", "Sora no Rally (Japan)", "Skyward Rally (Europe) (Fr,De)"}},
      // Emptied only by an ignore: the key stays.
      {"brick breaker deluxe", {}},
      {"brick breaker", {"Brick Breaker (Japan)"}},
      {"dungeon depths", {"Dungeon Depths (USA)", "Dungeon Depths - Complete Edition (USA)"}},
      {"puzzle garden", {"Puzzle Garden Junior (USA) (Demo)", "Puzzle Garden (Europe)"}},
      {"trivia masters", {"Trivia Masters (USA)"}},
      {"lone wolf", {"Lone Wolf (USA)"}},
      {"night racer", {"Neon Speedway (USA)", "Neon Speedway (Japan)"}},
      {"neon speedway turbo", {"Neon Speedway (USA)"}},
      {"trivia master", {"Trivia Master 2003 (USA)", "Trivia Master 1999 (Europe)"}},
      // A new group whose entries found nothing stays as an empty key.
      {"skyward rally gold", {}},
  };
  EXPECT_EQ(stage.layout(), expected);
}

TEST(CloneListVariants, CopiesCarryTheEntryChangesAndTheOriginalsLeaveTheGroups) {
  Stage stage(MOVES_DAT, fixture_variants("moves.json"));
  stage.run();

  // The values a copy should have after its entry was applied, with the group key and full name to
  // find it by.
  struct Case {
    std::string group;
    std::string name;
    int priority;
    Strings languages;
    bool is_oldest;
    bool is_superset;
  };
  // Added languages go behind the record's own: "Sora no Rally (Japan)" starts with Ja and ends as
  // Ja, En. The two copies of "Neon Speedway (USA)" have priorities 1 and 3, so an entry's change
  // doesn't leak into the other group's copy.
  const Case cases[] = {
      {"skyward rally", "Sora no Rally (Japan)", 2, {"Ja", "En"}, false, false},
      {"skyward rally", "Skyward Rally (Europe) (Fr,De)", 1, {"De", "Fr"}, true, false},
      {"night racer", "Neon Speedway (USA)", 1, {"En"}, false, false},
      {"neon speedway turbo", "Neon Speedway (USA)", 3, {"En"}, false, false},
      {"dungeon depths", "Dungeon Depths - Complete Edition (USA)", 2, {"En"}, false, true},
      {"dungeon depths", "Dungeon Depths (USA)", 1, {"En"}, false, false},
      {"trivia master", "Trivia Master 1999 (Europe)", 1, {"En"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group + " / " + c.name);
    const DatNodePtr title = stage.in(c.group, c.name);
    // Ends the test here when the copy is missing, before the checks below would go through a null
    // pointer.
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->clonelist_priority, c.priority);
    EXPECT_EQ(title->languages, c.languages);
    EXPECT_EQ(title->is_oldest, c.is_oldest);
    EXPECT_EQ(title->is_superset, c.is_superset);
    // Both names follow the group the copy was put into, in lower case. "Sora no Rally (Japan)"
    // therefore ends with "skyward rally", while its found record keeps "sora no rally".
    EXPECT_EQ(title->group_name, c.group);
    EXPECT_EQ(title->short_name, c.group);
  }

  // Every named title is replaced by a new record; the found record stays only in the lookup.
  for (const char* name : {"Sora no Rally (Japan)", "Neon Speedway (USA)", "Brick Breaker (Japan)",
                           "Dungeon Depths - Complete Edition (USA)", "Trivia Master 2003 (USA)"}) {
    SCOPED_TRACE(name);
    const DatNodePtr found = stage.original(name);
    EXPECT_FALSE(stage.grouped(found));
    // Holds although copies of these titles were given other values: "Sora no Rally (Japan)" has
    // priority 2 in its group and one copy of "Neon Speedway (USA)" has 3.
    EXPECT_EQ(found->clonelist_priority, 1);
    EXPECT_FALSE(found->is_superset);
  }
  EXPECT_EQ(stage.original("Sora no Rally (Japan)")->languages, Strings{"Ja"});
  EXPECT_EQ(stage.original("Sora no Rally (Japan)")->short_name, "sora no rally");
  // Titles no entry names keep their records.
  EXPECT_EQ(stage.in("skyward rally", "Skyward Rally (USA)"), stage.original("Skyward Rally (USA)"));

  // The same title named by two groups ends as two records.
  const DatNodePtr night = stage.in("night racer", "Neon Speedway (USA)");
  const DatNodePtr turbo = stage.in("neon speedway turbo", "Neon Speedway (USA)");
  EXPECT_NE(night, turbo);
  // Sequence numbers grow as records are made, so a copy comes after the whole DAT, and the copy
  // for the earlier clone list group comes before the one for the later group.
  EXPECT_GT(night->sequence, stage.original("Lone Wolf (USA)")->sequence);
  EXPECT_GT(turbo->sequence, night->sequence);

  // Copies own their ROM lists.
  night->roms.front().set(FileDetails::CRC, "12345678");
  // Would read "12345678" if the copy shared its ROM objects with the found record.
  EXPECT_EQ(stage.original("Neon Speedway (USA)")->roms.front().crc(), "0badc0de");
}

// Covers the changes that go to the found record itself. They differ from priority, languages and
// superset state, which an entry sets on the copy and leaves untouched on the record in the
// lookup.
TEST(CloneListVariants, IgnoresAndCategoriesChangeTheFoundRecords) {
  Stage stage(MOVES_DAT, fixture_variants("moves.json"));
  stage.run();

  // A group ignore counts whatever its value, but only for entries without their own.
  const DatNodePtr deluxe = stage.original("Brick Breaker Deluxe (USA)");
  EXPECT_EQ(deluxe->exclude_reason, "Clone list remove");
  // Compares with a set of this one record, so the test also fails if another title was removed.
  EXPECT_EQ(stage.removes.clone_list_ignores, TitleSet{deluxe});
  EXPECT_EQ(stage.original("Brick Breaker (Japan)")->exclude_reason, "");
  // The index depends on the order of the groups in the fixture. The stage writes a group's ignore
  // into the entries of the clone list: the first entry had none and now holds true, while the
  // second keeps its own false.
  const CloneListJson& brick = stage.clone_list.variants[3]["titles"];
  EXPECT_EQ(brick[0]["ignore"], true);
  EXPECT_EQ(brick[1]["ignore"], false);

  // Group categories fill entries without their own; the found record changes in place, and
  // the demo flag computed from the name stays.
  const DatNodePtr junior = stage.original("Puzzle Garden Junior (USA) (Demo)");
  EXPECT_EQ(junior->categories, (Strings{"Games", "Educational"}));
  EXPECT_TRUE(junior->is_demo);
  // The filled-in categories are also stored in the clone list entry, in the same order as on the
  // record.
  EXPECT_EQ(stage.clone_list.variants[5]["titles"][0]["categories"], (CloneListJson{"Games", "Educational"}));
  // The record in the group and the one in the lookup must agree. A category that reached just one
  // of them would fail one of these two checks.
  EXPECT_EQ(stage.in("puzzle garden", "Puzzle Garden (Europe)")->categories, Strings{"Applications"});
  EXPECT_EQ(stage.original("Puzzle Garden (Europe)")->categories, Strings{"Applications"});
}

TEST(CloneListVariants, ProgressLineAndMissingTitlesByMode) {
  struct Case {
    bool verbose;
    bool lists_missing;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
    Stage stage(MOVES_DAT, fixture_variants("moves.json"));
    // Missing titles are listed in verbose mode alone, so the same fixture must give a quiet and a
    // talkative run.
    stage.config.user_input.verbose = c.verbose;
    stage.run();
    const std::string text = plain(stage.console);
    // Position 0 means that nothing may be printed before the progress line.
    EXPECT_EQ(text.find("• Processing clone list variants... "), 0u);
    EXPECT_EQ(count_of(text, PROGRESS_DONE), 1u);
    EXPECT_EQ(text.find("can't be found in the input DAT") != std::string::npos, c.lists_missing);
    EXPECT_EQ(text.find("•  Skyward Rally Gold") != std::string::npos, c.lists_missing);
    // The closing line overwrites the progress line only when nothing was printed between.
    EXPECT_EQ(stage.console.find(Font::overwrite) != std::string::npos, !c.lists_missing);
  }
}

// With no variants the stage skips even its progress line, and the groups come back with the same
// keys, titles and order.
TEST(CloneListVariants, NoVariantsLeavesTheGroupsAndPrintsNothing) {
  Stage stage(MOVES_DAT, {});
  const Layout before = stage.layout();
  stage.run();
  EXPECT_EQ(stage.layout(), before);
  EXPECT_EQ(stage.console, "");
}

// Uses two separate Stages because a run changes its groups and may change its clone list. The
// comparison covers names and order but not sequence numbers.
TEST(CloneListVariants, RunsAreRepeatable) {
  Stage first(MOVES_DAT, fixture_variants("moves.json"));
  Stage second(MOVES_DAT, fixture_variants("moves.json"));
  first.run();
  second.run();
  EXPECT_EQ(first.layout(), second.layout());
}

// ---------------------------------------------------------------------------------------------
// Filters

const Strings CASTLE_DAT = {
    "Castle Quest (USA)",
    "Castle Quest (Europe) (En,Fr)",
    "Castle Quest (Japan)",
    "Castle Quest (Japan) (Rev 1)",
};

// Follows filter results onto the copies: priority, languages, oldest flag, categories, local name
// and group. The entries stand under one group, but a filter result can send a copy to another, as
// happens to both Japanese titles.
TEST(CloneListVariantsFilters, ConditionsSeeTheFoundTitleAndResultsApplyInOrder) {
  Config config = variants_config();
  // Puts French first so that the European title takes its French local name, with the tags
  // "(Europe) (En,Fr)" kept behind it.
  config.localization_order_user = {"Fr(?:-CA)?"};
  Stage stage(CASTLE_DAT, fixture_variants("filters.json"), config);
  stage.run();

  const Layout expected = {
      {"castle quest", {"Castle Quest (USA)", "Castle Quest (Europe) (En,Fr)"}},
      {"castle quest japan", {"Castle Quest (Japan)", "Castle Quest (Japan) (Rev 1)"}},
  };
  EXPECT_EQ(stage.layout(), expected);

  struct Case {
    std::string group;
    std::string name;
    int priority;
    Strings languages;
    bool is_oldest;
    Strings categories;
    std::string local_name;
  };
  // Results build on the state left by the entry and the earlier filters. "Castle Quest (Japan)
  // (Rev 1)" first gets priority 3 and then 5, and the last value stands.
  const Case cases[] = {
      // matchLanguages En holds; x* only matches empty text, so its categories stay away.
      {"castle quest", "Castle Quest (USA)", 2, {"En"}, false, {"Games"}, ""},
      {"castle quest",
       "Castle Quest (Europe) (En,Fr)",
       2,
       {"En", "Fr"},
       false,
       {"Games", "Multi-language"},
       "La Quête du Château (Europe) (En,Fr)"},
      // The entry and the filter both add English: once. The English the entry adds does not
      // make matchLanguages En hold.
      {"castle quest japan", "Castle Quest (Japan)", 3, {"Ja", "En"}, true, {"Games"}, ""},
      // A second group result does not move the copy again; its priority still replaces.
      {"castle quest japan", "Castle Quest (Japan) (Rev 1)", 5, {"Ja", "En"}, true, {"Games"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DatNodePtr title = stage.in(c.group, c.name);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->clonelist_priority, c.priority);
    EXPECT_EQ(title->languages, c.languages);
    EXPECT_EQ(title->is_oldest, c.is_oldest);
    EXPECT_EQ(title->categories, c.categories);
    EXPECT_EQ(title->local_name, c.local_name);
    EXPECT_FALSE(title->is_superset);
    EXPECT_EQ(title->short_name, c.group);
  }
  const DatNodePtr japan = stage.in("castle quest japan", "Castle Quest (Japan)");
  // A move made by a filter leaves this mark and the name of the new group on the copy, besides
  // changing its group and short name.
  EXPECT_TRUE(japan->group_moved_by_condition);
  EXPECT_EQ(japan->group_name_conditional, "castle quest japan");
  EXPECT_EQ(stage.in("castle quest japan", "Castle Quest (Japan) (Rev 1)")->group_name_conditional,
            "castle quest japan");
}

TEST(CloneListVariantsFilters, RegionOrderFollowsTheEffectiveRegionOrder) {
  struct Case {
    std::string label;
    SettingsEntries system_region_order;
    bool europe_before_usa;
    bool japan_before_all_others;
  };
  // A system order with the override marker set to "true" takes the place of the user order. With
  // Japan, Europe, USA, Europe precedes USA and Japan precedes the rest, so both conditions hold;
  // with the user order USA, Europe, Japan, neither does.
  const Case cases[] = {
      {"user order", {}, false, false},
      {"system order",
       {SettingsEntry::text("Japan"), SettingsEntry::text("Europe"), SettingsEntry::text("USA"),
        SettingsEntry::map("override", "true")},
       true,
       true},
      // Japan alone: no other region of the default order stands in the order.
      {"system order of Japan only",
       {SettingsEntry::text("Japan"), SettingsEntry::map("override", "true")},
       false,
       false},
      {"system order without the marker",
       {SettingsEntry::text("Japan"), SettingsEntry::text("Europe"), SettingsEntry::map("override", "false")},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = variants_config();
    // Set before the Stage is built, so the records and the run see the same settings.
    config.system_region_order_user = c.system_region_order;
    Stage stage(CASTLE_DAT, fixture_variants("filters.json"), config);
    stage.run();
    const DatNodePtr usa = stage.in("castle quest", "Castle Quest (USA)");
    const DatNodePtr europe = stage.in("castle quest", "Castle Quest (Europe) (En,Fr)");
    ASSERT_NE(usa, nullptr);
    ASSERT_NE(europe, nullptr);
    // The superset flag and the categories serve as probes: a filter in the fixture sets each of
    // them when its region condition holds, so they show how the condition was decided.
    EXPECT_EQ(usa->is_superset, c.europe_before_usa);
    EXPECT_EQ(usa->categories, c.japan_before_all_others ? Strings{"Preproduction"} : Strings{"Games"});
    // The last holding filter's categories replace the earlier ones.
    EXPECT_EQ(europe->categories,
              c.japan_before_all_others ? Strings{"Preproduction"} : (Strings{"Games", "Multi-language"}));
  }
}

TEST(CloneListVariantsFilters, TracedCopiesReportTheirChangesAndIncludesSilenceGroupMoves) {
  for (const bool is_includes : {false, true}) {
    SCOPED_TRACE(is_includes ? "includes" : "variants");
    Stage stage(CASTLE_DAT, fixture_variants("filters.json"));
    // A regular expression, so the parentheses are escaped. It ignores case and needs to match
    // just part of the name: it also traces "Castle Quest (Japan) (Rev 1)", whose move is checked
    // below.
    stage.config.user_input.trace = "castle quest \\(japan\\)";
    stage.run(is_includes);
    const std::string text = plain(stage.console);
    // These reports must appear in both modes; the two checked separately below are the ones that
    // includes leave out.
    for (const std::string code : {"REF0112", "REF0113", "REF0132", "REF0110"}) {
      EXPECT_NE(text.find(code), std::string::npos) << code;
    }
    // The report shows the change from one filter to the next, from 3 to 5, rather than from the
    // record's starting priority.
    EXPECT_NE(text.find("New priority: 5 Old priority: 3"), std::string::npos);
    EXPECT_EQ(text.find("REF0109") != std::string::npos, !is_includes);
    EXPECT_EQ(text.find("REF0055") != std::string::npos, !is_includes);
    if (!is_includes) {
      EXPECT_NE(text.find("• Castle Quest (Japan) (Rev 1) New group: castle quest japan Old group: castle quest"),
                std::string::npos);
    }
  }
}

TEST(CloneListVariantsFilters, UntracedTitlesPrintNoTrace) {
  Stage stage(CASTLE_DAT, fixture_variants("filters.json"));
  // Matches no title in this DAT. Tracing is on, yet no text with the common start of the trace
  // codes may appear.
  stage.config.user_input.trace = "lone wolf";
  stage.run();
  EXPECT_EQ(stage.console.find("REF0"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Compilations

const Strings COMPILATION_DAT = {
    "2 in 1 - Skyward Rally + Pocket Farmer (Europe) (En+Fr,De)",
    "Skyward Rally (USA)",
    "Pocket Farmer (USA)",
    "Arcade Classics Vol. 1 (USA)",
};

// A compilation isn't copied or moved. The found record stays in its group and notes the games it
// contains, and other records of the same name in that group get the same notes.
TEST(CloneListVariantsCompilations, CompilationsRecordTheirGamesAndStayInTheirGroup) {
  Config config = variants_config();
  config.localization_order_user = {"De"};
  Stage stage(COMPILATION_DAT, fixture_variants("compilations.json"), config);
  // A second record of the compilation's name in its group, which the lookup does not know.
  const std::string name = "2 in 1 - Skyward Rally + Pocket Farmer (Europe) (En+Fr,De)";
  // Taken before the run so that the check after it can prove that the same object, not a copy, is
  // still in the group.
  const DatNodePtr compilation = stage.original(name);
  const DatNodePtr twin = compilation->deep_copy();
  // Added after the lookup was built, so a search by name can't find the twin. It can receive the
  // contained games only if the stage also goes through the compilation's group.
  stage.groups.at(compilation->group_name).insert(twin);
  stage.run();

  // The compilation isn't listed under "skyward rally" or "pocket farmer", although it contains
  // both games. "arcade classics vol. 1" was emptied by an ignore and keeps its key, and "arcade
  // classics" was created without getting a title.
  const Layout expected = {
      {"2 in 1 - skyward rally + pocket farmer", {name, name}},
      {"skyward rally", {"Skyward Rally (USA)"}},
      {"pocket farmer", {"Pocket Farmer (USA)"}},
      {"arcade classics vol. 1", {}},
      {"arcade classics", {}},
  };
  EXPECT_EQ(stage.layout(), expected);
  EXPECT_EQ(stage.in("2 in 1 - skyward rally + pocket farmer", name), compilation);

  // Keyed by the group as written; a later entry for the same game replaces its pair.
  const std::vector<std::pair<std::string, ContainedTitle>> contained = {{"Skyward Rally", {1, 4}},
                                                                         {"Pocket Farmer", {2, 1}}};
  for (const DatNodePtr& record : {compilation, twin}) {
    // Copied into a vector so that the order of the games is compared along with their values.
    std::vector<std::pair<std::string, ContainedTitle>> held(record->contains_titles.begin(),
                                                             record->contains_titles.end());
    EXPECT_EQ(held, contained);
  }
  // The compilation's own record takes the local name.
  EXPECT_EQ(compilation->local_name, "2 in 1 - Himmelsrallye + Taschenbauer (Europe) (En+Fr,De)");

  // An ignored compilation is removed and records nothing.
  const DatNodePtr classics = stage.original("Arcade Classics Vol. 1 (USA)");
  EXPECT_EQ(classics->exclude_reason, "Clone list remove");
  EXPECT_TRUE(classics->contains_titles.empty());
  EXPECT_EQ(stage.removes.clone_list_ignores, TitleSet{classics});
}

TEST(CloneListVariants, AnIgnoreInAnyArrayMakesNoCopy) {
  for (const std::string array : {"titles", "supersets", "compilations"}) {
    SCOPED_TRACE(array);
    // The second raw string needs its own delimiter because the JSON contains a closing
    // parenthesis followed by a quote, in "Lone Wolf (Japan)", which would end a plain raw string
    // too early.
    Stage stage(
        {"Lone Wolf (USA)", "Lone Wolf (Japan)"},
        variants_of(R"({"variants": [{"group": "Wolf", ")" + array +
                    R"json(": [{"searchTerm": "Lone Wolf (Japan)", "nameType": "full", "ignore": true}]}]})json"));
    stage.run();
    // The ignored title is gone from its old group and isn't in the new one, but the key "wolf"
    // exists, since the group is made even when its single entry is an ignore.
    const Layout expected = {{"lone wolf", {"Lone Wolf (USA)"}}, {"wolf", {}}};
    EXPECT_EQ(stage.layout(), expected);
    EXPECT_EQ(stage.removes.clone_list_ignores.size(), 1u);
  }
}

TEST(CloneListVariants, AnIgnoreInALaterGroupStillRemovesAMovedTitle) {
  // The first group moves the title out of "lone wolf" before the second group ignores it. The
  // second still finds it because searches go through the lookup, which keeps the record after the
  // move.
  Stage stage({"Lone Wolf (USA)", "Lone Wolf (Japan)"}, variants_of(R"json({"variants": [
      {"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf (Japan)", "nameType": "full"}]},
      {"group": "Lone Wolf", "ignore": "anything", "titles": [{"searchTerm": "Lone Wolf (Japan)", "nameType": "full"}]}
  ]})json"));
  stage.run();
  // The first group's copy stays; the found record is removed by the second group.
  const Layout expected = {{"lone wolf", {"Lone Wolf (USA)"}}, {"wolf", {"Lone Wolf (Japan)"}}};
  EXPECT_EQ(stage.layout(), expected);
  EXPECT_EQ(stage.removes.clone_list_ignores, TitleSet{stage.original("Lone Wolf (Japan)")});
}

// ---------------------------------------------------------------------------------------------
// Warnings

TEST(CloneListVariants, MalformedEntriesWarnInTheirModesAndAreSkipped) {
  // One malformed clone list and the warning it must cause. Cases that leave out the count expect
  // the warning once; verbose_only marks warnings that a quiet run must hold back.
  struct Case {
    std::string label;
    std::string variants;
    std::string warning;
    bool verbose_only;
    std::size_t count = 1;
  };
  // Warnings are written as they read after plain(), so a long one can be searched as a single
  // line. A searchTerm of "Lone Wolf" without a nameType finds "Lone Wolf (USA)", so the
  // entry-level cases reach the check they are meant for.
  const Case cases[] = {
      {"group is no object", R"(["Lone Wolf"])",
       "* The following variants entry isn't an object and will be skipped:", true},
      {"group without arrays", R"([{"group": "Wolf"}])",
       "* The following variants entry is invalid, as it's missing a group key and one of the following keys: titles, "
       "compilations, or supersets",
       true},
      {"group without a group key", R"([{"titles": [{"searchTerm": "Lone Wolf"}]}])",
       "* The following variants entry is invalid", true},
      {"group categories no array", R"([{"group": "Wolf", "categories": "Games", "titles": [{"searchTerm": "x"}]}])",
       "* The following variant title's \"categories\" key isn't an array, so no category has been assigned:", true, 3},
      {"entry without searchTerm", R"([{"group": "Wolf", "titles": [{"nameType": "full"}]}])",
       "• The following variants entry is missing a searchTerm key and will be skipped: {'nameType': 'full'}", false},
      {"invalid regex", R"([{"group": "Wolf", "titles": [{"searchTerm": "lone (wolf", "nameType": "regex"}]}])",
       "• The following regex in the clone list's variants object is invalid and will be skipped: • lone (wolf", false},
      {"ignore no boolean", R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "ignore": "yes"}]}])",
       "• The following variant title's ignore key isn't a boolean, so it has been kept: Lone Wolf", true},
      {"categories no array", R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "categories": "Games"}]}])",
       "• The following variant title's categories key isn't an array, so no category has been assigned: Lone Wolf",
       true},
      {"empty filters", R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": []}]}])",
       "• The following variant title's filters array is missing a conditions and results object, so no changes "
       "have been made: Lone Wolf",
       false},
      {"priority no whole number",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "priority": "high"}]}])",
       "• The following variant title's priority key isn't a whole number, so it has been ignored: Lone Wolf", true},
      {"later filter without conditions",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": [
          {"conditions": {}, "results": {"priority": 2}}, {"results": {"priority": 3}}]}]}])",
       "filters array holds a filter without a conditions or results object, which has been skipped: Lone Wolf", true},
      {"filter without results",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": [{"conditions": {}}]}]}])",
       "filters array is missing a results object, so no changes have been made: Lone Wolf", false},
      {"regionOrder without lowerRegions",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": [
          {"conditions": {"regionOrder": {"higherRegions": ["USA"]}}, "results": {"priority": 2}}]}]}])",
       "• The following exception's lowerRegions key isn't an array and will be skipped: Lone Wolf", false},
      {"All other regions twice",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": [
          {"conditions": {"regionOrder": {"higherRegions": ["All other regions"], "lowerRegions": ["All other regions"]}},
           "results": {"priority": 2}}]}]}])",
       "• The following exception has All other regions in both the higherRegions and lowerRegions keys, and will "
       "be skipped: Lone Wolf",
       false},
      {"invalid matchString",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": [
          {"conditions": {"matchString": "(USA"}, "results": {"priority": 2}}]}]}])",
       "is invalid and will be skipped: • (USA", false},
      // Invalid as written, though valid without its slash: the condition uses it as written.
      {"invalid matchString after a slash",
       R"([{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": [
          {"conditions": {"matchString": "/(*UCP)Wolf"}, "results": {"priority": 2}}]}]}])",
       "• The following regex in the clone list's filters object is invalid and will be skipped: • /(*UCP)Wolf", false},
  };
  for (const Case& c : cases) {
    for (const bool verbose : {false, true}) {
      SCOPED_TRACE(c.label + (verbose ? " (verbose)" : " (quiet)"));
      // The case holds just the array, and this wraps it into a full clone list. Each mode gets a
      // new Stage, so nothing carries over from the quiet run.
      Stage stage({"Lone Wolf (USA)"}, variants_of(R"({"variants": )" + c.variants + "}"));
      stage.config.user_input.verbose = verbose;
      stage.run();
      const std::string text = plain(stage.console);
      const bool shown = verbose || !c.verbose_only;
      // An exact count catches repeated warnings as well as absent ones. A verbose-only warning
      // must appear 0 times in the quiet run.
      EXPECT_EQ(count_of(text, c.warning), shown ? c.count : 0u) << text;
      // The closing line never overwrites a warning.
      if (shown) {
        EXPECT_EQ(stage.console.find(Font::overwrite), std::string::npos);
      }
      // Nothing malformed changes the title record.
      const DatNodePtr wolf = stage.original("Lone Wolf (USA)");
      // Looks at the found record and not at a copy. Ignores and categories act on this record
      // directly, so a malformed one that was applied after all would show here.
      EXPECT_EQ(wolf->clonelist_priority, 1);
      EXPECT_EQ(wolf->categories, Strings{"Games"});
      EXPECT_EQ(wolf->exclude_reason, "");
    }
  }
}

TEST(CloneListVariants, SkippedEntriesAndKeptTitles) {
  // An invalid expression skips its entry before the group exists; a non-boolean ignore keeps
  // the title, which the entry then moves.
  Stage stage({"Lone Wolf (USA)"}, variants_of(R"({"variants": [
      {"group": "Broken", "titles": [{"searchTerm": "lone (wolf", "nameType": "regex"}]},
      {"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "ignore": "yes"}]}
  ]})"));
  stage.run();
  // No "broken" key appears: the invalid expression stops the entry before its group is made. This
  // differs from an entry that finds nothing or is ignored, which leaves an empty key. "lone wolf"
  // is missing because its one title moved to "wolf".
  const Layout expected = {{"wolf", {"Lone Wolf (USA)"}}};
  EXPECT_EQ(stage.layout(), expected);
  EXPECT_TRUE(stage.removes.clone_list_ignores.empty());
}

TEST(CloneListVariants, WarningsPauseWhenAsked) {
  Stage stage(
      {"Lone Wolf (USA)"},
      variants_of(R"({"variants": [{"group": "Wolf", "titles": [{"searchTerm": "Lone Wolf", "filters": []}]}]})"));
  // The prompt is part of the captured text and comes straight after the warning. The run then
  // reads from the replaced standard input and goes on.
  stage.config.user_input.warningpause = true;
  stage.run();
  const std::string text = plain(stage.console);
  EXPECT_NE(text.find("so no changes have been made: Lone Wolf Press enter to continue"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------------------------
// Local names

TEST(CloneListLocalNames, TakesTheFirstLanguageOfTheEffectiveLocalizationOrder) {
  // One call of the local name function: the two orders, the names offered by the entry, the
  // title's full name, its local name before the call and the one expected after it.
  struct Case {
    std::string label;
    Strings user_order;
    SettingsEntries system_order;
    std::string local_names;
    std::string full_name;
    std::string start;
    std::string expected;
  };
  const std::string sora = R"({"japanese": "Sora no Rally", "korean": "Haneul Rally"})";
  // The chosen name replaces the text before the first tag, so "Skyward Rally (Japan) (Rev 1)"
  // becomes "Sora no Rally (Japan) (Rev 1)". The order is walked until a language has a text
  // value; unknown codes and the number 7 are passed over. Once a system order is given, the
  // user's Ja no longer counts, even if the system order names no language or its marker is
  // "false".
  const Case cases[] = {
      {"user order", {"Ja"}, {}, sora, "Skyward Rally (Japan) (Rev 1)", "", "Sora no Rally (Japan) (Rev 1)"},
      {"order of the user, not of the object",
       {"Ko", "Ja"},
       {},
       sora,
       "Skyward Rally (Korea)",
       "",
       "Haneul Rally (Korea)"},
      {"name without tags", {"Ja"}, {}, sora, "Skyward Rally", "", "Sora no Rally"},
      {"code that names no language", {"Xx", "Ja"}, {}, sora, "Skyward Rally (Japan)", "", "Sora no Rally (Japan)"},
      {"value that is no text",
       {"Ja", "Ko"},
       {},
       R"({"japanese": 7, "korean": "Haneul Rally"})",
       "Skyward Rally (Korea)",
       "",
       "Haneul Rally (Korea)"},
      {"no listed language: the metadata name stays",
       {"Fr(?:-CA)?"},
       {},
       sora,
       "Skyward Rally (Japan)",
       "Meta Rally (Japan)",
       "Meta Rally (Japan)"},
      {"empty localNames", {"Ja"}, {}, "{}", "Skyward Rally (Japan)", "Meta Rally (Japan)", "Meta Rally (Japan)"},
      {"system order with the marker",
       {"Fr(?:-CA)?"},
       {SettingsEntry::text("Ja"), SettingsEntry::map("override", "true")},
       sora,
       "Skyward Rally (Japan)",
       "",
       "Sora no Rally (Japan)"},
      {"system marker and no language",
       {"Ja"},
       {SettingsEntry::map("override", "true")},
       sora,
       "Skyward Rally (Japan)",
       "",
       ""},
      {"system order without the marker",
       {"Ja"},
       {SettingsEntry::text("Ja"), SettingsEntry::map("override", "false")},
       sora,
       "Skyward Rally (Japan)",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = variants_config();
    config.localization_order_user = c.user_order;
    config.system_localization_order_user = c.system_order;
    // A bare record is enough here, since the result depends on the full name, the starting local
    // name, the entry and the settings.
    DatNode title;
    title.full_name = c.full_name;
    title.local_name = c.start;
    const CloneListJson entry = {{"searchTerm", "Skyward Rally"}, {"localNames", CloneListJson::parse(c.local_names)}};
    clone_list_local_names(entry, title, config, false);
    EXPECT_EQ(title.local_name, c.expected);
  }
}

TEST(CloneListLocalNames, LanguageNamesAreLowerCasedProgramDataNames) {
  Config config = variants_config();
  // Added behind "Chinese", whose pattern would also match the code Zh-Hant. The expected result
  // shows that an order item is compared with the pattern as text, so "Zh-Hant" selects this row
  // and not the earlier one.
  config.languages.emplace_back("Chinese (Traditional)", "Zh-Hant");
  config.localization_order_user = {"Zh-Hant", "De", "Zh(?:-Hans|-Hant)?"};
  // The result follows the localization order, not the language table, where Chinese (Traditional)
  // stands last and German comes before Chinese.
  EXPECT_EQ(local_name_languages(config), (Strings{"chinese (traditional)", "german", "chinese"}));
}

TEST(CloneListLocalNames, EntriesSetTheLocalNameOfTheCopyOnly) {
  Stage stage({"Sora no Rally (Japan)"}, variants_of(R"({"variants": [{"group": "Skyward Rally", "titles": [
      {"searchTerm": "Sora no Rally", "localNames": {"japanese": "Sora no Rarī"}}]}]})"));
  stage.run();
  // The tag comes from the title's own full name, since the entry gives the name without one. The
  // found record checked below must not take the new name.
  EXPECT_EQ(stage.in("skyward rally", "Sora no Rally (Japan)")->local_name, "Sora no Rarī (Japan)");
  EXPECT_EQ(stage.original("Sora no Rally (Japan)")->local_name, "");
}

}  // namespace
