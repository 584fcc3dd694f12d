#include "modules/title_selection/tie_break.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "title_selection/tie_break_test_support.hpp"

namespace {

using tie_break_test::names_of;
using tie_break_test::Strings;

// A bare record with the fields the equivalence test reads.
DatNodePtr node(const std::string& full_name, const std::string& short_name, bool demo = false,
                Strings categories = {"Games"}) {
  auto title = make_dat_node();
  title->full_name = full_name;
  title->short_name = short_name;
  title->is_demo = demo;
  title->categories = std::move(categories);
  return title;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every pair (first, second) of `titles`, in creation order, that the equivalence test admits.
Pairs expected_pairs(const std::vector<DatNodePtr>& titles) {
  Pairs pairs;
  for (std::size_t i = 0; i < titles.size(); ++i)
    for (std::size_t j = i + 1; j < titles.size(); ++j)
      if (TitleTools::check_title_equivalence(*titles[i], *titles[j]))
        pairs.emplace_back(titles[i]->full_name, titles[j]->full_name);
  return pairs;
}

TEST(TieBreakPass, JudgesOnlyEquivalentPairsInCreationOrder) {
  const std::vector<DatNodePtr> titles = {node("A (USA)", "a"),
                                          node("B (USA)", "b"),
                                          node("A (Europe)", "a"),
                                          node("A (USA) (Demo)", "a", true),
                                          node("A [BIOS]", "a", false, {"BIOS"}),
                                          node("A (Japan)", "a"),
                                          node("A (USA) (Demo 2)", "a", true)};
  TitleSet set(titles.rbegin(), titles.rend());  // insertion order does not matter
  Pairs seen;
  tie_break_pass(set, [&](const DatNode& first, const DatNode& second) {
    seen.emplace_back(first.full_name, second.full_name);
    return PairVerdict::none;
  });
  const Pairs expected = {{"A (USA)", "A (Europe)"},
                          {"A (USA)", "A (Japan)"},
                          {"A (Europe)", "A (Japan)"},
                          {"A (USA) (Demo)", "A (USA) (Demo 2)"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(set.size(), titles.size());
}

TEST(TieBreakPass, LargeSetsVisitTheSamePairsInTheSameOrder) {
  // Above the small-set size the pass buckets by short name; the pairs and their order must be
  // those of the full walk.
  std::vector<DatNodePtr> titles;
  const char* shorts[] = {"a", "b", "c", "a", "a", "b", "d", "c", "a"};
  for (int round = 0; round < 8; ++round)
    for (std::size_t i = 0; i < std::size(shorts); ++i)
      titles.push_back(node("T" + std::to_string(titles.size()), shorts[i], round % 3 == 0 && i == 3));
  ASSERT_GT(titles.size(), TieBreak::SMALL_PASS);
  TitleSet set(titles.begin(), titles.end());
  Pairs seen;
  tie_break_pass(set, [&](const DatNode& first, const DatNode& second) {
    seen.emplace_back(first.full_name, second.full_name);
    return PairVerdict::none;
  });
  EXPECT_EQ(seen, expected_pairs(titles));
}

TEST(TieBreakPass, RemovesEveryLoserAfterThePass) {
  // A beats B, B beats C, C beats A: every title loses once, so all go, and B still takes
  // part in its second pair after losing the first.
  const auto a = node("A", "x"), b = node("B", "x"), c = node("C", "x");
  TitleSet set{a, b, c};
  int judged = 0;
  tie_break_pass(set, [&](const DatNode& first, const DatNode& second) {
    ++judged;
    EXPECT_EQ(set.size(), 3u);  // the set stays as it was during the pass
    if (&first == a.get() && &second == b.get()) return PairVerdict::second_loses;
    if (&first == b.get()) return PairVerdict::second_loses;
    return PairVerdict::first_loses;  // (A, C): C wins
  });
  EXPECT_EQ(judged, 3);
  EXPECT_TRUE(set.empty());
}

TEST(TieBreakPass, BothMayLoseAndEveryPairIsJudgedWhenAsked) {
  TitleSet set{node("A", "a"), node("B", "b"), node("C", "c")};
  Pairs seen;
  tie_break_pass(
      set,
      [&](const DatNode& first, const DatNode& second) {
        seen.emplace_back(first.full_name, second.full_name);
        return first.full_name == "A" && second.full_name == "B" ? PairVerdict::both_lose : PairVerdict::none;
      },
      PairFilter::all);
  EXPECT_EQ(seen, (Pairs{{"A", "B"}, {"A", "C"}, {"B", "C"}}));
  EXPECT_EQ(names_of(set), (Strings{"C"}));
}

TEST(TieBreakSnapshotPass, RemovesAtOnceAndSkipsPairsWithARemovedTitle) {
  TitleSet set{node("A", "x"), node("B", "x"), node("C", "x"), node("D", "y")};
  Pairs seen;
  tie_break_snapshot_pass(set, [&](const DatNode& first, const DatNode& second) {
    seen.emplace_back(first.full_name, second.full_name);
    return PairVerdict::first_loses;  // A goes at (A, B); (A, C) is skipped
  });
  EXPECT_EQ(seen, (Pairs{{"A", "B"}, {"B", "C"}}));
  EXPECT_EQ(names_of(set), (Strings{"C", "D"}));
}

TEST(TieBreakSnapshotPass, LargeSetsGiveTheSameWalkAsTheFullOne) {
  const char* shorts[] = {"a", "b", "a", "c", "a", "b", "a"};
  auto make = [&] {
    std::vector<DatNodePtr> titles;
    for (int round = 0; round < 6; ++round)
      for (const char* short_name : shorts) titles.push_back(node("T" + std::to_string(titles.size()), short_name));
    return titles;
  };
  // A title with an even number beats one with an odd number; otherwise the later one loses.
  auto verdict = [](const DatNode& first, const DatNode& second) {
    const bool first_even = std::stoi(first.full_name.substr(1)) % 2 == 0;
    const bool second_even = std::stoi(second.full_name.substr(1)) % 2 == 0;
    if (first_even != second_even) return first_even ? PairVerdict::second_loses : PairVerdict::first_loses;
    return PairVerdict::second_loses;
  };

  const std::vector<DatNodePtr> titles = make();
  ASSERT_GT(titles.size(), TieBreak::SMALL_PASS);
  TitleSet set(titles.begin(), titles.end());
  Pairs seen;
  tie_break_snapshot_pass(set, [&](const DatNode& first, const DatNode& second) {
    seen.emplace_back(first.full_name, second.full_name);
    return verdict(first, second);
  });

  // The same walk done by hand over every pair.
  TitleSet expected_set(titles.begin(), titles.end());
  Pairs expected;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    for (std::size_t j = i + 1; j < titles.size(); ++j) {
      if (!TitleTools::check_title_equivalence(*titles[i], *titles[j], expected_set)) continue;
      expected.emplace_back(titles[i]->full_name, titles[j]->full_name);
      expected_set.erase(verdict(*titles[i], *titles[j]) == PairVerdict::first_loses ? titles[i] : titles[j]);
    }
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(names_of(set), names_of(expected_set));
}

TEST(TieBreakHelpers, OrdersAndPadding) {
  EXPECT_EQ(TieBreak::pad_right("(Fr,Ü)", 8), "(Fr,Ü)  ");  // padded by code points
  EXPECT_EQ(TieBreak::pad_right("(En,Fr,De)", 4), "(En,Fr,De)");

  EXPECT_TRUE(TieBreak::found_in("Zh(?:-Hans|-Hant)?", "En,Zh-Hant"));
  EXPECT_FALSE(TieBreak::found_in("Zh(", "Zh("));  // an invalid entry is found nowhere
}

}  // namespace
