/*
 * Runs the 1G1R selection over hand-made groups and real DATs and checks the parent, `cloneof`,
 * that each title ends with, on one thread and on a worker pool. Most tests build groups with
 * make_groups, pass them through run, and read the result with parent_of for single titles or
 * snapshot for everything. Selection may change the records it is given, so groups are built again
 * or deep-copied before another run needs them. The last test starts the whole program instead and
 * reads the names from the DAT it writes.
 */
#include "modules/title_selection/choose_1g1r_orchestrator.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/text.hpp"
#include "modules/dat/removes.hpp"
#include "modules/loading/process_dat.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/title_selection/filter_regions.hpp"
#include "modules/titletools.hpp"
#include "title_selection/selection_test_support.hpp"

namespace {

using selection_test::Strings;

// One title of a hand-made group: its name and what the clone list would have set.
struct TitleShape {
  std::string name;
  bool is_superset = false;
  std::string short_name = {};  // the group's key for titles a clone list placed there
  // Becomes clonelist_priority. When two groups claim one clone, the higher number wins among
  // supersets and the smaller among other titles.
  int priority = 1;
  // A parent the title has before selection starts; the chain test uses it to lay down links
  // directly.
  std::string cloneof = {};
};

// Title groups from (key, titles) lists, every record built through the real constructor.
TitleGroups make_groups(const Config& config,
                        const std::vector<std::pair<std::string, std::vector<TitleShape>>>& groups) {
  TitleGroups made;
  for (const auto& [key, shapes] : groups) {
    TitleSet& set = made[key];
    for (const TitleShape& shape : shapes) {
      // Every shape gets a record of its own, so one name listed in two groups makes two records.
      // A test that needs a record shared between groups has to insert the same pointer itself.
      DatNodePtr title = selection_test::title(config, shape.name);
      // The fields are filled before the insert, so the set never holds a record that is still
      // being set up.
      title->is_superset = shape.is_superset;
      title->clonelist_priority = shape.priority;
      title->cloneof = shape.cloneof;
      // An empty short name leaves the one that the constructor derived from the title's name,
      // which is what an ordinary group without a clone list has.
      if (!shape.short_name.empty()) title->short_name = shape.short_name;
      title->group_name = key;
      set.insert(title);
    }
  }
  return made;
}

// Every group's key and its titles' full names and parents, in map and set order.
Strings snapshot(const TitleGroups& groups) {
  // Keys and titles keep their order here, so two equal snapshots mean the same groups and the
  // same parents, and also the same order of both.
  Strings lines;
  for (const auto& [key, titles] : groups) {
    lines.push_back("[" + key + "]");
    for (const DatNodePtr& title : titles) lines.push_back(title->full_name + " -> " + title->cloneof);
  }
  return lines;
}

// The parent of the title named `full_name` in group `key`.
std::string parent_of(const TitleGroups& groups, const std::string& key, const std::string& full_name) {
  for (const DatNodePtr& title : groups.at(key))
    if (title->full_name == full_name) return title->cloneof;
  // The empty string returned below also means "no parent", so a missing title must be reported
  // here or a check that expects no parent would pass.
  ADD_FAILURE() << full_name << " is not in " << key;
  return {};
}

// The settings are a copy, so the caller's stay as they were. The groups are copied only as far as
// their pointers: a caller that keeps its map still shares the records with the run and sees their
// parents change.
TitleGroups run(Config config, TitleGroups groups, bool single_cpu, int workers = 1) {
  config.user_input.single_cpu = single_cpu;
  config.cpu_count = workers;
  config.min_items_per_worker = 1;  // the pool even for a few groups
  selection_test::ConsoleCapture quiet;
  return choose_1g1r_orchestrator(std::move(groups), QuickLookup{}, config, false);
}

TEST(Choose1g1rOrchestrator, RecordsChangeInPlaceUnlessTwoGroupsHoldOneOnThePool) {
  const Config config = selection_test::make_config();
  for (bool single_cpu : {true, false}) {
    SCOPED_TRACE(single_cpu ? "serial" : "pool");
    TitleGroups input = make_groups(config, {{"game", {{"Game (Europe) (En,Fr)"}, {"Game (USA)"}}},
                                             {"other", {{"Other (Japan)"}, {"Other (USA)"}}},
                                             {"more", {{"More (Europe)"}, {"More (USA)"}}}});
    // These pointers are taken before the run so that the result can be compared by identity, not
    // just by name. They count on the set's order putting "(Europe)" and "(Japan)" ahead of
    // "(USA)".
    const DatNodePtr europe = *input.at("game").begin();
    const DatNodePtr other_japan = *input.at("other").begin();
    // "more" also holds the Japanese "Other", as a clone list can make it.
    input.at("more").insert(other_japan);
    // `input` is passed without a move and built anew in each round, because the serial round
    // changes its records and the pool round must start from records without parents.
    const TitleGroups result = run(config, input, single_cpu, 4);
    ASSERT_EQ(result.keys(), (Strings{"game", "other", "more"}));
    EXPECT_EQ(parent_of(result, "game", "Game (Europe) (En,Fr)"), "Game (USA)");
    EXPECT_EQ(parent_of(result, "game", "Game (USA)"), "");
    EXPECT_EQ(parent_of(result, "other", "Other (Japan)"), "Other (USA)");
    // A group only it holds: its records are the ones handed in, changed there.
    EXPECT_EQ(*result.at("game").begin(), europe);
    EXPECT_EQ(europe->cloneof, "Game (USA)");
    const DatNodePtr returned = *result.at("other").begin();
    if (single_cpu) {
      EXPECT_EQ(returned, other_japan);
    } else {
      // Two workers would change the shared record at once: both of its groups get copies, and
      // the record handed in keeps its parent.
      EXPECT_NE(returned, other_japan);
      EXPECT_EQ(other_japan->cloneof, "");
      for (const DatNodePtr& title : result.at("more")) EXPECT_NE(title, other_japan);
    }
  }
}

// A DAT-sized mix: plain groups of several regions and versions, and every seventh group with a
// superset, some of them shared by two groups.
TitleGroups mixed_groups(const Config& config) {
  const Strings forms = {"{} (Europe) (En,Fr,De)",
                         "{} (USA)",
                         "{} (USA) (Rev 1)",
                         "{} (Japan)",
                         "{} (World) (En,Ja) (Switch Online)",
                         "{} (USA) (Beta)",
                         "{} (Japan) (Disc 2)",
                         "{} (Germany) (Greatest Hits)"};
  std::vector<std::pair<std::string, std::vector<TitleShape>>> groups;
  // The numbers fix the mix, so every call builds equal groups from new records. That lets
  // separate runs be compared with each other.
  for (int g = 0; g < 420; ++g) {
    const std::string base = "Title " + std::to_string(g);
    std::vector<TitleShape> shapes;
    for (std::size_t f = 0; f < forms.size(); ++f) {
      // Leaves out a third of the forms, and different ones from group to group: group 0 drops
      // forms 0, 3 and 6 and keeps five, group 1 drops forms 2 and 5 and keeps six.
      if ((g + static_cast<int>(f)) % 3 == 0) continue;
      std::string name = forms[f];
      // Puts the base name in place of the two characters "{}"; replace returns the changed string
      // itself.
      shapes.push_back({name.replace(0, 2, base)});
    }
    if (g % 7 == 0) {
      std::string key = Text::lower(base);
      // The priority runs through 1, 2 and 3: groups 0, 7 and 14 get 1, 2 and 3.
      shapes.push_back({base + " Plus (USA)", true, key, 1 + g % 3});
      // Group 14 also gets "Title 21 Plus (USA)", which group 21 adds for itself, so two groups
      // decide about the same title. The other group is always there: the last such pair is 406
      // and 413, below 420.
      if (g % 14 == 0) shapes.push_back({"Title " + std::to_string(g + 7) + " Plus (USA)", true, key, 2});
    }
    groups.emplace_back(Text::lower(base), std::move(shapes));
  }
  return make_groups(config, groups);
}

TEST(Choose1g1rOrchestrator, SameParentsWithOneThreadOrEightAndFromRunToRun) {
  const Config config = selection_test::make_config();
  // Each run gets newly built groups. Reusing one map would hand later runs the parents that an
  // earlier run had already set.
  const Strings serial = snapshot(run(config, mixed_groups(config), true));
  const Strings pooled = snapshot(run(config, mixed_groups(config), false, 8));
  const Strings again = snapshot(run(config, mixed_groups(config), false, 8));
  const Strings one_worker = snapshot(run(config, mixed_groups(config), false, 1));
  EXPECT_EQ(pooled, serial);
  EXPECT_EQ(again, serial);
  EXPECT_EQ(one_worker, serial);
  // Something was decided: the selection is not a pass-through.
  std::size_t clones = 0;
  for (const std::string& line : serial) clones += line.size() > 4 && line.substr(line.size() - 4) != " -> ";
  EXPECT_GT(clones, 1000u);
}

TEST(Choose1g1rOrchestrator, CandidatesFromSeveralSupersetGroupsResolveByPriority) {
  struct Case {
    std::string label;
    // Whether the two "Plus" titles are supersets; the rule for priorities turns round with it.
    bool supersets;
    int priority_a;
    int priority_b;
    std::string expected;
  };
  // Both groups' winners claim the same clone, "Alpha (Europe) (En,Fr)".
  const Case cases[] = {
      {"supersets 1 and 3: the higher number wins", true, 1, 3, "Beta Plus (USA)"},
      {"supersets 3 and 1: the higher number wins", true, 3, 1, "Alpha Plus (USA)"},
      {"supersets of equal priority: the higher name wins", true, 2, 2, "Beta Plus (USA)"},
      {"non-supersets 1 and 3: the smaller number wins", false, 1, 3, "Alpha Plus (USA)"},
      {"non-supersets 3 and 1: the smaller number wins", false, 3, 1, "Beta Plus (USA)"},
  };
  const Config config = selection_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without supersets among the winners, each group holds an unrelated superset so that it
    // still goes through superset selection.
    std::vector<TitleShape> alpha = {{"Alpha (Europe) (En,Fr)", false, "alpha"},
                                     {"Alpha Plus (USA)", c.supersets, "alpha", c.priority_a}};
    std::vector<TitleShape> beta = {{"Alpha (Europe) (En,Fr)", false, "beta"},
                                    {"Beta Plus (USA)", c.supersets, "beta", c.priority_b}};
    if (!c.supersets) {
      alpha.push_back({"Extra A (USA)", true, "extra a"});
      beta.push_back({"Extra B (USA)", true, "extra b"});
    }
    for (bool single_cpu : {true, false}) {
      const TitleGroups result = run(config, make_groups(config, {{"alpha", alpha}, {"beta", beta}}), single_cpu, 8);
      // Both copies must name the same parent, even one from the other group: with supersets of
      // priority 1 and 3, the copy in "alpha" names "Beta Plus (USA)", which "alpha" does not
      // hold.
      EXPECT_EQ(parent_of(result, "alpha", "Alpha (Europe) (En,Fr)"), c.expected);
      EXPECT_EQ(parent_of(result, "beta", "Alpha (Europe) (En,Fr)"), c.expected);
      // Losing the contested clone does not make a winner a clone itself; both stay parents in
      // their own groups.
      EXPECT_EQ(parent_of(result, "alpha", "Alpha Plus (USA)"), "");
      EXPECT_EQ(parent_of(result, "beta", "Beta Plus (USA)"), "");
    }
  }
}

TEST(Choose1g1rOrchestrator, SupersetThatWinsOneGroupAndIsACloneInAnother) {
  const Config config = selection_test::make_config();
  // "Alpha Plus (USA)" is the parent chosen in "alpha" but loses to "Beta Ultimate (USA)" in
  // "beta". The two answers have to be joined, so the European title's path through "Alpha Plus"
  // ends at "Beta Ultimate".
  const TitleGroups result =
      run(config,
          make_groups(config,
                      {{"alpha", {{"Alpha (Europe) (En,Fr)", false, "alpha"}, {"Alpha Plus (USA)", true, "alpha", 2}}},
                       {"beta", {{"Alpha Plus (USA)", true, "beta", 2}, {"Beta Ultimate (USA)", true, "beta", 1}}},
                       {"gamma", {{"Gamma (USA)"}, {"Gamma (Japan)"}}}}),
          false, 8);
  ASSERT_EQ(result.keys(), (Strings{"gamma", "alpha", "beta"})) << "ordinary groups first, then superset groups";
  EXPECT_EQ(parent_of(result, "alpha", "Alpha Plus (USA)"), "Beta Ultimate (USA)") << "both copies share the parent";
  EXPECT_EQ(parent_of(result, "beta", "Alpha Plus (USA)"), "Beta Ultimate (USA)");
  EXPECT_EQ(parent_of(result, "alpha", "Alpha (Europe) (En,Fr)"), "Beta Ultimate (USA)")
      << "the title that chose the superset follows it to its parent";
  EXPECT_EQ(parent_of(result, "beta", "Beta Ultimate (USA)"), "");
  EXPECT_EQ(parent_of(result, "gamma", "Gamma (Japan)"), "Gamma (USA)");
}

TEST(Choose1g1rOrchestrator, ClonesOfACloneOfASupersetGroupMoveToTheEndOfTheChain) {
  // Titles of a region outside the order keep the parents they came with, which lets each chain
  // be laid down directly. A group with a superset in it is a superset group.
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::vector<TitleShape>>> groups;
    std::vector<std::pair<std::string, std::string>> parents;  // "key/full name" to its cloneof
  };
  // In the first case T names S, S names P and P names Q, so T, S and P must all end at Q. In the
  // cycle C names A, A names B and B names C: A has the lowest name, so its own parent is cleared
  // and B, C and T name it.
  const Case cases[] = {
      {"a three-level superset chain: every clone names the top",
       {{"s", {{"S (Brazil)", true, "s", 1, "P (Brazil)"}}},
        {"p", {{"P (Brazil)", true, "p", 1, "Q (Brazil)"}}},
        {"q", {{"Q (Brazil)", true, "q"}}},
        {"t", {{"T (Brazil)", false, "t", 1, "S (Brazil)"}}},
        {"u", {{"U (Brazil)", true, "u", 1, "S (Brazil)"}}}},
       {{"t/T (Brazil)", "Q (Brazil)"},
        {"s/S (Brazil)", "Q (Brazil)"},
        {"p/P (Brazil)", "Q (Brazil)"},
        {"u/U (Brazil)", "Q (Brazil)"},
        {"q/Q (Brazil)", ""}}},
      {"a clone of a superset group that is not a superset is a link too",
       {{"m", {{"M (Brazil)", false, "m", 1, "P (Brazil)"}, {"M Plus (Brazil)", true, "m"}}},
        {"p", {{"P (Brazil)", true, "p"}}},
        {"n", {{"N (Brazil)", false, "n", 1, "M (Brazil)"}}}},
       {{"n/N (Brazil)", "P (Brazil)"}, {"m/M (Brazil)", "P (Brazil)"}, {"m/M Plus (Brazil)", ""}}},
      {"a cycle ends at its lowest name, which becomes the parent",
       {{"b", {{"B (Brazil)", true, "b", 1, "C (Brazil)"}}},
        {"c", {{"C (Brazil)", true, "c", 1, "A (Brazil)"}}},
        {"a", {{"A (Brazil)", true, "a", 1, "B (Brazil)"}}},
        {"t", {{"T (Brazil)", false, "t", 1, "C (Brazil)"}}}},
       {{"a/A (Brazil)", ""},
        {"b/B (Brazil)", "A (Brazil)"},
        {"c/C (Brazil)", "A (Brazil)"},
        {"t/T (Brazil)", "A (Brazil)"}}},
      {"a parent that is no clone stays",
       {{"s", {{"S (Brazil)", true, "s", 1, "P (Brazil)"}}}, {"t", {{"T (Brazil)", false, "t", 1, "S (Brazil)"}}}},
       {{"t/T (Brazil)", "P (Brazil)"}, {"s/S (Brazil)", "P (Brazil)"}}},
  };
  const Config config = selection_test::make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool single_cpu : {true, false}) {
      // The groups are built from the shapes again for each mode, since a run replaces the parents
      // that lay down the chain.
      const TitleGroups result = run(config, make_groups(config, c.groups), single_cpu, 8);
      for (const auto& [place, parent] : c.parents) {
        // Splits at the first slash: "t/T (Brazil)" is the title "T (Brazil)" in group "t". The
        // keys used here hold no slash.
        const std::size_t slash = place.find('/');
        EXPECT_EQ(parent_of(result, place.substr(0, slash), place.substr(slash + 1)), parent) << place;
      }
    }
  }
}

TEST(Choose1g1rOrchestrator, CompilationsLeaveOrdinaryGroupsButStayInSupersetCopies) {
  // The compilations hold games that no group has, so compilation selection leaves the groups
  // as the selection driver returns them.
  const Config config = selection_test::make_config();
  TitleGroups input = make_groups(
      config, {{"pack", {{"Pack (USA)"}, {"Pack (Europe)"}}},
               {"game", {{"Game (USA)"}, {"Game (USA) (Rev 1)"}}},
               {"hero", {{"Hero (Europe) (En,Fr)"}, {"Hero Plus (USA)", true, "hero"}, {"Hero Trilogy (USA)"}}}});
  // Makes compilations of both "Pack" titles, the "Game" revision and "Hero Trilogy (USA)" by
  // giving each two contained titles. The three names skipped below stay single games.
  for (const char* key : {"pack", "game", "hero"}) {
    for (const DatNodePtr& title : input.at(key)) {
      if (title->full_name == "Game (USA)" || title->full_name == "Hero (Europe) (En,Fr)" ||
          title->full_name == "Hero Plus (USA)")
        continue;
      title->contains_titles.edit()["unlisted one"] = ContainedTitle{1, 1};
      title->contains_titles.edit()["unlisted two"] = ContainedTitle{2, 1};
    }
  }
  // One thread is enough here, and the map can be moved in because nothing reads it afterwards.
  const TitleGroups result = run(config, std::move(input), true);
  EXPECT_FALSE(result.contains("pack")) << "a group of compilations only leaves the map";
  ASSERT_TRUE(result.contains("game"));
  ASSERT_EQ(result.at("game").size(), 1u) << "the compilation left its ordinary group";
  EXPECT_EQ((*result.at("game").begin())->full_name, "Game (USA)");
  EXPECT_EQ((*result.at("game").begin())->cloneof, "") << "the revision that is a compilation did not compete";
  ASSERT_TRUE(result.contains("hero"));
  // All three stay: the European title, the superset and the trilogy. In an ordinary group the
  // trilogy would have been taken out.
  EXPECT_EQ(result.at("hero").size(), 3u) << "the superset group's copy keeps its compilation";
  EXPECT_EQ(parent_of(result, "hero", "Hero (Europe) (En,Fr)"), "Hero Plus (USA)");
}

TEST(Choose1g1rOrchestrator, PrintsTheStartAndDoneLines) {
  Config config = selection_test::make_config();
  for (bool single_cpu : {true, false}) {
    config.user_input.single_cpu = single_cpu;
    config.cpu_count = 2;
    config.min_items_per_worker = 1;
    // The capture begins anew in each round, so each mode's text is compared alone and a line
    // printed twice or left out shows up.
    selection_test::ConsoleCapture console;
    choose_1g1r_orchestrator(make_groups(config, {{"game", {{"Game (USA)"}, {"Game (Japan)"}}}}), QuickLookup{}, config,
                             false);
    // Standard error is a file here, so there is no bar in either mode.
    EXPECT_EQ(console.text(), "• Selecting 1G1R titles...\n• Selecting 1G1R titles... done.\n");
  }
}

// Deep copies of every group, so that one loaded DAT can go through several runs.
TitleGroups copy_groups(const TitleGroups& groups) {
  TitleGroups copies;
  for (const auto& [key, titles] : groups) {
    TitleSet& set = copies[key];
    // Copying the set alone would copy pointers, and the first run would then change the records
    // of the next. A record held by two groups becomes two separate copies here.
    for (const DatNodePtr& title : titles) set.insert(title->deep_copy());
  }
  return copies;
}

TEST(Choose1g1rOrchestrator, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    // Goes to user_input.trace. "game" matches the group below, so trace lines are printed between
    // the start line and the done line.
    std::string trace;
    bool over_progress_line;
  };
  // With no output in between, the done line replaces the start line. After trace lines it must
  // not, or it would overwrite the last of them.
  const Case cases[] = {{"quiet", "", true}, {"after trace lines", "game", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = selection_test::make_config();
    config.user_input.single_cpu = true;
    config.user_input.trace = c.trace;
    test_support::ConsoleCapture capture;
    choose_1g1r_orchestrator(make_groups(config, {{"game", {{"Game (USA)"}, {"Game (Japan)"}}}}), QuickLookup{}, config,
                             false);
    EXPECT_EQ(test_support::printed_over_previous_line(capture.text(), "• Selecting 1G1R titles... done."),
              c.over_progress_line);
  }
}

TEST(Choose1g1rOrchestrator, RealDatSameParentsWithOneThreadOrEight) {
  const std::filesystem::path dats = test_support::shared_dats_dir();
  const std::filesystem::path dat = dats / "Nintendo - Game Boy Advance (Logiqx).dat";
  // The shared DATs are optional, so a machine without them skips the test and does not fail it.
  if (dats.empty() || !std::filesystem::exists(dat)) GTEST_SKIP() << "no shared DATs";
  test_support::TempDir dir;
  test_support::make_program_folder(dir.path());
  for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"})
    std::filesystem::create_directories(dir / folder);
  TitleGroups loaded;
  // Held in an optional because it is built inside the quiet block below but needed after that
  // block ends.
  std::optional<Config> config;
  {
    selection_test::ConsoleCapture quiet;
    config.emplace(UserInput{}, dir.path(), true);
    loaded = process_dat(dat, InputType::file, nullptr, *config).processed_titles;
  }
  // Two empty results would also be equal, so the comparison means something only once the DAT has
  // really been loaded.
  ASSERT_GT(loaded.size(), 1000u);
  // Both runs take copies; `loaded` itself keeps the titles without the changes of either run.
  const TitleGroups serial = run(*config, copy_groups(loaded), true);
  const TitleGroups pooled = run(*config, copy_groups(loaded), false, 8);
  EXPECT_EQ(snapshot(pooled), snapshot(serial));

  // An empty parent marks the title that is chosen. The others name it directly, even when they
  // are of another region or an older revision.
  const std::pair<std::string, std::string> parents[] = {
      {"Advance Wars (Europe) (En,Fr,De,Es)", "Advance Wars (USA) (Rev 1)"},
      {"Advance Wars (USA) (Virtual Console)", "Advance Wars (USA) (Rev 1)"},
      {"Advance Wars (USA) (Rev 1)", ""},
      {"Golden Sun (Germany)", "Golden Sun (USA, Europe)"},
      {"Golden Sun (USA, Europe)", ""},
      {"Pokemon - Ruby Version (USA, Europe)", "Pokemon - Ruby Version (USA, Europe) (Rev 2)"},
  };
  for (const auto& [name, parent] : parents) {
    // The group's key is the name up to its first tag, in lower case: "Golden Sun (USA, Europe)"
    // is looked up in "golden sun".
    const std::string key = name.substr(0, name.find(" ("));
    EXPECT_EQ(parent_of(serial, Text::lower(key), name), parent) << name;
  }
}

// What breaks the parent and clone structure of selected groups: a parent that names no title or
// a clone, and a game (titles equivalent to each other in one group) without exactly one parent
// that all its other titles name.
Strings structure_faults(const TitleGroups& groups) {
  // Both sets are filled from all groups before anything is checked, because a parent may come
  // later in the order or stand in another group.
  std::unordered_set<std::string> names;
  std::unordered_set<std::string> clones;
  for (const auto& [key, titles] : groups) {
    for (const DatNodePtr& title : titles) {
      names.insert(title->full_name);
      if (!title->cloneof.empty()) clones.insert(title->full_name);
    }
  }
  Strings faults;
  for (const auto& [key, titles] : groups) {
    std::vector<std::vector<DatNodePtr>> games;
    for (const DatNodePtr& title : titles) {
      if (!title->cloneof.empty() && !names.contains(title->cloneof))
        faults.push_back(title->full_name + ": its parent " + title->cloneof + " is not a title");
      if (clones.contains(title->cloneof))
        faults.push_back(title->full_name + ": its parent " + title->cloneof + " is a clone");
      // A title is compared with the first member of each game only, so equivalence is taken to
      // hold between all members. A title that matches none starts a game of its own.
      auto game = std::find_if(games.begin(), games.end(), [&](const std::vector<DatNodePtr>& members) {
        return TitleTools::check_title_equivalence(*members.front(), *title);
      });
      if (game == games.end()) {
        games.push_back({title});
      } else {
        game->push_back(title);
      }
    }
    for (const std::vector<DatNodePtr>& members : games) {
      Strings parents;
      for (const DatNodePtr& title : members)
        if (title->cloneof.empty()) parents.push_back(title->full_name);
      // With no parent or with several there is no single name to hold the other titles to, so the
      // game is reported once and its members are not checked further.
      if (parents.size() != 1) {
        faults.push_back("[" + key + "] " + std::to_string(parents.size()) + " parents: " + Text::join(parents, " | "));
        continue;
      }
      for (const DatNodePtr& title : members)
        if (!title->cloneof.empty() && title->cloneof != parents.front())
          faults.push_back(title->full_name + ": names " + title->cloneof + ", not its game's parent " +
                           parents.front());
    }
  }
  return faults;
}

// A program folder for the real-DAT runs: the region order USA, World, Europe, Japan and the
// language English; with `world_europe_english`, World and Europe imply English.
void real_dat_program(const std::filesystem::path& folder, bool world_europe_english) {
  test_support::make_program_folder(folder);
  for (const char* data_folder : {"clonelists", "metadata", "mias", "retroachievements"})
    std::filesystem::create_directories(folder / data_folder);
  if (world_europe_english) {
    const std::filesystem::path data_file = folder / "config" / "internal-config.json";
    // The ordered form of the JSON type keeps the keys as they stand in the file. The plain one
    // would sort them, and the regions would be written back in alphabetical order.
    auto data = nlohmann::ordered_json::parse(test_support::read_file(data_file));
    for (const char* region : {"World", "Europe"}) data["defaultRegionOrder"][region]["impliedLanguage"] = "English";
    test_support::write_file(data_file, data.dump(2));
  }
  // Written out in full, so these tests need no first run of the program to create the user
  // settings.
  test_support::write_file(folder / "config" / "user-config.yaml",
                           "config version: 2.4.0\nlanguage order:\n- English\nregion order:\n- USA\n- World\n"
                           "- Europe\n- Japan\nlocalization order:\nvideo order:\n- MPAL\n- NTSC\n- PAL\n"
                           "- PAL 60Hz\n- SECAM\nlist prefix:\nlist suffix:\nexclude:\ninclude:\nfilters:\n"
                           "gui settings:\n");
}

TEST(Choose1g1rOrchestrator, RealDatsGiveEveryGameOneParentAndNoCloneOfAClone) {
  const std::filesystem::path dats = test_support::shared_dats_dir();
  if (dats.empty()) GTEST_SKIP() << "no shared DATs";
  test_support::TempDir dir;
  // Two program folders are prepared once, and each case picks one by its flag; changing a single
  // folder between cases would make them depend on their order.
  real_dat_program(dir / "shipped", false);
  real_dat_program(dir / "english", true);
  struct Case {
    std::string dat;
    bool world_europe_english;
    std::string options;  // letters: r region bias, o oldest, c RetroAchievements
  };
  const std::string gba = "Nintendo - Game Boy Advance (Logiqx).dat";
  const std::string psx = "Sony - PlayStation (Logiqx).dat";
  const Case cases[] = {
      {gba, false, ""},  {psx, false, ""},  {gba, true, "r"}, {psx, true, "o"},
      {gba, false, "c"}, {psx, false, "c"}, {gba, true, "c"}, {psx, true, "c"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path dat = dats / c.dat;
    // A DAT that is not there is passed over so that the cases for the other one still run.
    if (!std::filesystem::exists(dat)) continue;
    SCOPED_TRACE(c.dat + (c.world_europe_english ? ", World and Europe English" : "") + " -" + c.options);
    UserInput options;
    options.region_bias = c.options.find('r') != std::string::npos;
    options.oldest = c.options.find('o') != std::string::npos;
    options.retroachievements = c.options.find('c') != std::string::npos;
    std::optional<Config> config;
    TitleGroups loaded;
    {
      selection_test::ConsoleCapture quiet;
      // The settings are built anew for each case, since the options and the program folder both
      // differ.
      config.emplace(options, dir / (c.world_europe_english ? "english" : "shipped"), true);
      loaded = process_dat(dat, InputType::file, nullptr, *config).processed_titles;
      Removes removed;
      // Selection is called on its own here, so the region filter has to be run first by hand.
      // What it takes out is not looked at.
      loaded = filter_regions(std::move(loaded), *config, removed);
    }
    ASSERT_GT(loaded.size(), 1000u);
    if (options.retroachievements) {
      // Marks on every third title, as a RetroAchievements list would set them: a marked title
      // often beats the one that gives its short name the top language.
      std::size_t count = 0;
      // The count runs on across groups, so the marks fall on the third, sixth and ninth title and
      // so on, at a different place from group to group. Titles in between have any earlier mark
      // cleared.
      for (auto& [key, titles] : loaded)
        for (const DatNodePtr& title : titles) title->is_retroachievement = ++count % 3 == 0;
    }
    // The copies are made after the marks are set, so that both the pool run and the single-thread
    // run below see them.
    const TitleGroups pooled = run(*config, copy_groups(loaded), false, 8);
    const Strings faults = structure_faults(pooled);
    // Comparing with an empty list, and not just testing for one, makes a failure print the faults
    // themselves.
    EXPECT_EQ(faults, Strings{}) << faults.size() << " faults";
    // The smaller DAT also shows that one thread gives what eight give.
    if (options.retroachievements && c.dat == gba) {
      // This is the last use of `loaded` in the round, so it can be moved in without another copy.
      EXPECT_EQ(snapshot(run(*config, std::move(loaded), true)), snapshot(pooled)) << "one thread and eight";
    }
  }
}

// The names of the titles kept in the one DAT file that a run wrote to `folder`.
Strings kept_names(const std::filesystem::path& folder) {
  Strings names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Static, so the pattern is compiled once for all calls. Its group takes everything up to the
    // closing quote.
    static const Pattern GAME_NAME(R"re(<game name="([^"]*)")re");
    const std::string text = test_support::read_file(entry.path());
    for (const RegexMatch& match : GAME_NAME.find_all(text))
      names.push_back(Text::replace_all(match.group(text, 1), "&amp;", "&"));
  }
  // Sorted because only which titles were kept matters, not their order in the file; the expected
  // list is sorted the same way.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Choose1g1rOrchestrator, EndToEndKeepsTheChosenParentsForEachPreference) {
  test_support::TempDir dir;
  const std::filesystem::path program = test_support::make_program_folder(dir / "program");
  for (const char* folder : {"clonelists", "metadata", "mias", "retroachievements"})
    std::filesystem::create_directories(dir / "program" / folder);
  // The first run only creates the user settings.
  test_support::run_command({program.string(), "first-run"}, dir.path());
  const std::string dat =
      (test_support::fixtures_dir() / "selection" / "Pocket Console - Selection Sample.dat").string();

  // Kept whichever options are given. The demo and the two BIOS titles are here too: they stay
  // beside the chosen games and do not compete with them.
  const Strings common = {"Sky Fighter (USA)", "Star Quest (USA) (Demo)", "[BIOS] Pocket System (Japan)",
                          "[BIOS] Pocket System (USA)"};
  struct Case {
    Strings options;
    Strings kept;  // besides `common`, and besides `newest` unless the oldest releases are asked for
  };
  // The later releases that win by default. With "-o" their older counterparts take their place,
  // such as "Star Quest (USA)" for "Star Quest (USA) (Rev 1)".
  const Strings newest = {"Farm Days (Germany) (Greatest Hits)", "Ninja Run (USA) (v1.1)", "Star Quest (USA) (Rev 1)"};
  const Case cases[] = {
      {{}, {"Dragon Tale (Japan) (En,Ja)", "Moon Racer (World) (En,Ja)", "Puzzle Town (USA) (Unl)"}},
      {{"--singlecpu"}, {"Dragon Tale (Japan) (En,Ja)", "Moon Racer (World) (En,Ja)", "Puzzle Town (USA) (Unl)"}},
      {{"-r"}, {"Dragon Tale (Europe) (Fr,De)", "Moon Racer (World) (En,Ja)", "Puzzle Town (USA) (Unl)"}},
      {{"-y"}, {"Dragon Tale (Japan) (En,Ja)", "Moon Racer (World) (En,Ja)", "Puzzle Town (Europe) (En,Fr)"}},
      {{"-z"}, {"Dragon Tale (Japan) (En,Ja)", "Moon Racer (USA) (Virtual Console)", "Puzzle Town (USA) (Unl)"}},
      {{"-o"},
       {"Dragon Tale (Japan) (En,Ja)", "Moon Racer (World) (En,Ja)", "Puzzle Town (USA) (Unl)", "Farm Days (Germany)",
        "Ninja Run (USA) (v1.0)", "Star Quest (USA)"}},
  };
  int run_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Text::join(c.options, " "));
    // Each run writes to a new folder, because kept_names reads every file it finds and would
    // otherwise mix in the titles of earlier runs.
    const std::string out = "out" + std::to_string(run_number++);
    std::filesystem::create_directories(dir / out);
    std::vector<std::string> args = {program.string(), dat, "--output", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test_support::CommandResult result = test_support::run_command(args, dir.path());
    // Stops here when the program fails and shows its error text, since the comparison of names
    // would then say nothing useful.
    ASSERT_EQ(result.status, 0) << result.err;
    Strings expected = common;
    expected.insert(expected.end(), c.kept.begin(), c.kept.end());
    if (c.options != Strings{"-o"}) expected.insert(expected.end(), newest.begin(), newest.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept_names(dir / out), expected);
  }
}

}  // namespace
