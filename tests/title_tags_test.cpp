#include "modules/title_tags.hpp"

#include <gtest/gtest.h>

#include "modules/base/shared_threads.hpp"
#include "modules/title_names.hpp"
#include "title_test_config.hpp"

using title_test::shared_config;
using title_test::tags_of;

TEST(TitleTagsTest, IgnoredTagsAreRemovedInRuleOrder) {
  // Each rule sees the name as the rules before it left it: a removal can join text that a later
  // rule then matches, or take away what it would have matched. Rules whose matches need not be
  // one whole tag (a match running over parentheses, around a tag, or looking outside itself)
  // are found wherever they match.
  struct Case {
    std::string label;
    std::vector<TagRule> rules;
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a pattern's removal makes a text tag",
       {{R"(\(Box\))", "regex"}, {"(Limited Edition)", "string"}},
       "Game (Limited(Box) Edition) (USA)",
       "Game (USA)"},
      {"a text tag's removal makes a pattern's tag",
       {{"(Disc)", "string"}, {R"(\(Gentei Set\))", "regex"}},
       "Game (Gentei(Disc) Set)",
       "Game"},
      {"an earlier rule takes away what a later one would match",
       {{R"( \(Collector)", "regex"}, {"(Collector Edition)", "string"}},
       "Game (Collector Edition)",
       "Game Edition)"},
      {"a text tag's removal makes a preproduction tag", {{"(Zoo)", "string"}}, "Game (Be(Zoo)ta) (USA)", "Game (USA)"},
      {"a match over several tags", {{R"(\(Rev.*\))", "regex"}}, "Game (Rev (1) A) (USA)", "Game"},
      {"a lazy run to the first closing parenthesis, over an opening one",
       {{R"(\(Build.*?\))", "regex"}},
       "Game (Build (1) A) (USA)",
       "Game A) (USA)"},
      {"a lazy run that the text after it carries over a closing parenthesis",
       {{R"(\(Rev.*?b\))", "regex"}},
       "Game (Rev a) b) (USA)",
       "Game (USA)"},
      {"a lazy run after a class open to the closing parenthesis",
       {{R"(\([^x]+?Pack.*?\))", "regex"}},
       "Game (Big) Pack) (USA)",
       "Game (USA)"},
      {"a lazy run in an optional group", {{R"(\(Alt(?: .*?)?\))", "regex"}}, "Game (Alt 2) (Alt) (USA)", "Game (USA)"},
      {"a class open to an opening parenthesis", {{R"(\(Big [^)]*\))", "regex"}}, "Game (Big (x)", "Game"},
      {"a range over the parentheses", {{R"(\([ -~]+ Pack\))", "regex"}}, "Game (Big (x) Pack)", "Game"},
      {"a class of non-word characters", {{R"(\(Bonus\W+\))", "regex"}}, "Game (Bonus) )", "Game"},
      {"escaped parentheses inside", {{R"(\(A \(B\)\))", "regex"}}, "Game (A (B)) (USA)", "Game (USA)"},
      {"an alternative outside the tag", {{R"(\(Demo Disc\)|Trial)", "regex"}}, "Game Trial (USA)", "Game (USA)"},
      {"an optional opening parenthesis", {{R"(\(?Promo\))", "regex"}}, "Game Promo)", "Game"},
      {"a look beyond the match", {{R"(\(Set\)(?= \(USA\)))", "regex"}}, "Game (Set) (USA)", "Game (USA)"},
      {"a text rule that is not one tag", {{"Bonus) (", "string"}}, "Game (Bonus) (USA)", "Game (USA)"},
      {"every occurrence of a text tag", {{"(Hits)", "string"}}, "Game (Hits) (USA) (Hits)", "Game (USA)"},
      {"a look ahead inside the tag",
       {{R"(\((?![^()]*Best )[^()]*Collection\))", "regex"}},
       "Game (Sonic Collection) (Best Collection) (SNK Best Collection)",
       "Game (Best Collection) (SNK Best Collection)"},
      {"a look ahead past the tag",
       {{R"(\(Set\)(?= \(USA\)))", "regex"}, {R"(\((?=[^)]*\) \(Japan)Box\))", "regex"}},
       "Game (Set) (USA) (Box) (Japan)",
       "Game (USA) (Japan)"},
      {"an expression that matches nothing still strips the name for the rules after it",
       {{R"(\(Box\))", "regex"}, {" Game", "string"}},
       " Game (USA)",
       "Game (USA)"},
      {"an invalid expression strips nothing", {{"(", "regex"}, {" Game", "string"}}, " Game (USA)", "(USA)"},
      {"a white-space character before a tag", {{R"(\s\(Hits\))", "regex"}}, "Game (Hits) (USA)", "Game (USA)"},
      {"a white-space character before a lazy run over an opening parenthesis",
       {{R"(\s\(Build.*?\))", "regex"}},
       "Game (Build (1) A) (USA)",
       "Game A) (USA)"},
      {"a white-space character before a tag that a removal makes",
       {{"(Zoo)", "string"}, {R"(\s\(Hits\))", "regex"}},
       "Game (Hi(Zoo)ts) (USA)",
       "Game (USA)"},
      {"rules on both sides of one that is skipped",
       {{"(Hits)", "string"}, {"(Box)", "string"}, {R"(\(Disc \d\))", "regex"}},
       "Game (Disc 1) (Hits) (USA)",
       "Game (USA)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config rules = shared_config();
    rules.tags_ignore = c.rules;
    EXPECT_EQ(TitleTags::remove_tags(c.name, rules), c.expected);
    // The same with the name's tag matches at hand, which spare the removal a look at its tags.
    const auto lists = TitleLists::compiled_lists(rules);
    const TagMatches matches = TitleTags::tag_matches(c.name, *lists);
    EXPECT_EQ(TitleTags::remove_tags(c.name, *lists, &matches), c.expected);
  }
}

TEST(TitleTagsTest, TagsHoldTheirEntryAloneOrInACommaList) {
  struct Case {
    std::string tag;
    std::string entry;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"(Evercade)", "(Evercade)", true},
      {"(Evercade, GOG)", "(Evercade)", true},
      {"(GOG, Evercade)", "(Evercade)", true},
      {"(Steam, Evercade, GOG)", "(Evercade)", true},
      {"(Evercade Mini)", "(Evercade)", false},
      {"(Evercade,GOG)", "(Evercade)", false},
      {"(Super Evercade, GOG)", "(Evercade)", false},
      {"(Evercade)", "(Evercade, GOG)", false},
      {"(A, B)", "A, B", false},
      {"Bonus) (", "Bonus) (", true},
      {"(A, , B)", "()", true},
      {"(, )", "()", true},
      {"(A, B", "(A)", false},
      {"(A, (B), C)", "(C)", false},
      {"(A, B, )", "(B)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " / " + c.entry);
    EXPECT_EQ(TitleTags::tag_holds(c.tag, c.entry), c.holds);
    // The texts a tag holds, listed, hold the entry exactly when the tag does.
    std::unordered_set<std::string> held;
    TitleTags::add_held_texts({c.tag}, held);
    EXPECT_EQ(held.contains(c.entry), c.holds);
  }
  // Every tag and entry of the cases against each other.
  std::vector<std::string> tags, entries;
  for (const Case& c : cases) {
    tags.push_back(c.tag);
    entries.push_back(c.entry);
    entries.push_back(c.tag);
  }
  std::unordered_set<std::string> all_held;
  TitleTags::add_held_texts(tags, all_held);
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    const bool any =
        std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) { return TitleTags::tag_holds(tag, entry); });
    EXPECT_EQ(all_held.contains(entry), any);
  }
}

TEST(TitleTagsTest, ATextRuleTakesACommaListOfListedTags) {
  // A comma list goes with a text rule only when every item of it is a tag that some rule takes
  // on its own: the list then says no more than where the copy came from.
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Zero Tolerance (World) (Evercade, GOG)", "Zero Tolerance (World)"},
      {"Zero Tolerance (World) (GOG, Evercade) (Rev 1)", "Zero Tolerance (World)"},
      {"Ultracore (USA, Europe) (Evercade, Virtual Console)", "Ultracore (USA, Europe)"},
      {"Game (World) (Evercade, Limited Edition) (Evercade)", "Game (World)"},
      {"Game (World) (Kiosk, Evercade)", "Game (World) (Kiosk, Evercade)"},
      {"Game (World) (Evercade, Evercade Mini)", "Game (World) (Evercade, Evercade Mini)"},
      {"Game (World) (Evercade Mini)", "Game (World) (Evercade Mini)"},
  };
  Config rules = shared_config();
  rules.tags_ignore.push_back({R"(\((?:Steam|GOG)\))", "regex"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleTags::remove_tags(c.name, rules), c.expected);
    EXPECT_EQ(TitleNames::get_short_name(c.name, tags_of(c.name), rules),
              TitleNames::get_short_name(c.expected, tags_of(c.expected), rules));
  }
}

TEST(TitleTagsTest, RemovalStaysRightWhenTheThreadsMemoStartsOver) {
  // More distinct tags than a thread remembers, and a tidying of the threads part way: the memo
  // starts over both ways, and every name, one met before included, keeps its answer.
  Config rules = shared_config();
  rules.tags_ignore = {{"(Hits)", "string"}};
  const auto lists = TitleLists::compiled_lists(rules);
  const auto name_of = [](int i) { return "Game (Serial " + std::to_string(i) + ") (Hits) (USA)"; };
  const auto kept_of = [](int i) { return "Game (Serial " + std::to_string(i) + ") (USA)"; };
  for (int i = 0; i < 10000; ++i) {
    if (i == 6000) SharedThreads::tidy_threads();
    ASSERT_EQ(TitleTags::remove_tags(name_of(i), *lists), kept_of(i)) << i;
    if (i % 997 == 0) ASSERT_EQ(TitleTags::remove_tags(name_of(0), *lists), kept_of(0)) << i;
  }
}
