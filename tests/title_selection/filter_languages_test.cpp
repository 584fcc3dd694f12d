/*
 * Checks which language order is in force and what the language filter does with it. The first
 * test calls effective_language_order alone, on settings that mix user and system orders. The
 * others run filter_languages on title groups and compare the titles kept, the removal set, the
 * reason on each removed record and the console lines. Language entries are patterns searched in a
 * title's codes, so one entry can cover several regional variants.
 */
#include "modules/title_selection/filter_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_stage_test_support.hpp"
#include "modules/constants.hpp"

namespace {

using namespace filter_stage_test;

// These must equal the patterns in the shared settings character for character, since the order
// test compares pattern text and does not match codes.
const std::string EN = "En(?:-US|-GB)?";
const std::string FR = "Fr(?:-CA)?";

TEST(EffectiveLanguageOrder, UserOrderUnlessTheSystemOrderOverrides) {
  struct Case {
    std::string label;
    SettingsEntries system;
    // Tells languages named by the user for the system apart from those merely implied by its
    // regions; the list itself looks the same in both cases.
    bool system_languages_found;
    Strings expected;
  };
  // The marker travels inside the list as a map entry. It is never part of the resulting order,
  // and its position is free: the rows put it both first and last.
  const SettingsEntry marker_true = SettingsEntry::map(OVERRIDE_KEY, "true");
  const SettingsEntry marker_false = SettingsEntry::map(OVERRIDE_KEY, "false");
  // In the last row Ja and Ko come first, then the user's order adds only the English pattern
  // because Ja is already there. The program data then adds its remaining nine languages in its
  // own order, making twelve entries with no repeats.
  const Case cases[] = {
      {"no system order", {}, false, {EN, "Ja"}},
      {"system order without the marker", {SettingsEntry::text("De")}, false, {EN, "Ja"}},
      {"system order marked false", {SettingsEntry::text("De"), marker_false}, false, {EN, "Ja"}},
      {"system languages replace the user's",
       {marker_true, SettingsEntry::text("De"), SettingsEntry::text(FR)},
       true,
       {"De", FR}},
      // Only the implied languages of the system regions: the user's order and then every code of
      // the program data follow, each once.
      {"system order with implied languages only",
       {SettingsEntry::text("Ja"), SettingsEntry::text("Ko"), marker_true},
       false,
       {"Ja", "Ko", EN, FR, "De", "Es(?:-XL)?", "It", "Nl", "Sv", "Pt(?:-BR|-PT)?", "Ru", "Zh(?:-Hans|-Hant)?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = make_config();
    config.system_language_order_user = c.system;
    config.system_languages_user_found = c.system_languages_found;
    EXPECT_EQ(effective_language_order(config), c.expected);
  }
}

TEST(FilterLanguages, KeepsTitlesWithAWantedLanguageOrNoneAtAll) {
  struct Case {
    std::string label;
    Strings user_order;
    SettingsEntries system;
    bool system_languages_found;
    Strings kept;
  };
  // Languages: {En, Fr}, {De} (implied by Germany), {Ja} (implied by Japan), none, {Ko}, and a
  // code the program data does not know (set below).
  const Strings names = {"Quiz Night (Europe) (En,Fr)", "Quiz Night (Germany)", "Quiz Night (Japan)", "Mystery Title",
                         "Quiz Night (Korea)",          "Quiz Night (Asia)"};
  // A title without any language passes in every row. The pattern "^J" is no full code but is
  // found in "Ja", so the Japanese title stays, while the Korean one has no match and goes.
  const Case cases[] = {
      {"one of two languages is enough", {FR}, {}, false, {"Quiz Night (Europe) (En,Fr)", "Mystery Title"}},
      {"patterns are searched in the codes", {"^J"}, {}, false, {"Quiz Night (Japan)", "Mystery Title"}},
      {"system languages replace the user's",
       {FR},
       {SettingsEntry::map(OVERRIDE_KEY, "true"), SettingsEntry::text("De")},
       true,
       {"Quiz Night (Germany)", "Mystery Title"}},
      // A system order naming no language keeps every title with a language the program data knows.
      {"system order without languages",
       {FR},
       {SettingsEntry::text("Ja"), SettingsEntry::map(OVERRIDE_KEY, "true")},
       false,
       {"Quiz Night (Europe) (En,Fr)", "Quiz Night (Germany)", "Quiz Night (Japan)", "Mystery Title",
        "Quiz Night (Korea)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = make_config();
    config.language_order_user = c.user_order;
    config.system_language_order_user = c.system;
    config.system_languages_user_found = c.system_languages_found;
    TitleGroups groups;
    for (const std::string& name : names) {
      const DatNodePtr record = title(config, name);
      // Keyed by full name, not by group name, because the five Quiz Night titles would otherwise
      // share one group and hide whether emptied groups are deleted.
      groups[record->full_name].insert(record);
    }
    // The shared settings imply no language for Asia, and a title without one would be kept. An
    // unknown code has to be put in by hand to show that even the widest order removes it.
    groups.at("Quiz Night (Asia)").begin()->get()->languages = {"Xx"};
    Removes removes;
    ConsoleCapture capture;
    groups = filter_languages(std::move(groups), config, removes);
    const std::string console = capture.text();

    EXPECT_EQ(all_names(groups), c.kept);
    // Each group held one title: the emptied ones are gone.
    EXPECT_EQ(groups.size(), c.kept.size());
    // Kept and removed titles must add up to all six; the first row keeps two and removes four.
    EXPECT_EQ(removes.language_removes.size(), names.size() - c.kept.size());
    for (const DatNodePtr& record : removes.language_removes) EXPECT_EQ(record->exclude_reason, "Language remove");
    EXPECT_TRUE(holds(console, "• Removing titles without specified languages... done."));
  }
}

TEST(FilterLanguages, TraceNamesTheOrderAndTheRemovedTitles) {
  Config config = make_config();
  // Written in lower case to show that the trace text is compared without regard to case.
  config.user_input.trace = "quiz night";
  config.language_order_user = {FR, "De"};
  const DatNodePtr french = title(config, "Quiz Night (France)");
  const DatNodePtr japanese = title(config, "Quiz Night (Japan)");
  const DatNodePtr other = title(config, "Moon Base (Japan)");
  TitleGroups groups = groups_of({french, japanese, other});
  Removes removes;
  ConsoleCapture capture;
  groups = filter_languages(std::move(groups), config, removes);
  const std::string console = capture.text();

  EXPECT_TRUE(holds(console, "Stage: Filter languages"));
  // The message prints the order as its raw patterns, joined by a comma and a space.
  EXPECT_TRUE(holds(console, "REF0049: ACTION: Removed due to user language filters: Fr(?:-CA)?, De"));
  EXPECT_TRUE(holds(console, "• Quiz Night (Japan)"));
  // Only groups with a traced title are reported.
  EXPECT_FALSE(holds(console, "• Moon Base (Japan)"));
  // The Moon Base title is missing here too, so it was removed although the trace did not mention
  // it.
  EXPECT_EQ(all_names(groups), Strings{"Quiz Night (France)"});
}

TEST(FilterLanguages, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    std::string trace;
    bool over_progress_line;
  };
  const Case cases[] = {{"quiet", "", true}, {"after trace lines", "quiz night", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = make_config();
    config.user_input.trace = c.trace;
    config.language_order_user = {FR};
    // The Japanese title fails the French order, so the traced row has a removal to print before
    // the done line.
    TitleGroups groups = groups_of({title(config, "Quiz Night (France)"), title(config, "Quiz Night (Japan)")});
    Removes removes;
    test_support::ConsoleCapture capture;
    groups = filter_languages(std::move(groups), config, removes);
    EXPECT_EQ(test_support::printed_over_previous_line(capture.text(),
                                                       "• Removing titles without specified languages... done."),
              c.over_progress_line);
  }
}

}  // namespace
