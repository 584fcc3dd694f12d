/*
 * Checks how compilations and individual titles compete for the games they cover, by running
 * choose_compilation and looking at the winners, the discards, the ordinary groups and the cloneof
 * values. make_input turns short descriptions into records, keeps compilations in a set apart from
 * the title groups, and maps names to records. run then moves the groups into the call, so an
 * Input serves for one run and the map is the way to reach the records afterwards. Winners come
 * back as copies and discards as the records themselves, which decides where a test can read its
 * result.
 */
#include "modules/title_selection/choose_compilation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "modules/base/text.hpp"
#include "title_selection/selection_test_support.hpp"

namespace {

using selection_test::Strings;

// Keys under which the result holds its two extra groups, next to the ordinary ones.
const std::string WINNERS = "pellix_compilations_winners";
const std::string DISCARDS = "pellix_compilations_discards";

// One title of a case: its name, its group, the games it holds (a compilation), and what a
// clone list or an earlier stage set.
struct TitleShape {
  std::string name;
  // For a superset this also becomes the short name, which lets "Alpha Plus (USA)" compete for the
  // game Alpha held by a compilation.
  std::string group;
  // Empty for an individual title; one entry is enough to make the record a compilation.
  Strings games = {};
  std::string cloneof = {};
  bool is_superset = false;
};

// The title groups and the compilations of a case; compilations sit in no group.
struct Input {
  TitleGroups groups;
  TitleSet compilations;
  // Of two shapes with the same name only the later record would stay here, so names within a case
  // must differ.
  std::map<std::string, DatNodePtr> by_name;
};

Input make_input(const Config& config, const std::vector<TitleShape>& shapes) {
  Input input;
  for (const TitleShape& shape : shapes) {
    DatNodePtr title = selection_test::title(config, shape.name);
    title->group_name = shape.group;
    title->cloneof = shape.cloneof;
    title->is_superset = shape.is_superset;
    if (shape.is_superset) title->short_name = shape.group;
    int position = 1;
    // Positions count from 1 in the order given: Alpha gets 1 and Beta gets 2.
    for (const std::string& game : shape.games) title->contains_titles.edit()[game] = ContainedTitle{position++, 1};
    if (shape.games.empty()) {
      input.groups[shape.group].insert(title);
    } else {
      input.compilations.insert(title);
    }
    input.by_name[shape.name] = title;
  }
  return input;
}

Strings sorted_names(const TitleSet& titles) {
  Strings names;
  for (const DatNodePtr& title : titles) names.push_back(title->full_name);
  // Frees the comparison from the order in which the set yields its titles; the expected lists
  // must be in ascending order too.
  std::sort(names.begin(), names.end());
  return names;
}

// config is taken by value, so the mode set here does not reach the config that the cases share.
TitleGroups run(Config config, Input& input, const std::string& mode, bool numbered = false) {
  config.user_input.compilations = mode;
  selection_test::ConsoleCapture quiet;
  // The groups are moved out, so input.groups must not be relied on after this call.
  return choose_compilation(input.compilations, std::move(input.groups), config, numbered);
}

// Every title in the ordinary groups with its parent, sorted.
Strings grouped(const TitleGroups& groups) {
  Strings lines;
  for (const auto& [key, titles] : groups) {
    if (key == WINNERS || key == DISCARDS) continue;
    // A parent's line ends after the arrow, as in "alpha: Alpha (USA) -> ". An empty group gives
    // no line, so a case expects {} once the winners have left their groups.
    for (const DatNodePtr& title : titles) lines.push_back(key + ": " + title->full_name + " -> " + title->cloneof);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Case {
  const char* label;
  std::string mode;
  std::vector<TitleShape> titles;
  Strings winners;
  Strings discards;
  std::map<std::string, std::string> parents;  // title name to its cloneof afterwards
  Strings groups;                              // what stays in the ordinary groups
};

// The first three cases show the effect of the mode. With Alpha (Europe) against Pack (USA), mode
// i lets the individual title keep Alpha while the pack wins through Beta, so both are winners. In
// default mode the pack's better region takes Alpha as well, and Alpha (Europe) becomes its clone.
TEST(ChooseCompilation, CasesByMode) {
  const Config config = selection_test::make_config();
  // A discarded individual title stays in its group with a new parent, while a winning one leaves
  // the group; in mode k the parents stay as well. Clones of a discarded title move with it: Alpha
  // (Japan) goes from Alpha (Europe) to Pack (USA), so it does not point to a title that is itself
  // a clone.
  const std::vector<Case> cases = {
      {"i: the individual title takes its game, the compilation the other",
       "i",
       {{"Alpha (USA)", "alpha"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Alpha (USA)", "Pack (USA)"},
       {},
       {{"Pack (USA)", ""}, {"Alpha (USA)", ""}},
       {}},
      {"i: a compilation in a better region still loses a game with an individual title",
       "i",
       {{"Alpha (Europe)", "alpha"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Alpha (Europe)", "Pack (USA)"},
       {},
       {},
       {}},
      {"default: a compilation in a better region wins the game from the individual title",
       "",
       {{"Alpha (Europe)", "alpha"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA)"},
       {"Alpha (Europe)"},
       {{"Alpha (Europe)", "Pack (USA)"}},
       {"alpha: Alpha (Europe) -> Pack (USA)"}},
      {"default: an equivalent compilation loses in step 10 and becomes the clone of an individual title",
       "",
       {{"Alpha (USA)", "alpha"}, {"Beta (USA)", "beta"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Alpha (USA)", "Beta (USA)"},
       {"Pack (USA)"},
       {{"Pack (USA)", "Alpha (USA)"}},
       {}},
      {"k: individual titles are left alone; equal compilations go through the parent choice",
       "k",
       {{"Alpha (USA)", "alpha"},
        {"Alpha (Europe)", "alpha", {}, "Alpha (USA)"},
        {"Pack (USA)", "pack", {"Alpha", "Beta"}},
        {"Pack (USA) (Rev 1)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA) (Rev 1)"},
       {"Pack (USA)"},
       {{"Pack (USA)", "Pack (USA) (Rev 1)"}, {"Alpha (USA)", ""}, {"Alpha (Europe)", "Alpha (USA)"}},
       {"alpha: Alpha (Europe) -> Alpha (USA)", "alpha: Alpha (USA) -> "}},
      {"k: the region chain decides between compilations of the same games",
       "k",
       {{"Pack (Europe)", "pack", {"Alpha", "Beta"}}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA)"},
       {"Pack (Europe)"},
       {{"Pack (Europe)", "Pack (USA)"}},
       {}},
      {"a compilation whose games another one holds with more leaves",
       "",
       {{"Small (USA)", "small", {"Alpha", "Beta"}}, {"Big (USA)", "big", {"Alpha", "Beta", "Gamma"}}},
       {"Big (USA)"},
       {"Small (USA)"},
       {{"Small (USA)", "Big (USA)"}},
       {}},
      {"o: one compilation covering both games beats two individual titles, and their clones follow",
       "o",
       {{"Alpha (USA)", "alpha"},
        {"Alpha (Japan)", "alpha", {}, "Alpha (USA)"},
        {"Beta (USA)", "beta"},
        {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA)"},
       {"Alpha (USA)", "Beta (USA)"},
       {{"Alpha (USA)", "Pack (USA)"}, {"Beta (USA)", "Pack (USA)"}, {"Alpha (Japan)", "Pack (USA)"}},
       {"alpha: Alpha (Japan) -> Pack (USA)", "alpha: Alpha (USA) -> Pack (USA)", "beta: Beta (USA) -> Pack (USA)"}},
      {"o: the superset rule takes the compilation out, the individual titles win",
       "o",
       {{"Alpha Plus (USA)", "alpha", {}, "", true}, {"Beta (USA)", "beta"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Alpha Plus (USA)", "Beta (USA)"},
       {"Pack (USA)"},
       {{"Pack (USA)", "Alpha Plus (USA)"}},
       {}},
      {"two compilations that only their names separate: the lower name stays for the games only they hold",
       "",
       {{"Pack (USA) (Evercade)", "pack", {"Alpha", "Beta"}}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA)"},
       {"Pack (USA) (Evercade)"},
       {{"Pack (USA) (Evercade)", "Pack (USA)"}, {"Pack (USA)", ""}},
       {}},
      {"k: the same two compilations beside an individual title",
       "k",
       {{"Alpha (USA)", "alpha"},
        {"Pack (USA)", "pack", {"Alpha", "Beta"}},
        {"Pack (USA) (Evercade)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA)"},
       {"Pack (USA) (Evercade)"},
       {{"Pack (USA) (Evercade)", "Pack (USA)"}, {"Alpha (USA)", ""}},
       {"alpha: Alpha (USA) -> "}},
      {"default: a discarded individual title's clones move to the winner that covers it",
       "",
       {{"Alpha (Europe)", "alpha"},
        {"Alpha (Japan)", "alpha", {}, "Alpha (Europe)"},
        {"Pack (USA)", "pack", {"Alpha", "Beta"}}},
       {"Pack (USA)"},
       {"Alpha (Europe)"},
       {{"Alpha (Europe)", "Pack (USA)"}, {"Alpha (Japan)", "Pack (USA)"}},
       {"alpha: Alpha (Europe) -> Pack (USA)", "alpha: Alpha (Japan) -> Pack (USA)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Input input = make_input(config, c.titles);
    // Copies the pointers, not the records, so cloneof values written during the run are seen
    // through this map.
    const std::map<std::string, DatNodePtr> records = input.by_name;
    const TitleGroups result = run(config, input, c.mode);
    ASSERT_TRUE(result.contains(WINNERS));
    ASSERT_TRUE(result.contains(DISCARDS));
    EXPECT_EQ(sorted_names(result.at(WINNERS)), c.winners);
    EXPECT_EQ(sorted_names(result.at(DISCARDS)), c.discards);
    for (const auto& [name, parent] : c.parents) EXPECT_EQ(records.at(name)->cloneof, parent) << name;
    EXPECT_EQ(grouped(result), c.groups);
    for (const DatNodePtr& winner : result.at(WINNERS)) {
      EXPECT_TRUE(winner->cloneof.empty()) << winner->full_name;
      // The lookup needs the copy to bear the full name of its source; the == then tells the two
      // records apart although their names agree.
      EXPECT_FALSE(records.at(winner->full_name) == winner) << "winners are copies from the comparison";
    }
    for (const DatNodePtr& discard : result.at(DISCARDS))
      EXPECT_TRUE(records.at(discard->full_name) == discard) << "discards are the records themselves";
  }
}

TEST(ChooseCompilation, NumberedDatsNameParentsByNumberedName) {
  const Config config = selection_test::make_config();
  Input input = make_input(config, {{"Alpha (Europe)", "alpha"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}});
  input.by_name["Pack (USA)"]->numbered_name = "0002 - Pack (USA)";
  input.by_name["Alpha (Europe)"]->numbered_name = "0001 - Alpha (Europe)";
  // A discarded title is the source record itself, so its new cloneof can be read through this
  // pointer without the returned groups.
  const DatNodePtr alpha = input.by_name["Alpha (Europe)"];
  run(config, input, "", true);
  EXPECT_EQ(alpha->cloneof, "0002 - Pack (USA)");
}

// The source record's present region, languages and name come back, not the `*_original`
// fields: a Dupe rename and a region choice made earlier stay on the winner.
TEST(ChooseCompilation, RestoresTheSourcesCurrentFieldsNotTheOriginals) {
  const Config config = selection_test::make_config();
  Input input = make_input(config, {{"Alpha (USA, Europe)", "alpha"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}});
  const DatNodePtr alpha = input.by_name["Alpha (USA, Europe)"];
  // From here on the present fields differ from the original ones, so a winner restored from the
  // wrong fields would show region USA or lack Fr.
  alpha->full_name = "Alpha (USA, Europe) (Dupe 1)";
  alpha->primary_region = "Europe";
  alpha->primary_region_original = "USA";
  alpha->languages = {"En", "Fr"};
  alpha->languages_original = {"En"};
  const TitleGroups result = run(config, input, "i");
  // Pack (USA) wins too, through Beta, so the individual title is picked out by its empty
  // contains_titles.
  DatNodePtr winner;
  for (const DatNodePtr& title : result.at(WINNERS))
    if (title->contains_titles.empty()) winner = title;
  ASSERT_TRUE(winner);
  EXPECT_EQ(winner->full_name, "Alpha (USA, Europe) (Dupe 1)");
  EXPECT_EQ(winner->primary_region, "Europe");
  EXPECT_EQ(winner->languages, (Strings{"En", "Fr"}));
  // The group is emptied, not erased: at() would throw if the key were gone.
  EXPECT_TRUE(result.at("alpha").empty()) << "the winning individual title left its group";
}

TEST(ChooseCompilation, WithoutCompilationsTheGroupsPassThrough) {
  const Config config = selection_test::make_config();
  Input input = make_input(config, {{"Alpha (USA)", "alpha"}});
  const TitleGroups result = run(config, input, "");
  // The winners and discards keys are not added here, so a caller has to check for them before
  // using at().
  EXPECT_EQ(result.keys(), (Strings{"alpha"}));
}

// Many compilations of overlapping games in one cluster: the search stays bounded and the
// result is the same on every run.
TEST(ChooseCompilation, LargeClusterInOptimiseModeStaysBoundedAndDeterministic) {
  const Config config = selection_test::make_config();
  std::vector<TitleShape> shapes;
  const int games = 24;
  for (int g = 0; g < games; ++g)
    shapes.push_back({"Game " + std::to_string(g) + " (USA)", "game " + std::to_string(g)});
  for (int c = 0; c < games; ++c) {
    Strings held;
    // Pack c holds the games c * 5, c * 5 + 7 and c * 5 + 14, each modulo 24: pack 4 gets 20, 3
    // and 10. As 5 and 24 share no factor, each game lies in three packs, which ties the packs
    // into one cluster.
    for (int k = 0; k < 3; ++k) held.push_back("Game " + std::to_string((c * 5 + k * 7) % games));
    std::sort(held.begin(), held.end());
    // With 24 games the three numbers differ and nothing is dropped; another value of games could
    // make them meet. unique removes only neighbouring repeats, so the sort must come first.
    held.erase(std::unique(held.begin(), held.end()), held.end());
    shapes.push_back({"Pack " + std::to_string(c) + " (USA)", "pack " + std::to_string(c), held});
  }
  Strings first;
  for (int round = 0; round < 2; ++round) {
    // Each round needs its own input, because a run takes the groups away and writes cloneof into
    // the records.
    Input input = make_input(config, shapes);
    const TitleGroups result = run(config, input, "o");
    const Strings winners = sorted_names(result.at(WINNERS));
    EXPECT_FALSE(winners.empty());
    // Every game is covered by a winner.
    for (int g = 0; g < games; ++g) {
      const std::string game = "game " + std::to_string(g);
      const bool covered = std::any_of(result.at(WINNERS).begin(), result.at(WINNERS).end(), [&](const DatNodePtr& t) {
        // An individual title covers the game given by its short name. A compilation covers the
        // games it holds, whose names are lowered first so that "Game 5" meets "game 5".
        if (t->contains_titles.empty()) return t->short_name == game;
        for (const auto& [held, place] : t->contains_titles)
          if (Text::lower(held) == game) return true;
        return false;
      });
      EXPECT_TRUE(covered) << game;
    }
    if (round == 0) first = winners;
    else EXPECT_EQ(winners, first);
  }
}

TEST(ChooseCompilation, TracePrintsTheStageAndTheAssignments) {
  Config config = selection_test::make_config();
  // Matches Alpha (USA) but neither Beta (USA) nor Pack (USA), so the comparison for beta has
  // nothing to trace.
  config.user_input.trace = "alpha";
  config.user_input.compilations = "";
  Input input =
      make_input(config, {{"Alpha (USA)", "alpha"}, {"Beta (USA)", "beta"}, {"Pack (USA)", "pack", {"Alpha", "Beta"}}});
  selection_test::ConsoleCapture capture;
  // Called directly, since the capture inside run would take the output that this test reads.
  choose_compilation(input.compilations, std::move(input.groups), config, false);
  const std::string text = capture.text();
  EXPECT_NE(text.find("Stage: Compilations"), std::string::npos);
  EXPECT_NE(text.find("Comparing titles with alpha short name"), std::string::npos);
  EXPECT_NE(text.find("ACTION: Tie breaker, remove the compilation title:"), std::string::npos);
  EXPECT_EQ(text.find("Comparing titles with beta short name"), std::string::npos) << "beta holds no traced title";
  EXPECT_NE(text.find("ACTION: Compilation clone assignments"), std::string::npos);
  EXPECT_NE(text.find("+ [1G1R title]\tAlpha (USA)\n└ [clone]\tPack (USA)"), std::string::npos) << text;
  // Beta (USA) is a winner as well, but it is not traced and the pack is listed under Alpha, so it
  // has no entry in the report.
  EXPECT_EQ(text.find("+ [1G1R title]\tBeta (USA)"), std::string::npos);
}

}  // namespace
