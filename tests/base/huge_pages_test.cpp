/*
 * Checks the two decisions around huge pages: whether to restart with changed tunables, and
 * whether an input counts as large. The first is tested on strings and a flag alone, the second on
 * real files in a temporary folder.
 */
#include "modules/base/huge_pages.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Builds the whole content in memory before writing it, so a call needs about size bytes of memory
// as well as disk. The stream closes on return, so the full size is visible to the checks that
// follow.
void write_bytes(const fs::path& path, std::uintmax_t size) {
  std::ofstream file(path, std::ios::binary);
  file << std::string(static_cast<std::size_t>(size), 'x');
}

}  // namespace

TEST(HugePages, RestartsOnlyWhereTheSettingIsMissingAndTheKernelWaitsToBeAsked) {
  const std::string madvise = "always [madvise] never\n";
  // Results are compared as whole strings, so the order counts: TUNABLE first, then
  // GROWTH_TUNABLE, both after whatever the user had.
  const std::string hugetlb = std::string(HugePages::TUNABLE) + ":" + std::string(HugePages::GROWTH_TUNABLE);
  struct Case {
    std::string label;
    const char* current;
    std::string kernel_mode;
    bool secure;
    // No value means no restart. A hugetlb setting already present must give that, or a restarted
    // process would ask for another restart.
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"unset", nullptr, madvise, false, hugetlb},
      {"empty", "", madvise, false, hugetlb},
      {"other settings are kept", "glibc.malloc.check=3", madvise, false, "glibc.malloc.check=3:" + hugetlb},
      {"the user's growth is kept", "glibc.malloc.top_pad=65536", madvise, false,
       "glibc.malloc.top_pad=65536:" + std::string(HugePages::TUNABLE)},
      {"set by the restart", "glibc.malloc.hugetlb=1", madvise, false, std::nullopt},
      {"turned off by the user", "glibc.malloc.check=3:glibc.malloc.hugetlb=0", madvise, false, std::nullopt},
      {"huge pages always", nullptr, "[always] madvise never\n", false, std::nullopt},
      {"huge pages never", nullptr, "always madvise [never]\n", false, std::nullopt},
      {"no such kernel file", nullptr, "", false, std::nullopt},
      {"raised rights", nullptr, madvise, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(HugePages::restart_tunables(c.current, c.kernel_mode, c.secure), c.expected);
  }
}

TEST(HugePages, AnInputIsLargeByItsFileOrTheFilesOfItsFolder) {
  test_support::TempDir dir;
  const fs::path root = dir.path();
  // The limit is inclusive: this size is large, one byte less is not. Two halves add up to it only
  // while it is even, and files in a subfolder don't count towards the folder above.
  const std::uintmax_t large = HugePages::LARGE_INPUT;
  write_bytes(root / "small.dat", large - 1);
  write_bytes(root / "large.dat", large);
  fs::create_directories(root / "halves");
  write_bytes(root / "halves" / "a.dat", large / 2);
  write_bytes(root / "halves" / "b.dat", large / 2);
  fs::create_directories(root / "deep" / "sub");
  write_bytes(root / "deep" / "sub" / "large.dat", large);
  fs::create_directories(root / "one");
  write_bytes(root / "one" / "small.dat", large - 1);

  EXPECT_FALSE(HugePages::large_input((root / "small.dat").string()));
  EXPECT_TRUE(HugePages::large_input((root / "large.dat").string()));
  EXPECT_TRUE(HugePages::large_input((root / "halves").string()));
  EXPECT_FALSE(HugePages::large_input((root / "deep").string()));
  EXPECT_FALSE(HugePages::large_input((root / "one").string()));
  EXPECT_FALSE(HugePages::large_input((root / "missing.dat").string()));
}
