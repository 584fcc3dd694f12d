// The holder of values that many holders share: reads, replacing, copies and comparisons.

#include "modules/base/shared.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Reading needs no check first: before any assignment, after an empty list is assigned and after
// clear(), the holder equals an empty vector.
TEST(Shared, ReadsAsTheValueOrAnEmptyOne) {
  Shared<Strings> regions;
  EXPECT_TRUE(regions.empty());
  EXPECT_EQ(regions.size(), 0u);
  EXPECT_EQ(regions, Strings{});
  regions = {"USA", "Europe"};
  EXPECT_FALSE(regions.empty());
  EXPECT_EQ(regions, (Strings{"USA", "Europe"}));
  EXPECT_EQ(regions->front(), "USA");
  // This reference is read only before the next assignment to regions, which may end the life of
  // the value it refers to.
  const Strings& held = regions;
  EXPECT_EQ(held.back(), "Europe");
  Strings seen(regions.begin(), regions.end());
  EXPECT_EQ(seen, held);
  regions = Strings{};
  EXPECT_TRUE(regions.empty());
  regions = {"Japan"};
  regions.clear();
  EXPECT_TRUE(regions.empty());
  EXPECT_EQ(regions, Strings{});
}

TEST(Shared, CopiesShareOneValueAndReplacingLeavesTheOthersTheirs) {
  const Shared<Strings> original(Strings{"En", "Fr"});
  Shared<Strings> copy = original;
  // Addresses are compared because equal contents would also pass if the copy had duplicated the
  // strings.
  EXPECT_EQ(&copy.get(), &original.get()) << "a copy holds no value of its own";
  // Assigning gives copy another value instead of changing the shared one, so original still reads
  // En, Fr.
  copy = {"De"};
  EXPECT_EQ(original, (Strings{"En", "Fr"}));
  EXPECT_EQ(copy, Strings{"De"});
  EXPECT_FALSE(copy == original);
  copy = original;
  EXPECT_TRUE(copy == original);

  // A value already in a shared_ptr is taken over at the same address, and a null pointer reads as
  // empty.
  const auto value = std::make_shared<const Strings>(Strings{"Ja"});
  const Shared<Strings> handed(value);
  EXPECT_EQ(&handed.get(), value.get());
  EXPECT_TRUE(Shared<Strings>(std::shared_ptr<const Strings>()).empty());
}

}  // namespace
