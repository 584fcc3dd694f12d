/*
 * Converts a moment to local calendar fields and works out the offset from UTC by counting those
 * fields as if they were UTC and subtracting the true time.
 */
#include "modules/base/date_time.hpp"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long year, unsigned month, unsigned day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  year -= month <= 2;
  // Rounds down for negative years too, which keeps year_of_era within 0 to 399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 1970-01-01 gives era 4 and day 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(day_of_era) - 719468;
}

}  // namespace

LocalDateTime local_datetime(std::chrono::system_clock::time_point time) {
  LocalDateTime result;
  result.time = time;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
#ifdef _WIN32
  localtime_s(&result.local, &seconds);
#else
  localtime_r(&seconds, &result.local);
#endif
  const long long local_seconds =
      days_from_civil(result.local.tm_year + 1900LL, static_cast<unsigned>(result.local.tm_mon + 1),
                      static_cast<unsigned>(result.local.tm_mday)) *
          86400 +
      result.local.tm_hour * 3600LL + result.local.tm_min * 60LL + result.local.tm_sec;
  // At time 0, a local clock showing 01:00 gives 3600. Daylight saving is included, since the
  // fields already reflect it.
  result.utc_offset = std::chrono::seconds(local_seconds - static_cast<long long>(seconds));
  return result;
}

LocalDateTime get_datetime() { return local_datetime(std::chrono::system_clock::now()); }

std::string format_datetime(const LocalDateTime& datetime, const char* format) {
  char buffer[256];
  // strftime returns 0 when the text does not fit, which gives an empty string.
  const std::size_t length = std::strftime(buffer, sizeof(buffer), format, &datetime.local);
  return std::string(buffer, length);
}
