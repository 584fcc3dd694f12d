// The bounded memo: its limit and starting over when full, serving one owner at a time, lookups
// by another key type, and sets as well as maps.

#include "modules/base/bounded_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "modules/base/text.hpp"

namespace {

using TagTexts = std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>>;

TEST(BoundedCache, HoldsAtMostItsLimitAndStartsOverWhenFull) {
  BoundedCache<TagTexts> cache(3);
  EXPECT_EQ(cache.limit(), 3u);
  const std::string tags[] = {"(USA)", "(Europe)", "(Japan)", "(Rev 1)"};
  for (int n = 0; n < 3; ++n) cache.add(tags[n], tags[n].substr(1, tags[n].size() - 2));
  EXPECT_EQ(cache.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(tags[n]);
    ASSERT_NE(cache.find(tags[n]), nullptr);
    EXPECT_EQ(cache.find(tags[n])->second, tags[n].substr(1, tags[n].size() - 2));
  }
  // The fourth entry finds the cache full: it is then the only one held.
  auto& added = cache.add(tags[3], std::nullopt);
  EXPECT_EQ(added.first, "(Rev 1)");
  EXPECT_EQ(cache.size(), 1u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(cache.find(tags[n]), nullptr) << tags[n];
  ASSERT_NE(cache.find(std::string_view("(Rev 1)")), nullptr);
  EXPECT_FALSE(cache.find(std::string_view("(Rev 1)"))->second.has_value());
}

TEST(BoundedCache, MakeRoomStartsOverOnlyWhenFull) {
  BoundedCache<TagTexts> cache(2);
  EXPECT_FALSE(cache.make_room());
  cache.add("(USA)", std::nullopt);
  EXPECT_FALSE(cache.make_room());
  EXPECT_EQ(cache.size(), 1u);
  cache.add("(Japan)", std::nullopt);
  EXPECT_TRUE(cache.make_room());
  EXPECT_TRUE(cache.empty());
  // A limit of 0 is taken as 1, so that an added entry is always held.
  BoundedCache<TagTexts> smallest(0);
  EXPECT_EQ(smallest.limit(), 1u);
  smallest.add("(USA)", std::nullopt);
  EXPECT_NE(smallest.find("(USA)"), nullptr);
}

TEST(BoundedCache, ServesOneOwnerAtATime) {
  BoundedCache<TagTexts> cache(8);
  EXPECT_EQ(cache.owner(), 0u);
  EXPECT_FALSE(cache.serve(0));
  cache.add("(USA)", "USA");
  EXPECT_TRUE(cache.serve(7));
  EXPECT_EQ(cache.owner(), 7u);
  EXPECT_TRUE(cache.empty());
  cache.add("(Europe)", "Europe");
  EXPECT_FALSE(cache.serve(7));
  EXPECT_NE(cache.find("(Europe)"), nullptr);
  // Clearing forgets the entries and keeps the owner.
  cache.clear();
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(cache.owner(), 7u);
  EXPECT_FALSE(cache.serve(7));
}

// A set of shared values, as the record builder's table of values shared among records: the
// entries are the keys, and starting over lets go of the values the cache held.
TEST(BoundedCache, SetOfSharedValuesLetsThemGo) {
  using Values = std::unordered_set<std::shared_ptr<const std::string>>;
  BoundedCache<Values> cache(2);
  auto first = std::make_shared<const std::string>("USA");
  auto second = std::make_shared<const std::string>("Europe");
  std::weak_ptr<const std::string> watch = first;
  EXPECT_EQ(cache.add(first), first);
  cache.add(second);
  first.reset();
  EXPECT_FALSE(watch.expired());
  cache.add(std::make_shared<const std::string>("Japan"));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(second), nullptr);
  std::weak_ptr<const std::string> held = second;
  cache.add(second);
  second.reset();
  cache.clear();
  EXPECT_TRUE(held.expired());
}

}  // namespace
