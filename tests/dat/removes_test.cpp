/*
 * Checks a record of named sets of DAT nodes: the order in which it lists them, the lookups by
 * field name and by category, and what counts as the same member. The tests reach one set by
 * several routes (the member itself, at(), find(), category() and the walk of all()) and compare
 * the results, so a name tied to a neighbouring field shows up as a wrong address or a wrong size.
 */
#include "modules/dat/removes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DatNodePtr titled(const std::string& full_name) {
  auto node = make_dat_node();
  node->full_name = full_name;
  return node;
}

// The order is part of the contract, so a set that is added, renamed or moved has to change this
// list too.
TEST(Removes, WalksAllSetsInFixedFieldOrder) {
  Removes removes;
  const std::vector<std::string> expected = {
      "add_ons_removes",       "aftermarket_removes",  "applications_removes", "audio_removes",
      "bad_dumps_removes",     "bios_removes",         "bonus_discs_removes",  "coverdiscs_removes",
      "demos_removes",         "educational_removes",  "games_removes",        "manuals_removes",
      "mia_removes",           "multimedia_removes",   "pirate_removes",       "preproduction_removes",
      "promotional_removes",   "unlicensed_removes",   "video_removes",        "clone_list_ignores",
      "language_removes",      "region_removes",       "system_excludes",      "global_excludes",
      "global_filter_removes", "system_filter_removes"};
  std::vector<std::string> walked;
  for (const auto& [name, set] : removes.all()) {
    walked.emplace_back(name);
    EXPECT_TRUE(set->empty()) << name;
  }
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(removes.membership_count(), 0u);

  // Each name reaches the field declared under it, not a neighbour.
  const auto title = titled("Game (USA)");
  // One node goes into two sets that sit beside others with similar names. The count of 2 below is
  // therefore of memberships, not of distinct titles.
  removes.at("system_excludes").insert(title);
  removes.at("global_filter_removes").insert(title);
  EXPECT_EQ(removes.system_excludes.size(), 1u);
  EXPECT_EQ(removes.global_filter_removes.size(), 1u);
  EXPECT_TRUE(removes.global_excludes.empty());
  EXPECT_TRUE(removes.system_filter_removes.empty());
  for (const auto& [name, set] : removes.all()) {
    EXPECT_EQ(set, removes.find(name));
    EXPECT_EQ(set->size(), name == "system_excludes" || name == "global_filter_removes" ? 1u : 0u) << name;
  }
  EXPECT_EQ(removes.membership_count(), 2u);
  // A field's name has to be given in full: find() answers null for an unknown one, while at()
  // throws.
  EXPECT_EQ(removes.find("games"), nullptr);
  EXPECT_THROW(removes.at("unknown_removes"), std::out_of_range);
}

TEST(Removes, FindsCategorySetsByDerivedName) {
  struct Case {
    std::string category;
    std::string field;
  };
  const Case cases[] = {
      {"Add-Ons", "add_ons_removes"}, {"Bad Dumps", "bad_dumps_removes"},   {"Bonus Discs", "bonus_discs_removes"},
      {"BIOS", "bios_removes"},       {"Games", "games_removes"},           {"Preproduction", "preproduction_removes"},
      {"Video", "video_removes"},     {"Coverdiscs", "coverdiscs_removes"},
  };
  Removes removes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    // The fatal form is needed here, because the next line dereferences the result.
    ASSERT_NE(category_kind(c.category), nullptr);
    EXPECT_EQ(category_kind(c.category)->name, c.field);
    ASSERT_NE(removes.category(c.category), nullptr);
    EXPECT_EQ(removes.category(c.category), removes.find(c.field));
  }
  EXPECT_EQ(removes.category("Add-Ons"), &removes.add_ons_removes);
  EXPECT_EQ(removes.category("Bad Dumps"), &removes.bad_dumps_removes);
  EXPECT_EQ(removes.category("Not A Category"), nullptr);
}

// Two nodes with equal names are two members, while inserting the same pointer again adds nothing:
// three inserts give a size of 2. Erasing the first node leaves its namesake.
TEST(Removes, MembershipIsByIdentity) {
  Removes removes;
  const auto first = titled("Game (USA)");
  const auto same_name = titled("Game (USA)");
  removes.demos_removes.insert(first);
  removes.demos_removes.insert(same_name);
  removes.demos_removes.insert(first);
  EXPECT_EQ(removes.demos_removes.size(), 2u);
  removes.demos_removes.erase(first);
  ASSERT_EQ(removes.demos_removes.size(), 1u);
  EXPECT_EQ(*removes.demos_removes.begin(), same_name);
}

}  // namespace
