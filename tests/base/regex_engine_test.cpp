#include "modules/base/regex_engine.hpp"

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
  EXPECT_EQ(p.sub("A (Disc 1) B (Disc 2)", "${2}", 1), "A 1 B (Disc 2)");
  EXPECT_EQ(Pattern(R"(\s?\(.*?\))").remove("Name (USA) (En,Fr)"), "Name");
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
        if (!m || m->group(name, 2) != std::to_string(i)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// Patterns whose matches need a piece of plain text skip the engine when the subject lacks it;
// each case would go wrong if a piece were read as required when it is optional or repeated.
TEST(PatternTest, RequiredTextShortcutNeverHidesAMatch) {
  struct Case {
    const char* expression;
    bool ignore_case;
    std::string subject;
    bool found;
  };
  const Case cases[] = {
      {"abc?d", false, "xabdx", true},
      {"abc?d", false, "xabcdx", true},
      {"abc*de", false, "abde", true},
      {"ab{2}cd", false, "abbcd", true},
      {"ab{2}cd", false, "abcd", false},
      {"ab{0,2}cd", false, "acd", true},
      {"ab+cd", false, "abbbcd", true},
      {"a(?:bc)?de", false, "ade", true},
      {"xy(?:z|w)+uv", false, "xywzwuv", true},
      {"Kiosk Demo|Trial Disc", false, "A Trial Disc", true},
      {"Kiosk Demo|Trial Disc", false, "Kiosk Demo", true},
      {"Kiosk Demo|Trial Disc", false, "Kiosk Trial", false},
      {"\\(Beta\\)?x", false, "(Betax", true},
      {"\\(Sample\\)", true, "(SAMPLE)", true},
      {"\\(Sample\\)", true, "(\u017Fample)", true},  // long s folds to s
      {"Kiosk", true, "\u212Aiosk", true},            // Kelvin sign folds to k
      {"Demo", true, "d\u00e9mo", false},
      {"Demo", true, "DEMO \u00e9", true},
      {"[(]Demo[)]", false, "(Demo)", true},
      {"(?<=ab)cd", false, "abcd", true},
      {"(?i)demo", false, "DEMO", true},
      {"\\x41BC", false, "ABC", true},
      {"a\\Q*b\\E", false, "a*b", true},
      {"^Title$", false, "Title", true},
      {"\\bTitle\\b", false, "A Title here", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    Pattern pattern(c.expression, c.ignore_case);
    EXPECT_EQ(pattern.contains(c.subject), c.found);
    EXPECT_EQ(pattern.search(c.subject).has_value(), c.found);
  }
}

TEST(PatternTest, RequiredTextShortcutLooksFromTheOffset) {
  Pattern pattern("Disc \\d");
  std::optional<RegexMatch> second = pattern.search("Disc 1 and Disc 2", 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->start(), 11u);
  EXPECT_FALSE(pattern.search("Disc 1 and Disc 2", 12).has_value());
  EXPECT_EQ(pattern.find_all_text("Disc 1, Disc 2"), (std::vector<std::string>{"Disc 1", "Disc 2"}));
  EXPECT_EQ(pattern.sub("Disc 1, Disc 2", "D"), "D, D");
}

// Long subjects made of one character of a required text, or holding one branch's text many
// times: the cheap search must give the engine's answers (and read each subject a bounded
// number of times).
TEST(PatternTest, RequiredTextShortcutOnLongSubjects) {
  const std::size_t n = 200'000;
  std::string trials;
  for (std::size_t i = 0; i < n / 11; ++i) trials += "Trial Disc ";
  struct Case {
    std::string label;
    const char* expression;
    bool ignore_case;
    std::string subject;
    std::size_t matches;
    std::size_t first;         // where the first match starts
    std::size_t match_length;  // of every match
  };
  const Case cases[] = {
      {"one case of the key, the other absent", "Demo", true, std::string(n, 'D') + "demo", 1, n, 4},
      {"one case of the key, no match", "Demo", true, std::string(n, 'D') + "dem", 0, 0, 0},
      {"the other case of the key", "Demo", true, std::string(n, 'd') + "DEMO", 1, n, 4},
      {"both cases of the key", "Demo", true, std::string(n / 2, 'd') + std::string(n / 2, 'D') + "dEmO", 1, n, 4},
      {"case-sensitive key, no match", "Demo", false, std::string(n, 'D') + "demo", 0, 0, 0},
      {"a branch met many times, the other never", "Kiosk Demo|Trial Disc", false, trials, n / 11, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Pattern pattern(c.expression, c.ignore_case);
    EXPECT_EQ(pattern.contains(c.subject), c.matches > 0);
    const std::vector<RegexMatch> found = pattern.find_all(c.subject);
    ASSERT_EQ(found.size(), c.matches);
    if (c.matches > 0) {
      EXPECT_EQ(found.front().start(), c.first);
      EXPECT_EQ(pattern.search(c.subject)->start(), c.first);
    }
    EXPECT_EQ(pattern.remove(c.subject).size(), c.subject.size() - c.matches * c.match_length);
  }
}
