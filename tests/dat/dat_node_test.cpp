#include "modules/dat/dat_node.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "modules/regex_engine.hpp"

namespace {

DatNodePtr titled(const std::string& full_name) {
  auto node = make_dat_node();
  node->full_name = full_name;
  return node;
}

std::vector<std::string> names_of(const TitleSet& set) {
  std::vector<std::string> names;
  for (const auto& title : set) names.push_back(title->full_name);
  return names;
}

TEST(TitleSet, IteratesInCreationOrderWhateverTheInsertionOrder) {
  const auto zeta = titled("Zeta (USA)");
  const auto alpha = titled("Alpha (Europe)");
  const auto mid = titled("Mid (Japan)");
  TitleSet set;
  set.insert(mid);
  set.insert(alpha);
  set.insert(zeta);
  EXPECT_EQ(names_of(set), (std::vector<std::string>{"Zeta (USA)", "Alpha (Europe)", "Mid (Japan)"}));
}

TEST(TitleSet, HoldsRecordsByIdentityNotByContents) {
  const auto one = titled("Game (USA)");
  const auto twin = titled("Game (USA)");
  TitleSet set{one, twin};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_FALSE(set.insert(one).second);
  EXPECT_TRUE(set.contains(twin));
  EXPECT_TRUE(set.contains(twin.get()));  // lookup by raw pointer
  EXPECT_EQ(set.erase(one), 1u);
  EXPECT_FALSE(set.contains(one));
  EXPECT_EQ(*set.begin(), twin);

  // Changing a member's contents does not change its membership.
  twin->full_name = "Renamed (USA)";
  EXPECT_TRUE(set.contains(twin));
}

TEST(DatNode, DeepCopyIsANewRecordWithALaterNumber) {
  const auto original = titled("Game (USA) (Rev 1)");
  original->regions = {"USA"};
  FileDetails file;
  file.name = "game.bin";
  file.size = "1024";
  file.crc = "abcd1234";
  original->roms.push_back(file);
  original->contains_titles["game b"] = ContainedTitle{2, 1};
  const auto later = titled("Later (USA)");

  const auto copy = original->deep_copy();
  EXPECT_NE(copy.get(), original.get());
  EXPECT_GT(copy->sequence, later->sequence);
  EXPECT_EQ(copy->full_name, original->full_name);
  EXPECT_EQ(copy->roms, original->roms);
  EXPECT_EQ(copy->contains_titles.at("game b"), (ContainedTitle{2, 1}));

  // The copy is independent of the original, and a set holds both.
  copy->cloneof = "Parent (USA)";
  copy->roms[0].crc = "ffffffff";
  copy->contains_titles["game c"] = ContainedTitle{3, 2};
  EXPECT_TRUE(original->cloneof.empty());
  EXPECT_EQ(original->roms[0].crc, "abcd1234");
  EXPECT_FALSE(original->contains_titles.contains("game c"));
  TitleSet set{copy, original, later};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(*set.begin(), original);
  EXPECT_EQ(*set.rbegin(), copy);
}

TEST(DatNode, SequenceNumbersAreUniqueAcrossThreads) {
  constexpr int PER_THREAD = 2000;
  std::vector<std::vector<uint64_t>> numbers(4);
  std::vector<std::thread> threads;
  for (auto& list : numbers)
    threads.emplace_back([&list] {
      for (int i = 0; i < PER_THREAD; ++i) list.push_back(make_dat_node()->sequence);
    });
  for (auto& thread : threads) thread.join();
  std::vector<uint64_t> all;
  for (const auto& list : numbers) {
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(all.end(), list.begin(), list.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(DatNode, RenewedSequenceMovesARecordToTheEnd) {
  const auto first = titled("First");
  const auto second = titled("Second");
  first->renew_sequence();
  TitleSet set{first, second};
  EXPECT_EQ(names_of(set), (std::vector<std::string>{"Second", "First"}));
}

TEST(TitleGroups, KeepsGroupInsertionOrder) {
  TitleGroups groups;
  const auto b = titled("B (USA)");
  const auto a = titled("A (USA)");
  groups["b"].insert(b);
  groups["a"].insert(a);
  groups["b"].insert(titled("B (Europe)"));
  ASSERT_EQ(groups.keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(names_of(groups.at("b")), (std::vector<std::string>{"B (USA)", "B (Europe)"}));
  groups.erase("b");
  EXPECT_EQ(groups.keys(), (std::vector<std::string>{"a"}));
}

TEST(CategoryAssign, AddsOnceWhenAnyPatternMatches) {
  const PatternTuple demos = {std::make_shared<const Pattern>("\\((?:\\w*\\s)?Demo\\)"),
                              std::make_shared<const Pattern>("\\(Sample\\)")};
  std::vector<std::string> categories = {"Games"};
  category_assign("Game (USA) (Sample)", categories, demos, "Demos");
  category_assign("Game (USA) (Sample)", categories, demos, "Demos");
  EXPECT_EQ(categories, (std::vector<std::string>{"Games", "Demos"}));
  category_assign("Game (USA)", categories, demos, "Other");
  EXPECT_EQ(categories.size(), 2u);

  const PatternPtr bios = std::make_shared<const Pattern>("\\[BIOS\\]");
  category_assign("System [BIOS] (USA)", categories, bios, "BIOS");
  category_assign("System (USA)", categories, PatternPtr(), "Other");
  EXPECT_EQ(categories, (std::vector<std::string>{"Games", "Demos", "BIOS"}));
}

}  // namespace
