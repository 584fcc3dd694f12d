/*
 * Checks that a map from strings to ints gives its keys back in the order they were first
 * inserted, whatever is overwritten, erased, copied or moved in between. Each test fills and
 * changes maps of its own. It then compares the key order and the lookups by key, so an index out
 * of step with the stored order shows up.
 */
#include "modules/base/ordered_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> keys_of(const InsertionOrderedMap<std::string, int>& map) { return map.keys(); }

TEST(InsertionOrderedMap, IteratesInFirstInsertionOrder) {
  InsertionOrderedMap<std::string, int> map;
  map["zelda"] = 1;
  map["alpha"] = 2;
  map.insert("mario", 3);
  map["zelda"] = 4;                             // an existing key keeps its place
  EXPECT_FALSE(map.insert("alpha", 9).second);  // and insert does not overwrite
  map.insert_or_assign(std::string("mario"), 5);
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"zelda", "alpha", "mario"}));
  EXPECT_EQ(map.at("zelda"), 4);
  EXPECT_EQ(map.at("alpha"), 2);
  EXPECT_EQ(map.at("mario"), 5);
  EXPECT_THROW(map.at("luigi"), std::out_of_range);
}

TEST(InsertionOrderedMap, EraseKeepsOrderAndReinsertGoesLast) {
  InsertionOrderedMap<std::string, int> map{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  EXPECT_EQ(map.erase("b"), 1u);
  EXPECT_EQ(map.erase("b"), 0u);
  // Erasing returns the entry after the erased one, so the loop advances by itself only past
  // entries it keeps: it passes a, erases c (3) and goes on at d.
  for (auto it = map.begin(); it != map.end();) it = it->second == 3 ? map.erase(it) : std::next(it);
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"a", "d"}));
  map["b"] = 7;
  EXPECT_EQ(keys_of(map), (std::vector<std::string>{"a", "d", "b"}));
  EXPECT_TRUE(map.contains(std::string_view("d")));
  EXPECT_FALSE(map.contains("c"));
  EXPECT_EQ(map.size(), 3u);
}

TEST(InsertionOrderedMap, CopiesAreIndependentAndKeepTheirIndex) {
  InsertionOrderedMap<std::string, int> original{{"x", 1}, {"y", 2}};
  InsertionOrderedMap<std::string, int> copy = original;
  // The copy is changed before the original is read, so shared storage would show.
  copy["x"] = 10;
  copy.erase("y");
  copy["z"] = 3;
  EXPECT_EQ(original.at("x"), 1);
  EXPECT_TRUE(original.contains("y"));
  EXPECT_EQ(keys_of(copy), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(copy.find("z")->second, 3);

  InsertionOrderedMap<std::string, int> assigned;
  assigned = original;
  // Emptying the source first shows that the lookup below uses the assigned map's own entries.
  original.clear();
  EXPECT_EQ(assigned.find("y")->second, 2);
  InsertionOrderedMap<std::string, int> moved = std::move(assigned);
  EXPECT_EQ(moved.at("x"), 1);
  EXPECT_EQ(keys_of(moved), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
