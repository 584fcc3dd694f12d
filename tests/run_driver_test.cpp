/*
 * Tests the run driver from its input expansion up to whole runs of the program. The unit tests
 * call expand_input, the summary functions, the quick lookup builder and failure_kind directly,
 * mostly with a table of cases whose label is traced, so that a failure names its row. The
 * end-to-end tests start the built binary in a temporary folder and check its exit status and
 * standard error. One test sits between the two: it calls pellix_main in this process and reads
 * the status from the ExitPellix it throws. Temporary folders and child processes come from
 * test_support.
 */
#include "modules/run_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "console_capture.hpp"
#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/stats.hpp"
#include "test_support.hpp"

using test_support::TempDir;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// Reduces the paths to bare file names, so that expectations need not contain the random name of
// the temporary folder.
std::vector<std::string> names(const ExpandedInput& expanded) {
  std::vector<std::string> result;
  for (const fs::path& path : expanded.dat_files) result.push_back(path.filename().string());
  std::sort(result.begin(), result.end());  // the listing order is the file system's
  return result;
}

}  // namespace

// Of the four files only a.dat qualifies. The extension is compared with its case, so b.DAT is
// left out, and d.dat is left out because it lies one folder deeper.
TEST(ExpandInputTest, FolderTakesOnlyDatFilesAndDoesNotRecurse) {
  TempDir dir;
  write_file(dir / "a.dat", "");
  write_file(dir / "b.DAT", "");
  write_file(dir / "c.xml", "");
  write_file(dir / "sub" / "d.dat", "");
  ExpandedInput expanded = expand_input(dir.path().string());
  EXPECT_EQ(expanded.type, InputType::folder);
  EXPECT_EQ(names(expanded), (std::vector<std::string>{"a.dat"}));
}

// Only the last component of the path holds the pattern; the part before it names the folder to
// list.
TEST(ExpandInputTest, WildcardMatchesLastComponentInItsFolder) {
  TempDir dir;
  write_file(dir / "Nintendo - Game Boy.dat", "");
  write_file(dir / "Nintendo - Game Boy Color.dat", "");
  write_file(dir / "Sega - Saturn.dat", "");
  ExpandedInput expanded = expand_input((dir / "Nintendo*").string());
  EXPECT_EQ(expanded.type, InputType::wildcard);
  // Plain byte order puts the Color file first: after the shared "Game Boy" a space (0x20) sorts
  // before a full stop (0x2E).
  EXPECT_EQ(names(expanded), (std::vector<std::string>{"Nintendo - Game Boy Color.dat", "Nintendo - Game Boy.dat"}));
  // A pattern in a folder that does not exist gives an empty list and must not throw.
  EXPECT_TRUE(expand_input((dir / "missing" / "*.dat").string()).dat_files.empty());
}

// expand_input does not check that the file exists. A path that is neither a folder nor a pattern
// comes back unchanged as the one entry, and the missing file is reported later in the run.
TEST(ExpandInputTest, AnythingElseIsOneFile) {
  ExpandedInput expanded = expand_input("/no/such/file.dat");
  EXPECT_EQ(expanded.type, InputType::file);
  ASSERT_EQ(expanded.dat_files.size(), 1u);
  EXPECT_EQ(expanded.dat_files[0], fs::path("/no/such/file.dat"));
}

// Goes through the forms of the closing message. The strings are compared whole, so spacing, font
// codes, number formats and the choice between "file" and "files" are all pinned down.
TEST(SummaryTest, FormsInOrder) {
  const std::string b = Font::b, be = Font::be;
  struct Case {
    std::string name;
    SummaryFacts facts;
    std::string expected;
  };
  // Sets what the cases share and leaves the other fields at their defaults. Each case below then
  // changes just the fields that select its form, above all written_count, which decides whether
  // the text may speak of created DATs.
  const auto facts = [](std::size_t dat_count, InputType type, std::string input_path, std::string output_folder,
                        double seconds) {
    SummaryFacts f;
    f.dat_count = dat_count;
    f.type = type;
    f.input_path = std::move(input_path);
    f.output_folder = std::move(output_folder);
    f.seconds = seconds;
    return f;
  };
  // A single input file with the region flag set gets the form that names the output folder
  // instead of a title count. The 3.2 seconds must print with two decimals, as 3.20s.
  SummaryFacts split = facts(1, InputType::file, "/in/x.dat", "/out", 3.2);
  split.region_split_or_removes = true;
  split.written_count = 1;
  // Covers two number formats: 0.456 seconds rounds to 0.46s, and 12345 titles print as 12,345.
  SummaryFacts added = facts(1, InputType::file, "/in/x.dat", "/out", 0.456);
  added.output_filename = "/out/x (Pellix).dat";
  added.final_count = 12345;
  added.written_count = 1;
  // The input type picks the folder wording, not the number of DATs: one DAT found in a folder
  // still reads "1 file in the ... folder".
  SummaryFacts one_in_folder = facts(1, InputType::folder, "/in", "/out", 1);
  one_in_folder.written_count = 1;
  // The summary drops the pattern and names the folder, so "/in/N*" appears as "/in". With one of
  // two DATs written, the text promises no more than "any DATs that have been created".
  SummaryFacts two_wildcard = facts(2, InputType::wildcard, "/in/N*", "/out", 1);
  two_wildcard.written_count = 1;
  // The output filename is still set in this copy, so it is the to_stdout flag alone that must
  // keep the path out of the message.
  SummaryFacts added_stdout = added;
  added_stdout.to_stdout = true;
  // One input file with nothing written gives an empty text, unlike a folder, which still gets a
  // sentence.
  SummaryFacts nothing = facts(1, InputType::file, "/in/x.dat", "", 0);
  // Nothing written: the summary says so, and a region split claims no DATs.
  SummaryFacts none_in_folder = facts(2, InputType::folder, "/in", "/out", 1);
  // With nothing written the destination makes no difference, so this case expects the same text
  // as the one before it.
  SummaryFacts none_to_stdout = none_in_folder;
  none_to_stdout.to_stdout = true;
  // The region flag is set here too, but a written count of zero must win over it.
  SummaryFacts one_skipped_from_folder = facts(1, InputType::folder, "/in", "/out", 1);
  one_skipped_from_folder.region_split_or_removes = true;
  const Case cases[] = {
      {"region split", split,
       "• Finished processing " + b + "\"/in/x.dat\"" + be + "in 3.20s. DATs have been created in the " + b +
           "\"/out\"" + be + " folder."},
      {"titles added", added, "• Finished adding 12,345 titles to " + b + "/out/x (Pellix).dat\"" + be + " in 0.46s."},
      {"titles added to standard output", added_stdout, "• Finished adding 12,345 titles in 0.46s."},
      {"one file from a folder", one_in_folder,
       "• Finished processing 1 file in the " + b + "\"/in\"" + be +
           " folder in 1.00s. Any DATs that have been "
           "created are in the " +
           b + "\"/out\"" + be + " folder."},
      {"wildcard names its parent folder", two_wildcard,
       "• Finished processing 2 files in the " + b + "\"/in\"" + be +
           " folder in 1.00s. Any DATs that have been "
           "created are in the " +
           b + "\"/out\"" + be + " folder."},
      {"single file with nothing written", nothing, ""},
      {"nothing written from a folder", none_in_folder,
       "• Finished processing 2 files in the " + b + "\"/in\"" + be +
           " folder in 1.00s. No DAT file has been "
           "created."},
      {"nothing written, standard output", none_to_stdout,
       "• Finished processing 2 files in the " + b + "\"/in\"" + be +
           " folder in 1.00s. No DAT file has been "
           "created."},
      {"region split of a folder's one DAT, nothing written", one_skipped_from_folder,
       "• Finished processing 1 file in the " + b + "\"/in\"" + be +
           " folder in 1.00s. No DAT file has been "
           "created."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary_text(c.facts), c.expected);
  }
}

// A DAT that was not written is not necessarily a failure, so written and failed are counted
// apart. Any failure makes the level "error", even when other DATs were written; without failures,
// at least one written DAT means "success" and none means "warning". The failure text stays empty
// unless something failed, and a run of one DAT gets a singular sentence without numbers.
TEST(SummaryTest, FailedDatsAreCountedAndNothingWrittenIsNoSuccess) {
  struct Case {
    std::string name;
    std::size_t dat_count;
    std::size_t written;
    std::size_t failed;
    std::string level;
    std::string failure;
  };
  const Case cases[] = {
      {"every DAT written", 3, 3, 0, "success", ""},
      {"one skipped as a normal outcome", 3, 2, 0, "success", ""},
      {"nothing written, nothing failed", 2, 0, 0, "warning", ""},
      {"every DAT failed", 2, 0, 2, "error", "• 2 of the 2 DAT files failed; see the messages above."},
      {"one of three failed", 3, 2, 1, "error", "• 1 of the 3 DAT files failed; see the messages above."},
      {"the one DAT failed", 1, 0, 1, "error", "• The DAT file failed; see the message above."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummaryFacts facts;
    facts.dat_count = c.dat_count;
    facts.type = InputType::folder;
    facts.written_count = c.written;
    facts.failed_count = c.failed;
    EXPECT_EQ(summary_level(facts), c.level);
    EXPECT_EQ(failure_text(facts), c.failure);
  }
}

// One title with two files is enough to show both rules: a repeated digest adds the title once,
// and a digest that is not set is indexed under the empty string.
TEST(QuickLookupTest, IndexesNamesAndEveryDigestOnceIncludingEmptyOnes) {
  DatNodePtr title = make_dat_node();
  title->full_name = "Game (USA)";
  title->short_name = "game";
  title->region_free_name = "Game";
  FileDetails first;
  first.set(FileDetails::CRC, "aaaa");
  first.set(FileDetails::MD5, "m1");
  // This file has no MD5. That is what puts the title under the empty key of md5_index, next to
  // the "m1" entry that comes from the first file.
  FileDetails second;
  second.set(FileDetails::CRC, "aaaa");  // the same digest twice still lists the title once
  title->roms = {first, second};
  TitleGroups groups;
  groups["game"].insert(title);
  QuickLookup lookup = build_quick_lookup(groups);
  // The lookups use at(), which throws on an absent key, so a digest that was never indexed fails
  // the test instead of quietly creating an entry.
  EXPECT_EQ(lookup.crc_index.at("aaaa").size(), 1u);
  EXPECT_TRUE(lookup.md5_index.at("m1").contains(title));
  EXPECT_TRUE(lookup.md5_index.at("").contains(title));
  EXPECT_TRUE(lookup.full_name_index.at("Game (USA)").contains(title));
  EXPECT_TRUE(lookup.short_name_index.at("game").contains(title));
  EXPECT_TRUE(lookup.region_free_name_index.at("Game").contains(title));
}

// Each half of the lookup can be switched off by itself. The indexes of the half left out must be
// empty, while the other half is filled as usual.
TEST(QuickLookupTest, LeavesOutTheIndexesNotAskedFor) {
  DatNodePtr title = make_dat_node();
  title->full_name = "Game (USA)";
  FileDetails rom;
  rom.set(FileDetails::CRC, "aaaa");
  title->roms = {rom};
  TitleGroups groups;
  groups["game"].insert(title);

  QuickLookup digests_only = build_quick_lookup(groups, QuickLookupParts{.names = false, .digests = true});
  EXPECT_TRUE(digests_only.full_name_index.empty());
  EXPECT_TRUE(digests_only.short_name_index.empty());
  EXPECT_TRUE(digests_only.region_free_name_index.empty());
  EXPECT_TRUE(digests_only.crc_index.at("aaaa").contains(title));
  // The file has no SHA-256, so the empty key shows that this index was really built and not
  // merely left alone.
  EXPECT_TRUE(digests_only.sha256_index.at("").contains(title));

  QuickLookup names_only = build_quick_lookup(groups, QuickLookupParts{.names = true, .digests = false});
  EXPECT_TRUE(names_only.full_name_index.at("Game (USA)").contains(title));
  EXPECT_TRUE(names_only.crc_index.empty());
  EXPECT_TRUE(names_only.md5_index.empty());
  EXPECT_TRUE(names_only.sha1_index.empty());
  EXPECT_TRUE(names_only.sha256_index.empty());
}

// Names are needed for clone list variants and for includes, digests for MIA and RetroAchievements
// labels. Each needs its data and its setting together: entries without the label option, or the
// option without entries, ask for nothing. A stage that starts to read the lookup needs its own
// row here, because an index that was not asked for stays empty.
TEST(QuickLookupTest, PartsFollowTheStagesThatReadThem) {
  // An empty object will do as an entry, since the decision depends on whether a list has entries
  // and not on what they hold.
  const CloneListJson entry = CloneListJson::object();
  CloneList with_variants;
  with_variants.variants = {entry};
  CloneList with_mias;
  with_mias.mias = {entry};
  CloneList with_retro;
  with_retro.retroachievements = {entry};
  struct Case {
    const char* label;
    const CloneList* clone_list;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // one changes the settings for its own row.
    void (*set)(Config&);
    bool names;
    bool digests;
  };
  const CloneList empty;
  const Case cases[] = {
      {"nothing reads the lookup", &empty, [](Config&) {}, false, false},
      {"clone list variants", &with_variants, [](Config&) {}, true, false},
      {"variants without 1G1R are not applied", &with_variants, [](Config& c) { c.user_input.no_1g1r = true; }, false,
       false},
      {"global include", &empty, [](Config& c) { c.global_include = {"Game"}; }, true, false},
      {"system include", &empty, [](Config& c) { c.system_include.push_back(SettingsEntry::text("Game")); }, true,
       false},
      {"includes without overrides are not applied", &empty,
       [](Config& c) {
         // The include is present, yet no_overrides keeps it from being applied, so the names must
         // not be asked for.
         c.global_include = {"Game"};
         c.user_input.no_overrides = true;
       },
       false, false},
      {"MIA labels", &with_mias, [](Config& c) { c.user_input.label_mia = true; }, false, true},
      {"MIA entries without the label", &with_mias, [](Config&) {}, false, false},
      {"MIA label without entries", &empty, [](Config& c) { c.user_input.label_mia = true; }, false, false},
      {"RetroAchievements labels", &with_retro, [](Config& c) { c.user_input.label_retro = true; }, false, true},
      {"RetroAchievements entries without the label", &with_retro, [](Config&) {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new Config for each row keeps one row's options from leaking into the next.
    Config config;
    c.set(config);
    const QuickLookupParts parts = quick_lookup_parts(config, *c.clone_list);
    EXPECT_EQ(parts.names, c.names);
    EXPECT_EQ(parts.digests, c.digests);
  }
}

// Without arguments the program prints its usage to standard error and leaves standard output
// empty, and this counts as a normal end with status 0.
TEST(RunDriverEndToEnd, BareInvocationPrintsUsageAndEndsWithZero) {
  TempDir dir;
  auto result = test_support::run_command({test_support::pellix_binary().string()}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out.empty());
  EXPECT_NE(result.err.find("Pellix " PELLIX_PROJECT_VERSION), std::string::npos);
  EXPECT_NE(result.err.find("Usage: pellix <input DAT/folder> <options>"), std::string::npos);
  EXPECT_NE(result.err.find("OR to download updated clone lists:"), std::string::npos);
}

// Runs the binary once for each kind of unusable input. The message is checked along with the
// status, since several failures share status 1.
TEST(RunDriverEndToEnd, AnInputThatDoesNotExistEndsWithOne) {
  struct Case {
    std::string label;
    std::string input;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing file", "missing.dat", 1, "Can't find the specified input DAT or folder"},
      {"missing folder", "no/such/folder", 1, "Can't find the specified input DAT or folder"},
      {"empty input", "", 1, "you must specify an input DAT or folder"},
      // A pattern is not checked for existence: it simply finds nothing.
      {"wildcard matching nothing", "nothing-*.dat", 0, "No DAT files found"},
  };
  TempDir dir;
  // The program gets a folder of its own, apart from the working folder, so the settings files it
  // creates do not end up beside the real build.
  const fs::path program = test_support::make_program_folder(dir / "program");
  fs::create_directories(dir / "work");
  // The first run creates the settings files and ends.
  test_support::run_command({program.string(), "first.dat"}, dir / "work");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const test_support::CommandResult result = test_support::run_command({program.string(), c.input}, dir / "work");
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Guards mainly the empty input: it must be refused, not resolved to the folder the program
    // was started in.
    EXPECT_EQ(result.err.find("Processing folder"), std::string::npos) << "the working folder is no input";
  }
}

// The question about missing clone lists and metadata comes only from a run that may offer it;
// the window lets only the first run of a queue do so.
TEST(RunDriverMissingData, AskedOnlyByARunThatMayOfferIt) {
  struct Case {
    std::string label;
    bool offer;
  };
  const std::vector<Case> cases = {{"may offer", true}, {"may not", false}};
  TempDir dir;
  test_support::make_program_folder(dir / "program");
  // The window's own settings object makes the user settings without ending the run.
  Config(UserInput{}, dir / "program", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UserInput input;
    input.gui_run = true;
    // The input does not exist, so the run ends early with status 1, whether or not the question
    // was asked.
    input.input_file_name = (dir / "gone.dat").string();
    input.offer_missing_data = c.offer;
    test_support::PlainConsoleCapture console;
    // Stays at -1 if pellix_main returns without throwing, which then fails the status check
    // below.
    int status = -1;
    try {
      pellix_main(0, nullptr, &input, dir / "program");
    } catch (const ExitPellix& stop) {
      status = stop.status;
    }
    const std::string text = console.text();
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("Can't find the specified input DAT"), std::string::npos) << text;
    // Compares two truth values, so the test fails both when the question is missing and when it
    // appears in a run that may not ask it.
    EXPECT_EQ(text.find("Clone lists or metadata files are missing") != std::string::npos, c.offer) << text;
    // Asking alone must not create the clone list folder.
    EXPECT_FALSE(fs::exists(dir / "program" / "clonelists"));
  }
}

// Several of these types derive from one another: filesystem_error is a system_error, which is a
// runtime_error. The most specific kind has to be recognised first; if runtime_error were tested
// early, a file system error would be reported as plain "Error". The last two rows cover the
// fallbacks for a bare runtime_error and a bare exception.
TEST(FailureKind, PlainDescriptionsOfTheKindsOfFailure) {
  struct Case {
    std::string expected;
    std::function<void()> raise;
  };
  const std::vector<Case> cases = {
      {"DAT file error", [] { throw DatFileError("Permission denied: 'x.dat'"); }},
      {"Settings file error", [] { throw SettingsFileError(SettingsFileError::Kind::syntax, "bad settings"); }},
      {"Regular expression error", [] { throw RegexError("bad pattern"); }},
      {"File error", [] { throw FileError(std::make_error_code(std::errc::read_only_file_system), "x.dat"); }},
      {"File system error",
       [] { throw fs::filesystem_error("cannot create", "x", std::make_error_code(std::errc::not_a_directory)); }},
      {"System error", [] { throw std::system_error(std::make_error_code(std::errc::io_error)); }},
      {"JSON data error", [] { throw nlohmann::json::parse_error::create(101, 1, "unexpected end", nullptr); }},
      {"Out of memory", [] { throw std::bad_alloc(); }},
      {"Internal error", [] { throw std::out_of_range("index"); }},
      {"Error", [] { throw std::runtime_error("boom"); }},
      {"Unexpected failure", [] { throw std::exception(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    try {
      c.raise();
      // FAIL returns from the whole test, so the rows after one that raises nothing are not run.
      FAIL() << "nothing was raised";
    } catch (const std::exception& failure) {
      // Caught by reference, the exception keeps its real type, which failure_kind needs to tell
      // the kinds apart.
      EXPECT_EQ(failure_kind(failure), c.expected);
    }
  }
}
