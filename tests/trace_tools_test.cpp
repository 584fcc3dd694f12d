/*
 * Checks the tracing helpers in three steps: whether a group holds a title that matches the user's
 * pattern, which text belongs to a message code, and what is printed for a list of titles. The
 * printing tests capture the console, look for styling in the raw text and then check wording and
 * order on a copy without escape sequences. Titles are nodes with nothing but a full name.
 */
#include "modules/trace_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.hpp"
#include "modules/base/console.hpp"
#include "test_support.hpp"

namespace {

DatNodePtr titled(const std::string& full_name) {
  auto node = make_dat_node();
  node->full_name = full_name;
  return node;
}

using test_support::ConsoleCapture;
// Checks read the text without escape sequences, so they do not depend on how the printer
// frames each message.
using test_support::without_escapes;

TEST(TraceEnable, FindsTracedTitlesIgnoringCase) {
  const TitleSet group{titled("Game A (Europe)"), titled("Game B (USA)")};
  struct Case {
    std::string pattern;
    bool expected;
  };
  // The pattern may match anywhere in a full name, and one matching title is enough. As an
  // expression the empty pattern would match everything, yet here it means that nothing is traced.
  const Case cases[] = {
      {"GAME B", true},       {"game b", true}, {"Game B \\(USA\\)", true}, {"^game b", true}, {"game c", false},
      {"\\(japan\\)", false}, {"", false},      {"\\bGAME\\s+A\\b", true},  // upper-case letters inside an escape
                                                                            // sequence survive lower-casing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(TraceTools::trace_enable(group, c.pattern), c.expected);
  }
  EXPECT_FALSE(TraceTools::trace_enable(TitleSet{}, "game"));
  // Case is ignored beyond ASCII as well, and a vector of titles is accepted like a set.
  EXPECT_TRUE(TraceTools::trace_enable(std::vector<DatNodePtr>{titled("Ünïcode Gäme (Japan)")}, "ÜNÏCODE"));
}

TEST(TraceEnable, PatternBrokenByLowerCasingFallsBackToThePatternAsGiven) {
  // \Q...\E quotes a text; lower-cased, \q is not an escape at all.
  ASSERT_TRUE(Pattern::is_valid("\\QGame B\\E"));
  // Both premises are asserted first: the expectations below say something about the fallback only
  // if the pattern is valid as given and broken once lower-cased.
  ASSERT_FALSE(Pattern::is_valid("\\qgame b\\e", true));
  EXPECT_TRUE(TraceTools::trace_enable(TitleSet{titled("Game B (USA)")}, "\\QGame B\\E"));
  EXPECT_FALSE(TraceTools::trace_enable(TitleSet{titled("Game C (USA)")}, "\\QGame B\\E"));
}

TEST(TraceMessages, TextsAreFixedByCode) {
  struct Case {
    std::string code;
    std::vector<std::string> variable;
    std::string expected;
  };
  // The variable texts go to fixed places, not always in the order they are given: for REF0016 the
  // first one, "2", ends the message, after "game". REF0072 takes the whole list as one value and
  // shows it in list form.
  const Case cases[] = {
      {"REF0001", {}, "Original unmodified group:"},
      {"REF0012", {}, "Group after handling \"Made in\" titles:"},
      {"REF0016", {"2", "game"}, Font::warning_bold + "Top superset title for tag free name game: 2"},
      {"REF0019", {}, Font::success_bold + "ACTION: Clone assignments (might be reassigned later):"},
      {"REF0028", {"En, Fr"}, "Compare languages\nUser language order: En, Fr"},
      {"REF0054",
       {},
       "ACTION: Removing title found in clone list " + Font::bold + "Removes" + Font::bold_end + " object:"},
      {"REF0067",
       {},
       "Original unmodified group: \n\nVirtual titles are marked with a :V:, the original compilation title is after the •"},
      {"REF0072",
       {"USA", "It's"},
       "Looking for this ideal combination: " + Font::bold + "['USA', \"It's\"]" + Font::bold_end + "\n\nFound:"},
      {"REF0114",
       {},
       "ACTION: Found a superset assigned as a both a parent and clone. Setting title with the superset as a parent to "
       "the superset's parent to resolve the conflict:"},
      {"REF0135",
       {"Game (USA)", "1234abcd", "game.bin"},
       "ACTION: ROM tagged as MIA due to CRC and name match in " + Font::bold + "Game (USA)" + Font::bold_end +
           " (CRC: 1234abcd, name: game.bin):"},
      {"REF0140", {}, "Group after comparing World titles to USA, Europe, or Japan:"},
      // Missing texts fill as empty text; gaps in the numbering and unknown codes have no message.
      {"REF0049", {}, "ACTION: Removed due to user language filters: "},
      {"REF0025", {}, ""},
      {"REF0065", {}, ""},
      {"REF9999", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TraceTools::format_message(c.code, c.variable), c.expected);
  }
}

TEST(TraceMessages, ListFormQuotesLikeTheConsoleShowsLists) {
  EXPECT_EQ(TraceTools::list_text({}), "[]");
  EXPECT_EQ(TraceTools::list_text({"USA", "Europe"}), "['USA', 'Europe']");
  // Items stand in single quotes unless they contain one. Then double quotes are used, and if the
  // item has both kinds, single quotes return with the inner ones escaped. Backslashes, tabs and
  // line ends are written as escapes.
  EXPECT_EQ(TraceTools::list_text({"It's"}), "[\"It's\"]");
  EXPECT_EQ(TraceTools::list_text({"It's \"x\""}), "['It\\'s \"x\"']");
  EXPECT_EQ(TraceTools::list_text({"a\\b", "tab\there", "line\nend"}), "['a\\\\b', 'tab\\there', 'line\\nend']");
}

TEST(TraceTitle, PrintsHeaderDistinctSortedTitlesAndPause) {
  // The two "Zeta (USA)" nodes are separate objects, so duplicates must be dropped by full name.
  // They are also given out of order, which lets the test see the sorting.
  const TitleSet titles{titled("Zeta (USA)"), titled("Alpha (Europe)"), titled("Zeta (USA)")};
  ConsoleCapture capture;
  TraceTools::trace_title("REF0001", {}, titles);
  const std::string styled = capture.text();
  EXPECT_NE(
      styled.find(Font::bold + Font::underline + "REF0001" + Font::end + ": Original unmodified group:" + Font::end),
      std::string::npos)
      << styled;
  const std::string out = without_escapes(styled);
  // Position 0 means that the header opens the output and that the first title follows after one
  // blank line.
  EXPECT_EQ(out.find("\nREF0001: Original unmodified group:\n\n• Alpha (Europe)\n"), 0u) << out;
  const auto alpha = out.find("• Alpha (Europe)\n");
  const auto zeta = out.find("• Zeta (USA)\n");
  ASSERT_NE(alpha, std::string::npos) << out;
  ASSERT_NE(zeta, std::string::npos) << out;
  EXPECT_LT(alpha, zeta);
  EXPECT_EQ(out.find("• Zeta (USA)", zeta + 1), std::string::npos) << "a shared full name is shown once";
  // Searching from zeta onwards proves that the prompt comes after the whole list.
  EXPECT_NE(out.find("Press enter to continue", zeta), std::string::npos) << out;
}

TEST(TraceTitle, KeepRemoveWithoutCodePrintsOnlyTheTwoLinesAndPause) {
  ConsoleCapture capture;
  // With the flag set, the two texts are the title kept and the title removed, in that order. The
  // empty code suppresses the header.
  TraceTools::trace_title("", {"Game (USA)", "Game (Europe)"}, TitleSet{}, true);
  const std::string styled = capture.text();
  EXPECT_NE(styled.find(Font::disabled), std::string::npos);
  const std::string out = without_escapes(styled);
  const auto keep = out.find("+ Keeping:  Game (USA)\n");
  const auto remove = out.find("- Removing: Game (Europe)");
  EXPECT_EQ(keep, 0u) << out;
  ASSERT_NE(remove, std::string::npos) << out;
  EXPECT_LT(keep, remove);
  EXPECT_EQ(out.find("REF"), std::string::npos);
  EXPECT_EQ(out.find("•"), std::string::npos);
  EXPECT_NE(out.find("Press enter to continue", remove), std::string::npos) << out;
}

TEST(TraceTitle, NothingToShowPrintsNothing) {
  ConsoleCapture capture;
  // Without code, titles or flag even the prompt has to be left out, so the user is not stopped
  // for nothing.
  TraceTools::trace_title("", {}, TitleSet{}, false);
  EXPECT_EQ(capture.text(), "");
}

}  // namespace
