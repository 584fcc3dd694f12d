/*
 * Converts one fixed moment under several time zones, then checks that get_datetime reads the
 * present clock. TZ belongs to the whole process, so it is put back before the second part.
 */
#include "modules/base/date_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(UtilsDatetime, LocalTimeWithOffset) {
  const char* old_zone = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer from getenv.
  const std::optional<std::string> saved = old_zone ? std::optional<std::string>(old_zone) : std::nullopt;
  // 2024-03-09 15:05:42 UTC.
  const auto moment = std::chrono::system_clock::time_point(std::chrono::seconds(1709996742));
  struct Case {
    std::string zone;
    std::string stamp;
    long long offset;
  };
  // POSIX zone signs are reversed: XYZ-2 lies east, +7200 seconds, and ABC+5:30 lies west, -(5 *
  // 3600 + 30 * 60) = -19800.
  const std::vector<Case> cases = {
      {"UTC0", "2024-03-09 15-05-42", 0},
      {"XYZ-2", "2024-03-09 17-05-42", 7200},
      {"ABC+5:30", "2024-03-09 09-35-42", -19800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    setenv("TZ", c.zone.c_str(), 1);
    // Makes the C library take up the changed TZ.
    tzset();
    const LocalDateTime local = local_datetime(moment);
    EXPECT_EQ(format_datetime(local), c.stamp);
    EXPECT_EQ(local.utc_offset.count(), c.offset);
    EXPECT_EQ(format_datetime(local, "%Y/%m/%d, %H:%M:%S").size(), 20u);
  }
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  const auto before = std::chrono::system_clock::now();
  const LocalDateTime now = get_datetime();
  EXPECT_GE(now.time, before);
  EXPECT_LT(now.time - before, std::chrono::seconds(5));
}

}  // namespace
