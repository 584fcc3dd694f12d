// Run statistics: settling the removal counts, the printed block and the development-mode
// self-check.

#include "modules/stats.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"

using test_support::ConsoleCapture;
using test_support::without_escapes;

namespace {

// Makes a new record on each call, so two calls with the same name give separate records that
// share only their full name.
DatNodePtr title(const std::string& full_name) {
  DatNodePtr record = make_dat_node();
  record->full_name = full_name;
  return record;
}

}  // namespace

// Settling goes through the sets in a fixed order and compares full names, not records. "Chip
// (USA)" sits in three sets, twice as the same record and once as another, and counts only as a
// BIOS; the two "Far Away (Japan)" records count as one region removal.
TEST(Stats, EachFullNameCountsOnceInTheFirstSetThatHoldsIt) {
  Removes removes;
  DatNodePtr bios_and_region = title("Chip (USA)");
  removes.bios_removes.insert(bios_and_region);
  removes.region_removes.insert(bios_and_region);
  // A second record of the same full name, later in the same set.
  removes.region_removes.insert(title("Far Away (Japan)"));
  removes.region_removes.insert(title("Far Away (Japan)"));
  removes.global_excludes.insert(title("Chip (USA)"));
  removes.system_filter_removes.insert(title("Filtered (Europe)"));

  Stats stats;
  settle_removal_counts(removes, stats);
  EXPECT_EQ(stats.bios_count, 1);
  EXPECT_EQ(stats.regions_count, 1);
  EXPECT_EQ(stats.global_exclude_count, 0);
  EXPECT_EQ(stats.system_filter_count, 1);
  // Settling also erases the repeats from the sets themselves, so code that reads them afterwards
  // sees each name once.
  EXPECT_EQ(removes.region_removes.size(), 1u);
  EXPECT_EQ((*removes.region_removes.begin())->full_name, "Far Away (Japan)");
  EXPECT_TRUE(removes.global_excludes.empty());
  EXPECT_TRUE(removes.bios_removes.contains(bios_and_region));
}

// Fills one set at a time and looks for the counter that moved, which catches a set wired to the
// wrong counter or to none.
TEST(Stats, EachRemovesSetCountsIntoItsOwnCounter) {
  // Stats is made of 64-bit counters only, so the counters a settling changed can be found
  // without naming them: each set must change exactly one counter, and no two sets the same.
  static_assert(sizeof(Stats) % sizeof(std::int64_t) == 0);
  constexpr std::size_t COUNTERS = sizeof(Stats) / sizeof(std::int64_t);
  const auto counters = [](const Stats& stats) {
    std::array<std::int64_t, COUNTERS> values{};
    // Copies the whole object as raw integers, so a counter added to Stats is covered without a
    // change here.
    std::memcpy(values.data(), &stats, sizeof(Stats));
    return values;
  };
  std::set<std::size_t> used;
  std::size_t sets = 0;
  for (const auto& [name, unused] : Removes{}.all()) {
    SCOPED_TRACE(std::string(name));
    ++sets;
    Removes removes;
    removes.at(name).insert(title("One (USA)"));
    // Two titles make the expected value 2, which tells real counting from a counter merely set to
    // 1.
    removes.at(name).insert(title("Two (USA)"));
    Stats stats;
    settle_removal_counts(removes, stats);
    std::vector<std::size_t> changed;
    const auto values = counters(stats);
    for (std::size_t i = 0; i < COUNTERS; ++i) {
      if (values[i] != 0) changed.push_back(i);
    }
    // Has to stop the test on failure, since front() on an empty vector is undefined.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(values[changed.front()], 2);
    // The insertion reports false when an earlier set already used this counter.
    EXPECT_TRUE(used.insert(changed.front()).second) << "another set counts into the same counter";
  }
  // Makes sure the loop visited every set; otherwise one left out of all() would go untested.
  EXPECT_EQ(sets, Removes::FIELD_COUNT);
}

// The three cases share their counts and differ in how clones are treated. With selection, 10
// clones, 2 duplicates, 1 BIOS and 1 region removal make 14, and 1,204 less 14 is the 1,190 given.
// In legacy mode the clones are only assigned, so 1,200 titles should remain and the given 1,190
// leaves a delta of 10. Without selection the clone line disappears and the total is 4.
TEST(Stats, PrintedBlock) {
  struct Case {
    std::string label;
    bool legacy;
    bool no_1g1r;
    bool dev_mode;
    std::int64_t final_count;
    std::string expected;
  };
  const std::string head = "\nStats:\n•  Original title count: 1,204\n•  Original uncompressed titles size: 1.23 MiB\n";
  // The 3 forced includes appear in the block but are not part of any total.
  const std::string removals =
      "-  Duplicate titles found in DAT file and removed: 2\n"
      "-  BIOSes and other chips removed: 1\n"
      "-  Demos removed: 0\n"
      "-  Titles removed by region filters: 1\n"
      "\n•  The following numbers are already taken into account in the remove stats, so don't\n"
      "   contribute to the total:\n"
      "   +  Titles force included by global include overrides: 3\n";
  const Case cases[] = {
      {"selection, dev mode, adds up", false, false, true, 1190,
       head + "-  Clones removed: 10\n" + removals +
           "\n-  Total titles removed: 14\n"
           "-  Uncompressed space saved: 1.00 MiB\n"
           "-------------------------------------\n"
           "=  Final title count: 1,190\n"
           "=  Final uncompressed titles size: 234.57 KiB\n"
           "\nStats add up properly to match final count in output DAT.\n"},
      {"legacy, dev mode, mismatch", true, false, true, 1190,
       head + "•  Titles assigned as clones: 10\n" + removals +
           "\n-  Total titles removed: 14\n"
           "-  Uncompressed space saved: 1.00 MiB\n"
           "-------------------------------------\n"
           "=  Final title count: 1,190\n"
           "=  Final uncompressed titles size: 234.57 KiB\n"
           "\nStats mismatch delta vs final count: 10. Often this means there's a duplicate entry in\n"
           "the clone list or the DAT file.\n\nPress enter to continue\n"},
      {"no selection", false, true, false, 1200,
       head + removals +
           "\n-  Total titles removed: 4\n"
           "-  Uncompressed space saved: 1.00 MiB\n"
           "-------------------------------------\n"
           "=  Final title count: 1,200\n"
           "=  Final uncompressed titles size: 234.57 KiB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config;
    config.user_input.legacy = c.legacy;
    config.user_input.no_1g1r = c.no_1g1r;
    config.user_input.dev_mode = c.dev_mode;
    // These two filters have their own lines in the expected block; the demo line is printed even
    // though its count is 0.
    config.user_input.no_bios = true;
    config.user_input.no_demos = true;
    config.stats.original_count = 1204;
    config.stats.final_count = c.final_count;
    config.stats.clones_count = 10;
    config.stats.duplicate_titles_count = 2;
    config.stats.global_include_count = 3;
    config.stats.original_size = 1234567;
    config.stats.final_size = 234567;
    Removes removes;
    // The BIOS and region counts are not set in config.stats. The 1 printed for each has to come
    // from these sets, so report_stats must settle them before it prints.
    removes.bios_removes.insert(title("Chip (USA)"));
    removes.region_removes.insert(title("Far Away (Japan)"));
    ConsoleCapture capture;
    report_stats(removes, config);
    EXPECT_EQ(without_escapes(capture.text()), c.expected);
  }
}
