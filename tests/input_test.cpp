/*
 * Checks how check_input turns a command line into a UserInput or an exit status, down to the
 * exact bytes on both console streams. The fixture moves the process into a fresh temporary folder
 * before a test and back afterwards, so relative names resolve there and the files a test writes
 * decide what is found. run feeds one command line through with both streams captured and folds a
 * thrown ExitStatus into an Outcome; accepted builds on it for command lines that must succeed.
 * The working folder and the captured streams belong to the whole process, so these tests can't
 * run in parallel threads. The two table tests near the end tie TITLE_KINDS and RUN_OPTIONS to the
 * parser, and the first of them also to the help, the Removes sets, the report and the statistics.
 */
#include "modules/input.hpp"
#include "modules/base/file_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/report.hpp"
#include "modules/stats.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// Messages are compared byte for byte, escape sequences included, so an extra or missing reset in
// the output fails a test even though a terminal would show the same text.
const std::string RESET = "\x1b[0m";
// Carries a reset of its own before the bright yellow, so a warning doesn't inherit the style of
// what was printed before it.
const std::string WARNING = "\x1b[0m\x1b[93m";
const std::string BOLD = "\x1b[1m";
// Code 22 ends bold but keeps the colour, so the words after a bold name in a warning stay yellow
// until RESET.
const std::string BOLD_END = "\x1b[22m";

// What one call of check_input left behind.
struct Outcome {
  // Empty when the call ended in an ExitStatus, so a test must assert it before reading through
  // it.
  std::optional<UserInput> input;
  int status = -1;  // -1 when the call returned
  std::string out;
  std::string err;
};

// Runs check_input inside a fresh working folder, which the test may fill first.
class CheckInputTest : public testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the next line changes the folder, or TearDown would have nowhere to
    // return to.
    old_dir_ = fs::current_path();
    fs::current_path(dir_.path());
    // Symbolic links in the temporary path are resolved here because check_input reports resolved
    // paths; without this the comparisons would fail where the temporary folder is itself reached
    // through a link.
    cwd_ = fs::weakly_canonical(dir_.path()).string();
  }
  // Runs before the fixture's members are destroyed, so the process has left the folder by the
  // time dir_ goes away.
  void TearDown() override { fs::current_path(old_dir_); }

  // Takes args by value because it puts the program's own path in front, as argv has it. The
  // callers list just the words a user would type.
  Outcome run(std::vector<std::string> args) {
    // A full path, while the expected messages say plain "pellix": this also checks that the
    // folder part is stripped before the name is shown.
    args.insert(args.begin(), "/usr/local/bin/pellix");
    Outcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      // Assigned only if the call returns. On a throw, input stays empty and the handler below
      // replaces the -1 in status.
      outcome.input = check_input(args);
    } catch (const ExitStatus& exit) {
      outcome.status = exit.status;
    }
    // Both captures have to be closed before the next run, since GoogleTest allows one capture per
    // stream at a time.
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
  }

  // Returns a default UserInput after a refusal, so the calling test goes on to report failures
  // instead of reading an empty optional. It uses EXPECT because ASSERT needs a function that
  // returns void.
  UserInput accepted(const std::vector<std::string>& args) {
    Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, -1) << outcome.err;
    return outcome.input.value_or(UserInput{});
  }

  // Joins text and doesn't touch the disk, so it also serves for files that don't exist. The name
  // must be relative: joining an absolute one would discard cwd_.
  std::string in_cwd(const std::string& name) const { return (fs::path(cwd_) / name).string(); }

  TempDir dir_;
  fs::path old_dir_;
  std::string cwd_;
};

TEST_F(CheckInputTest, HelpIsPrintedVerbatimOnStandardOutput) {
  const std::string expected = read_file(test_support::fixtures_dir() / "help.txt");
  // Help wins inside a cluster ("-dh") and after an unknown option ("--bogus"), so unknown words
  // are not refused before -h is seen. A -h straight after --output is different: there the
  // missing value is reported, as ParserRefusalsEndWithStatusTwo shows.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"-?"}, {"x.dat", "-dh"}, {"--bogus", "-h"}}) {
    SCOPED_TRACE(args.back());
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // ASSERT ends the test at the first mismatch, so the long help text is not dumped again for
    // the remaining spellings.
    ASSERT_EQ(outcome.out, expected);
  }
  EXPECT_EQ(help_text("pellix"), expected);
}

TEST_F(CheckInputTest, HelpNamesTheProgramAsStarted) {
  const std::string help = help_text("pellix.exe");
  // Compares just the part before the word "positional". If that word were missing, find would
  // give npos, substr the whole text, and the comparison would fail.
  EXPECT_EQ(help.substr(0, help.find("positional")),
            "usage:\n\npellix.exe <input DAT/folder> <options>\n\nOR to download updated clone lists:\n\n"
            "pellix.exe --update\n\n");
  // The extension is kept; just the folders go.
  EXPECT_EQ(program_name("/opt/tools/pellix.exe"), "pellix.exe");
  EXPECT_EQ(program_name("pellix"), "pellix");
}

TEST_F(CheckInputTest, RefusedCombinations) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The rows fix the order of the checks as well as their wording: -d with --legacy comes first,
  // then --regionsplit with --legacy. The last two rows also break the --replace with --output
  // rule, which stays unreported because one message ends the run.
  const std::vector<Case> cases = {
      {{"x.dat", "-d", "--legacy"}, "• -d and --legacy modes can't be used together. Exiting..."},
      {{"x.dat", "--regionsplit", "--legacy"}, "• --regionsplit and --legacy modes can't be used together. Exiting..."},
      {{"x.dat", "--replace", "--output", "out"}, "• --replace and --output can't be used together. Exiting..."},
      // Of two faults the earlier check speaks.
      {{"--legacy", "-d", "--regionsplit", "--replace", "--output", "out"},
       "• -d and --legacy modes can't be used together. Exiting..."},
      {{"--regionsplit", "--legacy", "--replace", "--output=out"},
       "• --regionsplit and --legacy modes can't be used together. Exiting..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, WARNING + c.message + RESET + "\n");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(fs::exists("out"));  // a refused run writes nothing
}

TEST_F(CheckInputTest, MissingInputPrintsTheShortUsage) {
  // Options alone don't count as input, and neither does an empty word. In the --trace row the
  // option takes both words, so the trace is "Sonic x.dat" and no input is left.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-d"}, {"--trace", "Sonic", "x.dat"}, {""}, {"", "-d"}}) {
    const Outcome outcome = run(args);
    // Status 1 marks a command line that parsed but can't be run; refusals by the parser itself
    // end with 2.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, WARNING + "• Unless you're updating clone lists, you must specify an input DAT or folder." +
                               RESET + "\n" + RESET + "\nUsage: pellix <input DAT/folder> <options>\n\nType " + BOLD +
                               "pellix -h" + BOLD_END + " for all options\n" + RESET + "\n");
  }
}

TEST_F(CheckInputTest, ParserRefusalsEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A word that looks like an option is not taken as a value, so "--output -d" lacks its argument.
  // Unknown options are gathered into one message ("--bogus -w"), names are case-sensitive
  // ("--Report"), and a flag takes no value, whether after "=" or run on to its letter ("-dx").
  const std::vector<Case> cases = {
      {{"x.dat", "--regions"}, "unrecognized arguments: --regions"},
      {{"x.dat", "--bogus", "-w"}, "unrecognized arguments: --bogus -w"},
      {{"x.dat", "y.dat"}, "unrecognized arguments: y.dat"},
      {{"x.dat", "--output"}, "argument --output: expected one argument"},
      {{"x.dat", "--output", "-d"}, "argument --output: expected one argument"},
      {{"x.dat", "--output", "-h"}, "argument --output: expected one argument"},
      {{"x.dat", "--trace"}, "argument --trace: expected at least one argument"},
      {{"x.dat", "--exclude", "--report"}, "argument --exclude: expected at least one argument"},
      {{"x.dat", "--compilations"}, "argument --compilations: expected one argument"},
      {{"x.dat", "--report=yes"}, "argument --report: ignored explicit argument 'yes'"},
      {{"x.dat", "-dx"}, "argument -d: ignored explicit argument 'x'"},
      {{"x.dat", "--Report"}, "unrecognized arguments: --Report"},
      // An empty folder is no folder: taken as none, the DAT would go to standard output.
      {{"x.dat", "--output", ""}, "argument --output: expected a folder, not an empty text"},
      {{"x.dat", "--output="}, "argument --output: expected a folder, not an empty text"},
      {{"x.dat", "--output", "out", "--output", ""}, "argument --output: expected a folder, not an empty text"},
      {{"--update", "--output", ""}, "argument --output: expected a folder, not an empty text"},
  };
  const std::string usage = usage_text("pellix");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 2);
    // The usage text comes first, then the error on one line. Neither carries the warning colours
    // that the later checks use.
    EXPECT_EQ(outcome.err, usage + "pellix: error: " + c.error + "\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CheckInputTest, FlagsAndValues) {
  // The file has to exist, because a clone list that isn't found is dropped and its field falls
  // back to the working folder.
  write_file("My Clones.json", "{}");
  // Letters can be bundled and options may stand on either side of the input: "-dy" and "-clnorz"
  // set eight switches around x.dat.
  const UserInput a = accepted({"-dy", "x.dat", "-clnorz", "--nooverrides", "--listnames", "--report", "--machine"});
  EXPECT_TRUE(a.no_1g1r && a.demote_unl && a.retroachievements && a.filter_languages && a.local_names && a.oldest &&
              a.region_bias && a.modern);
  EXPECT_TRUE(a.no_overrides && a.list_names && a.report && a.machine_not_game);
  EXPECT_TRUE(a.label_retro);  // forced by -c
  EXPECT_FALSE(a.label_mia || a.update || a.legacy || a.replace || a.single_cpu || a.dev_mode || a.test);
  EXPECT_EQ(a.input_file_name, in_cwd("x.dat"));
  // The letters come out sorted, not as typed: d, y, c, l, n, o, r, z gives "cdlnoryz". The
  // leading space and the brackets are part of the value, and the long options given here add
  // nothing.
  EXPECT_EQ(a.user_options, " (-cdlnoryz)");

  // The "=" form carries values with spaces, such as "out dir", and stops --trace from taking the
  // x.dat that follows it.
  const UserInput b =
      accepted({"--output=out dir", "--clonelist=My Clones.json", "--compilations=keep", "--trace=Sonic", "x.dat",
                "--labelmia", "--labelretro", "--originalheader", "--regionsplit", "--removesdat", "--reprocess",
                "--singlecpu", "--warnings", "--warningpause"});
  EXPECT_EQ(b.output_folder_name, in_cwd("out dir"));
  EXPECT_TRUE(b.user_output_folder);
  // The folder didn't exist before the call; check_input creates it while reading the options.
  EXPECT_TRUE(fs::is_directory("out dir"));
  EXPECT_EQ(b.clone_list, in_cwd("My Clones.json"));
  // A whole word such as "keep" is reduced to its one-letter mode.
  EXPECT_EQ(b.compilations, "k");
  EXPECT_EQ(b.trace, "Sonic");
  EXPECT_EQ(b.input_file_name, in_cwd("x.dat"));
  EXPECT_TRUE(b.label_mia && b.label_retro && b.original_header && b.output_region_split && b.output_remove_dat &&
              b.reprocess_dat && b.single_cpu && b.verbose && b.warningpause);
  EXPECT_EQ(b.user_options, "");

  // Absent options: the working folder stands for "none" in every path field.
  const UserInput c = accepted({"--update"});
  EXPECT_TRUE(c.update);
  EXPECT_EQ(c.input_file_name, cwd_);
  EXPECT_EQ(c.output_folder_name, cwd_);
  // output_folder_name holds the working folder when no option was given, so this flag is what
  // tells a chosen folder from none.
  EXPECT_FALSE(c.user_output_folder);
  EXPECT_EQ(c.clone_list, cwd_);
  EXPECT_EQ(c.metadata, cwd_);
  EXPECT_EQ(c.mia, cwd_);
  EXPECT_EQ(c.ra, cwd_);
  // Unlike the path fields above, this one stays empty when its option is absent.
  EXPECT_EQ(c.user_config, "");
  EXPECT_EQ(c.trace, "");
  EXPECT_EQ(c.excludes, "");
  EXPECT_EQ(c.compilations, "");
  EXPECT_FALSE(c.gui_run);
}

TEST_F(CheckInputTest, MultiWordOptionsTakeEveryWordUpToTheNextOption) {
  struct Case {
    std::vector<std::string> args;
    std::string trace;
    std::string input;
  };
  // Words are joined with one space, and a repeated --trace adds to the earlier words rather than
  // replacing them: "Sonic", then "2", gives "Sonic 2". "--" ends the options, so a name may begin
  // with a dash after it. A lone "-" and a negative number such as "-1" count as words, not
  // options.
  const std::vector<Case> cases = {
      {{"x.dat", "--trace", "Sonic"}, "Sonic", "x.dat"},
      {{"x.dat", "--trace", "Sonic", "the", "Hedgehog", "-d"}, "Sonic the Hedgehog", "x.dat"},
      {{"--trace", "Sonic", "--trace", "2", "--", "x.dat"}, "Sonic 2", "x.dat"},
      {{"--trace=Sonic", "x.dat"}, "Sonic", "x.dat"},
      {{"x.dat", "--trace", "Sonic", "--trace=Knuckles"}, "Sonic Knuckles", "x.dat"},
      {{"--", "-odd name.dat"}, "", "-odd name.dat"},
      {{"-"}, "", "-"},
      {{"--trace", "-1", "x.dat"}, "-1 x.dat", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace + " / " + c.input);
    const Outcome outcome = run(c.args);
    // An empty input column marks a row where the trace took every word: "-1 x.dat" leaves no
    // input, so the run ends with 1 and there is no UserInput to compare.
    if (c.input.empty()) {
      EXPECT_EQ(outcome.status, 1);
      continue;
    }
    ASSERT_TRUE(outcome.input) << outcome.err;
    EXPECT_EQ(outcome.input->trace, c.trace);
    EXPECT_EQ(outcome.input->input_file_name, in_cwd(c.input));
    // No row passes --singlecpu, so a true value can come only from the trace.
    EXPECT_EQ(outcome.input->single_cpu, !c.trace.empty());
  }
}

TEST_F(CheckInputTest, ExclusionLetters) {
  struct Case {
    std::vector<std::string> args;
    std::string excludes;
    // Pointers to members let one loop read every switch by position in a list instead of by name.
    std::vector<bool UserInput::*> fields;
  };
  // Just the first word of the first --exclude counts: "a b" gives "a", and "bb" followed by a
  // second --exclude c gives "b". Repeated letters collapse, and the rest are put in alphabetical
  // order with lower case before upper, so "AaB" becomes "aAB".
  const std::vector<Case> cases = {
      {{"x.dat", "--exclude", "a", "b"}, "a", {&UserInput::no_applications}},
      {{"x.dat", "--exclude", "ab"}, "ab", {&UserInput::no_applications, &UserInput::no_bad_dumps}},
      {{"x.dat", "--exclude", "AaB"}, "aAB", {&UserInput::no_applications, &UserInput::no_audio, &UserInput::no_bios}},
      {{"x.dat", "--exclude", "bb", "--exclude", "c"}, "b", {&UserInput::no_bad_dumps}},
      {{"x.dat", "--exclude=k"}, "k", {&UserInput::no_mia, &UserInput::label_mia}},
      {{"x.dat", "--exclude", "vuPproMmkgfeDdcBbAa"},
       "aAbBcdDefgkmMopPruv",
       {&UserInput::no_applications, &UserInput::no_audio,         &UserInput::no_bad_dumps,
        &UserInput::no_bios,         &UserInput::no_coverdiscs,    &UserInput::no_demos,
        &UserInput::no_add_ons,      &UserInput::no_educational,   &UserInput::no_aftermarket,
        &UserInput::no_games,        &UserInput::no_mia,           &UserInput::label_mia,
        &UserInput::no_manuals,      &UserInput::no_multimedia,    &UserInput::no_bonus_discs,
        &UserInput::no_pirate,       &UserInput::no_preproduction, &UserInput::no_promotional,
        &UserInput::no_unlicensed,   &UserInput::no_video}},
  };
  // Holds the switches of all 19 letters plus label_mia, which has no letter here but is forced by
  // k. Listing it proves that k sets it and that the rows without k leave it alone.
  const std::vector<bool UserInput::*> all = {
      &UserInput::no_applications, &UserInput::no_audio,       &UserInput::no_bad_dumps, &UserInput::no_bios,
      &UserInput::no_coverdiscs,   &UserInput::no_demos,       &UserInput::no_add_ons,   &UserInput::no_educational,
      &UserInput::no_aftermarket,  &UserInput::no_games,       &UserInput::no_mia,       &UserInput::no_manuals,
      &UserInput::no_multimedia,   &UserInput::no_bonus_discs, &UserInput::no_pirate,    &UserInput::no_preproduction,
      &UserInput::no_promotional,  &UserInput::no_unlicensed,  &UserInput::no_video,     &UserInput::label_mia};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excludes);
    const UserInput input = accepted(c.args);
    EXPECT_EQ(input.excludes, c.excludes);
    for (bool UserInput::*field : all) {
      // Switches missing from the row must be false, so a letter that also set its neighbour's
      // field would fail here.
      const bool wanted = std::find(c.fields.begin(), c.fields.end(), field) != c.fields.end();
      EXPECT_EQ(input.*field, wanted);
    }
    EXPECT_EQ(input.user_options, "");  // exclusions never enter the option letters
  }
}

TEST_F(CheckInputTest, CompilationsMode) {
  struct Case {
    std::vector<std::string> args;
    std::string mode;
  };
  // The first of two --compilations wins, so "i" then "o" gives "i". An empty value after "=" is
  // accepted and means the same as no option, unlike an empty --output, which is refused.
  for (const Case& c : std::vector<Case>{{{"--compilations", "keep"}, "k"},
                                         {{"--compilations", "o"}, "o"},
                                         {{"--compilations", "i", "--compilations", "o"}, "i"},
                                         {{"--compilations="}, ""},
                                         {{}, ""}}) {
    std::vector<std::string> args = c.args;
    args.push_back("x.dat");
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(accepted(args).compilations, c.mode);
  }
  // Exactly one word: the next one is the input again.
  EXPECT_EQ(accepted({"--compilations", "i", "x.dat"}).input_file_name, in_cwd("x.dat"));
}

TEST_F(CheckInputTest, UnknownExclusionLettersAndCompilationsModesAreRefused) {
  // The order in which the message offers the letters, the same as title_kinds_by_letter gives.
  const std::string letters = "a, A, b, B, c, d, D, e, f, g, k, m, M, o, p, P, r, u, v";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Bad letters are listed once each in the order typed, and valid ones are left out: "ZaqZ"
  // reports 'Z', 'q' and switches to the plural "letters". "é" takes more than one byte in UTF-8
  // yet must be quoted whole, so the text can't be split byte by byte. A bad first --compilations
  // is refused even when a good one follows.
  const std::vector<Case> cases = {
      {{"x.dat", "--exclude", "Z"}, "argument --exclude: unknown letter 'Z' (choose from " + letters + ")"},
      {{"x.dat", "--exclude", "aq"}, "argument --exclude: unknown letter 'q' (choose from " + letters + ")"},
      {{"x.dat", "--exclude=ZaqZ"}, "argument --exclude: unknown letters 'Z', 'q' (choose from " + letters + ")"},
      {{"x.dat", "--exclude", "aé"}, "argument --exclude: unknown letter 'é' (choose from " + letters + ")"},
      {{"x.dat", "--compilations", "x"}, "argument --compilations: unknown mode 'x' (choose from i, k, o)"},
      {{"x.dat", "--compilations=Keep"}, "argument --compilations: unknown mode 'Keep' (choose from i, k, o)"},
      {{"--compilations", "x", "--compilations", "k", "x.dat"},
       "argument --compilations: unknown mode 'x' (choose from i, k, o)"},
      // Refused as the parser refuses, before the other checks and before anything is made.
      {{"x.dat", "-d", "--legacy", "--output", "out", "--exclude", "Z"},
       "argument --exclude: unknown letter 'Z' (choose from " + letters + ")"},
  };
  const std::string usage = usage_text("pellix");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, usage + "pellix: error: " + c.error + "\n");
    EXPECT_EQ(outcome.out, "");
  }
  // The last row asked for this folder, so its absence shows that the letters are checked before
  // any folder is created.
  EXPECT_FALSE(fs::exists("out"));
}

TEST_F(CheckInputTest, OptionLetters) {
  // --ra adds its mark just when its file is found, so the file must be there for the "ra" rows;
  // "missing.json" leaves " (-d)".
  write_file("ra.json", "{}");
  write_file("clones.json", "{}");
  struct Case {
    std::vector<std::string> args;
    std::string options;
  };
  // Marks are sorted as whole strings, with "ra" as one mark: r, ra and x give "rrax". --legacy
  // adds x, and so does --test, because it turns legacy on; -q takes that away again. Custom clone
  // list, metadata and MIA files leave no mark.
  const std::vector<Case> cases = {
      {{"--nooverrides"}, ""},
      {{"-d", "--nooverrides"}, " (-d)"},
      {{"-z", "-c"}, " (-cz)"},
      {{"--ra", "ra.json", "-d"}, " (-dra)"},
      {{"--ra", "missing.json", "-d"}, " (-d)"},
      {{"--clonelist", "clones.json", "--metadata", "clones.json", "--mia", "clones.json"}, ""},
      {{"--legacy", "-z"}, " (-xz)"},
      {{"--legacy", "-r", "--ra", "ra.json"}, " (-rrax)"},
      {{"--test", "-d", "-y"}, " (-dxy)"},
      {{"--test", "-q", "-d", "-y"}, " (-dy)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("x.dat");
    SCOPED_TRACE(c.options);
    EXPECT_EQ(accepted(args).user_options, c.options);
  }
}

TEST_F(CheckInputTest, DevelopmentMode) {
  // An empty file of this name in the working folder is enough to turn the mode on. It stays in
  // place for the -q and --test runs below.
  write_file(".dev", "");
  // -d is refused with --legacy, but a forced legacy output is not.
  const Outcome dev = run({"x.dat", "-d", "-y"});
  ASSERT_TRUE(dev.input) << dev.err;
  EXPECT_TRUE(dev.input->dev_mode && dev.input->legacy && dev.input->verbose && dev.input->warningpause);
  EXPECT_EQ(dev.input->user_options, " (-dxy)");
  EXPECT_EQ(dev.err, WARNING + "• " + BOLD + "Operating in dev mode" + BOLD_END + RESET + "\n" + RESET + RESET + "\n");

  // -q overrides the .dev file: all four switches that the mode would force stay off.
  const UserInput quiet = accepted({"x.dat", "-q"});
  EXPECT_FALSE(quiet.dev_mode || quiet.legacy || quiet.verbose || quiet.warningpause);

  const Outcome test = run({"x.dat", "--test"});
  ASSERT_TRUE(test.input) << test.err;
  EXPECT_TRUE(test.input->dev_mode && test.input->test && test.input->legacy);
  // The .dev file is still there, so this shows that --test holds back the verbose output and the
  // pause that development mode alone turns on.
  EXPECT_FALSE(test.input->verbose || test.input->warningpause);
  const std::string test_line = WARNING + "• " + BOLD + "Operating in test mode" + BOLD_END + RESET + "\n";
  // Compares just the start of the output, two resets, a newline and the test line, because what
  // follows includes a running time that differs between runs.
  EXPECT_EQ(test.err.substr(0, RESET.size() * 2 + 1 + test_line.size()), RESET + RESET + "\n" + test_line);
  EXPECT_NE(test.err.find("Runtime: "), std::string::npos);

  fs::remove(".dev");
  fs::create_directory(".dev");  // only a file counts
  EXPECT_FALSE(accepted({"x.dat"}).dev_mode);
}

TEST_F(CheckInputTest, OutputFolder) {
  // A plain file under the name that the next run asks for as a folder.
  write_file("taken", "");
  const Outcome file = run({"x.dat", "--output", "taken"});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "\n\x1b[0m\x1b[91mCan't output to " + BOLD + "\"taken\"" + BOLD_END +
                          ", as it's a file, not a folder.\n" + RESET + "\n");

  // Neither level exists yet, so "new" and "new/deep" must both be made. The message shows the
  // path as typed, while the field holds the absolute one.
  const Outcome created = run({"x.dat", "--output", "new/deep"});
  ASSERT_TRUE(created.input);
  EXPECT_TRUE(fs::is_directory("new/deep"));
  EXPECT_EQ(created.err, RESET + "• Creating folder \"" + BOLD + "new/deep" + BOLD_END + "\"" + RESET + "\n");
  EXPECT_EQ(created.input->output_folder_name, in_cwd("new/deep"));

  // Depends on the folder made by the run above. The "." and the trailing slash are normalised
  // away, and nothing is printed because nothing had to be created.
  const Outcome existing = run({"x.dat", "--output", "new/./deep/"});
  ASSERT_TRUE(existing.input);
  EXPECT_EQ(existing.err, "");
  EXPECT_EQ(existing.input->output_folder_name, in_cwd("new/deep"));
}

TEST_F(CheckInputTest, CustomDataFiles) {
  write_file("meta.json", "{}");
  // The messages come in a fixed order, clone list, metadata, MIA, although --metadata is typed
  // first. A file that isn't found costs a warning and sends its field back to the working folder;
  // the run goes on.
  const Outcome outcome = run({"x.dat", "--metadata", "meta.json", "--clonelist", "gone.json", "--mia", "sub"});
  ASSERT_TRUE(outcome.input);
  EXPECT_EQ(outcome.input->metadata, in_cwd("meta.json"));
  EXPECT_EQ(outcome.input->clone_list, cwd_);
  EXPECT_EQ(outcome.input->mia, cwd_);
  EXPECT_EQ(outcome.err, WARNING + "• Can't find the specified clone list: \"" + BOLD + "gone.json" + BOLD_END +
                             "\". Ignoring..." + RESET + "\n" + RESET + "• Custom metadata file found: \"" + BOLD +
                             "meta.json" + BOLD_END + "\"." + RESET + "\n" + WARNING +
                             "• Can't find the specified MIA file: \"" + BOLD + "sub" + BOLD_END + "\". Ignoring..." +
                             RESET + "\n");

  testing::internal::CaptureStderr();
  // No option given at all returns an empty name in silence: the capture below holds just the line
  // of the second call. That call returns the name as typed, so the absolute path seen in
  // UserInput is made elsewhere.
  EXPECT_EQ(validate_user_file(std::nullopt, "RetroAchievements file"), "");
  EXPECT_EQ(validate_user_file("meta.json", "RetroAchievements file"), "meta.json");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            RESET + "• Custom RetroAchievements file found: \"" + BOLD + "meta.json" + BOLD_END + "\"." + RESET + "\n");

  // An empty name given names no file: the option is ignored with the warning, not in silence.
  const Outcome empty = run({"x.dat", "--clonelist", "", "--ra="});
  ASSERT_TRUE(empty.input);
  EXPECT_EQ(empty.input->clone_list, cwd_);
  EXPECT_EQ(empty.input->ra, cwd_);
  EXPECT_EQ(empty.input->user_options, "");
  EXPECT_EQ(empty.err, WARNING + "• Can't find the specified clone list: \"" + BOLD + BOLD_END + "\". Ignoring..." +
                           RESET + "\n" + WARNING + "• Can't find the specified RetroAchievements file: \"" + BOLD +
                           BOLD_END + "\". Ignoring..." + RESET + "\n");
}

TEST_F(CheckInputTest, UserConfigFile) {
  // An empty file will do: the option is accepted on the file's existence, not its content.
  write_file("mine.yaml", "");
  EXPECT_EQ(accepted({"x.dat", "--config", "mine.yaml"}).user_config, in_cwd("mine.yaml"));
  const Outcome missing = run({"x.dat", "--config", "other.yaml"});
  ASSERT_TRUE(missing.input);
  EXPECT_EQ(missing.input->user_config, "");
  // The long temporary path wraps the message; compare its words.
  EXPECT_EQ(Text::replace_all(missing.err, "\n  ", " "),
            WARNING + "• The user config file you specified, " + BOLD + in_cwd("other.yaml") + BOLD_END +
                ", doesn't exist. Using the default config/user-config.yaml." + RESET + "\n");
}

TEST_F(CheckInputTest, TraceCheck) {
  // The trace is checked as a regular expression, in which the balanced brackets form a valid
  // group.
  const UserInput valid = accepted({"x.dat", "--trace", "Sonic", "(USA)"});
  EXPECT_EQ(valid.trace, "Sonic (USA)");
  EXPECT_TRUE(valid.single_cpu);

  // The bracket is left open, so the expression doesn't compile and the run ends before any
  // UserInput is returned.
  const Outcome invalid = run({"x.dat", "--trace", "Sonic", "(USA"});
  EXPECT_EQ(invalid.status, 1);
  EXPECT_NE(invalid.err.find("• The following regex in the requested trace is invalid:"), std::string::npos);
  EXPECT_NE(invalid.err.find("  • Sonic (USA"), std::string::npos);
  EXPECT_NE(invalid.err.find("Exiting..."), std::string::npos);
}

TEST_F(CheckInputTest, PathsAreMadeAbsolute) {
  fs::create_directories("real/inner");
  fs::create_directory_symlink("real", "link");
  // x.dat doesn't exist, yet the path still resolves: the link leads to real, ".." steps out of
  // inner, and the missing last part is kept.
  EXPECT_EQ(accepted({"link/inner/../x.dat"}).input_file_name, in_cwd("real/x.dat"));
  EXPECT_EQ(accepted({in_cwd("real/inner")}).input_file_name, in_cwd("real/inner"));
}

TEST(UserInputRules, ForcedFields) {
  // Calls apply_rules directly, without the parser, so the forced switches hold for a UserInput
  // filled in by other means too.
  UserInput input;
  input.no_mia = true;
  input.retroachievements = true;
  input.apply_rules();
  EXPECT_TRUE(input.label_mia && input.label_retro);
  EXPECT_FALSE(input.single_cpu);

  // A fresh object, so that the switches forced above can't hide a rule that fires wrongly here.
  UserInput traced;
  traced.trace = "Sonic";
  traced.apply_rules();
  EXPECT_TRUE(traced.single_cpu);
  EXPECT_FALSE(traced.label_mia || traced.label_retro);

  UserInput window;
  // With gui_run set, a bad trace must surface as ExitPellix, whereas the command-line run in
  // TraceCheck ends with an ExitStatus of 1.
  window.gui_run = true;
  window.trace = "Sonic (";
  // Keeps the expected error message out of the test log; the captured text is dropped below.
  testing::internal::CaptureStderr();
  EXPECT_THROW(window.apply_rules(), ExitPellix);
  testing::internal::GetCapturedStderr();
}

// Each title kind as the Parts list it, checked at every place that uses it: its letter on the
// command line and the help screen, its Removes set, its statistics line and its report section.
TEST_F(CheckInputTest, EachTitleKindIsOneLetterOneSetOneStatisticsLineAndOneReportSection) {
  struct Case {
    char letter;
    bool UserInput::*field;
    std::string help;
    std::string removes;
    std::string stats_line;
    std::string report_heading;
  };
  const Case cases[] = {
      {'a', &UserInput::no_applications, "Applications", "applications_removes",
       "-  Applications removed: ", "APPLICATION REMOVES"},
      {'A', &UserInput::no_audio, "Audio (might include game soundtracks)", "audio_removes",
       "-  Audio titles removed: ", "AUDIO REMOVES"},
      {'b', &UserInput::no_bad_dumps, "Bad dumps", "bad_dumps_removes", "-  Bad dumps removed: ", "BAD DUMP REMOVES"},
      {'B', &UserInput::no_bios, "BIOS and other chips", "bios_removes",
       "-  BIOSes and other chips removed: ", "BIOS AND OTHER CHIP REMOVES"},
      {'c', &UserInput::no_coverdiscs, "Coverdiscs (discs on the front of magazines)", "coverdiscs_removes",
       "-  Coverdiscs removed: ", "COVERDISC REMOVES"},
      {'d', &UserInput::no_demos, "Demos, kiosks, and samples", "demos_removes",
       "-  Demos removed: ", "DEMO, KIOSK, AND SAMPLE REMOVES"},
      {'D', &UserInput::no_add_ons, "Add-ons (expansion packs, additional material)", "add_ons_removes",
       "-  Add-on titles removed: ", "ADD-ON REMOVES"},
      {'e', &UserInput::no_educational, "Educational titles", "educational_removes",
       "-  Educational titles removed: ", "EDUCATIONAL REMOVES"},
      {'f', &UserInput::no_aftermarket, "Aftermarket titles", "aftermarket_removes",
       "-  Aftermarket titles removed: ", "AFTERMARKET REMOVES"},
      {'g', &UserInput::no_games, "Games", "games_removes", "-  Games removed: ", "GAME REMOVES"},
      {'k', &UserInput::no_mia, "Titles with MIA ROMs", "mia_removes", "-  MIA titles removed: ", "MIA REMOVES"},
      {'m', &UserInput::no_manuals, "Manuals", "manuals_removes", "-  Manuals removed: ", "MANUAL REMOVES"},
      {'M', &UserInput::no_multimedia, "Multimedia titles (might include games)", "multimedia_removes",
       "-  Multimedia titles removed: ", "MULTIMEDIA REMOVES"},
      {'o', &UserInput::no_bonus_discs, "Bonus discs", "bonus_discs_removes",
       "-  Bonus discs removed: ", "BONUS DISC REMOVES"},
      {'p', &UserInput::no_pirate, "Pirate titles", "pirate_removes", "-  Pirate titles removed: ", "PIRATE REMOVES"},
      {'P', &UserInput::no_preproduction, "Preproduction titles (alphas, betas, prototypes)", "preproduction_removes",
       "-  Preproduction titles removed: ", "PREPRODUCTION REMOVES"},
      {'r', &UserInput::no_promotional, "Promotional titles", "promotional_removes",
       "-  Promotional titles removed: ", "PROMOTIONAL REMOVES"},
      {'u', &UserInput::no_unlicensed, "Unlicensed (unl) titles", "unlicensed_removes",
       "-  Unlicensed titles removed: ", "UNLICENSED REMOVES"},
      {'v', &UserInput::no_video, "Video", "video_removes", "-  Video titles removed: ", "VIDEO REMOVES"},
  };
  // Together with the lookup by letter below, this makes a kind added to the table fail until it
  // has a row here.
  ASSERT_EQ(std::size(cases), TITLE_KINDS.size());
  const std::string help = help_text("pellix");
  std::string letters;
  // TITLE_KINDS itself need not be in letter order; this sorted view has to be, with lower case
  // before upper.
  for (const TitleKind& kind : title_kinds_by_letter()) letters += kind.letter;
  EXPECT_EQ(letters, "aAbBcdDefgkmMopPruv");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    const auto kind = std::find_if(TITLE_KINDS.begin(), TITLE_KINDS.end(),
                                   [&](const TitleKind& entry) { return entry.letter == c.letter; });
    ASSERT_NE(kind, TITLE_KINDS.end());
    EXPECT_EQ(kind->field, c.field);
    EXPECT_NE(help.find(std::string(1, c.letter) + "\t" + c.help + "\n"), std::string::npos);

    const UserInput input = accepted({"x.dat", "--exclude", std::string(1, c.letter)});
    // Walks the whole table, so the letter must set its own switch and no other kind's.
    for (const TitleKind& other : TITLE_KINDS) EXPECT_EQ(input.*other.field, other.letter == c.letter);

    Removes removes;
    TitleSet* set = removes.category(kind->category);
    ASSERT_NE(set, nullptr);
    // Compares addresses, not contents: the category and the name must lead to the same set, or
    // titles stored through one would be missing through the other.
    EXPECT_EQ(set, removes.find(c.removes));
    DatNodePtr title = make_dat_node();
    title->full_name = "Sample (USA)";
    // One title in one set, which is why the statistics line below must end in 1.
    set->insert(title);
    const std::string report = report_text(ReportData{}, removes);
    // The heading must appear twice, first as an entry marked "* " and then alone on its line. The
    // newline in front of the second search keeps it from matching the first.
    EXPECT_NE(report.find("* " + c.report_heading + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n" + c.report_heading + "\n"), std::string::npos) << report;

    Config config;
    // Reads as (config.user_input).*(c.field), because "." binds tighter than ".*".
    config.user_input.*c.field = true;
    test_support::ConsoleCapture capture;
    report_stats(removes, config);
    // Escape sequences are stripped first, so this test fixes the words and the count but not the
    // colours.
    const std::string stats = test_support::without_escapes(capture.text());
    // The newline after the count keeps a 1 from matching the start of a longer number such as 10.
    EXPECT_NE(stats.find("\n" + c.stats_line + "1\n"), std::string::npos) << stats;
  }
}

// Each run option as the Parts list it: the command line's option of the same word sets its
// switch and adds its letter, if any, to the option letters of output file names.
TEST_F(CheckInputTest, EachRunOptionIsOneWordOneSwitchAndOneLetter) {
  struct Case {
    std::string word;
    std::string argument;
    bool UserInput::*field;
    std::string user_options;
  };
  // The word matches the option without its dashes. The letter may differ from it: legacy adds x,
  // and most long options add none, so their expected text is empty.
  const Case cases[] = {
      {"c", "-c", &UserInput::retroachievements, " (-c)"},
      {"d", "-d", &UserInput::no_1g1r, " (-d)"},
      {"labelmia", "--labelmia", &UserInput::label_mia, ""},
      {"labelretro", "--labelretro", &UserInput::label_retro, ""},
      {"legacy", "--legacy", &UserInput::legacy, " (-x)"},
      {"listnames", "--listnames", &UserInput::list_names, ""},
      {"machine", "--machine", &UserInput::machine_not_game, ""},
      {"nooverrides", "--nooverrides", &UserInput::no_overrides, ""},
      {"o", "-o", &UserInput::oldest, " (-o)"},
      {"originalheader", "--originalheader", &UserInput::original_header, ""},
      {"r", "-r", &UserInput::region_bias, " (-r)"},
      {"regionsplit", "--regionsplit", &UserInput::output_region_split, ""},
      {"removesdat", "--removesdat", &UserInput::output_remove_dat, ""},
      {"replace", "--replace", &UserInput::replace, ""},
      {"report", "--report", &UserInput::report, ""},
      {"reprocess", "--reprocess", &UserInput::reprocess_dat, ""},
      {"singlecpu", "--singlecpu", &UserInput::single_cpu, ""},
      {"warningpause", "--warningpause", &UserInput::warningpause, ""},
      {"warnings", "--warnings", &UserInput::verbose, ""},
      {"y", "-y", &UserInput::demote_unl, " (-y)"},
      {"z", "-z", &UserInput::modern, " (-z)"},
  };
  // A run option added to the table fails here until it has a row of its own.
  ASSERT_EQ(std::size(cases), RUN_OPTIONS.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto option = std::find_if(RUN_OPTIONS.begin(), RUN_OPTIONS.end(),
                                     [&](const RunOption& entry) { return entry.word == c.word; });
    ASSERT_NE(option, RUN_OPTIONS.end());
    EXPECT_EQ(option->field, c.field);
    // Replace is the one option in the table with this mark; a second one would fail its row.
    EXPECT_EQ(option->with_paths, c.word == "replace");
    const UserInput input = accepted({"x.dat", c.argument});
    EXPECT_TRUE(input.*c.field);
    EXPECT_EQ(input.user_options, c.user_options);
  }
}

TEST(BareUsage, DescriptionAndUsage) {
  testing::internal::CaptureStderr();
  print_bare_usage("pellix");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string description =
      RESET + "Filters DAT files from Redump (\x1b[4mhttp://redump.org\x1b[24m) and No-Intro\n" +
      "(\x1b[4mhttps://no-intro.org\x1b[24m) to remove titles you don't want. A new DAT file is\n" +
      "automatically generated, the originalfile isn't altered." + RESET + "\n";
  // Unlike the short usage shown for a missing input, this one also gives the --update form.
  const std::string usage = RESET +
                            "\nUsage: pellix <input DAT/folder> <options>\n\nOR to download updated clone lists:\n\n"
                            "pellix --update\n\nType " +
                            BOLD + "pellix -h" + BOLD_END + " for all options\n" + RESET + "\n";
  EXPECT_EQ(err, description + usage);
}

}  // namespace

TEST(AsksForOneThread, ReadsTheOptionsThatKeepTheRunInTheCallingThread) {
  struct Case {
    std::vector<std::string> words;
    bool expected;
  };
  // The option must match as a whole: "--singlecpux" and a bare "singlecpu" don't count. --trace
  // counts in both its forms, in line with the rule that a trace forces single_cpu.
  const Case cases[] = {
      {{"pellix", "In.dat"}, false},
      {{"pellix", "In.dat", "--singlecpu"}, true},
      {{"pellix", "--singlecpu", "In.dat", "-y"}, true},
      {{"pellix", "In.dat", "--trace", "Mario"}, true},
      {{"pellix", "In.dat", "--trace=Mario"}, true},
      {{"pellix", "In.dat", "-d", "--output", "out"}, false},
      {{"pellix", "In.dat", "--singlecpux"}, false},
      {{"pellix", "singlecpu"}, false},
      {{"pellix"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text::join(c.words, " "));
    std::vector<const char*> argv;
    // Looping by reference matters: the pointers lead into c.words, which outlives the call,
    // whereas a copied word would be gone after its turn. No null pointer closes the list as it
    // does in main's argv, so the count is the sole bound.
    for (const std::string& word : c.words) argv.push_back(word.c_str());
    EXPECT_EQ(asks_for_one_thread(static_cast<int>(argv.size()), argv.data()), c.expected);
  }
}
