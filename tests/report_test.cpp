/*
 * Checks the report of kept and removed titles at each stage: get_report_data sorts title groups
 * into parents with clones and lone titles, report_text and user_removes turn such data into text,
 * and write_report names the file, makes its folder and writes it. Most tests feed in bare
 * records, and the last one runs the whole program. The config is more than input: it remembers
 * the output paths already taken in a run, so the name a report gets depends on what the same
 * config was used for before.
 */
#include "modules/report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "modules/output.hpp"
#include "modules/output_names.hpp"
#include "test_support.hpp"
#include "title_selection/selection_test_support.hpp"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;

namespace {

// Fixed, so that the file names holding it can be written out in the tests.
const std::string TIMESTAMP = "2024-03-09 17-05-42";

// A bare record with a name, a numbered name and a parent.
DatNodePtr record(const std::string& full_name, const std::string& cloneof = "", const std::string& number = "") {
  // With the number 0001, Game (USA) gets the numbered name "0001 - Game (USA)"; without one both
  // names are equal. cloneof is stored as given, so the caller must write the parent in the form
  // that the DAT uses.
  DatNodePtr title = make_dat_node();
  title->full_name = full_name;
  title->numbered_name = number.empty() ? full_name : number + " - " + full_name;
  title->cloneof = cloneof;
  return title;
}

TEST(Report, SnapshotListsEachCloneOnceAndKeepsParentsOutOfTheLoneTitles) {
  TitleGroups groups;
  groups["game a"] = {record("Game A (USA)"), record("Game A (Europe)", "Game A (USA)"),
                      record("Game A (Japan)", "Game A (USA)")};
  // The same clone met again under another parent (a copy in the winners, say) stays where it was.
  groups["pellix_compilations_winners"] = {record("Pack (USA)"), record("Game A (Japan)", "Pack (USA)")};
  // Two records with one name must come out as a single lone title.
  groups["lone"] = {record("Lone (USA)"), record("Lone (USA)")};
  const ReportData report = get_report_data(groups, Config{}, Dat{});
  // Pack (USA) counts as a parent because a record names it, although its only clone is already
  // listed under Game A (USA). It therefore keeps an empty entry and must not appear among the
  // lone titles.
  ASSERT_EQ(report.title_names_with_clones.size(), 2u);
  EXPECT_EQ(report.title_names_with_clones.at("Game A (USA)"),
            (std::set<std::string>{"Game A (Europe)", "Game A (Japan)"}));
  EXPECT_TRUE(report.title_names_with_clones.at("Pack (USA)").empty()) << "the entry exists with no clone";
  EXPECT_EQ(report.titles_without_clones, (std::set<std::string>{"Lone (USA)"}));
}

TEST(Report, NumberedDatsListClonesByNumberedNameAndLoneTitlesByFullName) {
  TitleGroups groups;
  // The parent is named with its number here, since a numbered DAT ties clones to parents by
  // numbered name.
  groups["game"] = {record("Game (USA)", "", "0001"), record("Game (Europe)", "0001 - Game (USA)", "0002")};
  groups["other"] = {record("Other (USA)", "", "0003")};
  Dat dat;
  dat.numbered = true;
  const ReportData report = get_report_data(groups, Config{}, dat);
  EXPECT_EQ(report.title_names_with_clones.at("0001 - Game (USA)"), (std::set<std::string>{"0002 - Game (Europe)"}));
  EXPECT_EQ(report.titles_without_clones, (std::set<std::string>{"Other (USA)"}));
}

TEST(Report, WithNothingListedOnlyTheLegendIsWritten) {
  // Sections with no titles must leave no heading behind.
  const std::string text = report_text(ReportData{}, Removes{});
  EXPECT_EQ(text,
            "This file shows which titles have been kept in the output dat with a `+`,\n"
            "and which have been removed with a `-`. If the `-` is indented, then the\n"
            "title was removed because it was a clone of the previous title with a `+`.\n");
}

TEST(Report, UserRemovesAddsOneCategorySection) {
  std::string text;
  // The records go in with Z first and must come out sorted. The heading is in capitals, while the
  // sentence below it keeps the category as given.
  user_removes(text, "BIOS and other chip", TitleSet{record("[BIOS] Z (USA)"), record("[BIOS] A (Japan)")});
  EXPECT_EQ(text,
            "\nBIOS AND OTHER CHIP REMOVES\n===========================\n"
            "These titles were removed because the user excluded BIOS and other chip titles.\n\n"
            "- [BIOS] A (Japan)\n- [BIOS] Z (USA)\n");
  std::string untouched;
  user_removes(untouched, "demo", TitleSet{});
  EXPECT_TRUE(untouched.empty());
}

// The whole file, byte for byte: index, clones, lone titles, categories, other removals with
// global excludes before system excludes, and a title held by two sets listed in both. The
// output folder does not exist yet: the report makes it.
TEST(Report, WritesTheGoldenReportAndMakesItsFolder) {
  TempDir dir;
  Config config;
  config.user_input.output_folder_name = (dir / "not yet" / "made").string();
  config.user_input.user_options = " (-z)";
  config.user_input.excludes = "ab";
  Dat dat;
  dat.name = "Test - System";
  dat.version = "20240101-000000";

  TitleGroups groups;
  groups["game a"] = {record("Game A (USA)"), record("Game A (Japan)", "Game A (USA)"),
                      record("Game A (Europe)", "Game A (USA)")};
  groups["kept"] = {record("Zeta (World)"), record("Ärger (Germany)"), record("Beta (USA) (Local name ignored)")};
  (*groups["kept"].begin())->local_name = "Local";
  const ReportData report = get_report_data(groups, config, dat);

  Removes removes;
  const DatNodePtr twice = record("Twice (USA) (Demo)");
  removes.demos_removes = {record("Demo B (USA) (Demo)"), twice};
  removes.bios_removes = {record("[BIOS] System (USA)")};
  removes.system_excludes = {record("System Excluded (USA)")};
  removes.global_excludes = {record("Global Excluded (USA)"), twice};
  removes.clone_list_ignores = {record("Ignored (USA)")};
  removes.system_filter_removes = {record("Filtered (Japan)")};

  {
    // The capture ends with this block, so the checks after it can print their failures.
    selection_test::ConsoleCapture quiet;
    WriteFiles::write_report(report, removes, config, dat, TIMESTAMP);
  }
  // The parts follow in a fixed order: name, version, time stamp, the user options with their own
  // leading space, then the excludes "ab" as [-ab].
  const fs::path expected = fs::path(config.user_input.output_folder_name) /
                            "Test - System (20240101-000000) (Pellix 2024-03-09 17-05-42) (-z) [-ab] report.txt";
  ASSERT_TRUE(fs::exists(expected));
  test_support::expect_same_as_golden(read_file(expected), test_support::fixtures_dir() / "report" / "report.txt");
}

TEST(Report, EachReportOfARunGetsItsOwnFileThatFits) {
  struct Case {
    std::string label;
    std::string name;
    bool test_mode;
    std::vector<std::string> expected;  // the files, in writing order; empty: only the checks below
  };
  // The first report keeps the plain name and later ones count from (2). Leading dots are dropped,
  // so "..Sys" gives the same names as "Sys".
  const std::vector<Case> cases = {
      {"two DATs of one name and version in one second",
       "Sys",
       false,
       {"Sys (1.0) (Pellix 2024-03-09 17-05-42) report.txt", "Sys (1.0) (Pellix 2024-03-09 17-05-42) (2) report.txt",
        "Sys (1.0) (Pellix 2024-03-09 17-05-42) (3) report.txt"}},
      {"the same in test mode", "Sys", true, {"Sys report.txt", "Sys (2) report.txt", "Sys (3) report.txt"}},
      {"a hidden name",
       "..Sys",
       false,
       {"Sys (1.0) (Pellix 2024-03-09 17-05-42) report.txt", "Sys (1.0) (Pellix 2024-03-09 17-05-42) (2) report.txt",
        "Sys (1.0) (Pellix 2024-03-09 17-05-42) (3) report.txt"}},
      {"a name too long for a file name", std::string(400, 'S'), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // One config serves all three runs of a case. A new one for each run would forget the names
    // already taken.
    Config config;
    config.user_input.output_folder_name = dir.path().string();
    config.user_input.test = c.test_mode;
    Dat dat;
    dat.name = c.name;
    dat.version = "1.0";
    Removes removes;
    std::vector<std::string> written;
    for (int run = 0; run < 3; ++run) {
      selection_test::ConsoleCapture quiet;
      WriteFiles::write_report(ReportData{}, removes, config, dat, TIMESTAMP);
    }
    // Test mode writes to a subfolder of its own and leaves version and time stamp out of the
    // name.
    const fs::path folder = c.test_mode ? dir / "tests" / "comparison" : dir.path();
    for (const auto& entry : fs::directory_iterator(folder)) written.push_back(entry.path().filename().string());
    ASSERT_EQ(written.size(), 3u) << "no report replaces another";
    if (!c.expected.empty()) {
      std::vector<std::string> expected = c.expected;
      // A folder is listed in no particular order, so both lists are sorted before they are
      // compared.
      std::sort(expected.begin(), expected.end());
      std::sort(written.begin(), written.end());
      EXPECT_EQ(written, expected);
    }
    for (const std::string& name : written) {
      // 255 bytes is the usual limit for a file name. The name of 400 letters has to be cut in its
      // own part, as the ending and whatever tells the three reports apart must survive.
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_TRUE(name.ends_with(" report.txt")) << name;
    }
  }
}

TEST(Report, AFileInTheWayIsReportedAndRaised) {
  TempDir dir;
  // A plain file stands where the output folder should be, so the folder cannot be made.
  test_support::write_file(dir / "blocker", "x");
  Config config;
  config.user_input.output_folder_name = (dir / "blocker").string();
  Removes removes;
  selection_test::ConsoleCapture capture;
  EXPECT_THROW(WriteFiles::write_report(ReportData{}, removes, config, Dat{}, TIMESTAMP), std::system_error);
  // The user is told on the console as well: the exception alone is not enough.
  EXPECT_NE(capture.text().find("• Error: "), std::string::npos);
}

TEST(Report, AReportThatIsALinkIsWrittenThroughTheLink) {
  // In test mode the report's name has no time stamp, so every run rewrites the same file.
  TempDir dir;
  Config config;
  config.user_input.output_folder_name = (dir / "out").string();
  config.user_input.test = true;
  Dat dat;
  dat.name = "Sys";
  const fs::path path = OutputNames::report_path(config, dat, TIMESTAMP);
  // Working the name out took it for this run; the report itself must get the same one.
  config.output_paths.clear();
  fs::create_directories(path.parent_path());
  fs::create_directories(dir / "kept");
  test_support::write_file(dir / "kept" / "report.txt", "an older report");
  fs::create_symlink(dir / "kept" / "report.txt", path);
  Removes removes;
  {
    selection_test::ConsoleCapture quiet;
    WriteFiles::write_report(ReportData{}, removes, config, dat, TIMESTAMP);
  }
  // Putting a new file in place of the old one would turn the link into a plain file and leave the
  // older report in "kept" as it was.
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_NE(read_file(dir / "kept" / "report.txt"), "an older report");
  EXPECT_EQ(read_file(path), read_file(dir / "kept" / "report.txt"));
}

// The program writes the report beside its DAT on a real run.
TEST(Report, EndToEndRunWritesTheReport) {
  TempDir dir;
  const fs::path program = test_support::make_program_folder(dir / "program");
  fs::create_directories(dir / "work");
  const fs::path input = test_support::fixtures_dir() / "end_to_end" / "pocket_logiqx.dat";
  // The first run creates the settings files and ends.
  test_support::run_command({program.string(), input.string()}, dir / "work");
  const fs::path out = dir / "out";
  const test_support::CommandResult result =
      test_support::run_command({program.string(), input.string(), "--report", "--output", out.string()}, dir / "work");
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    // " report.txt" is 11 characters long, so a longer name has something before the ending.
    if (name.size() > 11 && name.ends_with(" report.txt")) reports.push_back(entry.path());
  }
  ASSERT_EQ(reports.size(), 1u) << result.err;
  // The time stamp is that of the real run, so only the part before it can be compared; rfind from
  // position 0 tests for a beginning.
  EXPECT_EQ(reports[0].filename().string().rfind("Test - Pocket End (20240201-101010) (Pellix ", 0), 0u);
  const std::string text = read_file(reports[0]);
  EXPECT_EQ(text.rfind("This file shows which titles have been kept", 0), 0u);
  EXPECT_NE(text.find("+ Cosmo Cart (Japan)"), std::string::npos) << text;
  // Progress messages go to the error stream, so they are looked for there.
  EXPECT_NE(result.err.find("Creating report file... done."), std::string::npos);
}

}  // namespace
