/*
 * Checks which title of a group becomes the parent of the others, by running choose_1g1r on small
 * sets of titles and comparing the cloneof values it leaves on the shared records. The table tests
 * hand their cases to check_case, which works out the expected parent of each title and calls
 * run_group twice, with the titles created in listed and in reversed order, so that a choice
 * resting on creation order fails. The test of compilation mode calls run_group itself. Later
 * tests do without these helpers to look at potential parents, a large group, production_retail
 * and the trace output.
 */
#include "modules/title_selection/choose_1g1r.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modules/titletools.hpp"
#include "title_selection/selection_test_support.hpp"

namespace {

using selection_test::Strings;
using Clones = std::map<std::string, std::string>;

// One group: its names, the settings to use and the expected parent of every clone (every
// name not listed is expected to stay a parent).
struct Case {
  std::string label;
  Strings names;
  // Both sides are full names, except that a numbered case gives the parent by its numbered name,
  // since that is what cloneof then holds.
  Clones clones;
  // Changes the config before titles are made from it; left empty, the settings of make_config
  // stand.
  std::function<void(Config&)> configure = {};
  // Called on each title of the group right after it is made, so a function meant for one title
  // must check full_name itself.
  std::function<void(DatNode&)> adjust = {};
  bool is_numbered = false;
};

// Builds the group with the titles created in `order` (indexes into the names), runs the
// choice, and returns every title's cloneof by full name.
Clones run_group(const Config& config, const Case& c, const std::vector<std::size_t>& order,
                 bool is_compilations = false) {
  // Slots follow the order of c.names whatever the creation order, so made[0] is the first listed
  // name in both runs.
  std::vector<DatNodePtr> made(c.names.size());
  for (std::size_t index : order) {
    made[index] = selection_test::title(config, c.names[index]);
    // The number comes from the index in the list, not from the creation order: index 1 gives
    // "0011 - Game (USA)", the parent that the numbered case expects in both runs.
    if (c.is_numbered) made[index]->numbered_name = "00" + std::to_string(index + 10) + " - " + c.names[index];
    if (c.adjust) c.adjust(*made[index]);
  }
  const TitleSet group(made.begin(), made.end());
  PotentialParents potential_parents;
  const TitleGroups result = choose_1g1r(config, c.is_numbered, potential_parents, false, is_compilations, group);
  // The ASSERT macros need a void function, so EXPECT is used here. The code therefore goes on
  // after a failure, and the result has to be tested for being empty before begin() is read.
  EXPECT_EQ(result.size(), 1u);
  if (!result.empty()) {
    EXPECT_EQ(result.begin()->first, made.front()->group_name);
    EXPECT_EQ(result.begin()->second, group) << "the group keeps exactly its members";
  }
  // The superset argument above is false, so the parents must go into cloneof and leave this map
  // untouched.
  EXPECT_TRUE(potential_parents.empty());
  Clones clones;
  // The set shares its records with made, so the cloneof values written by the choice are read
  // back here; a parent shows up with an empty string.
  for (const DatNodePtr& title : made) clones[title->full_name] = title->cloneof;
  return clones;
}

// Runs a case in creation order and in reverse creation order.
void check_case(const Case& c) {
  SCOPED_TRACE(c.label);
  // A new config for each case keeps the changes of one case from reaching the next. It is changed
  // before the first title is made, because title() takes the config as input.
  Config config = selection_test::make_config();
  if (c.configure) c.configure(config);
  Clones expected;
  for (const std::string& name : c.names) {
    // This title serves to get the full_name under which run_group will report the name; the group
    // itself is built from other records.
    const auto made = selection_test::title(config, name);
    auto found = c.clones.find(made->full_name);
    // Unlisted names enter the map with an empty parent, so the comparison also fails when a title
    // becomes a clone that the case does not mention.
    expected[made->full_name] = found == c.clones.end() ? "" : found->second;
  }
  std::vector<std::size_t> order(c.names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  EXPECT_EQ(run_group(config, c, order), expected) << "creation order as listed";
  // Names, slots and expected parents stay the same, so a result that differs from the first run
  // depends on the order in which the records were made.
  std::reverse(order.begin(), order.end());
  EXPECT_EQ(run_group(config, c, order), expected) << "creation order reversed";
}

// Makes the named title a superset that competes with the base game: with short_name and
// group_name both set to "game", "Game Plus (USA)" is compared with "Game (USA)" instead of
// standing as a game of its own.
void set_superset(DatNode& title, const std::string& full_name, const std::string& short_name, int priority = 1) {
  // The adjust function runs on the whole group, so the other titles must leave here unchanged.
  if (title.full_name != full_name) return;
  title.is_superset = true;
  title.short_name = short_name;
  title.group_name = short_name;
  title.clonelist_priority = priority;
}

// Region choices work per short name. Disc tags keep short names apart, so four titles over two
// regions and two discs give two parents, and each Europe disc becomes a clone of the USA disc
// with the same number. The two Brazil titles show the limit: with neither in the region order no
// choice is made, and the revision does not count.
TEST(Choose1g1r, RegionsAndWorld) {
  // Entries fill the Case fields by position, so an entry that needs a later field writes {} for
  // those before it. The numbered case does this for configure and adjust; empty functions test
  // false and are skipped.
  const Case cases[] = {
      {"one title", {"Game (USA)"}, {}},
      {"different short names are all parents",
       {"Game (USA) (Disc 1)", "Game (USA) (Disc 2)", "Game (Europe) (Disc 3)"},
       {}},
      {"USA before World in the order: region priority keeps both, the region order decides",
       {"Game (World) (En,Ja)", "Game (USA)"},
       {{"Game (World) (En,Ja)", "Game (USA)"}}},
      {"World before USA in the order: the region priority decides",
       {"Game (World) (En,Ja)", "Game (USA)"},
       {{"Game (USA)", "Game (World) (En,Ja)"}},
       [](Config& config) {
         // The titles are those of the case before, with World moved to the front: the parent
         // changes from Game (USA) to Game (World) (En,Ja).
         config.region_order_user = {"World", "USA", "Europe", "Japan"};
       }},
      {"USA, Europe and World: USA first",
       {"Game (Europe) (En,Fr,De)", "Game (World) (En,Ja)", "Game (USA)"},
       {{"Game (Europe) (En,Fr,De)", "Game (USA)"}, {"Game (World) (En,Ja)", "Game (USA)"}}},
      {"a promoted World edition beats USA through the World editions step",
       {"Game (USA)", "Game (World) (En,Ja) (Collector's Edition)"},
       {{"Game (USA)", "Game (World) (En,Ja) (Collector's Edition)"}}},
      {"a modern World release loses to the retail release",
       {"Game (USA)", "Game (World) (En,Ja) (Switch Online)"},
       {{"Game (World) (En,Ja) (Switch Online)", "Game (USA)"}}},
      {"with the modern preference the modern World release wins",
       {"Game (USA)", "Game (World) (En,Ja) (Switch Online)"},
       {{"Game (USA)", "Game (World) (En,Ja) (Switch Online)"}},
       [](Config& config) { config.user_input.modern = true; }},
      {"a region outside the order never enters a split, but becomes a clone of an equivalent winner",
       {"Game (Brazil)", "Game (USA)"},
       {{"Game (Brazil)", "Game (USA)"}}},
      {"titles all outside the order stay parents", {"Game (Brazil)", "Game (Brazil) (Rev 1)"}, {}},
      {"each disc gets its own parent",
       {"Game (Europe) (Disc 1)", "Game (USA) (Disc 2)", "Game (USA) (Disc 1)", "Game (Europe) (Disc 2)"},
       {{"Game (Europe) (Disc 1)", "Game (USA) (Disc 1)"}, {"Game (Europe) (Disc 2)", "Game (USA) (Disc 2)"}}},
      {"numbered DAT: clones name the numbered name",
       {"Game (Europe)", "Game (USA)"},
       {{"Game (Europe)", "0011 - Game (USA)"}},
       {},
       {},
       true},
  };
  for (const Case& c : cases) check_case(c);
}

// Versions are not read as decimal fractions: v1.10 must beat v1.1, although 1.10 and 1.1 are the
// same number. A version outranks a revision tag, so v1.1 beats v1.0 (Rev 2), and the revision
// counts once the versions are equal. For betas and prototypes the release status comes before the
// region, so Game (Japan) beats Game (USA) (Proto), whereas an unlicensed USA title loses to
// Europe only when demote_unl is set.
TEST(Choose1g1r, VersionsAndDumps) {
  // Demos hold a contest of their own: the Europe demo becomes a clone of the USA demo, while the
  // retail Game (USA) in the same group gets no clone. The two BIOS titles both stay parents
  // although their regions differ.
  const Case cases[] = {
      {"the highest revision wins",
       {"Game (USA) (Rev 1)", "Game (USA)", "Game (USA) (Rev 2)"},
       {{"Game (USA)", "Game (USA) (Rev 2)"}, {"Game (USA) (Rev 1)", "Game (USA) (Rev 2)"}}},
      {"with the oldest preference the original wins",
       {"Game (USA) (Rev 1)", "Game (USA)", "Game (USA) (Rev 2)"},
       {{"Game (USA) (Rev 1)", "Game (USA)"}, {"Game (USA) (Rev 2)", "Game (USA)"}},
       [](Config& config) { config.user_input.oldest = true; }},
      {"the highest version wins",
       {"Game (Europe) (v1.1)", "Game (Europe) (v1.0)", "Game (Europe) (v1.10)"},
       {{"Game (Europe) (v1.0)", "Game (Europe) (v1.10)"}, {"Game (Europe) (v1.1)", "Game (Europe) (v1.10)"}}},
      {"a revision of a version beats the version without it",
       {"Game (USA) (v3.00) (Rev 1)", "Game (USA, Canada) (v3.00)"},
       {{"Game (USA, Canada) (v3.00)", "Game (USA) (v3.00) (Rev 1)"}}},
      {"a higher version with a revision beats a lower version with a revision",
       {"Game (USA) (v1.1) (Rev 1)", "Game (USA) (v1.2) (Rev 1)"},
       {{"Game (USA) (v1.1) (Rev 1)", "Game (USA) (v1.2) (Rev 1)"}}},
      {"the higher version wins over a revision tag of a lower version",
       {"Game (USA) (v1.0) (Rev 2)", "Game (USA) (v1.1)"},
       {{"Game (USA) (v1.0) (Rev 2)", "Game (USA) (v1.1)"}}},
      {"retail beats a beta of the same region",
       {"Game (USA) (Beta)", "Game (USA)"},
       {{"Game (USA) (Beta)", "Game (USA)"}}},
      {"a retail release of a later region beats a beta of the first region",
       {"Game (USA) (Beta)", "Game (Europe)"},
       {{"Game (USA) (Beta)", "Game (Europe)"}}},
      {"a retail release beats a prototype across regions",
       {"Game (USA) (Proto)", "Game (Japan)"},
       {{"Game (USA) (Proto)", "Game (Japan)"}}},
      {"the later dated prototype wins",
       {"Game (USA) (Proto) (1999-02-01)", "Game (USA) (Proto) (1999-06-30)"},
       {{"Game (USA) (Proto) (1999-02-01)", "Game (USA) (Proto) (1999-06-30)"}}},
      {"a licensed release beats an unlicensed one of the same region",
       {"Game (USA) (Unl)", "Game (USA)"},
       {{"Game (USA) (Unl)", "Game (USA)"}}},
      {"without the demotion an unlicensed USA release beats Europe",
       {"Game (USA) (Unl)", "Game (Europe) (En,Fr)"},
       {{"Game (Europe) (En,Fr)", "Game (USA) (Unl)"}}},
      {"with the demotion of unlicensed releases Europe wins",
       {"Game (USA) (Unl)", "Game (Europe) (En,Fr)"},
       {{"Game (USA) (Unl)", "Game (Europe) (En,Fr)"}},
       [](Config& config) { config.user_input.demote_unl = true; }},
      {"demos compete only with demos",
       {"Game (USA) (Demo)", "Game (Europe) (Demo)", "Game (USA)"},
       {{"Game (Europe) (Demo)", "Game (USA) (Demo)"}}},
      {"BIOS titles are never compared", {"[BIOS] Console (Japan)", "[BIOS] Console (USA)"}, {}},
      {"the video order prefers NTSC to PAL",
       {"Game (Europe) (PAL)", "Game (Europe) (NTSC)"},
       {{"Game (Europe) (PAL)", "Game (Europe) (NTSC)"}}},
  };
  for (const Case& c : cases) check_case(c);
}

// Several cases come in pairs that use the same titles and change one setting, which shows that
// the setting alone turns the result. With oldest, the budget edition loses to the original; with
// region_bias, Europe (Fr,De) beats Japan (En,Ja), which otherwise wins through its language.
TEST(Choose1g1r, EditionsLanguagesAndFlags) {
  // The flag goes on the title that would lose to (Rev 1). It can win only if RetroAchievements
  // are looked at before the revision, which the two cases using this function expect with the
  // preference and not without it.
  const auto retro_original = [](DatNode& title) {
    if (title.full_name == "Game (USA)") title.is_retroachievement = true;
  };
  // In the priority case 1 beats 2 although the title with 2 has the higher revision, so the
  // clone-list priority comes first. In the last case a string sorts before a longer one that
  // extends it, so "Game (USA) (Evercade)" is the higher name and wins over "Game (USA)".
  const Case cases[] = {
      {"a budget edition is kept over the original",
       {"Game (USA)", "Game (USA) (Greatest Hits)"},
       {{"Game (USA)", "Game (USA) (Greatest Hits)"}}},
      {"with the oldest preference the original is kept over the budget edition",
       {"Game (USA)", "Game (USA) (Greatest Hits)"},
       {{"Game (USA) (Greatest Hits)", "Game (USA)"}},
       [](Config& config) { config.user_input.oldest = true; }},
      {"a budget edition given by a regular expression",
       {"Game (Japan) (PlayStation the Best)", "Game (Japan)"},
       {{"Game (Japan)", "Game (Japan) (PlayStation the Best)"}}},
      {"a rental release is demoted",
       {"Game (Japan) (Rental)", "Game (Japan)"},
       {{"Game (Japan) (Rental)", "Game (Japan)"}}},
      {"an English release beats a Japanese one within Japan",
       {"Game (Japan)", "Game (Japan) (En)"},
       {{"Game (Japan)", "Game (Japan) (En)"}}},
      {"the short name's top language beats a higher region",
       {"Game (Europe) (Fr,De)", "Game (Japan) (En,Ja)"},
       {{"Game (Europe) (Fr,De)", "Game (Japan) (En,Ja)"}}},
      {"with the region bias the higher region wins instead",
       {"Game (Europe) (Fr,De)", "Game (Japan) (En,Ja)"},
       {{"Game (Japan) (En,Ja)", "Game (Europe) (Fr,De)"}},
       [](Config& config) { config.user_input.region_bias = true; }},
      {"RetroAchievements ignored without the preference",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {{"Game (USA)", "Game (USA) (Rev 1)"}},
       {},
       retro_original},
      {"RetroAchievements decide first with the preference",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {{"Game (USA) (Rev 1)", "Game (USA)"}},
       [](Config& config) { config.user_input.retroachievements = true; },
       retro_original},
      {"the smaller clone-list priority wins",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {{"Game (USA) (Rev 1)", "Game (USA)"}},
       {},
       [](DatNode& title) { title.clonelist_priority = title.full_name == "Game (USA)" ? 1 : 2; }},
      {"equal titles but for an ignored tag: the higher full name wins",
       {"Game (USA)", "Game (USA) (Evercade)"},
       {{"Game (USA)", "Game (USA) (Evercade)"}}},
  };
  for (const Case& c : cases) check_case(c);
}

// Supersets keep their own full name but take the short name of the base game, so they meet its
// titles in one choice. Without region_bias the Japanese superset becomes the parent of the USA
// and Europe titles; with it the USA title wins and the superset becomes a clone.
TEST(Choose1g1r, Supersets) {
  const auto plus_in_japan = [](DatNode& title) { set_superset(title, "Game Plus (Japan) (En,Ja)", "game"); };
  // The priorities are set against the region order: 2 beats 3, so the Europe superset wins
  // although the other one is a USA title.
  const auto two_supersets = [](DatNode& title) {
    set_superset(title, "Game Plus (USA)", "game", 3);
    set_superset(title, "Game Deluxe (Europe) (En,Fr)", "game", 2);
  };
  const Case cases[] = {
      {"a superset takes the place of the equivalent titles of every region",
       {"Game (USA)", "Game (Europe)", "Game Plus (Japan) (En,Ja)"},
       {{"Game (USA)", "Game Plus (Japan) (En,Ja)"}, {"Game (Europe)", "Game Plus (Japan) (En,Ja)"}},
       {},
       plus_in_japan},
      {"with the region bias the superset competes by region priority",
       {"Game (USA)", "Game (Europe)", "Game Plus (Japan) (En,Ja)"},
       {{"Game (Europe)", "Game (USA)"}, {"Game Plus (Japan) (En,Ja)", "Game (USA)"}},
       [](Config& config) { config.user_input.region_bias = true; },
       plus_in_japan},
      {"of two supersets the smaller clone-list priority wins",
       {"Game (USA)", "Game Plus (USA)", "Game Deluxe (Europe) (En,Fr)"},
       {{"Game (USA)", "Game Deluxe (Europe) (En,Fr)"}, {"Game Plus (USA)", "Game Deluxe (Europe) (En,Fr)"}},
       {},
       two_supersets},
      {"with the oldest preference the superset loses within its region",
       {"Game (USA)", "Game Plus (USA)"},
       {{"Game Plus (USA)", "Game (USA)"}},
       [](Config& config) { config.user_input.oldest = true; },
       [](DatNode& title) { set_superset(title, "Game Plus (USA)", "game"); }},
  };
  for (const Case& c : cases) check_case(c);
}

// The outcome is the reverse of the ordinary mode. There the Evercade title becomes the parent of
// Game (USA); here Game (USA) is the parent of the Evercade title, and in the second case of the
// Europe title too.
TEST(Choose1g1r, CompilationModeKeepsTheLowerOfTitlesThatOnlyTheNameSeparates) {
  Config config = selection_test::make_config();
  // Nothing but the full names tells them apart, so both survive the chain (which skips the
  // highest-name step in this mode); the lower full name then stays, so that neither winner
  // becomes the other's clone.
  const Case cases[] = {
      {"two titles", {"Game (USA) (Evercade)", "Game (USA)"}, {{"Game (USA) (Evercade)", "Game (USA)"}}},
      {"three titles of two regions",
       {"Game (USA) (Evercade)", "Game (Europe) (Evercade)", "Game (USA)"},
       {{"Game (USA) (Evercade)", "Game (USA)"}, {"Game (Europe) (Evercade)", "Game (USA)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Clones expected;
    // The listed names serve as keys as they stand, so they must equal the full_name that title()
    // gives. at() would throw for a missing key, hence the test with contains() before it.
    for (const std::string& name : c.names) expected[name] = c.clones.contains(name) ? c.clones.at(name) : "";
    std::vector<std::size_t> order(c.names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The last argument turns compilation mode on. check_case leaves it false, which is why this
    // test has its own loop.
    EXPECT_EQ(run_group(config, c, order, true), expected) << "creation order as listed";
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(run_group(config, c, order, true), expected) << "creation order reversed";
  }
}

// In the first case v1.1 beats (En) (Rev 1) within Japan and takes the English title out. Neither
// v1.1 nor the Germany title has the top language, so removing titles that lack it would leave no
// parent at all; v1.1 must stay and take both others as clones. In the last case the USA title
// still has that language, so the other three go to it.
TEST(Choose1g1r, EveryGameEndsWithOneParent) {
  const auto retro = [](const std::string& full_name) {
    // full_name is captured by value because the returned function outlives the reference
    // parameter. The assignment also writes false to the other titles, so the flag sits on the
    // named title alone.
    return [full_name](DatNode& title) { title.is_retroachievement = title.full_name == full_name; };
  };
  // The flag set by retro counts only with this preference, so the case with the discs needs both
  // functions.
  const auto with_retro = [](Config& config) { config.user_input.retroachievements = true; };
  // The top language of a short name comes from all its titles, also from one that an earlier
  // step takes out; the titles that are left may then all lack it.
  const Case cases[] = {
      {"the title with the top language lost to a version; the rest still get a parent",
       {"X (Japan) (En) (Rev 1)", "X (Japan) (v1.1)", "X (Germany)"},
       {{"X (Japan) (En) (Rev 1)", "X (Japan) (v1.1)"}, {"X (Germany)", "X (Japan) (v1.1)"}}},
      {"the title with the top language lost to a RetroAchievements title beside another disc",
       {"X (Japan) (En,Ja) (Disc 1)", "X (Japan) (Disc 1)", "X (Germany) (Disc 1)", "X (USA) (Disc 2)"},
       {{"X (Japan) (En,Ja) (Disc 1)", "X (Japan) (Disc 1)"}, {"X (Germany) (Disc 1)", "X (Japan) (Disc 1)"}},
       with_retro,
       retro("X (Japan) (Disc 1)")},
      {"a game that keeps a title with the top language still loses the others",
       {"X (Japan) (En) (Rev 1)", "X (Japan) (v1.1)", "X (USA)", "X (Germany)"},
       {{"X (Japan) (En) (Rev 1)", "X (USA)"}, {"X (Japan) (v1.1)", "X (USA)"}, {"X (Germany)", "X (USA)"}}},
  };
  for (const Case& c : cases) check_case(c);
}

TEST(Choose1g1r, SupersetModeFillsPotentialParentsInsteadOfCloneof) {
  Config config = selection_test::make_config();
  const auto usa = selection_test::title(config, "Game (USA)");
  const auto europe = selection_test::title(config, "Game (Europe)");
  const auto plus = selection_test::title(config, "Game Plus (Japan) (En,Ja)");
  set_superset(*plus, "Game Plus (Japan) (En,Ja)", "game");
  // A value the choice would not produce from this group, so an overwritten or cleared cloneof
  // would be noticed.
  europe->cloneof = "Earlier Parent (USA)";
  const TitleSet group{usa, europe, plus};

  PotentialParents potential_parents;
  // A candidate with the winner's full name is already listed: the winner is not added again.
  const auto earlier_copy = selection_test::title(config, "Game Plus (Japan) (En,Ja)");
  // The copy is another record than plus but has the same full name, so this entry shows whether a
  // candidate is recognised by name or by record.
  potential_parents["Game (Europe)"].insert(earlier_copy);
  // The fourth argument selects superset mode; run_group passes false there.
  choose_1g1r(config, false, potential_parents, true, false, group);

  EXPECT_EQ(usa->cloneof, "");
  EXPECT_EQ(europe->cloneof, "Earlier Parent (USA)") << "superset mode sets no cloneof";
  EXPECT_EQ(plus->cloneof, "");
  // The map goes from a losing title's full name to the set of its possible parents. The winner
  // gets no entry, so three titles give two keys.
  ASSERT_EQ(potential_parents.size(), 2u);
  EXPECT_EQ(potential_parents.at("Game (Europe)"), TitleSet{earlier_copy});
  EXPECT_EQ(potential_parents.at("Game (USA)"), TitleSet{plus});
}

TEST(Choose1g1r, LargeGroupMatchesTheSameChoicesMadeGroupByGroup) {
  // One big group of many short names must give each short name the parent it gets alone.
  Config config = selection_test::make_config();
  // Positions matter: index 3 is the (Rev 1) title and index 4 the plain USA title, which the last
  // check relies on. Each form needs the {} mark, as find would otherwise return npos and replace
  // would throw.
  const Strings pattern = {"Game {} (Japan)",      "Game {} (Europe) (En,Fr,De)",
                           "Game {} (USA) (Beta)", "Game {} (USA) (Rev 1)",
                           "Game {} (USA)",        "Game {} (World) (En,Ja)"};
  // form is a copy, so the replacement leaves pattern unchanged; "Game {} (Japan)" with 150 gives
  // "Game 150 (Japan)".
  const auto name_of = [](std::string form, int n) { return form.replace(form.find("{}"), 2, std::to_string(n)); };
  std::vector<DatNodePtr> all;
  // Makes 300 * 6 = 1800 titles, number by number, the layout on which the index sum below rests.
  for (int n = 1; n <= 300; ++n)
    for (const std::string& form : pattern) all.push_back(selection_test::title(config, name_of(form, n)));
  PotentialParents unused;
  choose_1g1r(config, false, unused, false, false, TitleSet(all.begin(), all.end()));

  for (int n : {1, 150, 300}) {
    SCOPED_TRACE(n);
    std::vector<DatNodePtr> alone;
    // New records are needed, since the ones in all already carry the cloneof values of the big
    // run.
    for (const std::string& form : pattern) alone.push_back(selection_test::title(config, name_of(form, n)));
    choose_1g1r(config, false, unused, false, false, TitleSet(alone.begin(), alone.end()));
    for (std::size_t i = 0; i < alone.size(); ++i) {
      // Numbers start at 1 and take six slots each: n = 150 and i = 4 give 149 * 6 + 4 = 898, the
      // plain USA title of game 150.
      const DatNodePtr& big = all[static_cast<std::size_t>(n - 1) * pattern.size() + i];
      EXPECT_EQ(big->full_name, alone[i]->full_name);
      EXPECT_EQ(big->cloneof, alone[i]->cloneof) << big->full_name;
    }
    // Fixes one parent outright, since the comparison above would also pass if both runs assigned
    // no clones.
    EXPECT_EQ(alone[4]->cloneof, alone[3]->full_name) << "the revision wins the USA split";
  }
}

// Within a pair of the same short name, a title is removed when it alone holds a preproduction
// pattern. With (Alpha) (Beta) against (Alpha), the shared Alpha ends the pair, so the Beta tag
// that only the USA title has does not remove it.
TEST(ProductionRetail, FlagsTheOnlyTitleThatHoldsAPatternUntilBothHoldOne) {
  Config config = selection_test::make_config();
  const PatternTuple& preproduction = config.regex->preproduction;
  struct PRCase {
    std::string label;
    Strings names;
    // Must be listed in ascending string order, because the names left in the set are sorted
    // before the comparison.
    Strings survivors;
  };
  const PRCase cases[] = {
      {"a beta goes against a release", {"Game (USA) (Beta)", "Game (Europe)"}, {"Game (Europe)"}},
      {"both flagged by different patterns: neither goes",
       {"Game (USA) (Beta)", "Game (Europe) (Proto)"},
       {"Game (Europe) (Proto)", "Game (USA) (Beta)"}},
      {"a pattern both hold ends the pair",
       {"Game (USA) (Alpha) (Beta)", "Game (Europe) (Alpha)"},
       {"Game (Europe) (Alpha)", "Game (USA) (Alpha) (Beta)"}},
      {"different short names are not compared",
       {"Game (USA) (Beta)", "Other Game (Europe)"},
       {"Game (USA) (Beta)", "Other Game (Europe)"}},
      {"a removed title still decides later pairs, but is not removed twice",
       {"Game (USA) (Beta)", "Game (Europe)", "Game (Japan) (Proto)"},
       {"Game (Europe)"}},
  };
  for (const PRCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool reversed : {false, true}) {
      std::vector<DatNodePtr> made(c.names.size());
      for (std::size_t k = 0; k < c.names.size(); ++k) {
        // The second pass creates the titles from the back: with three names, k = 0 makes index 2
        // first.
        const std::size_t index = reversed ? c.names.size() - 1 - k : k;
        made[index] = selection_test::title(config, c.names[index]);
      }
      TitleSet set(made.begin(), made.end());
      // Removes titles from the set in place, so each pass needs a set of its own.
      production_retail(set, preproduction, false);
      Strings survivors;
      for (const DatNodePtr& title : set) survivors.push_back(title->full_name);
      std::sort(survivors.begin(), survivors.end());
      EXPECT_EQ(survivors, c.survivors) << (reversed ? "reversed" : "as listed");
    }
  }
}

TEST(Choose1g1r, TraceShowsTheStagesAndTheCloneReport) {
  Config config = selection_test::make_config();
  // The setting is a regular expression, hence the escaped parentheses, and it matches without
  // regard to case.
  config.user_input.trace = "game \\(usa\\)";
  const auto usa = selection_test::title(config, "Game (USA)");
  const auto usa_rev = selection_test::title(config, "Game (USA) (Rev 1)");
  const auto world = selection_test::title(config, "Game (World) (En,Ja)");
  const auto europe = selection_test::title(config, "Game (Europe) (En,Fr,De)");
  const auto japan_disc = selection_test::title(config, "Game (Japan) (Disc 2)");
  const TitleSet group{usa, usa_rev, world, europe, japan_disc};
  PotentialParents unused;
  // Must exist before the call, as it collects what the call prints.
  selection_test::ConsoleCapture console;
  choose_1g1r(config, false, unused, false, false, group);
  const std::string text = console.text();

  // The fragments are looked for one by one, so their order in the output is not checked. In the
  // clone report the last clone is marked with └ and those before it with ├. The Japanese disc has
  // a short name of its own and so appears as a parent.
  for (const std::string& expected :
       {std::string("Stage: Parent selection"), std::string("Group: game"),
        std::string("Region: USA | Group: game | Short name: game"), std::string("REF0001: Original unmodified group:"),
        std::string("REF0074: Only one title in this region"), std::string("Region: All [game]"),
        std::string("ACTION: Choose higher versions:"), std::string("REF0013: Cross region parents:"),
        std::string("REF0019: ACTION: Clone assignments"), std::string("+ [1G1R title]\tGame (USA) (Rev 1)"),
        std::string("├ [clone]\tGame (Europe) (En,Fr,De)"), std::string("├ [clone]\tGame (USA)"),
        std::string("└ [clone]\tGame (World) (En,Ja)"), std::string("+ [1G1R title]\tGame (Japan) (Disc 2)")}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // The World title meets the USA winner and the Japanese disc: the trace follows each pair.
  std::size_t meetings = 0;
  // Searching again from at + 1 counts each occurrence once, and npos ends the loop.
  for (std::size_t at = text.find("REF0140"); at != std::string::npos; at = text.find("REF0140", at + 1)) ++meetings;
  EXPECT_EQ(meetings, 2u);
  EXPECT_EQ(usa->cloneof, "Game (USA) (Rev 1)");
  EXPECT_EQ(world->cloneof, "Game (USA) (Rev 1)");
}

// Two titles of one game give the choice something to decide, so the silence comes from a trace
// pattern that matches neither name and not from an idle run.
TEST(Choose1g1r, NoTraceWithoutATracedTitle) {
  Config config = selection_test::make_config();
  config.user_input.trace = "another game";
  const TitleSet group{selection_test::title(config, "Game (USA)"), selection_test::title(config, "Game (Europe)")};
  PotentialParents unused;
  selection_test::ConsoleCapture console;
  choose_1g1r(config, false, unused, false, false, group);
  EXPECT_EQ(console.text(), "");
}

}  // namespace
