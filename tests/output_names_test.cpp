// The names of output files: the folder they go to, what their names carry, fitting the file
// system, never hidden, a counter for a name already written, and the names list beside its DAT.

#include "modules/output_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

// The file name is built from the name, the version in brackets and then the tail. The tail is
// kept whole, so a result over the limit is made to fit by cutting the first two parts, the name
// before the version.
TEST(OutputNames, OutputFileNamesFitAndAreNeverHidden) {
  // 46 bytes, which the expected names below count off the limit.
  const std::string tail = " (Pellix 2024-03-09 17-05-42) (1,234) (-n).dat";
  const std::string wide = "\xC3\xA9";            // two bytes
  const std::string wider = "\xE9\xA2\xA8";       // three bytes
  const std::string widest = "\xF0\x9F\x8E\xAE";  // four bytes
  const auto repeated = [](const std::string& piece, int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += piece;
    return text;
  };
  struct Case {
    std::string label;
    std::string name;
    std::optional<std::string> version;
    // In bytes, not characters, since it is compared with name.size().
    std::size_t limit;
    std::string expected;  // empty: only the checks below
  };
  // With a limit of 255, " (1)" takes 4 bytes and the tail 46, which leaves 205 for the name. When
  // the version is too long as well, the name shrinks to one character and the version gets 255 -
  // 1 - 3 - 46 = 205. The case that cuts into spaces has 25 bytes for the name, 20 letters and 5
  // spaces, and gives up the spaces too. The control \xC2\x9B is two bytes but one character, so
  // it becomes one dash.
  const std::vector<Case> cases = {
      {"fits as it is", "Nintendo - Game Boy", "20240101", 255, "Nintendo - Game Boy (20240101)" + tail},
      {"no version part", "Nintendo - Game Boy", std::nullopt, 255, "Nintendo - Game Boy" + tail},
      {"leading dots go", ".hidden", "1", 255, "hidden (1)" + tail},
      {"a name of dots only", "..", "..", 255, "Unknown (..)" + tail},
      {"dots inside stay", "a.b..c", "..", 255, "a.b..c (..)" + tail},
      {"separators and controls",
       "a/b\\c\x01"
       "d\xC2\x9B"
       "e",
       "1/2", 255, "a-b-c-d-e (1-2)" + tail},
      {"long name is cut", std::string(300, 'N'), "1", 255, std::string(255 - 4 - tail.size(), 'N') + " (1)" + tail},
      {"cut leaves no space at the end", std::string(20, 'N') + std::string(10, ' ') + "M", "1", tail.size() + 4 + 25,
       std::string(20, 'N') + " (1)" + tail},
      {"two-byte characters", repeated(wide, 200), "1", 255, ""},
      {"three-byte characters", repeated(wider, 200), "1", 255, ""},
      {"four-byte characters", repeated(widest, 100), "1", 255, ""},
      {"version cut too when the name cannot give enough", std::string(4000, 'N'), std::string(3000, 'V'), 255,
       "N (" + std::string(255 - 1 - 3 - tail.size(), 'V') + ")" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<std::string_view> version =
        c.version ? std::optional<std::string_view>(*c.version) : std::nullopt;
    const std::string name = OutputNames::output_file_name(c.name, version, tail, c.limit);
    // The wide-character cases give no expected name; the checks below must hold for whatever
    // comes out.
    if (!c.expected.empty()) {
      EXPECT_EQ(name, c.expected);
    }
    EXPECT_LE(name.size(), c.limit);
    EXPECT_TRUE(name.ends_with(tail)) << name;
    EXPECT_FALSE(name.starts_with(".")) << name;
    // A character cut in half would leave bytes that are not UTF-8, which XML can't hold.
    EXPECT_EQ(Text::find_unclean_xml(name), std::string::npos) << "cut inside a character: " << name;
  }
  // Every limit from short to long cuts a wide name at a character boundary.
  std::string mixed;
  // One round is 1 + 2 + 3 + 4 = 10 bytes, so the whole name has 300.
  for (int n = 0; n < 30; ++n) mixed += "a" + wide + wider + widest;
  // The first limit leaves one byte for the name after the tail and " (1)", enough for the first
  // "a"; the last one fits all 300 bytes.
  for (std::size_t limit = tail.size() + 5; limit < tail.size() + mixed.size() + 5; ++limit) {
    SCOPED_TRACE(limit);
    const std::string name = OutputNames::output_file_name(mixed, "1", tail, limit);
    EXPECT_LE(name.size(), limit);
    EXPECT_EQ(Text::find_unclean_xml(name), std::string::npos);
    // The widest character has 4 bytes, so stopping before one that doesn't fit gives up at most
    // 3.
    EXPECT_GE(name.size() + 4, limit) << "cut by more than one character";
  }
}

// An ending is replaced, not kept, and a name without one just gets the addition.
TEST(OutputNames, NamesListSitsBesideItsDat) {
  EXPECT_EQ(OutputNames::names_list_path("/in/Game List.xml"), fs::path("/in/Game List names.txt"));
  EXPECT_EQ(OutputNames::names_list_path("/in/abc"), fs::path("/in/abc names.txt"));
  EXPECT_EQ(OutputNames::names_list_path("/in/x.dat"), fs::path("/in/x names.txt"));
}

TEST(OutputNames, DatsGoToStandardOutputOnlyWhenItIsNoTerminalAndNoPlaceIsNamed) {
  struct Case {
    const char* label;
    bool redirected;
    bool output_folder;
    bool replace;
    bool expected;
  };
  // Redirection alone is not enough: naming a place, be it a folder or the input itself, sends the
  // DATs to files.
  const Case cases[] = {
      {"a terminal", false, false, false, false},
      {"redirected", true, false, false, true},
      {"redirected, with an output folder", true, true, false, false},
      {"redirected, replacing the input", true, false, true, false},
      {"a terminal, with an output folder", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config;
    config.stdout_redirected = c.redirected;
    config.user_input.user_output_folder = c.output_folder;
    config.user_input.replace = c.replace;
    EXPECT_EQ(OutputNames::to_standard_output(config), c.expected);
  }
}

TEST(OutputNames, DatsAndReportsShareOneFolderAndOneNamingRule) {
  const std::string stamp = " (Pellix 2024-03-09 17-05-42)";
  enum class File { dat, report };
  struct Case {
    const char* label;
    File file;
    bool test_mode;
    bool system_override;
    std::string excludes;
    bool list_names;
    std::string expected;
  };
  // Both kinds take the name, version, time stamp and options; only the DAT adds the region and
  // removed-titles text and the title count. Test mode drops version, time stamp and count, and
  // its folder wins over the system folder.
  const std::vector<Case> cases = {
      {"report", File::report, false, false, "", false, "out/Sys (1.0)" + stamp + " (-y) report.txt"},
      {"report in test mode", File::report, true, false, "", false, "out/tests/comparison/Sys (-y) report.txt"},
      {"report in the system folder", File::report, false, true, "", false,
       "system/Sys (1.0)" + stamp + " (-y) report.txt"},
      {"report with excludes", File::report, false, false, "ab", false,
       "out/Sys (1.0)" + stamp + " (-y) [-ab] report.txt"},
      {"DAT", File::dat, false, false, "", false, "out/Sys (1.0)" + stamp + " (USA) (Removed titles) (1,234) (-y).dat"},
      {"DAT in test mode", File::dat, true, false, "ab", false,
       "out/tests/comparison/Sys (USA) (Removed titles) (-y) [-ab].dat"},
      {"DAT in test mode with the system folder set", File::dat, true, true, "", false,
       "out/tests/comparison/Sys (USA) (Removed titles) (-y).dat"},
      {"DAT in the system folder", File::dat, false, true, "ab", true,
       "system/Sys (1.0)" + stamp + " (USA) (Removed titles) (1,234) (-y) [-ab].dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config;
    config.user_input.output_folder_name = "out";
    config.user_input.user_options = " (-y)";
    config.user_input.excludes = c.excludes;
    config.user_input.list_names = c.list_names;
    config.user_input.test = c.test_mode;
    // Set in all cases: without the override entry below it has no effect on the path.
    config.system_output = "system";
    if (c.system_override) config.system_user_path_settings = {SettingsEntry::map("override", "true")};
    Dat dat;
    dat.name = "Sys";
    dat.version = "1.0";
    const fs::path path = c.file == File::dat ? OutputNames::dat_path(config, dat, "2024-03-09 17-05-42",
                                                                      " (USA) (Removed titles)", "1,234")
                                              : OutputNames::report_path(config, dat, "2024-03-09 17-05-42");
    EXPECT_EQ(path.generic_string(), c.expected);
    EXPECT_EQ(path.parent_path(), OutputNames::output_folder(config)) << "the folder the writer makes";
    // Asking for a path also claims it in config.output_paths, where a later request for the same
    // name finds it taken.
    EXPECT_TRUE(config.output_paths.contains(path.string())) << "taken for this run";
  }
}

// No file is written here: the counters come from the paths claimed in the config that the six
// calls share. DAT and report names differ, so each kind counts for itself.
TEST(OutputNames, ASecondFileOfOneNameGetsACounterBeforeItsEnding) {
  test_support::TempDir dir;
  Config config;
  config.user_input.output_folder_name = dir.path().string();
  config.user_input.test = true;
  Dat dat;
  dat.name = "Sys";
  std::vector<std::string> names;
  for (int n = 0; n < 3; ++n) {
    names.push_back(OutputNames::dat_path(config, dat, "", " (USA)", "1").filename().string());
    names.push_back(OutputNames::report_path(config, dat, "").filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Sys (USA).dat", "Sys report.txt", "Sys (USA) (2).dat",
                                             "Sys (2) report.txt", "Sys (USA) (3).dat", "Sys (3) report.txt"}));
}

TEST(OutputNames, ADatNameLeavesRoomForItsNamesList) {
  test_support::TempDir dir;
  const std::size_t limit = OutputNames::name_limit(dir.path());
  for (const bool list_names : {false, true}) {
    SCOPED_TRACE(list_names ? "with a names list" : "without");
    Config config;
    config.user_input.output_folder_name = dir.path().string();
    config.user_input.test = true;
    config.user_input.list_names = list_names;
    Dat dat;
    // Longer than the limit, so that the name has to be cut.
    dat.name = std::string(400, 'N');
    const fs::path path = OutputNames::dat_path(config, dat, "", "", "1");
    // " names.txt" has 10 bytes and replaces the 4 of ".dat", so the list's name is 6 longer than
    // its DAT's. With a list asked for, the DAT gives up those 6 bytes; without one the DAT fills
    // the limit, and the list's name would go over it.
    EXPECT_EQ(path.filename().string().size(), list_names ? limit - 6 : limit);
    EXPECT_EQ(OutputNames::names_list_path(path).filename().string().size(), list_names ? limit : limit + 6);
  }
}

TEST(OutputNames, TheOptionsTextEndsWithTheExcludedKinds) {
  struct Case {
    std::string user_options;
    std::string excludes;
    std::string expected;
  };
  // The space before the bracket belongs to the excludes part, so it is there without user options
  // too, and no empty brackets appear when nothing is excluded.
  const Case cases[] = {
      {"", "", ""},
      {" (-y)", "", " (-y)"},
      {"", "ab", " [-ab]"},
      {" (-y -z)", "abd", " (-y -z) [-abd]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_options + "|" + c.excludes);
    UserInput options;
    options.user_options = c.user_options;
    options.excludes = c.excludes;
    EXPECT_EQ(OutputNames::options_text(options), c.expected);
  }
}

// A relative output folder stays relative.
TEST(OutputNames, TestModeWritesIntoTheComparisonFolder) {
  EXPECT_EQ(OutputNames::test_folder("/out").generic_string(), "/out/tests/comparison");
  EXPECT_EQ(OutputNames::test_folder("out").generic_string(), "out/tests/comparison");
}
