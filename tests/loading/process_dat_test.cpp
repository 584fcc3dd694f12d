// DAT loading: grouping, duplicates and Dupe numbers, numbered DATs, the stops by input type,
// the user expression checks and thread-count independence.

#include "modules/loading/process_dat.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/constants.hpp"
#include "modules/dat/parse_dat.hpp"
#include "test_support.hpp"
#include "title_test_config.hpp"

namespace fs = std::filesystem;
using test_support::ConsoleCapture;
using test_support::flat;
using test_support::without_escapes;

namespace {

fs::path fixture(const std::string& name) { return test_support::fixtures_dir() / "process_dat" / name; }

// A settings record whose system settings and data files point into `dir`, where none exist.
Config loading_config(const fs::path& dir, int threads) {
  Config config = title_test::make_config();
  config.reserved_filenames = RESERVED_FILENAMES;
  config.system_settings_path = (dir / "systems").string();
  config.path_clone_list = dir / "clonelists";
  config.path_metadata = dir / "metadata";
  config.path_mia = dir / "mias";
  config.path_ra = dir / "retroachievements";
  config.cpu_count = threads;
  // With one thread the loader is also told to stay on a single CPU, so a test picks the serial or
  // the pooled path through this one number.
  config.min_items_per_worker = 1;  // the pool even for the fixtures' few titles
  config.user_input.single_cpu = threads == 1;
  config.region_order_user = config.region_order_default;
  return config;
}

// Every group with its records' full names, in iteration order.
std::vector<std::pair<std::string, std::vector<std::string>>> group_names(const TitleGroups& groups) {
  std::vector<std::pair<std::string, std::vector<std::string>>> result;
  for (const auto& [key, titles] : groups) {
    std::vector<std::string> names;
    for (const DatNodePtr& title : titles) names.push_back(title->full_name);
    result.emplace_back(key, std::move(names));
  }
  return result;
}

// Flattens the groups into one list. A comparison with it checks the order of titles across and
// within groups, but not which group a title landed in; group_names keeps the keys for that.
std::vector<std::string> all_names(const TitleGroups& groups) {
  std::vector<std::string> names;
  for (const auto& [key, titles] : groups)
    for (const DatNodePtr& title : titles) names.push_back(title->full_name);
  return names;
}

// What one load leaves behind. The duplicate count is copied from config.stats because the Config
// lives only as long as the call to load().
struct Loaded {
  DatLoadResult result;
  std::string console;
  std::int64_t duplicates = 0;
};

// Runs process_dat with a fresh Config and temporary folder, without window input. An exception
// from process_dat passes straight through and no Loaded comes back, so this suits DATs that are
// expected to load; the test of unusable DATs calls process_dat itself.
Loaded load(const fs::path& dat, int threads, InputType input_type = InputType::file,
            const std::function<void(Config&)>& adjust = {}) {
  test_support::TempDir dir;
  Config config = loading_config(dir.path(), threads);
  // Runs after the defaults are set, so a test can override any of them, min_items_per_worker
  // included.
  if (adjust) adjust(config);
  Loaded loaded;
  // The capture has to exist before process_dat starts, or the lines printed early in the load
  // would be missing from the text.
  ConsoleCapture capture;
  loaded.result = process_dat(dat, input_type, nullptr, config);
  loaded.console = without_escapes(capture.text());
  loaded.duplicates = config.stats.duplicate_titles_count;
  return loaded;
}

}  // namespace

TEST(ProcessDat, LogiqxDuplicatesAreDroppedAndSameNamesNumbered) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Loaded loaded = load(fixture("duplicates_logiqx.dat"), threads);
    ASSERT_FALSE(loaded.result.dat.end);
    EXPECT_EQ(loaded.duplicates, 2);
    // The third Beta Quest meets the first and becomes Dupe 1, then meets the second, which
    // already holds that name, and becomes Dupe 2. Gamma Ball carries a Dupe 3 tag already, so its
    // clash counts on from there to 4 instead of starting at 1.
    EXPECT_EQ(all_names(loaded.result.processed_titles),
              (std::vector<std::string>{"Alpha Run (USA)", "Beta Quest (Europe)", "Beta Quest (Europe) (Dupe 1)",
                                        "Beta Quest (Europe) (Dupe 2)", "Gamma Ball (Japan) (Dupe 3)",
                                        "Gamma Ball (Japan) (Dupe 4)"}));
    for (const auto& [key, titles] : loaded.result.processed_titles) {
      for (const DatNodePtr& title : titles) {
        EXPECT_EQ(title->group_name, key);
        if (title->full_name == "Beta Quest (Europe) (Dupe 2)") {
          // A rename has to reach the description, short name and region-free name as well as the
          // full name, while full_name_original keeps the name without the added number.
          EXPECT_EQ(title->description, "Beta Quest (Europe) (Dupe 2)");
          EXPECT_EQ(title->full_name_original, "Beta Quest (Europe)");
          EXPECT_TRUE(title->short_name.ends_with(" (Dupe 2)"));
          EXPECT_TRUE(title->region_free_name.ends_with(" (Dupe 2)"));
          // The CRC ties the number to one particular entry. If a pool numbered the same-named
          // titles in another order, the list of names would look the same and this check would
          // fail.
          EXPECT_EQ(title->roms.at(0).crc(), "b3b3b3b3");
        }
        if (title->full_name == "Gamma Ball (Japan) (Dupe 4)") {
          // Every old Dupe tag goes before the new number is added.
          EXPECT_EQ(title->description, "Gamma Ball (Japan) (Dupe 4)");
          EXPECT_EQ(title->roms.at(0).crc(), "c2c2c2c2");
        }
      }
    }
    // One line per distinct rename, in text order.
    const std::string& console = loaded.console;
    EXPECT_NE(flat(console).find("will be renamed. They won't be processed as clones:"), std::string::npos);
    const std::size_t first = console.find("  •  Beta Quest (Europe) -> Beta Quest (Europe) (Dupe 1)");
    const std::size_t second = console.find("  •  Beta Quest (Europe) (Dupe 1) -> Beta Quest (Europe) (Dupe 2)");
    const std::size_t third = console.find("  •  Gamma Ball (Japan) (Dupe 3) -> Gamma Ball (Japan) (Dupe 4)");
    // npos is the largest size_t, so a missing second line would fail the comparison with the
    // third. Together the four checks prove that the three lines are present and in order.
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(third, std::string::npos);
    EXPECT_NE(console.find("• Processing DAT file... done."), std::string::npos);
  }
}

// The same rules for duplicates and numbering have to hold for the CLRMamePro text format: one
// repeated title is dropped and one clash of names is numbered.
TEST(ProcessDat, ClrmameproDuplicatesAndDetails) {
  Loaded loaded = load(fixture("duplicates_clrmamepro.dat"), 1);
  ASSERT_FALSE(loaded.result.dat.end);
  EXPECT_TRUE(loaded.result.dat.is_clrmamepro);
  EXPECT_EQ(loaded.duplicates, 1);
  EXPECT_EQ(all_names(loaded.result.processed_titles),
            (std::vector<std::string>{"Delta Drive (USA)", "Delta Drive (USA) (Dupe 1)", "Echo Field (Europe)"}));
  const std::string& console = loaded.console;
  // The details are matched as one run of text, so the order of the fields, their padding and the
  // absence of other lines between them are checked along with the values.
  EXPECT_NE(console.find("│  DAT DETAILS\n│  Description:  Test - Text Duplicates\n│  Author/s:     Fixture maker\n"
                         "│  URL:          Unknown\n│  Version:      20240102\n"),
            std::string::npos)
      << console;
  // Not a No-Intro DAT: no numbered line.
  EXPECT_EQ(console.find("Numbered dat detected"), std::string::npos);
}

TEST(ProcessDat, NumberedDatsNeedEveryNamePrefixed) {
  struct Case {
    std::string file;
    bool numbered;
  };
  // On several threads the records of a DAT that may be numbered are built once it is read; the
  // unnumbered one's third title settles it, and the rest is built while reading goes on.
  for (const auto& [c, threads] :
       {std::pair{Case{"numbered_yes.dat", true}, 1}, std::pair{Case{"numbered_no.dat", false}, 1},
        std::pair{Case{"numbered_yes.dat", true}, 8}, std::pair{Case{"numbered_no.dat", false}, 8}}) {
    SCOPED_TRACE(c.file + " on " + std::to_string(threads));
    Loaded loaded = load(fixture(c.file), threads);
    ASSERT_FALSE(loaded.result.dat.end);
    EXPECT_EQ(loaded.result.dat.numbered, c.numbered);
    EXPECT_NE(loaded.console.find(std::string("• Numbered dat detected: ") + (c.numbered ? "Yes" : "No")),
              std::string::npos);
    // Without this flag the test would pass if neither form of the name turned up, since the
    // checks inside the loop would not run.
    bool found = false;
    for (const auto& [key, titles] : loaded.result.processed_titles) {
      for (const DatNodePtr& title : titles) {
        // Both forms of the name are let through, so a wrongly handled prefix fails the comparison
        // below and shows the name it got.
        if (title->full_name != "Foxtrot Tales (USA)" && title->full_name != "0001 - Foxtrot Tales (USA)") continue;
        found = true;
        // In a numbered DAT the "0001 - " prefix is taken off the full name and the prefixed form
        // is kept in numbered_name. In any other DAT the digits are part of the title, so the full
        // name keeps them and numbered_name stays empty.
        EXPECT_EQ(title->full_name, c.numbered ? "Foxtrot Tales (USA)" : "0001 - Foxtrot Tales (USA)");
        EXPECT_EQ(title->numbered_name, c.numbered ? "0001 - Foxtrot Tales (USA)" : "");
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST(ProcessDat, UnusableDatsStopByInputType) {
  // The ways a load can stop: ExitStatus is thrown with a process status, ExitPellix is thrown for
  // a window run, process_dat returns a result marked as ended, or a DatFileError reaches the
  // caller.
  enum class Outcome { exit_status, exit_pellix, skipped, raised };
  struct Case {
    std::string label;
    std::string file;
    InputType input_type;
    bool gui;
    Outcome outcome;
    // Compared only in rows that expect exit_status; the other outcomes carry no status.
    int status;
    std::string message;
  };
  // Kept in a variable because the check at the end of the loop compares a row's message with it
  // to decide whether the skipping suffix is due.
  const std::string processed =
      "• Skipping file as it's already been processed by Pellix. You can allow this with the --reprocess flag";
  // For a DAT that was found but can't be used, the input type decides the outcome. A single file
  // ends the run, through ExitStatus on the console or ExitPellix with a window, while a folder or
  // wildcard run gets an ended result and can go on to its next file. An already processed file
  // exits with status 0, the faulty ones with 1. A missing single file differs: its DatFileError
  // is left to the caller.
  const Case cases[] = {
      {"processed, file", "processed.dat", InputType::file, false, Outcome::exit_status, 0, processed},
      {"processed, window", "processed.dat", InputType::file, true, Outcome::exit_pellix, 0, processed},
      {"processed, folder", "processed.dat", InputType::folder, false, Outcome::skipped, 0, processed},
      {"text file, file", "not_a_dat.txt", InputType::file, false, Outcome::exit_status, 1,
       "\" isn't a compatible DAT file. "},
      {"text file, wildcard", "not_a_dat.txt", InputType::wildcard, false, Outcome::skipped, 0,
       "\" isn't a compatible DAT file. Skipping file..."},
      {"no header, file", "no_header.dat", InputType::file, false, Outcome::exit_status, 1,
       "\" isn't a compatible DAT file: it has no header. "},
      {"no header, window", "no_header.dat", InputType::file, true, Outcome::exit_pellix, 0,
       "\" isn't a compatible DAT file: it has no header."},
      {"a header that never closes, folder", "open_header.dat", InputType::folder, false, Outcome::skipped, 0,
       "\" isn't a compatible DAT file: its header, which begins at line 3, isn't closed. Skipping file..."},
      {"no titles, file", "no_titles.dat", InputType::file, false, Outcome::exit_status, 1,
       ". No valid titles in input DAT file. Titles must have at least a size or one digest. "},
      {"no titles, the one left out named", "no_titles.dat", InputType::file, false, Outcome::exit_status, 1,
       "• 1 title of the input DAT wasn't read: a title needs a name and a file with a name and a digest. • line 7: "
       "\"Sizes Only (USA)\", which has no file with a name and a digest"},
      {"no titles, folder", "no_titles.dat", InputType::folder, false, Outcome::skipped, 0,
       "Titles must have at least a size or one digest. Skipping file..."},
      {"read in part, file", "too_deep.dat", InputType::file, false, Outcome::exit_status, 1,
       "• Error: \"" + fixture("too_deep.dat").string() +
           "\". The DAT file can't be read to its end: reading stopped at line 13, where elements are nested more "
           "than 256 levels deep. "},
      {"read in part, window", "too_deep.dat", InputType::file, true, Outcome::exit_pellix, 0,
       "can't be read to its end: reading stopped at line 13"},
      {"read in part, folder", "too_deep.dat", InputType::folder, false, Outcome::skipped, 0,
       "where elements are nested more than 256 levels deep. Skipping file..."},
      {"cut short, file", "cut_short.dat", InputType::file, false, Outcome::exit_status, 1,
       "The DAT file can't be read to its end: reading stopped at line 12, where the file ends before its root "
       "element is closed. "},
      {"cut short, folder", "cut_short.dat", InputType::folder, false, Outcome::skipped, 0,
       "where the file ends before its root element is closed. Skipping file..."},
      {"CLRMamePro cut short, file", "cut_short_clrmamepro.dat", InputType::file, false, Outcome::exit_status, 1,
       "The DAT file can't be read to its end: reading stopped at line 12, where the file ends before the block that "
       "begins at line 10 is closed. "},
      {"CLRMamePro cut short, wildcard", "cut_short_clrmamepro.dat", InputType::wildcard, false, Outcome::skipped, 0,
       "begins at line 10 is closed. Skipping file..."},
      // An absolute name stands for itself beside the fixtures' folder.
      {"a device, file", "/dev/null", InputType::file, false, Outcome::exit_status, 1,
       "• Error: \"/dev/null\" isn't a regular file, so it can't be read as a DAT file. "},
      {"a device, window", "/dev/null", InputType::file, true, Outcome::exit_pellix, 0, "isn't a regular file"},
      {"a folder, folder", ".", InputType::folder, false, Outcome::skipped, 0,
       "isn't a regular file, so it can't be read as a DAT file. Skipping file..."},
      {"missing, folder", "missing.dat", InputType::folder, false, Outcome::skipped, 0, "• Error: "},
      {"missing, file", "missing.dat", InputType::file, false, Outcome::raised, 0, "• Error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir dir;
    Config config = loading_config(dir.path(), 1);
    UserInput gui_input;
    ConsoleCapture capture;
    // Stays as it is when process_dat returns normally, which is how a skipped file is told from
    // one that threw.
    Outcome outcome = Outcome::skipped;
    // No row expects -1, so a status that was never set can't pass for a real one.
    int status = -1;
    try {
      // The mere presence of a UserInput pointer is what makes this a window run; the record
      // itself is left at its defaults.
      DatLoadResult result = process_dat(fixture(c.file), c.input_type, c.gui ? &gui_input : nullptr, config);
      // A skipped DAT comes back as an ordinary result, so a caller has to look at dat.end before
      // it uses the titles. The list must be empty too, even where part of the file was read
      // before the fault.
      EXPECT_TRUE(result.dat.end);
      EXPECT_TRUE(result.processed_titles.empty());
    } catch (const ExitStatus& exit) {
      outcome = Outcome::exit_status;
      status = exit.status;
    } catch (const ExitPellix&) {
      outcome = Outcome::exit_pellix;
    } catch (const DatFileError&) {
      outcome = Outcome::raised;
    }
    const std::string console = flat(without_escapes(capture.text()));
    EXPECT_EQ(outcome, c.outcome);
    if (c.outcome == Outcome::exit_status) {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    // The processed message never carries the skipping suffix.
    // Only the errors of a folder or wildcard run say that the file is skipped.
    const bool says_skipping = console.find("Skipping file...") != std::string::npos;
    // Checked for every row, also where the expected message stops before the suffix. "missing,
    // folder" asks just for "• Error: " above, yet must say that the file is skipped, and
    // "missing, file" must not.
    EXPECT_EQ(says_skipping, c.input_type != InputType::file && c.message != processed);
  }
}

// The file that stops the run in the test above loads as usual once reprocess_dat is set, so the
// mark of an earlier run is the sole obstacle in it.
TEST(ProcessDat, ReprocessingLoadsAProcessedDat) {
  Loaded loaded = load(fixture("processed.dat"), 1, InputType::file,
                       [](Config& config) { config.user_input.reprocess_dat = true; });
  ASSERT_FALSE(loaded.result.dat.end);
  EXPECT_EQ(all_names(loaded.result.processed_titles), std::vector<std::string>{"India Jump (USA)"});
}

TEST(ProcessDat, InvalidUserExpressionsAreDropped) {
  struct Case {
    bool no_overrides;
    std::vector<std::string> global_exclude;
  };
  // A leading slash marks a regex. "plain (text" has an unclosed parenthesis but no slash, so it
  // is plain text and stays; "/(bad" has the same flaw as a regex and goes.
  const std::vector<std::string> excludes = {"plain (text", "/valid.*", "/(bad"};
  for (const Case& c : {Case{false, {"plain (text", "/valid.*"}}, Case{true, excludes}}) {
    SCOPED_TRACE(c.no_overrides);
    Config config;
    // With no_overrides set, the include and exclude lists come back untouched, invalid entries
    // included. The filters are checked in both cases, which is why their expected values below
    // don't depend on the case.
    config.user_input.no_overrides = c.no_overrides;
    config.global_exclude = excludes;
    // The map entry between the texts must survive in its place: dropping an invalid neighbour may
    // not remove or reorder entries that aren't expressions.
    config.system_include = {SettingsEntry::text("/[x"), SettingsEntry::map(OVERRIDE_KEY, "true"),
                             SettingsEntry::text("kept")};
    config.global_filter = {"/(?<=ok)x", "/*bad"};
    config.system_filter = {SettingsEntry::text("/(bad"), SettingsEntry::map(OVERRIDE_KEY, "true"),
                            SettingsEntry::text("/ok"), SettingsEntry::text("/+")};
    ConsoleCapture capture;
    check_user_expressions(config);
    const std::string console = flat(without_escapes(capture.text()));
    EXPECT_EQ(config.global_exclude, c.global_exclude);
    EXPECT_EQ(config.system_include,
              c.no_overrides
                  ? (SettingsEntries{SettingsEntry::text("/[x"), SettingsEntry::map(OVERRIDE_KEY, "true"),
                                     SettingsEntry::text("kept")})
                  : (SettingsEntries{SettingsEntry::map(OVERRIDE_KEY, "true"), SettingsEntry::text("kept")}));
    EXPECT_EQ(config.global_filter, std::vector<std::string>{"/(?<=ok)x"});
    EXPECT_EQ(config.system_filter,
              (SettingsEntries{SettingsEntry::map(OVERRIDE_KEY, "true"), SettingsEntry::text("/ok")}));
    // The invalid expressions are listed in one message in the order of the setting, and the valid
    // "/ok" between them is not named.
    EXPECT_NE(console.find("• The following system post filter regexes are invalid and will be skipped: • /(bad • /+"),
              std::string::npos)
        << console;
    // Compares two booleans, so it works both ways: the exclude warning has to be absent with
    // no_overrides and has to be present without it.
    EXPECT_EQ(console.find("global exclude regexes are invalid") == std::string::npos, c.no_overrides);
  }
}

// Shows that process_dat runs the expression check itself, so a caller that only loads a DAT still
// gets the warning.
TEST(ProcessDat, LoadingChecksTheUserExpressions) {
  Loaded loaded = load(fixture("duplicates_clrmamepro.dat"), 1, InputType::file, [](Config& config) {
    config.global_include = {"/(unclosed", "/fine"};
  });
  EXPECT_NE(flat(loaded.console).find("• The following global include regexes are invalid and will be skipped:"),
            std::string::npos);
}

TEST(ProcessDat, GroupsDoNotDependOnThreadCount) {
  // Many titles sharing few names, each with files of its own or an earlier title's, so that
  // dropped duplicates and Dupe numbers depend on document order only.
  test_support::TempDir dir;
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Many</name>\n\t</header>\n";
  for (int n = 0; n < 3000; ++n) {
    // The name repeats every 97 titles and the CRC below changes after each run of 97, returning
    // after seven runs. Title n and title n + 679 are therefore identical: n = 0 and n = 679 are
    // both "Title 0 (USA)" with CRC 0. In between, the same name comes with six other CRCs, so
    // numbering is exercised as well as dropping.
    const std::string name = fmt::format("Title {} (USA)", n % 97);
    text += fmt::format("\t<game name=\"{}\">\n\t\t<description>{}</description>\n", name, name);
    text += fmt::format("\t\t<rom name=\"t.bin\" size=\"16\" crc=\"{:08x}\"/>\n\t</game>\n", (n / 97) % 7);
  }
  text += "</datafile>\n";
  const fs::path dat = dir / "many.dat";
  test_support::write_file(dat, text);

  // The single-threaded result is the reference for the pooled runs below.
  const Loaded single = load(dat, 1);
  ASSERT_FALSE(single.result.dat.end);
  // The pooled load is repeated because an error that depends on thread timing may not show in one
  // run.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Loaded pooled = load(dat, 8);
    EXPECT_EQ(group_names(pooled.result.processed_titles), group_names(single.result.processed_titles));
    EXPECT_EQ(pooled.duplicates, single.duplicates);
  }
  // Guards the test data: if nothing were dropped, equal counts above would prove nothing about
  // duplicates.
  EXPECT_GT(single.duplicates, 0);
}

TEST(ProcessDat, MetadataReachesRecordsBuiltWhileTheDatIsRead) {
  // Records built on worker threads during reading get the metadata, loaded after reading, as
  // records built at once with it do.
  test_support::TempDir dir;
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Meta</name>\n\t</header>\n";
  nlohmann::json metadata = nlohmann::json::object();
  for (int n = 0; n < 600; ++n) {
    // Even numbers are Japanese and odd ones French, while every third title gets metadata. Title
    // 0 and title 3 therefore both have an entry, one for each region, and titles such as 1 and 2
    // test records that have none.
    const std::string name = fmt::format("Title {} ({})", n, n % 2 == 0 ? "Japan" : "France");
    text += fmt::format("\t<game name=\"{}\">\n\t\t<description>{}</description>\n", name, name);
    text += fmt::format("\t\t<rom name=\"t.bin\" size=\"16\" crc=\"{:08x}\"/>\n\t</game>\n", n);
    if (n % 3 == 0)
      metadata[name] = {{"languages", n % 2 == 0 ? nlohmann::json{"En", "Ja"} : nlohmann::json{"Fr"}},
                        {"localName", "Local " + std::to_string(n)}};
  }
  text += "</datafile>\n";
  const fs::path dat = dir / "meta.dat";
  test_support::write_file(dat, text);
  const fs::path metadata_file = dir / "meta.json";
  test_support::write_file(metadata_file, metadata.dump());
  const auto with_metadata = [&](Config& config) {
    config.user_input.metadata = metadata_file.string();
    // Raised from the 1 of loading_config. 600 titles are still enough for the pool to build
    // records during reading at this setting, which is the case under test.
    config.min_items_per_worker = 64;
    // Japanese is the one language wanted for local names. Title 3 has a localName in the metadata
    // but is French, so its expected local name further down is empty.
    config.localization_order_user = {"Ja"};
    config.languages_filter["Japan"] = {"Ja"};
    // language_priority follows the position in this list: the En of title 0 gives 0 and the Fr of
    // title 3 gives 2.
    config.language_order_user = {"En", "Ja", "Fr"};
  };

  // Each record's metadata fields, in document order.
  const auto fields = [](const TitleGroups& groups) {
    std::vector<std::string> result;
    for (const auto& [key, titles] : groups)
      for (const DatNodePtr& title : titles)
        result.push_back(title->full_name + " | " + fmt::format("{}", fmt::join(title->languages, ",")) + " | " +
                         title->local_name.get() + " | " + std::to_string(title->language_priority));
    return result;
  };
  const Loaded single = load(dat, 1, InputType::file, with_metadata);
  const Loaded pooled = load(dat, 8, InputType::file, with_metadata);
  ASSERT_FALSE(single.result.dat.end);
  ASSERT_FALSE(pooled.result.dat.end);
  // Equality alone would also hold if both runs lost the metadata, so two known records are looked
  // up below. "Local 0" gains the title's own "(Japan)" tag there.
  EXPECT_EQ(fields(pooled.result.processed_titles), fields(single.result.processed_titles));
  const std::vector<std::string> shown = fields(single.result.processed_titles);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Title 0 (Japan) | En,Ja | Local 0 (Japan) | 0"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Title 3 (France) | Fr |  | 2"), shown.end());
}

TEST(ProcessDat, ATitleGivenADupeNumberKeepsTheMetadataOfItsName) {
  // Records are grouped, and so given their Dupe numbers, as they are built, before the
  // metadata is loaded: the metadata still goes by the name the title has in the DAT, and the
  // local name keeps that name's tags, however the records were built.
  test_support::TempDir dir;
  // Writes a DAT in which every hundredth title, from number 50 on, is "Same (Japan)". 600 titles
  // hold six of them (50, 150, up to 550) and 101 titles hold one. The CRC is the title's number,
  // so the same-named titles differ in content and are numbered, not dropped.
  const auto dat_of = [&](int count) {
    std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Dupe</name>\n\t</header>\n";
    for (int n = 0; n < count; ++n) {
      const std::string name = n % 100 == 50 ? "Same (Japan)" : fmt::format("Title {} (Japan)", n);
      text += fmt::format("\t<game name=\"{}\">\n\t\t<description>{}</description>\n", name, name);
      text += fmt::format("\t\t<rom name=\"t.bin\" size=\"16\" crc=\"{:08x}\"/>\n\t</game>\n", n);
    }
    const fs::path dat = dir / ("dupe-" + std::to_string(count) + ".dat");
    test_support::write_file(dat, text + "</datafile>\n");
    return dat;
  };
  const fs::path metadata_file = dir / "meta.json";
  // The entry is keyed by the plain name. A lookup by "Same (Japan) (Dupe 1)" would find nothing,
  // so metadata matched after a rename would be lost.
  test_support::write_file(metadata_file,
                           R"json({"Same (Japan)": {"languages": ["Ja", "En"], "localName": "Onaji"}})json");
  const auto with_metadata = [&](Config& config) {
    config.user_input.metadata = metadata_file.string();
    config.min_items_per_worker = 64;
    config.localization_order_user = {"Ja"};
    config.languages_filter["Japan"] = {"Ja"};
  };
  // On one thread, on the pool while the DAT is read, and kept until the end (too few titles).
  for (const auto& [count, threads] : {std::pair{600, 1}, std::pair{600, 8}, std::pair{101, 8}}) {
    SCOPED_TRACE(std::to_string(count) + " titles, " + std::to_string(threads) + " threads");
    const Loaded loaded = load(dat_of(count), threads, InputType::file, with_metadata);
    ASSERT_FALSE(loaded.result.dat.end);
    std::vector<std::string> same;
    for (const auto& [key, titles] : loaded.result.processed_titles)
      for (const DatNodePtr& title : titles)
        if (title->full_name.starts_with("Same"))
          same.push_back(title->full_name + " | " + fmt::format("{}", fmt::join(title->languages, ",")) + " | " +
                         title->local_name.get());
    // The metadata lists Ja before En, yet the languages are expected as En,Ja: the order in the
    // file is not carried over.
    std::vector<std::string> expected = {"Same (Japan) | En,Ja | Onaji (Japan)"};
    // count / 100 equals the number of same-named titles for these counts: 600 gives 6, so Dupe 1
    // to 5 are added, and 101 gives 1, so no Dupe is expected.
    for (int n = 1; n < count / 100; ++n)
      expected.push_back(fmt::format("Same (Japan) (Dupe {}) | En,Ja | Onaji (Japan)", n));
    // Both lists are sorted because the subject here is what each title holds, not where it
    // stands.
    std::sort(same.begin(), same.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(same, expected);
  }
}

TEST(ProcessDat, GroupingWalksEarlierRecordsInAddingOrder) {
  // Made by hand: A "X" f1, B "X" f2, C "X" f2 (a duplicate of B once B is X (Dupe 1)),
  // D "X" f3 (X (Dupe 2)), E "X (Dupe 1)" f9 (meets B and then D's name X (Dupe 2)).
  auto make = [](const std::string& name, const std::string& crc) {
    DatNodePtr record = make_dat_node();
    record->full_name = name;
    record->description = name;
    record->group_name = "x";
    FileDetails rom;
    rom.set(FileDetails::NAME, "x.bin");
    rom.set(FileDetails::CRC, crc);
    record->roms = {rom};
    return record;
  };
  std::vector<DatNodePtr> records = {make("X", "f1"), make("X", "f2"), make("X", "f2"), make("X", "f3"),
                                     make("X (Dupe 1)", "f9")};
  std::int64_t duplicates = 0;
  DupeRenames renames;
  ConsoleCapture quiet;
  TitleGroups groups = group_titles(records, duplicates, renames);
  EXPECT_EQ(duplicates, 1);
  // C is renamed to X (Dupe 1) on meeting A, then finds B with that name and the same file, and is
  // dropped. D passes A and B and ends as Dupe 2. E starts at Dupe 1, so B moves it to 2 and D to
  // 3.
  EXPECT_EQ(all_names(groups), (std::vector<std::string>{"X", "X (Dupe 1)", "X (Dupe 2)", "X (Dupe 3)"}));
  // Renames are recorded step by step, not from first to last name, and a step taken by several
  // records appears once: B, C and D each go from X to X (Dupe 1).
  EXPECT_EQ(renames, (DupeRenames{{"X", "X (Dupe 1)"}, {"X (Dupe 1)", "X (Dupe 2)"}, {"X (Dupe 2)", "X (Dupe 3)"}}));
}

TEST(ProcessDat, GroupingComparesOnlyRecordsOfTheSameGroup) {
  auto make = [](const std::string& name, const std::string& group, const std::string& crc) {
    DatNodePtr record = make_dat_node();
    record->full_name = name;
    record->description = name;
    record->group_name = group;
    FileDetails rom;
    rom.set(FileDetails::NAME, "x.bin");
    rom.set(FileDetails::CRC, crc);
    record->roms = {rom};
    return record;
  };
  // "X" in group y is not a clash for "X" in group x; within each group the usual rules hold,
  // except that a Dupe name is never one that another group holds already.
  std::vector<DatNodePtr> records = {make("X", "x", "f1"), make("X", "y", "f2"), make("X", "x", "f1"),
                                     make("X", "y", "f3"), make("X", "x", "f4")};
  std::int64_t duplicates = 0;
  DupeRenames renames;
  ConsoleCapture quiet;
  TitleGroups groups = group_titles(records, duplicates, renames);
  EXPECT_EQ(duplicates, 1);
  ASSERT_EQ(groups.size(), 2u);
  auto names_of = [](const TitleSet& titles) {
    std::vector<std::string> names;
    for (const DatNodePtr& title : titles) names.push_back(title->full_name);
    return names;
  };
  // The last record clashes with the first "X" of its group. Dupe 1 is already taken in group y,
  // so it gets Dupe 2, although no record of group x holds Dupe 1.
  EXPECT_EQ(names_of(groups.at("x")), (std::vector<std::string>{"X", "X (Dupe 2)"}));
  EXPECT_EQ(names_of(groups.at("y")), (std::vector<std::string>{"X", "X (Dupe 1)"}));
  EXPECT_EQ(groups.begin()->first, "x");
}

TEST(ProcessDat, DupeNamesNeverTakeANameInUse) {
  // The output keeps one title per full name, so a Dupe name that another title holds already
  // would drop a title: each renamed title takes the next number whose name is free.
  struct Record {
    std::string name;
    std::string crc;
  };
  struct Case {
    std::string label;
    std::vector<Record> records;
    std::vector<std::string> names;  // in group order
    std::int64_t duplicates;
    DupeRenames renames;
  };
  // In the first case the third title meets the second and would take Dupe 1, but the first title
  // holds it, so it becomes Dupe 2. In the fourth, the held name even has the same file, but the
  // walk is already past that record, so the title is numbered and not dropped. A number too long
  // to count is capped at 10^18, so the next one is 10^18 + 1.
  const Case cases[] = {
      {"the next number is held by an earlier title",
       {{"X (USA) (Dupe 1)", "f1"}, {"X (USA)", "f2"}, {"X (USA)", "f3"}},
       {"X (USA) (Dupe 1)", "X (USA)", "X (USA) (Dupe 2)"},
       0,
       {{"X (USA)", "X (USA) (Dupe 2)"}}},
      {"several numbers are held",
       {{"X (Dupe 1)", "f1"}, {"X (Dupe 2)", "f2"}, {"X", "f3"}, {"X", "f4"}},
       {"X (Dupe 1)", "X (Dupe 2)", "X", "X (Dupe 3)"},
       0,
       {{"X", "X (Dupe 3)"}}},
      {"a Dupe tag's next number is held",
       {{"X (Dupe 2)", "f1"}, {"X (Dupe 1)", "f2"}, {"X (Dupe 1)", "f3"}},
       {"X (Dupe 2)", "X (Dupe 1)", "X (Dupe 3)"},
       0,
       {{"X (Dupe 1)", "X (Dupe 3)"}}},
      {"a held name with the same files is not a duplicate of the renamed title",
       {{"X (Dupe 1)", "f2"}, {"X", "f1"}, {"X", "f2"}},
       {"X (Dupe 1)", "X", "X (Dupe 2)"},
       0,
       {{"X", "X (Dupe 2)"}}},
      {"a name the walk still meets is compared as before",
       {{"X", "f1"}, {"X", "f2"}, {"X", "f2"}, {"X", "f3"}},
       {"X", "X (Dupe 1)", "X (Dupe 2)"},
       1,
       {{"X", "X (Dupe 1)"}, {"X (Dupe 1)", "X (Dupe 2)"}}},
      {"Dupe digits of another script count by their value",
       {{"X (Dupe \u0663)", "f1"}, {"X (Dupe \u0663)", "f2"}},
       {"X (Dupe \u0663)", "X (Dupe 4)"},
       0,
       {{"X (Dupe \u0663)", "X (Dupe 4)"}}},
      {"a Dupe number too long to count in",
       {{"X (Dupe 123456789012345678901234567890)", "f1"}, {"X (Dupe 123456789012345678901234567890)", "f2"}},
       {"X (Dupe 123456789012345678901234567890)", "X (Dupe 1000000000000000001)"},
       0,
       {{"X (Dupe 123456789012345678901234567890)", "X (Dupe 1000000000000000001)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<DatNodePtr> records;
    for (const Record& entry : c.records) {
      DatNodePtr record = make_dat_node();
      record->full_name = entry.name;
      record->description = entry.name;
      record->group_name = "x";
      // The records share one file name, so the CRC alone decides whether two of them have the
      // same files.
      FileDetails rom;
      rom.set(FileDetails::NAME, "x.bin");
      rom.set(FileDetails::CRC, entry.crc);
      record->roms = {rom};
      records.push_back(record);
    }
    std::int64_t duplicates = 0;
    DupeRenames renames;
    TitleGroups groups = group_titles(records, duplicates, renames);
    const std::vector<std::string> names = all_names(groups);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(duplicates, c.duplicates);
    EXPECT_EQ(renames, c.renames);
    // Every title that is not a duplicate keeps a name of its own.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // No record may vanish: each one is either kept in a group or counted as a duplicate.
    EXPECT_EQ(static_cast<std::int64_t>(names.size()) + duplicates, static_cast<std::int64_t>(c.records.size()));
  }
}

// The grouping rule walked plainly, record by record: each record meets the earlier records of
// its group in adding order that hold its current name; one with other files renames it (the
// next Dupe number after its first tag's, every tag removed from the four names first, passing
// over names that another group holds or that a record it has walked past holds), one with the
// same files makes it a duplicate. Quadratic; the grouping must do exactly what it does.
struct PlainGrouping {
  std::vector<std::pair<std::string, std::vector<std::string>>> records;  // group, four names
  DupeRenames renames;
  std::int64_t duplicates = 0;
};

// Renames the given records in place, so a caller that also needs them unchanged has to pass
// copies. The records must stay alive during the call because added holds plain pointers to them.
PlainGrouping group_plainly(const std::vector<DatNodePtr>& records) {
  static const Pattern tag(R"( \(Dupe (\d+)\))");
  // Works on code points, so the digits of other scripts count by their value. The cap also keeps
  // the arithmetic in range: value is below 10^18 before each step, so ten times it plus a digit
  // stays under 10^19 and fits in 64 bits.
  const auto number_of = [](const std::string& digits) {
    std::uint64_t value = 0;
    for (const char32_t code_point : Text::decode(digits)) {
      value = value * 10 + static_cast<std::uint64_t>(std::max(0, Text::digit_value(code_point)));
      if (value >= 1'000'000'000'000'000'000ULL) return std::uint64_t{1'000'000'000'000'000'000ULL};
    }
    return value;
  };
  PlainGrouping result;
  std::vector<DatNode*> added;
  for (const DatNodePtr& pointer : records) {
    DatNode& record = *pointer;
    // Index just past the last record met. After a rename the search for the new name resumes
    // here, so the walk only moves forward and an earlier record that holds the new name is not
    // met again.
    std::size_t reached = 0;
    bool duplicate = false;
    for (bool renamed = true; renamed;) {
      renamed = false;
      for (std::size_t n = reached; n < added.size(); ++n) {
        const DatNode& earlier = *added[n];
        if (earlier.group_name != record.group_name || earlier.full_name != record.full_name) continue;
        reached = n + 1;
        if (earlier.roms == record.roms) {
          // The walk runs on to the end, but a duplicate is not put into added, so later records
          // never meet it.
          duplicate = true;
          continue;
        }
        // Saved before the tags are stripped, since the rename is recorded from the name as it was
        // at this meeting, tags included.
        const std::string old_name = record.full_name;
        // Without a tag the count starts at 1. With one, the first tag in the full name sets it,
        // so "X (Dupe 1)" goes on to 2; that number is then used for all four names, whatever tags
        // the others had.
        std::uint64_t number = 1;
        if (const auto found = tag.search(record.full_name)) {
          number = number_of(found->group(record.full_name, 1)) + 1;
          for (std::string* field :
               {&record.full_name, &record.description, &record.short_name, &record.region_free_name})
            *field = tag.remove(*field);
        }
        // A name counts as held if a record of another group has it, or one of this group before
        // reached. A record of this group further on is left out on purpose: the walk will still
        // meet it and compare files. With X f1, X f2, X f2, the third takes Dupe 1 although the
        // second has it, and is then recognised as its duplicate.
        const auto held = [&](const std::string& name) {
          for (std::size_t m = 0; m < added.size(); ++m)
            if (added[m]->full_name == name && (added[m]->group_name != record.group_name || m < reached)) return true;
          return false;
        };
        while (held(record.full_name + " (Dupe " + std::to_string(number) + ")")) ++number;
        for (std::string* field :
             {&record.full_name, &record.description, &record.short_name, &record.region_free_name})
          *field += " (Dupe " + std::to_string(number) + ")";
        result.renames.emplace(old_name, record.full_name);
        renamed = true;
        break;
      }
    }
    if (duplicate) {
      ++result.duplicates;
      continue;
    }
    added.push_back(&record);
  }
  // Copied out after the walk is over, when the names are final.
  for (const DatNode* record : added)
    result.records.push_back(
        {record->group_name, {record->full_name, record->description, record->short_name, record->region_free_name}});
  // Group by group, in the order the groups first appear, as the title groups iterate.
  std::vector<std::string> order;
  for (const auto& [group, names] : result.records)
    if (std::find(order.begin(), order.end(), group) == order.end()) order.push_back(group);
  // The sort has to be stable: it brings each group's records together, and within a group they
  // must stay in the order they were added.
  std::stable_sort(result.records.begin(), result.records.end(), [&order](const auto& a, const auto& b) {
    return std::find(order.begin(), order.end(), a.first) < std::find(order.begin(), order.end(), b.first);
  });
  return result;
}

// Brings the output of group_titles into the same shape as that of group_plainly, so the two can
// be compared field by field.
PlainGrouping grouped(const TitleGroups& groups, const DupeRenames& renames, std::int64_t duplicates) {
  PlainGrouping result;
  for (const auto& [key, titles] : groups)
    for (const DatNodePtr& title : titles)
      result.records.push_back(
          {key, {title->full_name, title->description, title->short_name, title->region_free_name}});
  result.renames = renames;
  result.duplicates = duplicates;
  return result;
}

DatNodePtr grouping_record(const std::string& name, const std::string& group, const std::string& crc) {
  DatNodePtr record = make_dat_node();
  record->full_name = name;
  record->description = name;
  // Lower case makes the short name differ from the others, so a rename that copied the full name
  // into it would show.
  record->short_name = Text::lower(name);
  record->region_free_name = name;
  record->group_name = group;
  FileDetails rom;
  rom.set(FileDetails::NAME, "x.bin");
  rom.set(FileDetails::CRC, crc);
  record->roms = {rom};
  return record;
}

TEST(ProcessDat, DupeNumbersFollowThePlainWalkWhateverTheNames) {
  // Names made of few parts, so that they clash often: Dupe tags of other digits, tags that a
  // removal joins into new ones, groups that share names, files that repeat at every depth.
  const std::vector<std::string> bases = {"A", "A (USA)", "B"};
  // Some pieces form tags only in combination. " (Dupe " followed by "1)" makes a tag, and taking
  // " (Dupe 2)" out of " (Dupe  (Dupe 2)3)" leaves " (Dupe 3)", which looks like a tag again.
  // Removal in a single pass and repeated removal give different names here.
  const std::vector<std::string> pieces = {" (Dupe 1)",
                                           " (Dupe 2)",
                                           " (Dupe 3)",
                                           " (Dupe 0)",
                                           " (Dupe \u0663)",
                                           " (Dupe 123456789012345678901234567890)",
                                           " (Dupe ",
                                           "1)",
                                           " (Dupe  (Dupe 2)3)",
                                           " (Dupe (Dupe 1)",
                                           " (v1)"};
  // A fixed seed makes the rounds repeatable, so the round number in the failure trace leads back
  // to the same records.
  std::mt19937 random(20240611);
  // Draws an index from 0 to count - 1. count must be at least 1, because 0 would wrap around to
  // the largest size_t.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto tags = [&](std::size_t most) {
    std::string text;
    for (std::size_t n = pick(most + 1); n > 0; --n) text += pieces[pick(pieces.size())];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    // Most rounds are short; some walk paths long enough for many jumps.
    const std::size_t count = round % 50 == 0 ? 400 : 1 + pick(40);
    // Few different CRCs make equal files common, so the dropping of duplicates is tested as often
    // as numbering. The long rounds allow up to 60, which leaves more distinct titles to walk
    // past.
    const std::size_t crcs = 1 + pick(round % 50 == 0 ? 60 : 6);
    std::vector<DatNodePtr> records;
    for (std::size_t i = 0; i < count; ++i) {
      // In every third round all names share the base "A", which gives the longest chains of
      // clashes. About one name in three gets up to two extra pieces.
      const std::string name = bases[pick(round % 3 == 0 ? 1 : bases.size())] + (pick(3) == 0 ? tags(2) : "");
      DatNodePtr record = grouping_record(name, pick(6) == 0 ? "y" : "x", std::to_string(pick(crcs)));
      // The other three names sometimes get tags of their own, to check that tags are removed from
      // each field separately while the number comes from the full name.
      if (pick(4) == 0) record->description = name + tags(2);
      if (pick(4) == 0) record->short_name = tags(3);
      if (pick(4) == 0) record->region_free_name = "R" + tags(3);
      // Doubling the file makes a record differ from one with the same CRC but a single file, so a
      // comparison of first files alone would be caught.
      if (pick(8) == 0) record->roms.push_back(record->roms.front());
      records.push_back(record);
    }
    // Both groupings rename records in place. The plain walk gets deep copies, taken before either
    // runs, so that both start from the same names.
    std::vector<DatNodePtr> copies;
    for (const DatNodePtr& record : records) copies.push_back(record->deep_copy());
    const PlainGrouping expected = group_plainly(copies);
    std::int64_t duplicates = 0;
    DupeRenames renames;
    const TitleGroups groups = group_titles(records, duplicates, renames);
    const PlainGrouping got = grouped(groups, renames, duplicates);
    EXPECT_EQ(got.records, expected.records);
    EXPECT_EQ(got.renames, expected.renames);
    EXPECT_EQ(got.duplicates, expected.duplicates);
    // Stops at the first round that fails; later rounds would add output without helping to find
    // the cause.
    if (HasFailure()) break;
  }
}

TEST(ProcessDat, ManySameNamedTitlesAreGroupedInBoundedTime) {
  // The k-th title of a name once walked past k - 1 others and was renamed at each.
  struct Case {
    std::string label;
    std::size_t titles;
    std::size_t distinct;  // the titles repeat after this many
  };
  // The first case has no duplicates, so each title needs a number of its own; walked step by step
  // that is 100,000 * 99,999 / 2, or about five billion renames. In the second, titles 50,000 and
  // up repeat earlier ones, so each has to be found as a duplicate at some depth of the chain.
  const Case cases[] = {{"100,000 titles of one name", 100'000, 100'000},
                        {"the same 50,000 titles twice", 100'000, 50'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<DatNodePtr> records;
    for (std::size_t i = 0; i < c.titles; ++i)
      records.push_back(grouping_record("S (USA)", "s", std::to_string(i % c.distinct)));
    std::int64_t duplicates = 0;
    DupeRenames renames;
    const auto start = std::chrono::steady_clock::now();
    const TitleGroups groups = group_titles(records, duplicates, renames);
    // A second or two a case; the old walk needed hours for this many, so a wide limit
    // still tells the two apart on a loaded test machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20 * test_support::SLOWDOWN));
    EXPECT_EQ(duplicates, static_cast<std::int64_t>(c.titles - c.distinct));
    ASSERT_EQ(groups.at("s").size(), c.distinct);
    // The first title keeps the plain name, so the last number is one less than the count of
    // distinct titles: 99,999 in the first case.
    EXPECT_EQ((*groups.at("s").rbegin())->full_name, "S (USA) (Dupe " + std::to_string(c.distinct - 1) + ")");
    // The renames form one chain, from the plain name to Dupe 1, from there to Dupe 2 and so on,
    // with each step held once. A chain of 50,000 names has 49,999 steps, however many titles pass
    // along it.
    EXPECT_EQ(renames.size(), c.distinct - 1);
  }
}

TEST(ProcessDat, WindowsPoolSize) {
  struct Case {
    std::size_t titles;
    int cpus;
    int expected;
  };
  // The pairs 3999 and 4000, and 8999 and 9000, sit on either side of a step: below 4,000 titles
  // there is one process, and from 9,000 a ninth is added. The CPU count is an upper limit, so
  // 4,000 titles get 8 of 8 CPUs but 4 of 4. Growth is slow after that: a million titles use 37 of
  // 64.
  const Case cases[] = {{0, 8, 1},     {3999, 8, 1},    {4000, 8, 8}, {8999, 16, 8},
                        {9000, 16, 9}, {16000, 16, 10}, {4000, 4, 4}, {1000000, 64, 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles);
    EXPECT_EQ(windows_pool_size(c.titles, c.cpus), c.expected);
  }
}

TEST(ProcessDat, ReadingDoneLineKeepsAWarningPrintedBeforeIt) {
  struct Case {
    const char* name;
    std::string title;
    bool warned;
  };
  // XML 1.0 does not allow the character 0x01, so the second title draws a warning during reading.
  // The C++ escape ends before the T because T is not a hex digit; a name going on with a letter
  // from A to F would be swallowed by it.
  const Case cases[] = {{"clean", "Clean Title (USA)", false}, {"control character", "Bad\x01Title (USA)", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const fs::path dat = dir / "one.dat";
    test_support::write_file(dat,
                             "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - One</name>\n"
                             "\t</header>\n\t<game name=\"" +
                                 c.title +
                                 "\">\n\t\t<description>x</description>\n"
                                 "\t\t<rom name=\"t.bin\" size=\"16\" crc=\"01234567\"/>\n\t</game>\n</datafile>\n");
    Config config = loading_config(dir.path(), 1);
    std::string console;
    {
      ConsoleCapture capture;
      process_dat(dat, InputType::file, nullptr, config);
      // Kept with its escape sequences, unlike in load(), because the check below looks for one of
      // them.
      console = capture.text();
    }
    const std::size_t done = console.find("• Reading DAT file... done.");
    ASSERT_NE(done, std::string::npos) << console;
    const std::string before = console.substr(0, done);
    EXPECT_EQ(before.find("These titles") != std::string::npos, c.warned) << console;
    // The done line takes the progress line's place only when nothing was printed between them.
    const bool overwrites =
        before.size() >= Font::overwrite.size() + 16 &&
        before.substr(before.size() - Font::overwrite.size() - 16).find(Font::overwrite) != std::string::npos;
    // The search covers the end of the text before the done line, with 16 bytes to spare for
    // whatever stands between the overwrite sequence and the line. The length is tested first
    // because the size_t subtraction would wrap on a shorter text and substr would then throw.
    EXPECT_EQ(overwrites, !c.warned) << console;
  }
}

TEST(ProcessDat, DupeWarningShowsALineBreakInANameAsAnEscape) {
  // A Logiqx name can hold a line break as a character reference; on the console the rename
  // keeps to its line, as other outside text does (Text::printable).
  test_support::TempDir dir;
  // The two titles share a name but not their file, so the second is renamed and not dropped,
  // which is what brings the name onto the console.
  test_support::write_file(
      dir / "breaks.dat",
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Breaks</name>\n\t</header>\n"
      "\t<game name=\"Line&#10;Break (USA)\"><rom name=\"a\" size=\"1\" crc=\"00000001\"/></game>\n"
      "\t<game name=\"Line&#10;Break (USA)\"><rom name=\"b\" size=\"1\" crc=\"00000002\"/></game>\n"
      "</datafile>\n");
  Loaded loaded = load(dir / "breaks.dat", 1);
  ASSERT_FALSE(loaded.result.dat.end);
  // The backslash is doubled in the source, so the console must show the four characters \x0a in
  // both the old and the new name. A raw line break would split the entry and this search would
  // fail.
  EXPECT_NE(loaded.console.find("  •  Line\\x0aBreak (USA) -> Line\\x0aBreak (USA) (Dupe 1)"), std::string::npos)
      << loaded.console;
}
