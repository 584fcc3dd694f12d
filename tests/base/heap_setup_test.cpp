/*
 * Checks two HeapSetup calculations against tables of cases: which tunables string to use given
 * the current one, and how many heaps fit a memory limit. Inputs go in as plain arguments, so
 * neither test touches the process's own environment or limits.
 */
#include "modules/base/heap_setup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(HeapSetup, TheTunableForHugePagesIsAddedOnceAndAUsersOwnSettingStands) {
  struct Case {
    const char* current;
    // No value means nothing to add: the exact name is already there, whatever its number. Longer
    // names such as hugetlbx don't count.
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=1", std::nullopt},
      {"glibc.malloc.hugetlb=0", std::nullopt},
      {"glibc.malloc.tcache_count=9:glibc.malloc.hugetlb=2", std::nullopt},
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
      {"x.glibc.malloc.hugetlb=0", "x.glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current == nullptr ? "(not set)" : c.current);
    EXPECT_EQ(HeapSetup::tunables_with_huge_pages(c.current), c.expected);
  }
}

TEST(HeapSetup, HeapsForThreadsTakeHalfTheRoomALimitLeaves) {
  constexpr std::uint64_t MIB = 1 << 20;
  struct Case {
    // The figures fit one main heap plus one per whole 128 MiB in half of limit - held: (296 - 40)
    // / 2 = 128 gives 2, while 127.5 gives 1. With held above limit the unsigned difference would
    // wrap, yet 1 is expected.
    std::uint64_t limit, held, expected;
  };
  const std::vector<Case> cases = {
      {300000 * 1024, 40 * MIB, 1},  // ulimit -v 300000: every thread on the main heap
      {400000 * 1024, 40 * MIB, 2},  // ulimit -v 400000
      {8192 * MIB, 40 * MIB, 32},    // 8 GiB
      {40 * MIB, 60 * MIB, 1},       // already past the limit
      {296 * MIB, 40 * MIB, 2},      // exactly room for one heap of a thread, twice over
      {295 * MIB, 40 * MIB, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit / MIB) + " MiB");
    EXPECT_EQ(HeapSetup::most_heaps(c.limit, c.held), c.expected);
  }
}

}  // namespace
