// MIA marking: ROMs and titles found by CRC, what is listed as missing, and the console lines.

#include "modules/clone_lists/mias.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "console_capture.hpp"
#include "modules/base/console.hpp"

using namespace clone_list_test;
using Json = CloneListJson;

// Two titles share the CRC 5e6f7a8b, one in its second track and one in its only ROM, so a search
// that stops at the first title or the first ROM is noticed. The third title has no CRC.
class MiaMarkingTest : public testing::Test {
 protected:
  void SetUp() override {
    quest = title("Dragon Quest Saga (Japan) (Disc 1)", "dragon quest saga", "Dragon Quest Saga (Disc 1)",
                  {rom("Dragon Quest Saga (Japan) (Track 1).bin", "1a2b3c4d"),
                   rom("Dragon Quest Saga (Japan) (Track 2).bin", "5e6f7a8b"),
                   rom("Dragon Quest Saga (Japan) (Track 3).bin", "9c0d1e2f")});
    quest_copy = title("Dragon Quest Saga (Japan) (Rev 1) (Disc 1)", "dragon quest saga",
                       "Dragon Quest Saga (Rev 1) (Disc 1)", {rom("Dragon Quest Saga (Track 2).bin", "5e6f7a8b")});
    // A title without a CRC stands in the CRC index under the empty text.
    no_crc = title("Sky Pilot (USA)", "sky pilot", "Sky Pilot", {rom("Sky Pilot (USA).iso", "")});
    // The index leads to the same title records that the members hold, which is why marks set
    // through it can be read from `quest` and the others afterwards.
    lookup = build_quick_lookup(groups_of({quest, quest_copy, no_crc}));
  }

  // Marks with the given entries and returns the console text on one line. The text as printed
  // stays in `raw_err`, since the line breaks and overwriting sequences matter to the tests of the
  // progress lines.
  std::string run(const std::vector<Json>& entries) {
    CloneList clone_list("", entries);
    testing::internal::CaptureStderr();
    mias(lookup, config, clone_list);
    raw_err = testing::internal::GetCapturedStderr();
    return flat(raw_err);
  }

  std::string raw_err;
  Config config;
  DatNodePtr quest, quest_copy, no_crc;
  QuickLookup lookup;
};

TEST_F(MiaMarkingTest, MarksEveryRomWithTheCrcInEveryTitle) {
  // The entry names the second track of the first title, and the mark goes to that ROM and not to
  // its neighbours, while the title as a whole is marked as well.
  run({Json{{"crc", "5e6f7a8b"}, {"name", "Dragon Quest Saga (Japan) (Track 2).bin"}}});
  EXPECT_TRUE(quest->is_mia);
  EXPECT_TRUE(quest_copy->is_mia);
  EXPECT_EQ(quest->roms[0].mia(), "");
  EXPECT_EQ(quest->roms[1].mia(), "yes");
  EXPECT_EQ(quest->roms[2].mia(), "");
  // The name only chooses the trace message: a ROM of another name is marked too.
  EXPECT_EQ(quest_copy->roms[0].mia(), "yes");
  EXPECT_FALSE(no_crc->is_mia);
}

TEST_F(MiaMarkingTest, EmptyUpperCaseAndMissingCrcsFindNothing) {
  config.user_input.verbose = true;
  // The first digest is that of a real ROM but in capitals, and it isn't converted. A number and a
  // missing digest are treated as not found, and the last entry shows that a missing name does no
  // harm either.
  const std::string err = run({
      Json{{"crc", "1A2B3C4D"}, {"name", "Upper Case.bin"}},
      Json{{"crc", ""}, {"name", "Empty Digest.bin"}},
      Json{{"crc", 12345678}, {"name", "Number Digest.bin"}},
      Json{{"name", "No Digest.bin"}},
      Json{{"crc", "ffffffff"}},
  });
  EXPECT_FALSE(quest->is_mia);
  EXPECT_FALSE(no_crc->is_mia);
  EXPECT_EQ(no_crc->roms[0].mia(), "");
  EXPECT_NE(err.find("The following MIA files can't be found in the input DAT file and won't be marked:"),
            std::string::npos);
  // Listed in sorted order.
  const std::size_t empty = err.find("  •  Empty Digest.bin");
  const std::size_t none = err.find("  •  No Digest.bin");
  const std::size_t number = err.find("  •  Number Digest.bin");
  const std::size_t upper = err.find("  •  Upper Case.bin");
  // A text that isn't found gives the largest possible position. With this one known to be found,
  // the chain of comparisons below also proves that the three before it were.
  ASSERT_NE(upper, std::string::npos);
  EXPECT_LT(empty, none);
  EXPECT_LT(none, number);
  EXPECT_LT(number, upper);
  // After a warning the done line stands on a line of its own, not over the progress line.
  EXPECT_NE(err.find("• Applying MIA attributes... done"), std::string::npos);
  EXPECT_EQ(err.find(Font::overwrite + Font::end + "• Applying MIA attributes... done"), std::string::npos);
}

TEST_F(MiaMarkingTest, QuietModePrintsOnlyTheProgressLines) {
  // Holds a broken entry, a missing one and one that marks a title. The first two would print
  // warnings in verbose mode, so the exact comparison below shows they stay silent here.
  const std::string err =
      run({Json("not an object"), Json{{"crc", "00000000"}, {"name", "Lost.bin"}}, Json{{"crc", "1a2b3c4d"}}});
  EXPECT_TRUE(quest->is_mia);
  // Plain messages begin and end with the reset code; the done line replaces the progress line.
  EXPECT_EQ(raw_err, Font::end + "• Applying MIA attributes... " + Font::end + "\n" + Font::overwrite + Font::end +
                         "• Applying MIA attributes... done" + Font::end + "\n");
}

TEST_F(MiaMarkingTest, NonObjectEntryIsReportedInVerboseMode) {
  config.user_input.verbose = true;
  // The broken entry comes first, so the mark on the title proves that the loop goes on after it.
  const std::string err = run({Json::array({"1a2b3c4d"}), Json{{"crc", "1a2b3c4d"}}});
  EXPECT_NE(err.find("• The following MIA file isn't in a dictionary and will be skipped:"), std::string::npos);
  EXPECT_NE(err.find("  ['1a2b3c4d']"), std::string::npos);
  EXPECT_TRUE(quest->is_mia);
}

// Not even the progress line is printed when there are no entries.
TEST_F(MiaMarkingTest, EmptyListPrintsNothing) { EXPECT_EQ(run({}), ""); }

TEST_F(MiaMarkingTest, TraceNamesTheMessageByNameMatch) {
  // The trace is a regular expression, hence the escaped brackets, and its letter case doesn't
  // matter. It fits the title that has "(Disc" straight after the region and not the copy with
  // "(Rev 1)" in between.
  config.user_input.trace = "dragon quest saga \\(japan\\) \\(disc";
  // The first entry has the name of the ROM it marks and the second has another name for its CRC.
  // They give different trace messages, in the order of the entries.
  const std::string err = run({Json{{"crc", "1a2b3c4d"}, {"name", "Dragon Quest Saga (Japan) (Track 1).bin"}},
                               Json{{"crc", "9c0d1e2f"}, {"name", "Another Name.bin"}}});
  EXPECT_EQ(count_of(err, "REF0135"), 1u);
  EXPECT_EQ(count_of(err, "REF0134"), 1u);
  EXPECT_LT(err.find("REF0135"), err.find("REF0134"));
  EXPECT_NE(err.find("• Dragon Quest Saga (Japan) (Track 3).bin"), std::string::npos);
}

TEST_F(MiaMarkingTest, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    std::string trace;
    bool over_progress_line;
  };
  const Case cases[] = {{"quiet", "", true}, {"after trace lines", "dragon quest saga", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config.user_input.trace = c.trace;
    // The second round marks titles that the first already marked, and the trace lines are still
    // printed.
    run({Json{{"crc", "1a2b3c4d"}, {"name", "Dragon Quest Saga (Japan) (Track 1).bin"}}});
    // Looks at the raw text, because flattening it removes the line structure that this check
    // needs.
    EXPECT_EQ(test_support::printed_over_previous_line(raw_err, "• Applying MIA attributes... done"),
              c.over_progress_line);
  }
}
