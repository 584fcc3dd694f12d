/*
 * Pins the exact text that the console functions put on standard error and the answers they take
 * from standard input. Output tests capture standard error around a call and compare all of it,
 * codes and line ends included. Input tests put a prepared text behind std::cin and restore the
 * old buffer afterwards. Both streams belong to the whole process, so a capture or a replaced
 * input must end before the next one starts.
 */
#include "modules/base/console.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modules/base/console_platform.hpp"

namespace {

// Spelled out instead of taken from Font, so that a changed code there fails the comparisons.
const std::string RESET = "\x1b[0m";
const std::string WARNING = "\x1b[0m\x1b[93m";
const std::string ERROR_CODE = "\x1b[0m\x1b[91m";
const std::string HEADING = "\x1b[1m\x1b[36m";
const std::string SUBHEADING = "\x1b[0m\x1b[35m";
const std::string GREY = "\x1b[90m";

// Counts characters, not bytes: "─" takes three bytes in UTF-8, so a string of repeated chars
// could not hold it.
std::string rule(std::size_t count) {
  std::string out;
  for (std::size_t n = 0; n < count; ++n) out += "─";
  return out;
}

std::string word(std::size_t length, char letter = 'w') { return std::string(length, letter); }

// Replaces standard input with `text` for the life of the object.
class FakeInput {
 public:
  // Members are initialised in the order of their declaration, so stream_ must stay declared
  // before old_: its buffer has to exist when std::cin receives it.
  explicit FakeInput(const std::string& text) : stream_(text), old_(std::cin.rdbuf(stream_.rdbuf())) {}
  // Runs before stream_ is destroyed, so std::cin is never left with a dead buffer. Clearing the
  // state drops an end of input that would make later reads fail.
  ~FakeInput() {
    std::cin.rdbuf(old_);
    std::cin.clear();
  }
  // What was left unread.
  std::string rest() {
    // std::cin and stream_ share one buffer and thus one reading position, so this yields just
    // what the code under test did not take.
    std::ostringstream out;
    out << stream_.rdbuf();
    return out.str();
  }

 private:
  std::istringstream stream_;
  std::streambuf* old_;
};

std::string printed(std::string_view text, const PrintOptions& options) {
  testing::internal::CaptureStderr();
  eprint(text, options);
  return testing::internal::GetCapturedStderr();
}

TEST(UtilsFont, CodesAreAnsiSequences) {
  EXPECT_EQ(Font::success, "\x1b[0m\x1b[92m");
  EXPECT_EQ(Font::warning_bold, "\x1b[1m\x1b[93m");
  EXPECT_EQ(Font::error_bold, "\x1b[1m\x1b[91m");
  EXPECT_EQ(Font::heading, "\x1b[0m\x1b[36m");
  EXPECT_EQ(Font::subheading_bold, "\x1b[1m\x1b[35m");
  EXPECT_EQ(Font::disabled, GREY);
  EXPECT_EQ(Font::plain, "\x1b[22m\x1b[23m\x1b[24m");
  EXPECT_EQ(Font::overwrite, "\x1bM\x1b[2K");
  // Compares addresses: the short name has to be the same object, not an equal copy.
  EXPECT_EQ(&Font::b, &Font::bold);
  EXPECT_EQ(Font::be, "\x1b[22m");
  EXPECT_EQ(Font::ie, "\x1b[23m");
  EXPECT_EQ(Font::ue, "\x1b[24m");
  EXPECT_FALSE(old_windows());
  EXPECT_EQ(enable_vt_mode(), 0u);
}

TEST(UtilsEprint, LevelsAndLayout) {
  const std::string text = "• Reading DAT file...";
  struct Case {
    std::string name;
    std::string text;
    PrintOptions options;
    std::string expected;
  };
  // Wrapping also governs the layout around a message. A wrapped heading gets two empty lines and
  // a rule of 95 before it and two empty lines after it; a subheading gets one empty line and a
  // rule of 60. With wrap off the colour stays and these extras go.
  const std::vector<Case> cases = {
      {"plain", text, {}, RESET + text + RESET + "\n"},
      {"warning", text, {.level = "warning"}, WARNING + text + RESET + "\n"},
      {"error has one empty line before it", text, {.level = "error"}, "\n" + ERROR_CODE + text + RESET + "\n"},
      {"error unwrapped has none", text, {.wrap = false, .level = "error"}, ERROR_CODE + text + RESET + "\n"},
      {"success", text, {.level = "success"}, Font::success + text + RESET + "\n"},
      {"disabled", text, {.level = "disabled"}, GREY + text + RESET + "\n"},
      {"unknown level is plain", text, {.level = "loud"}, RESET + text + RESET + "\n"},
      {"empty message", "", {}, RESET + RESET + "\n"},
      {"heading",
       "Stage: Parent selection\nGroup: sonic",
       {.level = "heading"},
       "\n\n" + HEADING + rule(95) + RESET + "\n" + HEADING + "Stage: Parent selection\nGroup: sonic" + RESET +
           "\n\n\n"},
      {"heading unwrapped has no rule", "Stage", {.wrap = false, .level = "heading"}, HEADING + "Stage" + RESET + "\n"},
      {"subheading",
       "Pairs",
       {.level = "subheading"},
       "\n" + SUBHEADING + rule(60) + RESET + "\n" + SUBHEADING + "Pairs" + RESET + "\n"},
      {"end and overwrite",
       "• Step... done.",
       {.overwrite = true, .end = ""},
       Font::overwrite + RESET + "• Step... done." + RESET},
      {"section bar", "Key: value", {.section = true}, "│  " + RESET + "Key: value" + RESET + "\n"},
      {"section bar unwrapped",
       "Key: value",
       {.wrap = false, .section = true},
       "│  " + RESET + "Key: value" + RESET + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(c.text, c.options), c.expected);
  }
}

TEST(UtilsEprint, LevelShorthand) {
  testing::internal::CaptureStderr();
  eprint("• Careful", "warning");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), WARNING + "• Careful" + RESET + "\n");
}

TEST(UtilsEprint, WrapsAtNinetyFiveColumnsCountingCodes) {
  // The reset code (4 columns) and "• " (2) precede the words: 6 + 88 fills 94 columns, and
  // the last word carries the closing reset code: 94 + 1 + 5 columns do not fit.
  const std::string first = "• " + word(88);
  const std::string expected = RESET + first + "\n  x" + RESET + "\n";
  // The line breaks at the space, which is dropped, and the continuation starts with the default
  // indent of 2. The colour code is not repeated there.
  EXPECT_EQ(printed(first + " x", {}), expected);

  // Exactly 95 columns stay on one line; one more moves the last word down.
  const std::string exact = "• " + word(83) + " y";
  // The sum is 4 for the reset code, 2 for the bullet, 83, 1 for the space, 1 for "y" and 4 for
  // the closing code: 95. With 84 letters it is 96, and "y" moves down.
  EXPECT_EQ(printed(exact, {}), RESET + exact + RESET + "\n");
  EXPECT_EQ(printed("• " + word(84) + " y", {}), RESET + "• " + word(84) + "\n  y" + RESET + "\n");
}

TEST(UtilsEprint, LongWordStandsAloneAndIndentFollowsOption) {
  // 11 + 120 = 131 characters, more than a whole line, so the word goes on its own line and is not
  // cut, which keeps a path whole for copying.
  const std::string path = "/very/long/" + word(120);
  EXPECT_EQ(printed("• Path " + path, {}), RESET + "• Path\n  " + path + RESET + "\n");
  EXPECT_EQ(printed("Path " + path, {.indent = 0}), RESET + "Path\n" + path + RESET + "\n");
  EXPECT_EQ(printed("Path " + path, {.indent = 5}), RESET + "Path\n     " + path + RESET + "\n");
}

TEST(UtilsEprint, SectionBarOnEveryLine) {
  // The first word of 40 does not fit behind the 60: 4 + 2 + 60 + 1 + 40 = 107 columns. The two
  // words of 40 share the next line: 3 for the bar, 2 for the indent, 81 for the words and 4 for
  // the closing code make 90.
  const std::string text = "• " + word(60) + " " + word(40) + " " + word(40);
  const std::string expected = "│  " + RESET + "• " + word(60) + "\n│    " + word(40) + " " + word(40) + RESET + "\n";
  EXPECT_EQ(printed(text, {.section = true}), expected);
}

TEST(UtilsEprint, ErrorEmptyLineOnlyWhenWrapped) {
  const std::string wrapped = printed("• Boom", {.level = "error"});
  const std::string unwrapped = printed("• Boom", {.wrap = false, .level = "error"});
  EXPECT_EQ(wrapped.substr(0, 1), "\n");
  // Apart from the leading line end both texts must be equal, so wrapping changes nothing else in
  // a short error.
  EXPECT_EQ(wrapped.substr(1), unwrapped);
}

TEST(UtilsEprint, PauseWaitsForOneLine) {
  {
    FakeInput input("\nleft over\n");
    // An empty message puts no empty line before the prompt; the warning below, which has text,
    // does.
    EXPECT_EQ(printed("", {.pause = true}), RESET + RESET + "\n" + GREY + "Press enter to continue" + RESET + "\n");
    // The pause may take one line only, or it would swallow the answer to a later question.
    EXPECT_EQ(input.rest(), "left over\n");
  }
  {
    FakeInput input("anything\n");
    EXPECT_EQ(printed("• Warning", {.level = "warning", .pause = true}),
              WARNING + "• Warning" + RESET + "\n\n" + GREY + "Press enter to continue" + RESET + "\n");
  }
  {
    FakeInput input("");  // the end of input ends the wait too
    EXPECT_NO_THROW(printed("• x", {.pause = true}));
  }
}

TEST(UtilsProgressLine, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  // Moves up one line and clears it, which is right only while the progress line is still the last
  // one printed.
  const std::string overwrite = "\x1bM\x1b[2K";
  struct Case {
    std::string label;
    std::vector<std::string> between;  // messages printed after the progress line
    std::string expected;
  };
  const Case cases[] = {
      {"nothing between",
       {},
       RESET + "• Step... " + RESET + "\n" + overwrite + RESET + "• Step... done." + RESET + "\n"},
      {"a trace line between",
       {"REF0001: a trace line"},
       RESET + "• Step... " + RESET + "\n" + RESET + "REF0001: a trace line" + RESET + "\n" + RESET +
           "• Step... done." + RESET + "\n"},
      {"an empty line between",
       {""},
       RESET + "• Step... " + RESET + "\n" + RESET + RESET + "\n" + RESET + "• Step... done." + RESET + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStderr();
    // Created after the capture starts, because its constructor already prints the progress line.
    const ProgressLine progress("• Step... ");
    for (const std::string& message : c.between) eprint(message);
    // The options say no overwriting, yet the first case expects it: whether the line is replaced
    // depends on what was printed since the progress line, and an empty message counts too.
    progress.done("• Step... done.", PrintOptions{.overwrite = false});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
}

TEST(UtilsAsk, RepeatsUntilYesOrNo) {
  struct Case {
    std::string name;
    std::string input;
    bool answer;
    int asked;
  };
  // Only a lower-case "y" or "n" is an answer. In the "repeats" case "maybe", "Y", "yes" and the
  // empty line are refused and "y" is taken, so the question is asked five times. The end of input
  // counts as no, which keeps the loop from running forever.
  const std::vector<Case> cases = {
      {"yes", "y\n", true, 1},
      {"no", "n\n", false, 1},
      {"repeats", "maybe\nY\nyes\n\ny\n", true, 5},
      {"end of input is no", "", false, 1},
      {"end of input after a wrong answer", "x\n", false, 2},
      {"windows line end", "y\r\n", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeInput input(c.input);
    int asked = 0;
    // The callback stands for the question and runs once before each read, so its count is the
    // number of attempts.
    EXPECT_EQ(ask_yes_no([&] { ++asked; }), c.answer);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(UtilsAsk, PrintsQuestionEachTime) {
  FakeInput input("what\nn\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ask_yes_no("Continue? (y/n)", {.level = "error"}));
  // Each repetition is a full error message with its own empty line before it.
  const std::string question = "\n" + ERROR_CODE + "Continue? (y/n)" + RESET + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), question + question);
}

TEST(UtilsFormatValue, EmptyValuesAreNone) {
  const std::string none = GREY + "None" + RESET;
  EXPECT_EQ(format_value(std::vector<std::string>{}), none);
  EXPECT_EQ(format_value(std::string()), none);
  EXPECT_EQ(format_value(""), none);
  // Zero and false count as empty too, not just missing values and empty containers.
  EXPECT_EQ(format_value(0), none);
  EXPECT_EQ(format_value(0.0), none);
  EXPECT_EQ(format_value(false), none);
  EXPECT_EQ(format_value(std::optional<int>()), none);
  EXPECT_EQ(format_value(std::map<std::string, int>{}), none);
}

TEST(UtilsFormatValue, OrdinaryTextForms) {
  EXPECT_EQ(format_value(std::string("USA")), "USA");
  EXPECT_EQ(format_value(42), "42");
  EXPECT_EQ(format_value(true), "True");
  EXPECT_EQ(format_value(2.5), "2.5");
  EXPECT_EQ(format_value(std::optional<std::string>("x")), "x");
  // Text is quoted inside a container and bare on its own.
  EXPECT_EQ(format_value(std::vector<std::string>{"En", "Fr"}), "['En', 'Fr']");
  EXPECT_EQ(format_value(std::vector<int>{1, 2}), "[1, 2]");
  EXPECT_EQ(format_value(std::set<std::string>{"b", "a"}), "{'a', 'b'}");
  // Entries follow the map's key order, so Japan comes before USA. An empty list inside a
  // container prints as [], not as None.
  EXPECT_EQ(format_value(std::map<std::string, std::vector<std::string>>{{"USA", {"En"}}, {"Japan", {}}}),
            "{'Japan': [], 'USA': ['En']}");
  EXPECT_EQ(format_value(std::vector<std::pair<std::string, bool>>{{"a", true}}), "[('a', True)]");
}

}  // namespace
