#pragma once
// The local date and time with its offset from UTC, and its text through a strftime format.

#include <chrono>
#include <ctime>
#include <string>

// A moment in the local time zone, with its offset from UTC.
struct LocalDateTime {
  std::chrono::system_clock::time_point time;
  std::tm local{};
  std::chrono::seconds utc_offset{0};  // local time minus UTC
};

// The current date and time in the local time zone.
LocalDateTime get_datetime();
// `time` in the local time zone.
LocalDateTime local_datetime(std::chrono::system_clock::time_point time);
// The local time through a strftime format; the default is the output file time stamp.
std::string format_datetime(const LocalDateTime& datetime, const char* format = "%Y-%m-%d %H-%M-%S");
