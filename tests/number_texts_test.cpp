// Numbers as messages write them: counts with thousands separators, byte sizes with a unit.

#include "modules/number_texts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(NumberTexts, ThousandsText) {
  struct Case {
    std::int64_t value;
    std::string text;
  };
  // A separator goes before each group of three digits counted from the right. The sign stays out
  // of the counting, so -999 keeps its three digits without a separator.
  const Case cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234567, "-1,234,567"}, {-999, "-999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(thousands_text(c.value), c.text);
  }
}

TEST(NumberTexts, FriendlySize) {
  struct Case {
    std::int64_t bytes;
    std::string text;
  };
  // Each unit is 1,000 of the one before, and it is chosen before rounding: 999999 / 1000 =
  // 999.999 stays in KiB and rounds to 1000.00. PiB is the last unit, so larger sizes grow the
  // number.
  const Case cases[] = {
      {0, "0.00 B"},
      {512, "512.00 B"},
      {999, "999.00 B"},
      {1000, "1.00 KiB"},
      {999999, "1000.00 KiB"},
      {1234567, "1.23 MiB"},
      {999999999, "1000.00 MiB"},
      {1000000000, "1.00 GiB"},
      {4040000000000, "4.04 TiB"},
      {1000000000000000, "1.00 PiB"},
      {1000000000000000000, "1,000.00 PiB"},
      {-1500, "-1.50 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(friendly_size(c.bytes), c.text);
  }
}
