/*
 * Checks how version marks and dates are read out of a title's name, with one table of names and
 * expected results per test. Each row goes through the function under test together with the
 * shared settings record, which both tests only read, so rows do not depend on each other or on
 * their order. The version table expects keyed text values, the date table a single number that
 * can be compared by size.
 */
#include "modules/title_versions.hpp"

#include <gtest/gtest.h>

#include "title_test_config.hpp"

using title_test::shared_config;

TEST(TitleVersionsTest, NormalizedVersions) {
  struct Case {
    std::string name;
    // Empty when the name holds no version mark, as for "Title (USA)".
    NormalizedVersion expected;
  };
  // Expected beside the alpha, beta or proto value, and alone for tags such as (Debug Build) that
  // give no value of their own.
  const NormalizedVersion::value_type pre{"preproduction", "true"};
  // A mark without a number counts as "0", so (Proto) gives proto "0". Parts of one tag are joined
  // with dots: (v1.1, 2005-01-20) gives "1.1.2005.01.20". Of several codes in one tag the last is
  // kept, so (12A, 34B) gives sega "34".
  const std::vector<Case> cases = {
      {"Title (USA)", {}},
      {"Title (USA) (Rev 1)", {{"revision", "1"}}},
      {"Title (USA) (REV-B)", {{"revision", "-B"}}},
      {"Title (USA) (v1.02)", {{"version", "1.02"}}},
      {"Title (Japan) (Beta 2) (Rev A)", {{"revision", "A"}, {"beta", "2"}, pre}},
      {"Title (Japan) (Proto)", {{"proto", "0"}, pre}},
      {"Title (Japan) (Prototype 2)", {{"proto", "2"}, pre}},
      {"Title (Japan) (Early Alpha 2)", {{"alpha", "EarlyAlpha2"}, pre}},
      {"Title (Japan) (Pre-production)", {pre}},
      {"Title (Japan) (Debug Build)", {pre}},
      {"Title (Japan) (12A, 34B)", {{"sega", "34"}}},
      {"Title (Japan) (R)", {{"sega", "0"}}},
      {"Title (Japan) (DVR-1234)", {{"sega", "DVR-1234"}}},
      {"Title (Japan) (SLPS-01234)", {{"playstation", "SLPS-01234"}}},
      {"Title (Japan) (VCAS-12345)", {{"playstation", "VCAS-12345"}}},
      {"Title (Japan) (FAAT, SABS)", {{"nec", "SABS"}}},
      {"Title (Japan) (4BC012 - 4BF13DCB)", {{"benesse", "4BF13DCB"}}},
      {"Title (Japan) (DV 12)", {{"version", "12"}}},
      {"Title V1.1 L10 (Japan)", {{"version", "1.1L10"}}},
      {"Title (Japan) (V10 L01)", {{"version", "10L01"}}},
      {"Title (USA) (v.5)", {{"version", "0.5"}}},
      {"Title (USA) (Alt)", {{"alt", "0"}}},
      {"Title (USA) (Rev 1) (Alt 2)", {{"revision", "1"}, {"alt", "2"}}},
      {"Title (USA) (Build 1234)", {{"build", "1234"}}},
      // A tag left open runs on to the first ")": into the next tag.
      {"Title (Build 12 (Japan)", {{"build", "12Japan"}}},
      {"Title (Alt (Japan) (v1.1 (Rev 2)", {{"alt", "Japan"}, {"revision", "2"}, {"version", "1.1Rev2"}}},
      {"Title (Japan) (FW1.50)", {{"firmware", "1.50"}}},
      {"Title (USA) (USE2)", {{"version", "USE2"}}},
      {"Title Version 1.2 (USA)", {{"version", "1.2"}}},
      {"Title v1.2 (USA)", {{"version", "1.2"}}},
      {"Title (USA) (v1.2beta)", {{"version", "1.2"}, {"beta", "0"}, pre}},
      {"Title (USA) (v1.1, 2005-01-20)", {{"version", "1.1.2005.01.20"}}},
      {"Title (USA) (v1.00-to-v1.01)", {{"version", "1.00.1.01"}}},
      {"Title (USA) (v2.0 - AGI v2.917)", {{"version", "2.0.2.917"}}},
      // The mastering code comes first in the pattern order, so the (v1.1) value is stored last.
      {"Title (USA) (ABXE) (v1.1)", {{"version", "1.1"}}},
      // Mastering codes keep a leading "V".
      {"Title (USA) (VBKE)", {{"version", "VBKE"}}},
      {"Doom (USA) (v1.666)", {{"version", "1.6.6.6"}}},
      {"Title (USA) (v1.666)", {{"version", "1.666"}}},
      // Version-ignore titles: the word form is no version, but (v...) tags still count.
      {"Tetris Version 2 Arcade (Japan)", {}},
      {"Tetris Version 2 Arcade (Japan) (v1.1)", {{"version", "1.1"}}},
      {"Tetra Version 2 Arcade (Japan)", {{"version", "2"}}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share the one expectation below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleVersions::get_normalized_version(c.name, shared_config()), c.expected);
  }
}

TEST(TitleVersionsTest, Dates) {
  struct Case {
    std::string name;
    // Fourteen digits, year down to seconds, which need 64 bits; a date without a time ends in six
    // zeros, and 0 means no usable date.
    std::int64_t expected;
  };
  // Unknown parts written "xx" become 01, so (1998-05-xx) gives 19980501000000. Two-digit years
  // fall on either side of 2000: 98 is 1998, 05 is 2005. A month and day alone get the year 1970,
  // while a year before 1970, month 13 or day 32 gives 0.
  const std::vector<Case> cases = {
      {"Title (USA) (19980512)", 19980512000000},
      {"Title (USA) (1998-05-12)", 19980512000000},
      {"Title (USA) (05-12-1998)", 19980512000000},
      {"Title (USA) (98-05-12)", 19980512000000},
      {"Title (USA) (1998-05-12T123456)", 19980512123456},
      {"Title (USA) (1998-05-xx)", 19980501000000},
      {"Title (USA) (~1998-xx-xx)", 19980101000000},
      {"Title (USA) (1998-xx-xx)", 19980101000000},
      {"Title (USA) (May, 1998)", 19980501000000},
      {"Title (USA) (may, 1998)", 19980501000000},
      {"Title (USA) (December, 2001)", 20011201000000},
      {"Title (USA) (05-12)", 19700512000000},
      {"Title (USA) (19691231)", 0},
      {"Title (USA) (19981301)", 0},
      {"Title (USA) (19980532)", 0},
      {"Title (USA) (5-12)", 0},
      {"Title (USA) (05-12-31)", 20051231000000},
      {"Title (USA) (70-01-01)", 19700101000000},
      {"Title (USA) (May,1998)", 0},
      {"Title (USA) (1998-05-12) (98-05-13)", 19980513000000},
      {"Title (USA)", 0},
      {"Title (USA) (Rev 1)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleVersions::get_date(c.name, shared_config()), c.expected);
  }
}
