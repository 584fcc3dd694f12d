/*
 * Tries single expressions against short texts: how a match is found, replaced and removed, how
 * invalid expressions and invalid text are treated, and whether one Pattern can be searched from
 * several threads at once.
 */
#include "modules/regex_engine.hpp"

#include <gtest/gtest.h>

#include <thread>

TEST(PatternTest, SearchFindsLeftmostMatch) {
  Pattern p(R"(\(Rev [0-9A-Z]\))");
  auto m = p.search("Game (Rev 1) (Rev 2)");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group("Game (Rev 1) (Rev 2)"), "(Rev 1)");
  EXPECT_FALSE(p.contains("Game (Beta)"));
}

TEST(PatternTest, UnicodeClassesAndCaseFolding) {
  // \d matches any Unicode decimal digit and \w any Unicode letter.
  EXPECT_TRUE(Pattern(R"(^\d+$)").contains("١٢٣"));
  EXPECT_TRUE(Pattern(R"(^\w+$)").contains("Pokémon"));
  EXPECT_TRUE(Pattern("ÉDITION", true).contains("édition spéciale"));
  EXPECT_FALSE(Pattern("ÉDITION").contains("édition"));
}

TEST(PatternTest, SubstitutesGroupsAndRemovesEveryMatch) {
  Pattern p(R"(\((Disc) (\d)\))");
  EXPECT_EQ(p.sub("A (Disc 1) B (Disc 2)", R"([\2-\1])"), "A [1-Disc] B [2-Disc]");
  // The last argument caps the replacements: with 1, only the first tag turns into its digit. Both
  // \2 and ${2} name a group.
  EXPECT_EQ(p.sub("A (Disc 1) B (Disc 2)", "${2}", 1), "A 1 B (Disc 2)");
  // The lazy .*? stops at the nearest closing bracket, so the two tags go one by one, each with
  // the space before it.
  EXPECT_EQ(Pattern(R"(\s?\(.*?\))").remove("Name (USA) (En,Fr)"), "Name");
  // x* matches the empty text before a, b and c and at the end: four dashes, no letter lost.
  EXPECT_EQ(Pattern("x*").sub("abc", "-"), "-a-b-c-");
}

TEST(PatternTest, AnchoredAndFullMatch) {
  Pattern p("ab");
  EXPECT_TRUE(p.match("abc"));
  EXPECT_FALSE(p.match("cab"));
  EXPECT_TRUE(p.full_match("ab"));
  EXPECT_FALSE(p.full_match("abc"));
}

TEST(PatternTest, InvalidExpressionsAndInvalidUtf8) {
  EXPECT_THROW(Pattern("abc("), RegexError);
  EXPECT_FALSE(Pattern::is_valid("[a-"));
  EXPECT_TRUE(Pattern::is_valid("(?<!^)a"));
  // Invalid UTF-8 in the searched text is no error: the valid parts still match.
  std::string bad = "Name \xff (USA)";
  EXPECT_TRUE(Pattern(R"(\(USA\))").contains(bad));
}

TEST(PatternTest, SharedAcrossThreads) {
  Pattern p(R"(\(v(\d+)\.(\d+)\))");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&p, &failures, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string name = "Game (v" + std::to_string(t) + "." + std::to_string(i) + ")";
        auto m = p.search(name);
        // Group 2 differs in each round, so match state shared between threads would show as
        // another round's number.
        if (!m || m->group(name, 2) != std::to_string(i)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}
