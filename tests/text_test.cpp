#include "modules/text.hpp"

#include <gtest/gtest.h>

TEST(TextTest, LowerIsFullUnicodeLowerCasing) {
  struct Case {
    std::string input, expected;
  };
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
    EXPECT_EQ(Text::strip(c.input), Text::rstrip(Text::lstrip(c.input)));
  }
}

TEST(TextTest, CodePointLengthAndSlicing) {
  EXPECT_EQ(Text::length("•│─"), 3u);
  EXPECT_EQ(Text::slice("Pokémon", 3, 2), "ém");
  EXPECT_EQ(Text::slice("Pokémon", 5), "on");
  EXPECT_EQ(Text::slice("abc", 10), "");
}

TEST(TextTest, SplitJoinReplace) {
  EXPECT_EQ(Text::split("a, b,, c", ","), (std::vector<std::string>{"a", " b", "", " c"}));
  EXPECT_EQ(Text::split_whitespace("  a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Text::join({"En", "Fr"}, ","), "En,Fr");
  EXPECT_EQ(Text::replace_all("a  b  c", "  ", " "), "a b c");
  EXPECT_EQ(Text::digit_value(U'٣'), 3);
  EXPECT_EQ(Text::digit_value(U'x'), -1);
}
