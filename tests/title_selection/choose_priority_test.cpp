/*
 * Checks the step that settles equivalent titles by clone list priority, where the smallest number
 * wins, or by the oldest flag when that preference is on. Names alone carry neither value, so
 * marking turns a Marks record into a function that survivors_both_orders applies to the titles
 * before the step. Two tests go beyond the table: one shows where input order does matter, the
 * other follows the trace through a chain of removals.
 */
#include "modules/title_selection/choose_priority.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::Strings;
using tie_break_test::survivors_both_orders;

struct Marks {
  std::map<std::string, int> priorities;  // full name to clone-list priority (default 1)
  std::set<std::string> oldest;           // titles flagged oldest
};

// The returned function keeps a reference to the marks, not a copy, so they must outlive it. The
// callers pass marks held in a case table or a local variable, which last until the call is over.
tie_break_test::Adjust marking(const Marks& marks) {
  return [&marks](DatNode& title) {
    auto found = marks.priorities.find(title.full_name);
    // A title that is not listed keeps the priority it was made with, which lets a case name just
    // the exceptions.
    if (found != marks.priorities.end()) title.clonelist_priority = found->second;
    title.is_oldest = marks.oldest.contains(title.full_name);
  };
}

TEST(ChoosePriority, KeepsTheSmallestPriorityOrWithOldestTheOldestFlag) {
  struct Case {
    std::string label;
    Strings names;
    Marks marks;
    bool oldest;
    Strings survivors;  // sorted
  };
  // An oldest flag outranks the numbers only with the preference on: flagged 5 against 1 keeps the
  // 5, while the same pair without the preference keeps the 1. If no title is flagged, the numbers
  // decide again. In the last case 1 against 9 removes nothing, as the short names differ.
  const Case cases[] = {
      {"1, 2 and 2 leave the 1",
       {"Game (USA)", "Game (USA) (Rev 1)", "Game (USA) (Rev 2)"},
       {{{"Game (USA)", 2}, {"Game (USA) (Rev 1)", 1}, {"Game (USA) (Rev 2)", 2}}, {}},
       false,
       {"Game (USA) (Rev 1)"}},
      {"equal priorities decide nothing",
       {"Game (USA)", "Game (Europe)"},
       {{{"Game (USA)", 3}, {"Game (Europe)", 3}}, {}},
       false,
       {"Game (Europe)", "Game (USA)"}},
      {"all titles with the smallest number stay",
       {"Game (USA)", "Game (Europe)", "Game (Japan)"},
       {{{"Game (USA)", 2}}, {}},
       false,
       {"Game (Europe)", "Game (Japan)"}},
      {"oldest flag beats a smaller number",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {{{"Game (USA)", 5}, {"Game (USA) (Rev 1)", 1}}, {"Game (USA)"}},
       true,
       {"Game (USA)"}},
      {"oldest flag ignored without the oldest preference",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {{{"Game (USA)", 5}, {"Game (USA) (Rev 1)", 1}}, {"Game (USA)"}},
       false,
       {"Game (USA) (Rev 1)"}},
      {"oldest preference without flags falls back to priorities",
       {"Game (USA)", "Game (USA) (Rev 1)"},
       {{{"Game (USA)", 5}, {"Game (USA) (Rev 1)", 1}}, {}},
       true,
       {"Game (USA) (Rev 1)"}},
      {"other short names untouched",
       {"Game (USA)", "Game II (USA)"},
       {{{"Game (USA)", 1}, {"Game II (USA)", 9}}, {}},
       false,
       {"Game (USA)", "Game II (USA)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = tie_break_test::make_config();
    // Changed per case, which is why the configuration is made inside the loop.
    config.user_input.oldest = c.oldest;
    const auto [forward, backward] = survivors_both_orders(
        config, c.names, [&](TitleSet& set) { choose_priority(set, config, false); }, marking(c.marks));
    EXPECT_EQ(forward, c.survivors);
    EXPECT_EQ(backward, c.survivors);
  }
}

TEST(ChoosePriority, OfSeveralOldestFlaggedTitlesTheFirstMetSurvives) {
  Config config = tie_break_test::make_config();
  config.user_input.oldest = true;
  const Strings names = {"Game (USA)", "Game (USA) (Rev 1)", "Game (USA) (Rev 2)"};
  // Two of the three are flagged, so the flag alone cannot pick a single winner.
  const Marks marks{{}, {"Game (USA)", "Game (USA) (Rev 1)"}};
  const auto [forward, backward] = survivors_both_orders(
      config, names, [&](TitleSet& set) { choose_priority(set, config, false); }, marking(marks));
  // Removal is immediate: the first flagged title removes every later one it meets.
  EXPECT_EQ(forward, (Strings{"Game (USA)"}));
  // Reversed, Rev 1 is the first flagged title met and removes the plain one; Rev 2 has no flag
  // and loses in both orders.
  EXPECT_EQ(backward, (Strings{"Game (USA) (Rev 1)"}));
}

TEST(ChoosePriority, TracesPrioritiesAndTheSupersetForm) {
  Config config = tie_break_test::make_config();
  // The order sets the pairs: USA against Europe is 3 against 2 and removes USA, then Europe
  // against Japan is 2 against 1 and removes Europe.
  const auto made = tie_break_test::titles(config, {"Game (USA)", "Game (Europe)", "Game (Japan)"});
  made[0]->clonelist_priority = 3;
  made[1]->clonelist_priority = 2;
  made[2]->clonelist_priority = 1;
  // Europe and Japan are both supersets, so their pair is traced under the other code; USA against
  // Europe has only one superset and uses the ordinary one.
  made[1]->is_superset = made[2]->is_superset = true;
  TitleSet set(made.begin(), made.end());
  tie_break_test::ConsoleCapture capture;
  choose_priority(set, config, true);
  const std::string text = capture.text();
  EXPECT_NE(text.find("REF0021: ACTION: Compare clone list priority:"), std::string::npos) << text;
  EXPECT_NE(text.find("+ Keeping:  (2) Game (Europe)\n- Removing: (3) Game (USA)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("REF0023: ACTION: Compare clone list priority (both titles are supersets):"), std::string::npos)
      << text;
  EXPECT_NE(text.find("+ Keeping:  (1) Game (Japan)\n- Removing: (2) Game (Europe)\n"), std::string::npos) << text;
  // (USA, Japan) was skipped: USA had gone already.
  EXPECT_EQ(text.find("Removing: (3) Game (USA)", text.find("REF0023")), std::string::npos) << text;
  EXPECT_EQ(tie_break_test::names_of(set), (Strings{"Game (Japan)"}));

  // Second round with the preference on. The titles have equal priorities, so only the flag on the
  // European one can decide, and this outcome has its own trace code.
  config.user_input.oldest = true;
  const auto pair = tie_break_test::titles(config, {"Game (USA)", "Game (Europe)"});
  pair[1]->is_oldest = true;
  TitleSet oldest_set(pair.begin(), pair.end());
  tie_break_test::ConsoleCapture oldest_capture;
  choose_priority(oldest_set, config, true);
  const std::string oldest_text = oldest_capture.text();
  EXPECT_NE(oldest_text.find("REF0131: "), std::string::npos) << oldest_text;
  EXPECT_NE(oldest_text.find("+ Keeping:  ((Oldest) Game (Europe)\n- Removing: Game (USA)\n"), std::string::npos)
      << oldest_text;
}

}  // namespace
