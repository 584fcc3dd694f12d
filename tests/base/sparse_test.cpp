// The out-of-line holder of rarely set values: reads, changes, copies and comparisons.

#include "modules/base/sparse.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "modules/base/shared.hpp"

namespace {

TEST(Sparse, ReadsAsTheValueOrAnEmptyOne) {
  Sparse<std::string> text;
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.get(), "");
  EXPECT_EQ(text.size(), 0u);
  text = "Wind (Japan)";
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text, "Wind (Japan)");
  EXPECT_EQ(text, std::string_view("Wind (Japan)"));
  EXPECT_FALSE(text == "Wind");
  const std::string& held = text;
  EXPECT_EQ(held, "Wind (Japan)");
  text = std::string();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.get(), "");
}

TEST(Sparse, ChangesInPlaceAndCopiesDeeply) {
  Sparse<std::vector<std::string>> children;
  children.edit().push_back("<serial>A</serial>");
  Sparse<std::vector<std::string>> copy = children;
  copy.edit().push_back("<serial>B</serial>");
  EXPECT_EQ(children.size(), 1u);
  EXPECT_EQ(copy.size(), 2u);
  copy = children;
  EXPECT_EQ(copy, children);
  copy.edit().clear();
  EXPECT_EQ(children.get(), (std::vector<std::string>{"<serial>A</serial>"}));

  std::vector<std::string> seen;
  for (const std::string& child : children) seen.push_back(child);
  EXPECT_EQ(seen, children.get());

  Sparse<std::map<std::string, std::string>> versions;
  EXPECT_EQ(versions->find("version"), versions->end());
  versions.edit()["version"] = "1.1";
  EXPECT_EQ(versions->at("version"), "1.1");
  Sparse<std::map<std::string, std::string>> moved = std::move(versions);
  EXPECT_EQ(moved->at("version"), "1.1");
}

TEST(Sparse, TakesOnePointerAndSharedTwo) {
  // What each is for: a Sparse left empty costs a record one pointer; a Shared pays a second one
  // for the count that lets copies share the value.
  EXPECT_EQ(sizeof(Sparse<std::string>), sizeof(void*));
  EXPECT_EQ(sizeof(Sparse<std::map<std::string, std::string>>), sizeof(void*));
  EXPECT_EQ(sizeof(Shared<std::vector<std::string>>), 2 * sizeof(void*));
}

}  // namespace
