// RetroAchievements marking: the first digest key decides, digests compare exactly, and what is
// listed as missing.

#include "modules/clone_lists/retroachievements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "console_capture.hpp"
#include "modules/base/console.hpp"

using namespace clone_list_test;
using Json = CloneListJson;

namespace {

// Lower-case hexadecimal texts of the usual lengths: 64 digits for SHA-256, 40 for SHA-1 and 32
// for MD5. Those ending in A belong to the puzzle title and the one ending in B to the racer.
const std::string SHA256_A = "6a1c4f0e2b3d5a7c9e8f0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f";
const std::string SHA1_A = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";
const std::string MD5_A = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
const std::string SHA1_B = "1122334455667788990011223344556677889900";

}  // namespace

// The puzzle title has all four digests. The racer has a CRC and a SHA-1 and leaves the other two
// empty, so that an empty digest in an entry would hit it if empty texts were looked up.
class RetroAchievementsTest : public testing::Test {
 protected:
  void SetUp() override {
    puzzle = title("Block Puzzle Quest (USA)", "block puzzle quest", "Block Puzzle Quest",
                   {rom("Block Puzzle Quest (USA).gba", "4d3c2b1a", MD5_A, SHA1_A, SHA256_A)});
    racer = title("Turbo Lane (Europe)", "turbo lane", "Turbo Lane",
                  {rom("Turbo Lane (Europe).gba", "8b7a6f5e", "", SHA1_B, "")});
    lookup = build_quick_lookup(groups_of({puzzle, racer}));
  }

  // Passes the entries as the record's third argument, with no MIAs. The unflattened console text
  // is kept aside for the tests of exact output and overwriting.
  std::string run(const std::vector<Json>& entries) {
    CloneList clone_list("", {}, entries);
    testing::internal::CaptureStderr();
    retroachievements(lookup, config, clone_list);
    raw_err = testing::internal::GetCapturedStderr();
    return flat(raw_err);
  }

  std::string raw_err;
  Config config;
  DatNodePtr puzzle, racer;
  QuickLookup lookup;
};

// The presence of a key decides, not whether its value is of use. An entry with a number as its
// sha1 and the racer's real CRC marks nothing, because the sha1 key was taken first and the search
// doesn't go on to the CRC.
TEST_F(RetroAchievementsTest, FirstDigestKeyPresentIsTheOnlyOneLookedUp) {
  struct Case {
    std::string entry;
    bool puzzle_marked;
    bool racer_marked;
  };
  // Where an entry has two keys, the later one would find a title by itself. A marked title in
  // these cases would mean that the search fell through to it.
  const std::vector<Case> cases = {
      {R"({"sha256": ")" + SHA256_A + R"("})", true, false},
      {R"({"sha1": ")" + SHA1_A + R"("})", true, false},
      {R"({"md5": ")" + MD5_A + R"("})", true, false},
      {R"({"crc": "8b7a6f5e"})", false, true},
      // The sha256 is not in the DAT; the sha1 that is does not count.
      {R"({"sha256": "00", "sha1": ")" + SHA1_B + R"("})", false, false},
      {R"({"md5": "ffff", "crc": "4d3c2b1a"})", false, false},
      // The racer has no SHA-256 and no MD5: empty digests find nothing.
      {R"({"sha256": ""})", false, false},
      {R"({"md5": "", "crc": "8b7a6f5e"})", false, false},
      {R"({"sha1": 7, "crc": "8b7a6f5e"})", false, false},
      {R"({"sha1": null})", false, false},
      // Digests compare exactly; the records hold lower case.
      {R"({"crc": "8B7A6F5E"})", false, false},
      {R"({"name": "Only A Name"})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The titles are shared by all the cases and marking doesn't clear old marks, so both are
    // reset or a later case would see an earlier one's result.
    puzzle->is_retroachievement = false;
    racer->is_retroachievement = false;
    run({Json::parse(c.entry)});
    EXPECT_EQ(puzzle->is_retroachievement, c.puzzle_marked);
    EXPECT_EQ(racer->is_retroachievement, c.racer_marked);
  }
}

TEST_F(RetroAchievementsTest, EntriesAppendedFromTheChdFileMarkAlike) {
  // The loader appends the CHD file's entries to the first file's; both mark the same way.
  run({Json{{"sha1", SHA1_A}, {"name", "Block Puzzle Quest (USA)"}},
       Json{{"sha1", SHA1_B}, {"name", "Turbo Lane (Europe) (CHD)"}}});
  EXPECT_TRUE(puzzle->is_retroachievement);
  EXPECT_TRUE(racer->is_retroachievement);
}

TEST_F(RetroAchievementsTest, VerboseModeListsMissingTitlesWithTheDigestNote) {
  config.user_input.verbose = true;
  // The missing entries are given with Zeta first, so the order checked below comes from sorting
  // and not from the input. The number at the front is reported as broken and the rest are still
  // handled.
  const std::string err = run({Json(42), Json{{"sha1", "abcdef"}, {"name", "Zeta Racer (USA)"}},
                               Json{{"crc", "DEADBEEF"}, {"name", "Alpha Racer (USA)"}}});
  EXPECT_NE(err.find("• The RetroAchievements file isn't in a dictionary and will be skipped. "), std::string::npos);
  EXPECT_NE(err.find("• The following RetroAchievements titles can't be found in the input DAT file and won't "
                     "be marked:"),
            std::string::npos);
  // Required before the comparison below, as the position of a text that isn't found is the
  // largest value.
  ASSERT_NE(err.find("  •  Alpha Racer (USA)"), std::string::npos);
  EXPECT_LT(err.find("  •  Alpha Racer (USA)"), err.find("  •  Zeta Racer (USA)"));
  EXPECT_NE(err.find("searching for both CHD and ISO/BIN digests"), std::string::npos);
}

TEST_F(RetroAchievementsTest, QuietModePrintsOnlyTheProgressLines) {
  // The broken and the missing entry stay silent without verbose mode, while the last one still
  // marks its title.
  const std::string err =
      run({Json(42), Json{{"sha1", "abcdef"}, {"name", "Zeta Racer (USA)"}}, Json{{"sha256", SHA256_A}}});
  EXPECT_TRUE(puzzle->is_retroachievement);
  // Plain messages begin and end with the reset code; the done line replaces the progress line.
  EXPECT_EQ(raw_err, Font::end + "• Applying RetroAchievements attributes... " + Font::end + "\n" + Font::overwrite +
                         Font::end + "• Applying RetroAchievements attributes... done" + Font::end + "\n");
  // With no entries there is no progress line either.
  EXPECT_EQ(run({}), "");
}

TEST_F(RetroAchievementsTest, TraceReportsMarkedTracedTitles) {
  config.user_input.trace = "turbo lane";
  // Both titles are marked but the trace fits the second alone, so exactly one trace message is
  // expected and the puzzle's name must not appear.
  const std::string err = run({Json{{"sha256", SHA256_A}}, Json{{"sha1", SHA1_B}}});
  EXPECT_EQ(count_of(err, "REF0136"), 1u);
  EXPECT_NE(err.find("Turbo Lane (Europe)"), std::string::npos);
  EXPECT_EQ(err.find("Block Puzzle Quest"), std::string::npos);
}

TEST_F(RetroAchievementsTest, DoneLineTakesTheProgressLinesPlaceOnlyWhenNothingCameBetween) {
  struct Case {
    std::string label;
    std::string trace;
    bool over_progress_line;
  };
  // The trace line printed between the two progress lines would be erased if the done line still
  // moved up, so the done line has to go below it.
  const Case cases[] = {{"quiet", "", true}, {"after a trace line", "turbo lane", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    config.user_input.trace = c.trace;
    run({Json{{"sha1", SHA1_B}}});
    EXPECT_EQ(test_support::printed_over_previous_line(raw_err, "• Applying RetroAchievements attributes... done"),
              c.over_progress_line);
  }
}
