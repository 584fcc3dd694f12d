/*
 * Turns signed 64-bit integers into display text: whole numbers get comma grouping, and byte
 * counts get a scaled value with a unit.
 */
#include "modules/number_texts.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>

std::string thousands_text(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // Dropping the sign from the text, not negating the value, also works for the smallest int64,
  // whose negation would overflow.
  if (negative) digits.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one with six
    // left and one with three.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string friendly_size(std::int64_t size_bytes) {
  struct Unit {
    double divisor;
    const char* name;
  };
  // Must stay in descending order, since the loop takes the first divisor that fits.
  static const Unit UNITS[] = {{1e15, "PiB"}, {1e12, "TiB"}, {1e9, "GiB"}, {1e6, "MiB"}, {1e3, "KiB"}};
  const double size = static_cast<double>(size_bytes);
  // Negative sizes pick their unit by magnitude and keep their sign: -1500 gives "-1.50 KiB".
  const double magnitude = std::fabs(size);
  for (const Unit& unit : UNITS) {
    if (magnitude < unit.divisor) continue;
    std::string number = fmt::format("{:.2f}", size / unit.divisor);
    if (unit.divisor == 1e15) {
      // Only the largest unit can reach four or more integer digits.
      const std::size_t point = number.find('.');
      const bool negative = number[0] == '-';
      std::string whole = number.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
      std::string grouped;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
      }
      number = (negative ? "-" : "") + grouped + number.substr(point);
    }
    return number + " " + unit.name;
  }
  // Reached for magnitudes below 1000, zero included.
  return fmt::format("{:.2f} B", size);
}
