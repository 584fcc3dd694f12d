// The catalogues of title kinds and run options: the order of their letters.

#include "modules/catalogues.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(LetterOrder, LowerCaseFormFirstThenTheLowerCaseLetter) {
  struct Case {
    std::string left;
    std::string right;
    bool before;
  };
  // Equal letters give false both ways, as a sort needs. Case decides only between forms of one
  // letter, so "D" comes before "e", and "É" after "f".
  const Case cases[] = {
      {"a", "A", true},  {"A", "a", false}, {"A", "b", true},  {"b", "A", false}, {"d", "D", true},
      {"D", "e", true},  {"M", "m", false}, {"a", "a", false}, {"r", "ra", true}, {"ra", "x", true},
      {"q", "P", false}, {"é", "É", true},  {"f", "É", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left + " " + c.right);
    EXPECT_EQ(letter_order(c.left, c.right), c.before);
  }
}

TEST(TitleKinds, ByLetterAndByCharacter) {
  std::string letters;
  for (const TitleKind& kind : title_kinds_by_letter()) letters += kind.letter;
  EXPECT_EQ(letters, "aAbBcdDefgkmMopPruv");
  // Compares addresses: the search must return the catalogue's own entry, which also fails if two
  // kinds share a letter.
  for (const TitleKind& kind : TITLE_KINDS) EXPECT_EQ(find_title_kind(static_cast<char32_t>(kind.letter)), &kind);
  EXPECT_EQ(find_title_kind(U'Z'), nullptr);
  EXPECT_EQ(find_title_kind(U'\u00e9'), nullptr);
  EXPECT_TRUE(is_compilations_mode("k"));
  EXPECT_FALSE(is_compilations_mode("x"));
  // The whole text must be the mode's letter; starting with one is not enough.
  EXPECT_FALSE(is_compilations_mode("ko"));
  EXPECT_FALSE(is_compilations_mode(""));
}

}  // namespace
