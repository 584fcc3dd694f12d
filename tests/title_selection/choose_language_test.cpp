/*
 * Checks the two language steps. choose_language compares titles in pairs: the main language order
 * comes first, then fallbacks by region order, by implied languages and by number of languages.
 * Its cases go through run_cases, where each one changes a fresh configuration and may mark titles
 * as supersets. choose_language_top instead works on whole short names, and removes the titles
 * that lack the top language it is handed for their short name. Both are run in the given and the
 * reversed order, and their trace output is checked apart.
 */
#include "modules/title_selection/choose_language.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

// Order entries are patterns, not plain codes: this one accepts En, En-US and En-GB. The groups
// are non-capturing, and the trace prints the pattern as written here.
const std::string EN = "En(?:-US|-GB)?";
const std::string FR = "Fr(?:-CA)?";
const std::string ZH = "Zh(?:-Hans|-Hant)?";

// Implied languages of only a few regions, so that the implied list decides nothing unless a
// case wants it to.
void few_implied_languages(Config& config) {
  // The order of the entries counts, since the implied languages are tried in the order of this
  // map. The assignment replaces the whole map, so additions must come after the call.
  config.languages_implied = {{"Europe", {"En"}}, {"France", {"Fr"}}, {"Japan", {"Ja"}}, {"USA", {"En"}}};
}

struct Case {
  std::string label;
  Strings names;
  // Changes the default configuration for one case; null leaves it as it is.
  std::function<void(Config&)> settings;
  // True for the first pass, which stops at the first order entry that both titles have; false for
  // the second, which goes on to later entries.
  bool first_time;
  Strings survivors;  // sorted
  // Full names of the titles to mark as supersets; empty by default, so that most cases can leave
  // it out.
  std::set<std::string> supersets = {};
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = tie_break_test::make_config();
    // Calling an empty std::function throws, hence the test for the cases that pass nullptr.
    if (c.settings) c.settings(config);
    // The second function runs on the titles before the step, and sets the superset mark to true
    // or false for each of them.
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_language(set, config, false, c.first_time); },
        [&](DatNode& title) { title.is_superset = c.supersets.contains(title.full_name); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseLanguage, MainOrderFirstAndSecondPass) {
  // Both titles have En and Fr, and they differ only in De against Zh. With the order En, Fr, De,
  // Zh the second pass passes over two shared entries and decides at De for the first title.
  const Strings three_each = {"Game (Europe) (En,Fr,De)", "Game (Europe) (En,Fr,Zh)"};
  auto en_fr_de_zh = [](Config& config) { config.language_order_user = {EN, FR, "De", ZH}; };
  // Leaves every list without De and Zh: both orders end after Fr, and the implied languages are
  // En, Fr and Ja. Only the count remains, and it is three against three.
  auto en_fr = [](Config& config) {
    config.language_order_user = {EN, FR};
    config.region_order_languages_user = {EN, FR};
    few_implied_languages(config);
  };
  run_cases({
      // En is in both: the first pass ends the pair, and no fallback (which would prefer De) runs.
      {"first pass stops at a shared entry", three_each, en_fr_de_zh, true, {three_each[0], three_each[1]}},
      {"second pass looks further down", three_each, en_fr_de_zh, false, {three_each[0]}},
      {"second pass undecided falls back and the count ties", three_each, en_fr, false, {three_each[0], three_each[1]}},
      {"second pass undecided, implied list decides",
       three_each,
       [&](Config& config) {
         // Must run before the next line, as it replaces the implied map and would wipe out the
         // entry for Germany. With De at the end of that map, the title with De wins.
         en_fr(config);
         config.languages_implied["Germany"] = {"De"};
       },
       false,
       {three_each[0]}},
      {"entry in one title only",
       {"Game (Europe) (Fr,De)", "Game (Europe) (En,De)"},
       en_fr_de_zh,
       true,
       {"Game (Europe) (En,De)"}},
      {"later entry decides when earlier ones are in neither",
       {"Game (Japan) (Fr)", "Game (Japan) (De)"},
       en_fr_de_zh,
       true,
       {"Game (Japan) (Fr)"}},
  });
}

TEST(ChooseLanguage, FallbacksWhenTheMainComparisonDoesNotApply) {
  // The superset cases come as a pair: with different primary regions the main order is skipped
  // and the superset mark blocks the fallbacks, so both stay; with the same region the main order
  // still removes the superset.
  run_cases({
      // Different primary regions skip the main order (Ja first) and use the fallback (En first).
      {"different primary regions",
       {"Game (Japan)", "Game (USA)"},
       [](Config& config) {
         // If the main order were used, Ja would keep the Japanese title. The American one
         // surviving shows that the fallback order decided.
         config.language_order_user = {"Ja", EN};
       },
       true,
       {"Game (USA)"}},
      {"a title without languages", {"Game (World)", "Game (World) (En)"}, nullptr, true, {"Game (World) (En)"}},
      {"a superset is decided only by the main comparison",
       {"Game (Japan)", "Game (USA)"},
       nullptr,
       true,
       {"Game (Japan)", "Game (USA)"},
       {"Game (Japan)"}},
      {"the main comparison still decides a superset pair",
       {"Game (Europe) (Ja)", "Game (Europe) (En)"},
       nullptr,
       true,
       {"Game (Europe) (En)"},
       {"Game (Europe) (Ja)"}},
      {"language count",
       {"Game (Europe) (En)", "Game (USA) (En,Pl)"},
       few_implied_languages,
       true,
       {"Game (USA) (En,Pl)"}},
      {"equal counts decide nothing",
       {"Game (Europe) (En,Sv)", "Game (USA) (En,Pl)"},
       few_implied_languages,
       true,
       {"Game (Europe) (En,Sv)", "Game (USA) (En,Pl)"}},
      {"implied list in its map order",
       {"Game (Korea) (Ko)", "Game (Taiwan) (Zh)"},
       [](Config& config) {
         // Neither title has En, so the region order decides nothing and the implied languages are
         // reached.
         config.region_order_languages_user = {EN};
         // Deliberately not alphabetical: Taiwan comes first, so Zh is tried before Ko. The next
         // case swaps the two and expects the other title, which pins down that the map keeps its
         // insertion order.
         config.languages_implied = {{"Taiwan", {"Zh"}}, {"Korea", {"Ko"}}, {"China", {"Zh"}}};
       },
       true,
       {"Game (Taiwan) (Zh)"}},
      {"implied list in the other map order",
       {"Game (Korea) (Ko)", "Game (Taiwan) (Zh)"},
       [](Config& config) {
         config.region_order_languages_user = {EN};
         config.languages_implied = {{"Korea", {"Ko"}}, {"Taiwan", {"Zh"}}};
       },
       true,
       {"Game (Korea) (Ko)"}},
  });
}

TEST(ChooseLanguage, OrdersComeFromTheSystemSettingsWhenTheyOverride) {
  // The marker stands first in a system list. With "true" the list replaces the user's order; with
  // "false" it is ignored.
  const SettingsEntry marker_true = SettingsEntry::map("override", "true");
  const SettingsEntry marker_false = SettingsEntry::map("override", "false");
  run_cases({
      {"system language order overrides",
       {"Game (Europe) (En)", "Game (Europe) (Fr)"},
       [&](Config& config) {
         // The default order has En before Fr, so the French title can win only if this list is
         // really used.
         config.system_language_order_user = {marker_true, SettingsEntry::text(FR)};
       },
       true,
       {"Game (Europe) (Fr)"}},
      {"system language order without the marker is ignored",
       {"Game (Europe) (En)", "Game (Europe) (Fr)"},
       [&](Config& config) {
         config.system_language_order_user = {marker_false, SettingsEntry::text(FR)};
       },
       true,
       {"Game (Europe) (En)"}},
      {"system region order gives the main order",
       {"Game (Europe) (En)", "Game (Europe) (Fr)"},
       [&](Config& config) {
         // The language list is switched off by its marker, so its En must not count. The order
         // then comes from the languages of the system regions, France before USA, and Fr wins.
         config.system_language_order_user = {marker_false, SettingsEntry::text(EN)};
         config.system_region_order_user = {marker_true, SettingsEntry::text("France"), SettingsEntry::text("USA")};
       },
       true,
       {"Game (Europe) (Fr)"}},
      {"system region order gives the fallback order",
       {"Game (USA)", "Game (France)"},
       [&](Config& config) {
         // Different primary regions lead to the fallback order. The made-up region in the middle
         // must not upset the building of that order.
         config.system_region_order_user = {marker_true, SettingsEntry::text("France"), SettingsEntry::text("Atlantis"),
                                            SettingsEntry::text("USA")};
       },
       true,
       {"Game (France)"}},
      {"no language table: no main order and no fallback order",
       {"Game (Europe) (Fr)", "Game (Europe) (En)"},
       [&](Config& config) {
         // Without this table neither order can be built, so the implied languages decide. France
         // comes first there, and Fr wins although the default order would keep En.
         config.languages_filter.clear();
         config.languages_implied = {{"France", {"Fr"}}, {"USA", {"En"}}};
       },
       true,
       {"Game (Europe) (Fr)"}},
  });
}

TEST(ChooseLanguage, TraceShowsTheOrderAndLanguageLines) {
  Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (Europe) (Fr,De)", "Game (Europe) (En,De)"});
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_language(set, config, true);
  const std::string text = capture.text();
  // The message is wrapped at the console width; compare it with its line breaks as blanks.
  std::string flat = text;
  // Only this copy is flattened. The searches for title lines below use the unchanged text,
  // because they contain real line breaks.
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_NE(flat.find("REF0029: Compare languages User language order: En(?:-US|-GB)?, Ja, Fr(?:-CA)?, De"),
            std::string::npos)
      << text;
  // Languages are shown sorted, so (En,De) appears as (De,En). The seven characters and 23 blanks
  // fill a column of 30.
  EXPECT_NE(text.find("+ Keeping:  (De,En)" + std::string(23, ' ') + " [game] Game (Europe) (En,De)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("- Removing: (De,Fr)" + std::string(23, ' ') + " [game] Game (Europe) (Fr,De)\n"),
            std::string::npos)
      << text;
}

TEST(ChooseLanguageTop, KeepsTheTitlesWithTheirShortNamesTopLanguage) {
  const Config config = tie_break_test::make_config();
  struct TopCase {
    std::string label;
    Strings names;
    ShortNameTopLanguages tops;
    Strings survivors;  // sorted
  };
  // A short name with a single title is left alone, but one with several can lose them all: the
  // Japanese and French games both lack En and both go. The languages are matched as one joined
  // text, so "DeEn" finds a title with De and En but not one with En alone.
  const TopCase cases[] = {
      {"one title stays whatever its languages", {"Game (Japan)"}, {{"game", 0, EN}}, {"Game (Japan)"}},
      {"titles without the top language go",
       {"Game (Japan)", "Game (USA)", "Game (Europe) (De,En)"},
       {{"game", 0, EN}},
       {"Game (Europe) (De,En)", "Game (USA)"}},
      {"every title of a short name may go",
       {"Game (Japan)", "Game (France)", "Other (USA)"},
       {{"game", 0, EN}, {"other", 0, EN}},
       {"Other (USA)"}},
      {"an empty top language removes nothing",
       {"Game (Japan)", "Game (USA)"},
       {{"game", 1, ""}},
       {"Game (Japan)", "Game (USA)"}},
      {"short names without a triple are left alone",
       {"Game (Japan)", "Other (Japan)"},
       {{"game", 0, "Ja"}},
       {"Game (Japan)", "Other (Japan)"}},
      {"languages are searched joined with no separator",
       {"Game (Europe) (De,En)", "Game (Europe) (En)"},
       {{"game", 0, "DeEn"}},
       {"Game (Europe) (De,En)"}},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [forward, backward] =
        survivors_both_orders(config, c.names, [&](TitleSet& set) { choose_language_top(set, c.tops, false); });
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChooseLanguageTop, WorksPerShortNameWithoutAnEquivalenceTest) {
  // A demo and a BIOS title are never equivalent to anything, yet they go like any other
  // title of the short name that lacks the top language.
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Game (Japan)", "Game (USA)", "Game (Europe)"});
  // The set built below shares these titles, so the marks set through the pointers are seen by the
  // step.
  made[1]->is_demo = true;
  made[2]->categories = {"BIOS"};
  TitleSet set(made.begin(), made.end());
  choose_language_top(set, {{"game", 0, "Ja"}}, false);
  EXPECT_EQ(tie_break_test::names_of(set), (Strings{"Game (Japan)"}));
}

TEST(ChooseLanguageTop, TraceListsTheTriplesThenKeptAndRemovedTitles) {
  const Config config = tie_break_test::make_config();
  const auto made = tie_break_test::titles(config, {"Other (Japan)", "Game (USA)", "Game (Japan)"});
  TitleSet set(made.begin(), made.end());
  // Handed over with "other" first, yet the trace lists "game" first, as the output is sorted.
  const ShortNameTopLanguages tops = {{"other", 1, "Ja"}, {"game", 0, EN}};
  tie_break_test::ConsoleCapture capture;
  choose_language_top(set, tops, true);
  const std::string text = capture.text();
  // Game (Japan) is removed although Ja is a top language here, because that holds for "other" and
  // its own short name asks for En. The text must match to the blank.
  const std::string expected =
      "Highest language priority per short name:\n\n"
      "• game | (0) " +
      EN +
      "\n"
      "• other | (1) Ja\n"
      "\nTitles that match the highest language priority:\n\n"
      "+ Keeping: (En)" +
      std::string(16, ' ') +
      " [game] Game (USA)\n"
      "+ Keeping: (Ja)" +
      std::string(16, ' ') +
      " [other] Other (Japan)\n"
      "- Removing: (Ja)" +
      std::string(16, ' ') + "[game] Game (Japan)\n";
  EXPECT_NE(text.find("REF0015: Highest language priority titles:"), std::string::npos) << text;
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // The set itself is not sorted by the step: the survivors keep the order in which they were
  // inserted.
  EXPECT_EQ(tie_break_test::names_of(set), (Strings{"Other (Japan)", "Game (USA)"}));
}

}  // namespace
