/*
 * Runs a table of Windows release names through old_windows_release.
 */
#include "modules/base/console_platform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UtilsFont, OldWindowsReleases) {
  struct Case {
    std::string release;
    bool old;
  };
  // Names outside the known newer ones count as old: "10" is not old, but "10.0.19045" and the
  // empty name are.
  const std::vector<Case> cases = {
      {"8.1", true},         {"8", true},   {"7", true},     {"2016Server", true},
      {"2012Server", true},  {"10", false}, {"11", false},   {"2019Server", false},
      {"2022Server", false}, {"", true},    {"Vista", true}, {"10.0.19045", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    EXPECT_EQ(old_windows_release(c.release), c.old);
  }
}

}  // namespace
