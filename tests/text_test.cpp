/*
 * Checks the text helpers on UTF-8 strings, where one character can take several bytes. Tables of
 * cases run under a SCOPED_TRACE, so a failure names its row. Expected answers are written out,
 * except in the search test, which takes them from std::string_view so that it can use texts of
 * ten thousand characters.
 */
#include "modules/text.hpp"

#include <gtest/gtest.h>

TEST(TextTest, LowerIsFullUnicodeLowerCasing) {
  struct Case {
    std::string input, expected;
  };
  // Lower-casing can change the byte count: the two-byte İ becomes three bytes, an i and a
  // two-byte combining dot.
  const Case cases[] = {
      {"Super MARIO", "super mario"},
      {"ÉCOLE", "école"},
      {"İstanbul", "i̇stanbul"},  // dotted capital I lower-cases to i + combining dot
      {"ΣΟΦΊΑ", "σοφία"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Text::lower(c.input), c.expected);
  }
}

TEST(TextTest, StripRemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(Text::strip("  a b \t\n"), "a b");
  EXPECT_EQ(Text::strip("\u3000title\u00a0"), "title");
  // The control characters 0x1C and 0x1F count as white space here too.
  EXPECT_EQ(Text::strip("\x1c" "x" "\x1f"), "x");
  EXPECT_EQ(Text::strip("   "), "");
}

TEST(TextTest, StripEndsMixingAsciiAndOtherWhiteSpaceOrInvalidBytes) {
  struct Case {
    std::string input, left, right;
  };
  const Case cases[] = {
      {"a\u00a0 ", "a\u00a0 ", "a"},
      {" \u2003 a \u2003 \t", "a \u2003 \t", " \u2003 a"},
      {"\u00e9  ", "\u00e9  ", "\u00e9"},
      {"a \xE3", "a \xE3", "a \xE3"},           // an invalid byte is no white space
      {"\xE3\x81 ", "\xE3\x81 ", "\xE3\x81"},  // nor is a cut-off sequence
      {"\xC2\x85x\xC2\x85", "x\xC2\x85", "\xC2\x85x"},  // U+0085 is white space
      {" \u3000 ", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Text::lstrip(c.input), c.left);
    EXPECT_EQ(Text::rstrip(c.input), c.right);
    // Stripping both ends must equal the left strip followed by the right one, also where nothing
    // is left or the bytes are invalid.
    EXPECT_EQ(Text::strip(c.input), Text::rstrip(Text::lstrip(c.input)));
  }
}

TEST(TextTest, CodePointLengthAndSlicing) {
  EXPECT_EQ(Text::length("•│─"), 3u);
  // Positions and counts are in code points: é is number 3, so two from there give "ém" although é
  // takes two bytes.
  EXPECT_EQ(Text::slice("Pokémon", 3, 2), "ém");
  EXPECT_EQ(Text::slice("Pokémon", 5), "on");
  // A start past the end gives an empty text, not an error.
  EXPECT_EQ(Text::slice("abc", 10), "");
}

TEST(TextTest, SplitJoinReplace) {
  // Splitting on a separator keeps spaces and empty parts; splitting on white space drops empty
  // parts.
  EXPECT_EQ(Text::split("a, b,, c", ","), (std::vector<std::string>{"a", " b", "", " c"}));
  EXPECT_EQ(Text::split_whitespace("  a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Text::join({"En", "Fr"}, ","), "En,Fr");
  EXPECT_EQ(Text::replace_all("a  b  c", "  ", " "), "a b c");
  EXPECT_EQ(Text::digit_value(U'٣'), 3);
  EXPECT_EQ(Text::digit_value(U'x'), -1);
}

TEST(TextTest, FindGivesTheLibrarySearchAnswersOnLongTexts) {
  // Long texts full of a needle's first or rarest character, or of its near misses.
  const std::string opening(10'000, '(');
  std::string near_misses;
  while (near_misses.size() < 10'000) near_misses += "(Disc ";
  struct Case {
    std::string label;
    std::string text;
    std::string needle;
    std::size_t from;
  };
  const Case cases[] = {
      {"needle at the end", opening + "(Disc A)", "(Disc A)", 0},
      {"needle absent", opening, "(Disc A)", 0},
      {"near misses then the needle", near_misses + "(Disc A)", "(Disc A)", 0},
      {"near misses only", near_misses, "(Disc A)", 0},
      {"needle at the start", "(Disc A)" + opening, "(Disc A)", 0},
      {"needle before the offset only", "(Disc A)" + opening, "(Disc A)", 1},
      {"offset at the needle", opening + "(Disc A)" + opening, "(Disc A)", 10'000},
      {"offset past the end", opening, "((", 10'001},
      {"one character", opening + "x", "x", 0},
      {"empty needle", opening, "", 5},
      {"repeated needle", near_misses, "(Disc (", 7},
  };
  // With "(Disc (" from offset 7, for example, matches start at multiples of 6, so the answer is
  // 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Text::find(c.text, c.needle, c.from), std::string_view(c.text).find(c.needle, c.from));
  }
  std::string expected = near_misses;
  // The search resumes after the two inserted characters, so a replacement is not searched again.
  // The 1667 repeats shrink from 10002 characters to 3334.
  for (std::size_t at = expected.find("(Disc "); at != std::string::npos; at = expected.find("(Disc ", at + 2))
    expected.replace(at, 6, "[D");
  EXPECT_EQ(Text::replace_all(near_misses, "(Disc ", "[D"), expected);
}
