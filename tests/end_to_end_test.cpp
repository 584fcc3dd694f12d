// The built command-line program from DAT to DAT: golden output in test mode, standard output
// mode, thread-count independence, already processed DATs, and the real DATs when present.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dat/mixed_forms.hpp"
#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/titletools.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::CommandResult;
using test_support::read_file;
using test_support::run_command;
using test_support::TempDir;

namespace {

// Runs the built program as a child process on small and large DATs and checks its exit status,
// its two output streams and the files it leaves. Program sets up a program folder and a work
// folder under a test's temporary folder, and its constructor makes a first run, so a test edits
// the settings files after constructing it. A typical test then writes or picks an input DAT, runs
// the program on it, collects the written DAT with dat_files and reads the title names back with
// written_titles. Runs with --test put their DAT in tests/comparison below the output folder,
// which decides where a test has to look.
fs::path fixture(const std::string& name) { return test_support::fixtures_dir() / "end_to_end" / name; }

// A program folder in `dir` whose settings files exist (its first run creates them).
class Program {
 public:
  // Needs `dir` to exist for the whole life of the object, since every run uses paths below it.
  // The checks here are EXPECT, because GoogleTest's ASSERT macros return from the function and
  // can't be used in a constructor; a failed first run is therefore recorded and the test goes on.
  explicit Program(const fs::path& dir) : dir_(dir), program_(test_support::make_program_folder(dir / "program")) {
    // The work folder is the current folder of every run, the one just below included, so it has
    // to be made first. Relative paths in a test's arguments, such as "mine.yaml", are looked up
    // here.
    fs::create_directories(dir / "work");
    const CommandResult first = run({fixture("pocket_logiqx.dat").string()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::exists(dir / "program" / "config" / "user-config.yaml")) << first.err;
  }

  // Runs the program with `args` in the work folder (answering every question with the end of
  // standard input, which counts as "n").
  CommandResult run(std::vector<std::string> args) const {
    // `args` is a copy, so putting the program's path in front leaves the caller's list as it was
    // and the same list can be used for several runs.
    args.insert(args.begin(), program_.string());
    return run_command(args, dir_ / "work");
  }

  // The same with the shell redirection `redirect` applied to the program alone ("> /dev/full",
  // ">&-" for a closed standard output).
  CommandResult run_redirected(const std::string& redirect, std::vector<std::string> args) const {
    // The shell takes the word after its script as $0 and the rest as $@, so with ">/dev/full" it
    // runs: exec "$0" "$@" >/dev/full. The quotes keep arguments with spaces in one piece. Because
    // of exec the program takes the shell's place, and the status that comes back is the program's
    // own. `redirect` is pasted in unquoted and has to be valid shell syntax.
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirect, program_.string()});
    return run_command(args, dir_ / "work");
  }

  // The same held to `limits`.
  CommandResult run_limited(std::vector<std::string> args, const test_support::ChildLimits& limits) const {
    args.insert(args.begin(), program_.string());
    return run_command(args, dir_ / "work", "", limits);
  }

  fs::path work() const { return dir_ / "work"; }

 private:
  fs::path dir_;
  fs::path program_;
};

// Lists the files directly in `folder` whose extension is exactly ".dat", in sorted order; folders
// below it aren't searched. Tests use the size of the result to prove how many DATs a run wrote.
std::vector<fs::path> dat_files(const fs::path& folder) {
  std::vector<fs::path> files;
  // Iterating over a folder that doesn't exist would throw. An empty list instead lets a test
  // check that a run wrote nothing even when the run had no reason to make its output folder.
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  // The order in which a directory is listed is unspecified, so sorting makes it repeatable which
  // file comes at which index.
  std::sort(files.begin(), files.end());
  return files;
}

// What a round trip wrote: the DAT written from an input, and what a run on that DAT wrote and said.
struct RoundTrip {
  std::string text;
  std::string again_text;
  // Standard error of the second run, for checks that reading the program's own DAT gives no more
  // warnings about its content.
  std::string again_err;
};

// Runs `program` on `contents` (with `extra` options), checks that it wrote one strict XML DAT,
// runs it again on that DAT with --reprocess, and keeps both in `trip`. Case `index` names the
// files and folders under `dir`.
void round_trip(Program& program, const fs::path& dir, int index, const std::string& contents,
                const std::vector<std::string>& extra, RoundTrip& trip) {
  // The index keeps the cases of one test apart. With a folder shared between cases, the DATs of
  // earlier cases would be counted too and the checks for exactly one written file would fail.
  const fs::path input = dir / ("input-" + std::to_string(index) + ".dat");
  const fs::path first = dir / ("first-" + std::to_string(index));
  const fs::path second = dir / ("second-" + std::to_string(index));
  test_support::write_file(input, contents);
  // Without --test the DAT is written straight into the --output folder, which is why dat_files
  // looks in `first` itself and not in tests/comparison below it.
  std::vector<std::string> args = {input.string(), "-q", "-d", "--output", first.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const CommandResult run = program.run(args);
  // A failed ASSERT leaves this function but not the test that called it, and works only in a
  // function that returns void. That is why the results go out through `trip`, and why callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<fs::path> written = dat_files(first);
  ASSERT_EQ(written.size(), 1u) << run.err;
  test_support::expect_strict_xml(written[0]);
  trip.text = read_file(written[0]);
  // --reprocess is needed because the input is now a DAT that the program wrote itself. Without
  // the option the program reports such a DAT as already processed and writes nothing.
  const CommandResult again =
      program.run({written[0].string(), "-q", "-d", "--reprocess", "--output", second.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::vector<fs::path> rewritten = dat_files(second);
  ASSERT_EQ(rewritten.size(), 1u) << again.err;
  trip.again_text = read_file(rewritten[0]);
  trip.again_err = again.err;
}

// Turns the listed references back into characters, one kind after another over the whole text.
// "&amp;" has to come last: the text "&amp;lt;" stands for the four characters "&lt;", and if the
// ampersand were restored first, the later step for "&lt;" would wrongly make it "<". References
// outside this list stay as they are.
std::string xml_unescape(std::string text) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"},
                                                                                 {"&gt;", ">"},
                                                                                 {"&quot;", "\""},
                                                                                 {"&apos;", "'"},
                                                                                 {"&#9;", "\t"},
                                                                                 {"&#10;", "\n"},
                                                                                 {"&#13;", "\r"},
                                                                                 {"&amp;", "&"}}) {
    std::string out;
    std::size_t start = 0;
    // Copies the text between matches and puts the replacement in place of each. For "a&lt;b" the
    // match is at 1, so `out` becomes "a<" and `start` moves to 5; the "b" that is left is added
    // after the loop. Replaced text isn't searched again for the same reference.
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
      out += text.substr(start, found - start) + to;
    }
    text = out + text.substr(start);
  }
  return text;
}

// Gives the names of the game and machine elements in the order in which they stand in the DAT,
// duplicates included, with references turned back into characters. It relies on the program's own
// layout: a title starts a line, is indented by one tab and has `name` as its first attribute. In
// a DAT laid out otherwise it finds nothing.
std::vector<std::string> written_titles(const std::string& dat_text) {
  // The raw string uses the delimiter "re" because the expression itself holds a closing
  // parenthesis followed by a quote, which would end a plain raw string. Being static, the
  // expression is compiled once for all calls.
  static const Pattern TITLE(R"re(\n\t<(?:game|machine) name="([^"]*)")re");
  std::vector<std::string> names;
  // The text is passed to group() along with the match, so the name is taken from `dat_text` and
  // has to come from the same text that was searched.
  for (const RegexMatch& match : TITLE.find_all(dat_text)) names.push_back(xml_unescape(match.group(dat_text, 1)));
  return names;
}

// A DAT of `count` titles over few names, with exact duplicates and same-named different titles.
std::string generated_dat(int count) {
  // Builds the names from remainders of n, so the same count gives the same text each time. 211
  // and 5 have no common factor, so a pair of number and region returns after 211 * 5 = 1055
  // titles. Titles 1 and 1056 are both "Title 1 (Europe)", but the first has size 101 and CRC 0,
  // the second size 103 and CRC 1.
  std::string text =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Generated</name>\n"
      "\t\t<version>1</version>\n\t</header>\n";
  const char* const regions[] = {"USA", "Europe", "Japan", "World", "USA, Europe"};
  for (int n = 0; n < count; ++n) {
    // The revision tag follows a cycle of 7, which doesn't divide 1055. Title 0 is "Title 0 (USA)
    // (Rev 1)" while title 1055 is "Title 0 (USA)", so the same game turns up both with and
    // without the tag.
    const std::string name = fmt::format("Title {} ({})", n % 211, regions[n % 5]) + (n % 7 == 0 ? " (Rev 1)" : "");
    text += fmt::format("\t<game name=\"{}\">\n\t\t<description>{}</description>\n", name, name);
    // The divisor 1055 is the length of the name cycle. The CRC therefore stays the same through
    // one round of names and changes with the next, going through 0, 1 and 2.
    text +=
        fmt::format("\t\t<rom name=\"t.bin\" size=\"{}\" crc=\"{:08x}\"/>\n\t</game>\n", 100 + n % 13, (n / 1055) % 3);
  }
  return text + "</datafile>\n";
}

// A Logiqx DAT of the system `system` with one title per name of `titles`.
std::string small_dat(const std::string& system, const std::vector<std::string>& titles) {
  // The system name and the titles go into the XML as they are, so they mustn't hold characters
  // such as "&", "<" or a quote. An empty list of titles gives a DAT with a header and no titles,
  // which a test uses as an input that has to be refused.
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>" + system +
                     "</name>\n\t\t<version>1</version>\n\t</header>\n";
  int crc = 0;
  for (const std::string& title : titles) {
    text += "\t<game name=\"" + title + "\">\n\t\t<description>" + title + "</description>\n";
    // The counter is raised before it is used, so the CRCs run from 00000001 and no two titles of
    // one DAT share a ROM.
    text += fmt::format("\t\t<rom name=\"{}.bin\" size=\"1\" crc=\"{:08x}\"/>\n\t</game>\n", title, ++crc);
  }
  return text + "</datafile>\n";
}

// A system settings file whose paths section is `paths` (entries after its marker line).
std::string system_settings(const std::string& paths) {
  // `paths` goes directly under the "paths:" line and has to end with a line break, or the next
  // section's name would be glued to its last entry. The remaining sections follow as names
  // without entries.
  std::string text = "---\nconfig version: 2.4.0\npaths:\n" + paths;
  for (const char* section : {"language order", "region order", "localization order", "video order", "list prefix",
                              "list suffix", "exclude", "include", "filters", "exclusions and options"}) {
    text += std::string(section) + ":\n";
  }
  return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Each fixture is run twice: into a folder, where the text is compared with the golden file, and
// to standard output, where it has to be the same text again. A change that touches just one of
// the two ways of writing therefore fails here.
TEST(EndToEnd, FixtureDatsGiveTheGoldenOutput) {
  struct Case {
    std::string input;
    std::string output;
    std::string golden;
  };
  const Case cases[] = {
      {"pocket_logiqx.dat", "Test - Pocket End (-d).dat", "end_to_end_pocket.dat"},
      {"text_clrmamepro.dat", "Test - Text End (-d).dat", "end_to_end_text.dat"},
  };
  TempDir dir;
  Program program(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const fs::path out = dir / ("out-" + c.input);
    // Test mode fixes the header's date and version; -q keeps legacy output off, -d the parent
    // choice, so only loading and writing shape the file.
    const CommandResult result =
        program.run({fixture(c.input).string(), "--test", "-q", "-d", "--output", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // With an output folder given, the DAT must not go to standard output as well.
    EXPECT_EQ(result.out, "");
    // Test mode writes below tests/comparison under a name without a time stamp, so the whole path
    // is known beforehand and can be checked without listing the folder.
    const fs::path written = out / "tests" / "comparison" / c.output;
    ASSERT_TRUE(fs::exists(written)) << result.err;
    const std::string text = read_file(written);
    test_support::expect_same_as_golden(text, test_support::fixtures_dir() / "output" / c.golden);

    // Without an output folder and with standard output not a terminal, the DAT goes there.
    const CommandResult piped = program.run({fixture(c.input).string(), "--test", "-q", "-d"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, text);
  }
}

TEST(EndToEnd, OutputDoesNotDependOnThreadsOrRuns) {
  TempDir dir;
  Program program(dir.path());
  const fs::path input = dir / "generated.dat";
  // 6000 titles are more than five rounds of the 1055 base names, so many titles compete with
  // others of the same name, and the choice between them could show an effect of thread order.
  test_support::write_file(input, generated_dat(6000));
  std::vector<std::string> outputs;
  // The first run, on one thread, is the reference. The two runs without an option use the same
  // settings, so a result that varies between threaded runs has two chances to differ from it.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--singlecpu"}, std::vector<std::string>{}, std::vector<std::string>{}}) {
    const fs::path out = dir / ("out" + std::to_string(outputs.size()));
    std::vector<std::string> args = {input.string(), "--test", "--output", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandResult result = program.run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<fs::path> files = dat_files(out / "tests" / "comparison");
    ASSERT_EQ(files.size(), 1u) << result.err;
    outputs.push_back(read_file(files[0]));
  }
  // Three outputs without a title would also be equal to each other, so the comparison counts only
  // once the first is known to hold titles.
  EXPECT_FALSE(written_titles(outputs[0]).empty());
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
}

TEST(EndToEnd, AnExpressionThatBacktracksWithoutEndIsStoppedAndWarnedAboutOnce) {
  // A user's exclude that takes exponential time on the titles that hold a long run of "a":
  // every match of it stops at the limit and counts as no match, and the run says so once,
  // naming the first such title in code-point order, the same with one thread or many.
  TempDir dir;
  Program program(dir.path());
  const fs::path settings = dir / "program" / "config" / "user-config.yaml";
  std::string yaml = read_file(settings);
  const std::string exclude = "\nexclude:\n";
  // The search text begins with a line break so that it matches the section name at the start of a
  // line. It has to be found before the replacement below, since replacing at npos would throw and
  // end the test without naming the cause.
  ASSERT_NE(yaml.find(exclude), std::string::npos);
  // The first entry can't match a title that ends in " (USA)", but a backtracking engine finds
  // that out by trying every way to split the run of "a" among the nested repeats: 2^29 ways for
  // 30 letters. The second entry is an ordinary expression, there to prove that the other excludes
  // still work.
  yaml.replace(yaml.find(exclude), exclude.size(), exclude + "- \"/^(a+)+$\"\n- \"/Beta\"\n");
  test_support::write_file(settings, yaml);
  std::vector<std::string> titles = {"Alpha (USA)", "Beta (Europe)", "Gamma (Japan)"};
  // 7 and 300 have no common factor, so each length from 30 to 329 occurs exactly once, in mixed
  // order: 30, 37, 44 and so on, with 31 not before n = 43. The names are thus distinct, and apart
  // from the shortest they don't stand in the input in sorted order.
  for (int n = 0; n < 300; ++n) titles.push_back(std::string(30 + (n * 7) % 300, 'a') + " (USA)");
  const fs::path input = dir / "backtracking.dat";
  test_support::write_file(input, small_dat("Test - Backtracking", titles));
  // The title with 30 letters comes first in code-point order because a space sorts before "a":
  // after 30 equal letters it has the space where every longer one has another "a". "Alpha (USA)"
  // sorts earlier still, but its capital "A" fails at once and doesn't reach the limit.
  const std::string heading =
      "• The following regex takes too many steps to match some titles and doesn't match "
      "them, such as \"" +
      std::string(30, 'a') + " (USA)\":";
  std::vector<std::string> outputs, warnings;
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--singlecpu"}, std::vector<std::string>{}}) {
    const fs::path out = dir / ("out" + std::to_string(outputs.size()));
    // A test run's DAT holds no date, which the two runs might not share.
    std::vector<std::string> args = {input.string(), "--test", "--output", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // The time limit turns a run that doesn't stop matching into a failed test instead of a test
    // that hangs. It is scaled by SLOWDOWN for builds that run slower.
    const CommandResult result = program.run_limited(args, {.hang_seconds = 120 * test_support::SLOWDOWN});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string err = test_support::unwrapped(result.err);
    const std::size_t at = err.find(heading);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(err.find("too many steps", at + heading.size()), std::string::npos) << "warned about once";
    EXPECT_NE(err.find("• ^(a+)+$", at), std::string::npos) << result.err;
    // Keeps the part from the heading to the end of the line with the expression. The rest of
    // standard error, which may differ between the two runs, for instance in the output path,
    // stays out of the comparison at the end.
    warnings.push_back(err.substr(at, err.find('\n', err.find("• ^(a+)+$", at)) - at));
    const std::vector<fs::path> files = dat_files(out / "tests" / "comparison");
    ASSERT_EQ(files.size(), 1u) << result.err;
    outputs.push_back(read_file(files[0]));
  }
  // No title stopped on is excluded; the expression that works still does.
  const std::vector<std::string> kept = written_titles(outputs[0]);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "Beta (Europe)"), 0);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "Alpha (USA)"), 1);
  // Of the 303 titles just "Beta (Europe)" may be missing. Any other loss would mean that a match
  // stopped at the limit was counted as a match.
  EXPECT_EQ(kept.size(), titles.size() - 1);
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(warnings[1], warnings[0]);
}

TEST(EndToEnd, DatsOfMixedFormsGiveEveryTitleThreadedAsOnOneThreadAndReadBack) {
  // Thousands of titles laid out in forms chosen at random, in both formats: the run on threads
  // writes what the run on one thread writes, with every title, and Pellix reads that back with
  // every title again.
  constexpr std::size_t COUNT = 2000;
  const std::vector<std::pair<std::string, mixed_forms::Dat>> dats = {
      {"CLRMamePro", mixed_forms::clrmamepro(COUNT, 11)},
      {"CLRMamePro, each file closed on its own line", mixed_forms::clrmamepro(COUNT, 12, false)},
      {"Logiqx", mixed_forms::logiqx(COUNT, 13)},
  };
  TempDir dir;
  Program program(dir.path());
  int index = 0;
  for (const auto& [label, dat] : dats) {
    SCOPED_TRACE(label);
    const fs::path input = dir / ("mixed-" + std::to_string(index++) + ".dat");
    test_support::write_file(input, dat.text);
    // The program writes titles in its own order, so the names are compared sorted. Vectors are
    // used and not sets, so a name that is lost or written twice shows as a difference.
    std::vector<std::string> expected;
    for (const mixed_forms::Title& title : dat.titles) expected.push_back(title.name);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> outputs;
    std::vector<fs::path> written;
    // The order matters: outputs[0] and written[0] come from the run on one thread and serve as
    // the reference for the threaded run and as the input of the reread.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--singlecpu"}, std::vector<std::string>{}}) {
      const fs::path out = input.parent_path() / (input.stem().string() + "-out" + std::to_string(outputs.size()));
      std::vector<std::string> args = {input.string(), "--test", "--output", out.string()};
      args.insert(args.end(), extra.begin(), extra.end());
      const CommandResult result = program.run(args);
      ASSERT_EQ(result.status, 0) << result.err;
      // A title that the reader passed over would be announced with these words, so their absence
      // is checked apart from the names.
      EXPECT_EQ(result.err.find("weren't read"), std::string::npos) << result.err;
      const std::vector<fs::path> files = dat_files(out / "tests" / "comparison");
      ASSERT_EQ(files.size(), 1u) << result.err;
      outputs.push_back(read_file(files[0]));
      written.push_back(files[0]);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    std::vector<std::string> names = written_titles(outputs[0]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    const fs::path again = input.parent_path() / (input.stem().string() + "-again");
    // Reading one of the two DATs back is enough, since the check above requires both to have the
    // same text. --reprocess makes the program accept its own output.
    const CommandResult reread =
        program.run({written[0].string(), "--test", "--reprocess", "--output", again.string()});
    ASSERT_EQ(reread.status, 0) << reread.err;
    const std::vector<fs::path> files = dat_files(again / "tests" / "comparison");
    ASSERT_EQ(files.size(), 1u) << reread.err;
    std::vector<std::string> read_back = written_titles(read_file(files[0]));
    std::sort(read_back.begin(), read_back.end());
    EXPECT_EQ(read_back, expected);
  }
}

// A DAT that the program wrote is recognised when it is given again without --reprocess. The run
// then explains itself on standard error, writes no DAT and still ends with status 0, as this is
// no error.
TEST(EndToEnd, AnOutputDatIsNotProcessedAgain) {
  TempDir dir;
  Program program(dir.path());
  const fs::path out = dir / "out";
  ASSERT_EQ(program.run({fixture("text_clrmamepro.dat").string(), "--output", out.string()}).status, 0);
  const std::vector<fs::path> written = dat_files(out);
  ASSERT_EQ(written.size(), 1u);
  const CommandResult again = program.run({written[0].string(), "--output", (dir / "again").string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("already been processed by Pellix"), std::string::npos) << again.err;
  EXPECT_TRUE(dat_files(dir / "again").empty());
}

TEST(EndToEnd, OutputIsWellFormedAndReadsBackWithEveryTitle) {
  // The UTF-8 bytes of U+FFFD, the replacement character, which is expected where the input has a
  // byte that isn't valid UTF-8.
  const std::string fffd = "\xEF\xBF\xBD";
  // Three kinds of trouble in names: control characters that XML 1.0 can't hold, a lone byte E9
  // that isn't valid UTF-8, and a tab written as a reference. Hexadecimal escapes in C++ take
  // every hex digit that follows, so the space after \xe9 is needed: "\xe9B" would be read as one
  // longer escape.
  const std::string games =
      "\t<game name=\"Ctl\x01 A (USA)\">\n\t\t<description>Ctl\x01 A</description>\n"
      "\t\t<rom name=\"a.bin\" size=\"1\" crc=\"00000001\"/>\n\t</game>\n"
      "\t<game name=\"Caf\xe9 B (France)\">\n\t\t<description>Caf\xe9</description>\n"
      "\t\t<rom name=\"b\x02.bin\" size=\"1\" crc=\"00000002\"/>\n\t</game>\n"
      "\t<game name=\"Ref&#9;C (Japan)\">\n\t\t<description>Tab</description>\n"
      "\t\t<rom name=\"c.bin\" size=\"1\" crc=\"00000003\"/>\n\t</game>\n"
      "\t<game name=\"Plain D (World)\">\n\t\t<description>Plain</description>\n"
      "\t\t<rom name=\"d.bin\" size=\"1\" crc=\"00000004\"/>\n\t</game>\n</datafile>\n";
  // Lacks the opening header tag on purpose, since the cases differ in how they lay out the markup
  // up to that tag. It closes the header, and `games` closes the datafile element.
  const std::string header = "\t\t<name>Test - Round Trip</name>\n\t\t<version>1</version>\n\t</header>\n";
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {
      {"declaration and datafile tag on one line",
       "<?xml version=\"1.0\"?><datafile>\n\t<header>\n" + header + games,
       {}},
      {"datafile tag and header on one line", "<?xml version=\"1.0\"?>\n<datafile><header>\n" + header + games, {}},
      {"datafile tag over two lines",
       "<?xml version=\"1.0\"?>\n<datafile\n\tbuild=\"a > b\">\n\t<header>\n" + header + games,
       {}},
      {"original header with control characters",
       "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<comment>Bell\x07</comment>\n" + header + games,
       {"--originalheader"}},
      {"CLRMamePro",
       "clrmamepro (\n\tname \"Test - Round Trip\"\n\tversion 1\n)\n\ngame (\n\tname \"Ctl\x01 A (USA)\"\n"
       "\trom ( name a.bin size 1 crc 00000001 )\n)\n\ngame (\n\tname \"Caf\xe9 B (France)\"\n"
       "\trom ( name b\x02.bin size 1 crc 00000002 )\n)\n\ngame (\n\tname \"Ref\tC (Japan)\"\n"
       "\trom ( name c.bin size 1 crc 00000003 )\n)\n\ngame (\n\tname \"Plain D (World)\"\n"
       "\trom ( name d.bin size 1 crc 00000004 )\n)\n",
       {}},
  };
  // The control character is dropped, the invalid byte becomes U+FFFD, and the tab stays, whether
  // it came as a reference in the Logiqx cases or as a plain tab in the CLRMamePro one. The names
  // stand in the order in which the program writes them.
  const std::vector<std::string> expected = {"Caf" + fffd + " B (France)", "Ctl A (USA)", "Plain D (World)",
                                             "Ref\tC (Japan)"};
  TempDir dir;
  Program program(dir.path());
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RoundTrip trip;
    // Without the wrapper a failed ASSERT inside round_trip would end just that call, and the
    // checks below would go on with empty texts and bury the real cause.
    ASSERT_NO_FATAL_FAILURE(round_trip(program, dir.path(), index++, c.contents, c.extra, trip));
    // The search starts at 1 to step over the declaration at the very start. A second declaration
    // further down would mean that the input's own line was copied along, and the file would not
    // be well-formed.
    EXPECT_EQ(trip.text.find("<?xml", 1), std::string::npos) << trip.text;
    // Looks for a second header tag after the first. An input whose datafile and header tags share
    // a line must not have its header copied in beside the one the program writes.
    EXPECT_EQ(trip.text.find("<header>", trip.text.find("<header>") + 1), std::string::npos) << trip.text;
    EXPECT_EQ(written_titles(trip.text), expected);

    // Read back by the program itself, every title is still there under the same name.
    EXPECT_EQ(written_titles(trip.again_text), expected);
    EXPECT_EQ(trip.again_err.find("can't hold"), std::string::npos) << "nothing left to clean: " << trip.again_err;
  }
}

TEST(EndToEnd, WhatPellixWritesFromAnInputItAcceptsReadsBackWithTheSameTitles) {
  // However the input lays out its tokens or its markup, the DAT written from it is read back by
  // Pellix with the titles it was written with.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::string> titles;  // written, in order
  };
  // In the first case a title that takes over the default namespace "urn:d" and one that resets it
  // with xmlns="" are both expected. In the second the root element is in "urn:p", and "P (USA)",
  // written with that prefix, isn't among the expected titles while "A (USA)" is.
  const std::vector<Case> cases = {
      {"titles in the datafile tag's default namespace",
       "<?xml version=\"1.0\"?>\n<datafile xmlns=\"urn:d\">\n\t<header>\n\t\t<name>T</name>\n\t</header>\n"
       "\t<game name=\"A (USA)\"><x/>" +
           rom + "</game>\n\t<game xmlns=\"\" name=\"B (USA)\">" + rom + "</game>\n</datafile>\n",
       {"A (USA)", "B (USA)"}},
      // A prefixed root and a header that holds a datafile element and is not well-formed: the
      // datafile tag written is the plain one, and the titles that were read come back.
      {"a default namespace, prefixed titles and a header that is not well-formed",
       "<?xml version=\"1.0\"?>\n<p:datafile xmlns:p=\"urn:p\" xmlns=\"urn:d\">\n\t<header>\n\t\t<name>N & M</name>\n"
       "\t\t<datafile xmlns=\"urn:d\"/>\n\t</header>\n\t<p:game name=\"P (USA)\">" +
           rom + "</p:game>\n\t<game xmlns=\"\" name=\"A (USA)\">" + rom + "</game>\n</p:datafile>\n",
       {"A (USA)"}},
      {"a datafile tag in a comment before the root",
       "<?xml version=\"1.0\"?>\n<!-- <datafile xmlns=\"urn:d\"> -->\n<datafile>\n\t<header>\n\t\t<name>T</name>\n"
       "\t</header>\n\t<game name=\"A (USA)\">" +
           rom + "</game>\n</datafile>\n",
       {"A (USA)"}},
      {"a Logiqx file on one line",
       "<?xml version=\"1.0\"?><datafile><header><name>T</name></header><game name=\"A (USA)\">" + rom +
           "</game><game name=\"B (USA)\">" + rom + "</game></datafile>",
       {"A (USA)", "B (USA)"}},
      {"a CLRMamePro file on one line",
       "clrmamepro ( name \"T\" ) game ( name \"A (USA)\" rom ( name a size 1 crc 1 ) ) game ( name \"B (USA)\" rom "
       "( name b size 1 crc 2 ) )",
       {"A (USA)", "B (USA)"}},
      {"CLRMamePro blocks glued to their parentheses",
       "clrmamepro(\n\tname \"T\"\n\tdescription \"D\" )\ngame(\n\tname \"A (USA)\"\n\trom( name a size 1 crc 1 )\n)\n"
       "game\t(\n\tname \"B (USA)\"\n\trom (\n\t\tname b size 1 crc 2\n\t)\n)\n",
       {"A (USA)", "B (USA)"}},
  };
  TempDir dir;
  Program program(dir.path());
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(round_trip(program, dir.path(), index++, c.contents, {}, trip));
    EXPECT_EQ(written_titles(trip.text), c.titles);
    // Names are compared in order and unsorted, so a second run that kept every title but arranged
    // them differently would fail as well.
    EXPECT_EQ(written_titles(trip.again_text), c.titles);
  }
}

TEST(EndToEnd, NamespaceAwareReadersAcceptTheOutput) {
  // Prefixed attributes and children keep the declarations they use wherever the input made
  // them: on the title, on an element around it, or on the datafile tag (written as read).
  const std::string dat =
      "<?xml version=\"1.0\"?>\n<datafile xmlns:r=\"urn:root\">\n\t<header>\n\t\t<name>Test - Namespaces</name>\n"
      "\t\t<r:note>kept</r:note>\n\t\t<version>1</version>\n\t</header>\n"
      "\t<game name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\"><p:extra>x</p:extra>"
      "<rom name=\"a\" size=\"1\" crc=\"00000001\"/></game>\n"
      "\t<game name=\"B (USA)\" xmlns:q=\"urn:q\" r:id=\"2\"><x q:a=\"1\"><r:y/></x>"
      "<rom name=\"b\" size=\"1\" crc=\"00000002\"/></game>\n"
      "\t<group xmlns:g=\"urn:g\"><game name=\"C (USA)\"><g:w/><extra xmlns=\"urn:d\"><in/></extra>"
      "<rom name=\"c\" size=\"1\" crc=\"00000003\"/></game></group>\n"
      "\t<game name=\"D (USA)\" u:id=\"4\"><u:extra/><rom name=\"d\" size=\"1\" crc=\"00000004\"/></game>\n"
      "</datafile>\n";
  TempDir dir;
  Program program(dir.path());
  test_support::write_file(dir / "namespaces.dat", dat);
  // Both kinds of header are tried, since the datafile tag that declares r has to be there whether
  // the program writes its own header or keeps the original one.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--originalheader"}}) {
    SCOPED_TRACE(extra.empty() ? "own header" : "original header");
    const fs::path out = dir / (extra.empty() ? "own" : "original");
    std::vector<std::string> args = {(dir / "namespaces.dat").string(), "-q", "-d", "--output", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandResult run = program.run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<fs::path> written = dat_files(out);
    ASSERT_EQ(written.size(), 1u) << run.err;
    const std::string text = read_file(written[0]);
    EXPECT_NE(text.find("<game name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<game name=\"B (USA)\" xmlns:q=\"urn:q\" r:id=\"2\">"), std::string::npos) << text;
    // The group element isn't written, so the declaration of g has to move onto the title, or
    // <g:w/> would use an unknown prefix. In the check before, B gets no declaration of r, because
    // the datafile tag still carries it.
    EXPECT_NE(text.find("<game name=\"C (USA)\" xmlns:g=\"urn:g\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<extra xmlns=\"urn:d\"><in/></extra>"), std::string::npos) << text;
    // An attribute or element with an undeclared prefix would make the file invalid for a reader
    // that knows namespaces, so both are left out. The title D itself is still expected in the
    // list below.
    EXPECT_EQ(text.find("u:"), std::string::npos) << "a prefix bound to nothing: " << text;
    EXPECT_EQ(written_titles(text), (std::vector<std::string>{"A (USA)", "B (USA)", "C (USA)", "D (USA)"}));
    test_support::expect_strict_xml(written[0]);
  }
}

TEST(EndToEnd, TitlesOutOfTheDefaultNamespaceAndAttributesOfOneExpandedNameReadBack) {
  // Titles lie in no namespace: under a datafile tag that binds the default namespace they say
  // so themselves, in the input and in the output. Two prefixes bound to one namespace name one
  // attribute twice, and only the first is kept. An element named like a title in a namespace is
  // no title, and the run says it passed it over.
  const std::string dat =
      "<?xml version=\"1.0\"?>\n<datafile xmlns=\"urn:d\" xmlns:a=\"urn:x\" xmlns:b=\"urn:x\">\n\t<header>\n"
      "\t\t<name>Test - Default Namespace</name>\n\t\t<version>1</version>\n\t</header>\n"
      "\t<game xmlns=\"\" name=\"A (USA)\" a:id=\"1\" b:id=\"2\"><x a:k=\"1\" b:k=\"2\"/>"
      "<rom name=\"a\" size=\"1\" crc=\"00000001\"/></game>\n"
      "\t<game xmlns=\"\" name=\"B (USA)\"><rom name=\"b\" size=\"1\" crc=\"00000002\"/></game>\n"
      "\t<o:game xmlns:o=\"urn:o\" name=\"Foreign (USA)\"><rom name=\"f\" size=\"1\" crc=\"00000003\"/></o:game>\n"
      "</datafile>\n";
  TempDir dir;
  Program program(dir.path());
  test_support::write_file(dir / "default.dat", dat);
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--originalheader"}}) {
    SCOPED_TRACE(extra.empty() ? "own header" : "original header");
    const fs::path out = dir / (extra.empty() ? "own" : "original");
    std::vector<std::string> args = {(dir / "default.dat").string(), "-d", "--output", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandResult run = program.run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The notice is looked for in both streams together, so this test doesn't fix which of them
    // carries it.
    EXPECT_NE((run.out + run.err).find("o:game \"Foreign (USA)\" in \"urn:o\""), std::string::npos)
        << run.out << run.err;
    const std::vector<fs::path> written = dat_files(out);
    ASSERT_EQ(written.size(), 1u) << run.err;
    const std::string text = read_file(written[0]);
    EXPECT_NE(text.find("<datafile xmlns=\"urn:d\" xmlns:a=\"urn:x\" xmlns:b=\"urn:x\">"), std::string::npos) << text;
    // Under a default namespace the reset xmlns="" has to be written on each title, or the title
    // would fall into "urn:d". Of the two ids the first in the input, a:id="1", stays.
    EXPECT_NE(text.find("<game name=\"A (USA)\" xmlns=\"\" a:id=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<x a:k=\"1\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<game name=\"B (USA)\" xmlns=\"\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("b:id"), std::string::npos) << text;
    EXPECT_EQ(written_titles(text), (std::vector<std::string>{"A (USA)", "B (USA)"}));
    test_support::expect_strict_xml(written[0]);

    // Pellix reads its own output back, every title in it.
    const fs::path second = dir / (extra.empty() ? "own-again" : "original-again");
    const CommandResult again =
        program.run({written[0].string(), "-q", "-d", "--reprocess", "--output", second.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<fs::path> rewritten = dat_files(second);
    ASSERT_EQ(rewritten.size(), 1u) << again.err;
    EXPECT_EQ(written_titles(read_file(rewritten[0])), (std::vector<std::string>{"A (USA)", "B (USA)"}));
    // The DAT read here already has the reset on its titles. Adding it once more would repeat an
    // attribute within one tag, which is not well-formed.
    EXPECT_EQ(read_file(rewritten[0]).find("xmlns=\"\" xmlns=\"\""), std::string::npos);
  }
}

TEST(EndToEnd, ATitleWhoseNameHoldsALineBreakTakesOneLineInTheNamesListAndReport) {
  // A Logiqx name can hold a line break as a character reference; the DAT keeps it as one, and
  // the line-a-title files write it as a space.
  const std::string dat =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Breaks</name>\n"
      "\t\t<version>1</version>\n\t</header>\n"
      "\t<game name=\"Line&#10;Feed (USA)\"><rom name=\"a\" size=\"1\" crc=\"00000001\"/></game>\n"
      "\t<game name=\"Car&#13;Return (USA)\"><rom name=\"b\" size=\"1\" crc=\"00000002\"/></game>\n"
      "\t<game name=\"Both&#13;&#10;Ends (USA)\"><rom name=\"c\" size=\"1\" crc=\"00000003\"/></game>\n"
      "\t<game name=\"Plain (USA)\"><rom name=\"d\" size=\"1\" crc=\"00000004\"/></game>\n"
      "</datafile>\n";
  TempDir dir;
  Program program(dir.path());
  test_support::write_file(dir / "breaks.dat", dat);
  const fs::path out = dir / "out";
  const CommandResult run =
      program.run({(dir / "breaks.dat").string(), "-q", "-d", "--listnames", "--report", "--output", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<fs::path> written = dat_files(out);
  ASSERT_EQ(written.size(), 1u) << run.err;
  // The DAT keeps the exact characters: "\r\n" comes back as two, so both references were written
  // and neither was turned into a plain line break that an XML reader would change into a space.
  EXPECT_EQ(written_titles(read_file(written[0])),
            (std::vector<std::string>{"Both\r\nEnds (USA)", "Car\rReturn (USA)", "Line\nFeed (USA)", "Plain (USA)"}));

  std::string names_list;
  std::string report;
  // The names list and the report carry a time stamp in their names, so they are recognised by the
  // end of the name. If one is missing, its string stays empty and the checks below fail.
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(" names.txt")) names_list = read_file(entry.path());
    if (name.ends_with(" report.txt")) report = read_file(entry.path());
  }
  // The pair of carriage return and line feed becomes a single space, not two. The whole text is
  // compared, which also proves that each title takes exactly one line.
  EXPECT_EQ(names_list, "Both Ends (USA)\nCar Return (USA)\nLine Feed (USA)\nPlain (USA)\n");
  EXPECT_NE(report.find("\n+ Both Ends (USA)\n+ Car Return (USA)\n+ Line Feed (USA)\n+ Plain (USA)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find('\r'), std::string::npos) << report;
}

TEST(EndToEnd, ARunRemovesTheTemporariesThatAKilledRunLeftWhereItWrites) {
  // A run killed while it writes leaves its temporary file; a later run that writes into that
  // folder removes it, and leaves the folders it only reads alone.
  const std::string ended = read_file("/proc/sys/kernel/pid_max");  // no process has this id
  // The content of the proc file ends with a line break, which is cut off so that it doesn't get
  // into the file name. With a limit of 4194304 the name is ".pellix-4194304-0.tmp".
  const std::string stale = ".pellix-" + ended.substr(0, ended.find('\n')) + "-0.tmp";
  TempDir dir;
  Program program(dir.path());
  const fs::path input = dir / "input";
  const fs::path out = dir / "out";
  fs::create_directories(input);
  fs::create_directories(out);
  // The fixture is copied so that the input folder belongs to the test and the leftover can be put
  // beside the input without touching the shared fixtures.
  fs::copy_file(fixture("pocket_logiqx.dat"), input / "pocket.dat");
  test_support::write_file(input / stale, "left beside the input");
  test_support::write_file(out / stale, "left by a killed run");
  const CommandResult run = program.run({(input / "pocket.dat").string(), "-q", "--output", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dat_files(out).size(), 1u);
  EXPECT_FALSE(fs::exists(out / stale));
  EXPECT_TRUE(fs::exists(input / stale));
}

TEST(EndToEnd, AFailedWriteToStandardOutputFailsTheRun) {
  struct Case {
    std::string label;
    std::string redirect;
    std::vector<std::string> args;
    std::string reason;
  };
  const std::string input = fixture("pocket_logiqx.dat").string();
  // On Linux each write to /dev/full fails with "No space left on device", while ">&-" starts the
  // program without a standard output, so that writing gives "Bad file descriptor". The help text
  // is tried too, since it is printed without processing a DAT.
  const std::vector<Case> cases = {
      {"full disk", ">/dev/full", {input, "-q"}, "No space left on device"},
      {"closed standard output", ">&-", {input, "-q"}, "Bad file descriptor"},
      {"help on a full disk", ">/dev/full", {"-h"}, "No space left on device"},
      {"help with standard output closed", ">&-", {"-h"}, "Bad file descriptor"},
  };
  TempDir dir;
  Program program(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandResult result = program.run_redirected(c.redirect, c.args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Error"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.reason + ": 'standard output'"), std::string::npos) << result.err;
    // A run that couldn't deliver its DAT must not claim success at the end.
    EXPECT_EQ(result.err.find("Finished adding"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("'standard output': "), std::string::npos) << "the reason said twice: " << result.err;
    if (c.args.front() != "-h") {
      // The failure reaches the top level, which names its kind plainly.
      EXPECT_NE(result.err.find("File error: " + c.reason), std::string::npos) << result.err;
    }
  }
  // Standard output that works still gives status 0.
  const CommandResult piped = program.run({input, "-q"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_FALSE(written_titles(piped.out).empty());
}

TEST(EndToEnd, AFolderRunCountsItsFailedDatsAndEndsWithOne) {
  const std::string alpha = small_dat("Test - Alpha", {"Alpha (USA)"});
  const std::string beta = small_dat("Test - Beta", {"Beta (USA)"});
  struct Case {
    std::string label;
    // Names decide the order if the program goes through the folder by name, but the checks below
    // depend just on the counts and on which messages appear.
    std::vector<std::pair<std::string, std::string>> dats;     // file name, contents
    std::vector<std::pair<std::string, std::string>> systems;  // system settings file, contents
    int status;
    std::size_t written;
    std::vector<std::string> said;
  };
  // The name of a plain file put into the output folder. A path that runs through it, such as
  // "<out>/in the way/sub", can't be created as a folder because one of its parents is a file.
  const std::string file_in_the_way = "in the way";
  // In each case the DAT that can be processed is still expected to be written: one bad DAT is
  // counted and the run moves on. A single failure is enough for status 1, and the summary gives
  // the numbers, such as "1 of the 2".
  const std::vector<Case> cases = {
      {"every DAT refused",
       {{"a.dat", "not a DAT\n"}, {"b.dat", small_dat("Test - Empty", {})}},
       {},
       1,
       0,
       {"isn't a compatible DAT file", "No valid titles in input DAT file", "No DAT file has been created.",
        "• 2 of the 2 DAT files failed; see the messages above."}},
      {"one refused, one written",
       {{"a.dat", "not a DAT\n"}, {"b.dat", beta}},
       {},
       1,
       1,
       {"Any DATs that have been created are in the", "• 1 of the 2 DAT files failed; see the messages above."}},
      {"a system's output folder that can't be made",
       {{"a.dat", alpha}, {"b.dat", beta}},
       {{"Test - Alpha.yaml", system_settings("- override: true\n- output: OUTPUT/" + file_in_the_way + "/sub\n")}},
       1,
       1,
       {"The output of this DAT file couldn't be written. Skipping file...",
        "• 1 of the 2 DAT files failed; see the messages above."}},
      {"a system settings file that isn't valid YAML",
       {{"a.dat", alpha}, {"b.dat", beta}},
       {{"Test - Alpha.yaml", "---\nconfig version: 2.4.0\npaths: [unclosed\n"}},
       1,
       1,
       {"Test - Alpha.yaml\" isn't valid YAML at line 4",
        "The DAT file can't be processed without its system settings. Skipping file...",
        "• 1 of the 2 DAT files failed; see the messages above."}},
      {"every DAT written", {{"a.dat", alpha}, {"b.dat", beta}}, {}, 0, 2, {"Any DATs that have been created"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh program folder, since a system settings file left by one case would
    // also apply to the same system in the next.
    TempDir dir;
    Program program(dir.path());
    const fs::path folder = dir / ("dats-" + std::to_string(index++));
    const fs::path out = dir / "out";
    for (const auto& [name, contents] : c.dats) test_support::write_file(folder / name, contents);
    // Present in every case, used or not. It has no ".dat" extension, so it doesn't count among
    // the written DATs.
    test_support::write_file(out / file_in_the_way, "");
    for (const auto& [name, contents] : c.systems) {
      std::string text = contents;
      // The table can't know the temporary folder, so its settings text holds the word OUTPUT,
      // which is replaced by the real path here; 6 is the length of that word. A text without the
      // word is used unchanged.
      const std::size_t at = text.find("OUTPUT");
      if (at != std::string::npos) text.replace(at, 6, out.string());
      // The file is named after the system in the DAT's header, "Test - Alpha", and that is how
      // the settings are applied to one of the two DATs and leave the other alone.
      test_support::write_file(dir / "program" / "config" / "systems" / name, text);
    }
    const CommandResult result = program.run({folder.string(), "-q", "--output", out.string()});
    const std::string err = test_support::unwrapped(result.err);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(dat_files(out).size(), c.written) << result.err;
    for (const std::string& part : c.said) EXPECT_TRUE(contains(err, part)) << part << "\n" << result.err;
    // Green is for a run that wrote DATs and in which nothing failed.
    EXPECT_EQ(contains(err, Font::success + "\n• Finished processing"), c.status == 0) << result.err;
    EXPECT_FALSE(contains(err, "Unexpected error")) << result.err;
  }
}

TEST(EndToEnd, AFolderOfDatsThatEndNormallyWithoutOutputIsNoFailure) {
  TempDir dir;
  Program program(dir.path());
  const fs::path first = dir / "first";
  // This first run just produces a DAT that the program recognises as its own, to be copied into
  // the folder below as the first of two inputs without a result.
  ASSERT_EQ(program.run({fixture("text_clrmamepro.dat").string(), "--output", first.string()}).status, 0);
  const std::vector<fs::path> written = dat_files(first);
  ASSERT_EQ(written.size(), 1u);
  const fs::path folder = dir / "dats";
  fs::create_directories(folder);
  fs::copy_file(written[0], folder / "processed.dat");
  // No title of this one is left once demos are excluded.
  test_support::write_file(folder / "demo.dat", small_dat("Test - Demo", {"Demo Game (USA) (Demo)"}));
  const CommandResult result =
      program.run({folder.string(), "-q", "--exclude", "d", "--output", (dir / "out").string()});
  const std::string err = test_support::unwrapped(result.err);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(err, "already been processed by Pellix")) << result.err;
  EXPECT_TRUE(contains(err, "No titles in the input DAT match your preferences")) << result.err;
  // The end of the run has three colours: success when DATs were written and nothing failed, and,
  // as here, warning when nothing failed but no DAT came out. The status is 0 in both.
  EXPECT_TRUE(contains(err, Font::warning + "\n• Finished processing 2 files in the")) << result.err;
  EXPECT_TRUE(contains(err, "No DAT file has been created.")) << result.err;
  EXPECT_FALSE(contains(err, "failed")) << result.err;
  EXPECT_TRUE(dat_files(dir / "out").empty());
}

TEST(EndToEnd, ReplaceWritesOverTheInputWhateverStandardOutputIs) {
  // Standard output is a pipe here, as for a scheduled job whose output goes to a log.
  const std::string dat = small_dat("Test - Replace", {"Game (USA)", "Game (Europe)", "Other (Japan) (Demo)"});
  struct Case {
    std::string label;
    std::vector<std::string> extra;
    // False for the region split, where DATs for single regions are written in place of a main
    // DAT: the replaced input is gone and no file of that name takes its place.
    bool input_kept;
    std::vector<std::string> beside;  // parts of the names of the other DATs written beside the input
  };
  // The split gives a USA and a Japan DAT and none for Europe, because "Game (Europe)" loses to
  // "Game (USA)". With --removesdat the demo is excluded, so it lands in a second DAT while the
  // main one takes the input's place.
  const std::vector<Case> cases = {
      {"the main DAT", {}, true, {}},
      {"region split", {"--regionsplit"}, false, {"(USA)", "(Japan)"}},  // parents only
      {"removed titles", {"--removesdat", "--exclude", "d"}, true, {"(Removed titles)"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    Program program(dir.path());
    const fs::path folder = dir / ("dats-" + std::to_string(index++));
    const fs::path input = folder / "Test - Replace.dat";
    test_support::write_file(input, dat);
    std::vector<std::string> args = {input.string(), "-q", "--replace"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CommandResult result = program.run(args);
    const std::string err = test_support::unwrapped(result.err);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "") << "no DAT goes to standard output";
    EXPECT_EQ(fs::exists(input), c.input_kept);
    if (c.input_kept) {
      const std::string replaced = read_file(input);
      // The file is still there in either case, so its existence alone proves nothing. That the
      // text changed shows it was really written over.
      EXPECT_NE(replaced, dat);
      EXPECT_FALSE(written_titles(replaced).empty());
    }
    // The summary names the input, never standard output.
    EXPECT_TRUE(contains(err, input.string() + "\"")) << result.err;
    std::vector<std::string> others;
    for (const fs::path& file : dat_files(folder))
      if (file != input) others.push_back(file.filename().string());
    // The exact count catches DATs that weren't asked for, which the search for expected name
    // parts below would let pass.
    EXPECT_EQ(others.size(), c.beside.size()) << result.err;
    for (const std::string& part : c.beside) {
      EXPECT_TRUE(std::any_of(others.begin(), others.end(), [&](const std::string& name) {
        return contains(name, part);
      })) << part;
    }
  }
}

TEST(EndToEnd, ASettingsFileWithAMistakeIsNamedWithItsPlace) {
  const std::string broken = "---\nconfig version: 2.4.0\nlanguage order:\n- English\n  bad: [\n";
  struct Case {
    std::string label;
    bool custom;  // given with --config, else the program's own user settings
  };
  for (const Case& c : {Case{"--config file", true}, Case{"user settings", false}}) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    Program program(dir.path());
    // The user settings were already created by the first run in Program's constructor, so the
    // broken text is written over working ones. Doing this any earlier would make the
    // constructor's own check fail.
    const fs::path file = c.custom ? dir / "work" / "mine.yaml" : dir / "program" / "config" / "user-config.yaml";
    test_support::write_file(file, broken);
    std::vector<std::string> args = {fixture("pocket_logiqx.dat").string(), "-q", "--output", (dir / "out").string()};
    // The option gets a path relative to the work folder, while the message has to name the file
    // by its full path.
    if (c.custom) args.insert(args.end(), {"--config", "mine.yaml"});
    const CommandResult result = program.run(args);
    const std::string err = test_support::unwrapped(result.err);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(err, "YAML error" + Font::be + ": The settings file \"" + file.string() +
                                  "\" isn't valid YAML at line 5, column 6: illegal map value.\n"))
        << result.err;
    EXPECT_FALSE(contains(err, "yaml-cpp")) << result.err;
    EXPECT_FALSE(contains(err, "Unexpected error")) << result.err;
    // A settings file that can't be read belongs to the user and has to stay as it is, not be
    // replaced by a fresh default one.
    EXPECT_EQ(read_file(file), broken);
  }
}

TEST(EndToEnd, RealDatsRunThrough) {
  const fs::path real = test_support::shared_dats_dir();
  // Real DATs are optional. The test is reported as skipped without them, so their absence isn't
  // mistaken for a pass.
  if (real.empty()) GTEST_SKIP() << "no real DATs";
  TempDir dir;
  Program program(dir.path());
  Config names_config;
  // The check below needs the same list of characters to replace that names go through on their
  // way to the output, or a cleaned name would look like an invented one.
  names_config.sanitized_characters = SANITIZED_CHARACTERS;
  for (const fs::path& input : dat_files(real)) {
    SCOPED_TRACE(input.filename().string());
    const fs::path out = dir / ("out-" + input.stem().string());
    const CommandResult result = program.run({input.string(), "--output", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<fs::path> written = dat_files(out);
    ASSERT_EQ(written.size(), 1u) << result.err;
    test_support::expect_strict_xml(written[0]);

    const UserInput quiet;  // only keeps the reader's format message off the console
    Dat header = get_dat_header(input, Dat{}, names_config, &quiet);
    // The header tells the format, and that decides which reader applies. The titles are read
    // directly through the program's own functions, to compare the output with what was in the
    // input.
    const std::vector<TitleData> titles = header.is_clrmamepro
                                              ? get_clrmamepro_titles(input, header)
                                              : get_logiqx_titles(input, std::vector<std::string>{"game", "machine"});
    std::set<std::string> input_names;
    for (const TitleData& title : titles) {
      input_names.insert(title.name);
      // Each title counts under its name as read and under its name with invalid characters
      // replaced, because either may appear in the output.
      input_names.insert(TitleTools::replace_invalid_characters(title.name, names_config, false));
    }
    // Matches a trailing mark such as " (Dupe 2)", added to keep equal names apart. Such a name
    // isn't in the input, so it is accepted when the name without the mark is.
    static const Pattern DUPE(R"( \(Dupe \d+\)$)");
    const std::vector<std::string> output_names = written_titles(read_file(written[0]));
    EXPECT_FALSE(output_names.empty());
    // A run chooses among the titles it was given, so it can write fewer but not more.
    EXPECT_LE(output_names.size(), titles.size());
    for (const std::string& name : output_names) {
      if (!input_names.contains(name)) {
        EXPECT_TRUE(input_names.contains(DUPE.remove(name))) << name;
      }
    }
  }
}

namespace {

// The written titles of a DAT with the parent each names (empty for a parent).
std::map<std::string, std::string> written_parents(const std::string& dat_text) {
  // Finds `cloneof` just when it directly follows the name, as the program writes it. The group is
  // optional, so a title without a parent still matches, with an empty second group that becomes
  // the empty parent in the map.
  static const Pattern TITLE(R"re(\n\t<(?:game|machine) name="([^"]*)"(?: cloneof="([^"]*)")?)re");
  std::map<std::string, std::string> titles;
  for (const RegexMatch& match : TITLE.find_all(dat_text)) {
    const std::string name = xml_unescape(match.group(dat_text, 1));
    // A map would silently merge a title that was written twice, so the duplicate is reported
    // before the entry is overwritten.
    EXPECT_FALSE(titles.contains(name)) << name << " is written twice";
    titles[name] = xml_unescape(match.group(dat_text, 2));
  }
  return titles;
}

}  // namespace

// "Shared (Europe)" belongs to the groups Alpha and Beta. It loses to "Alpha (USA)" in one and
// beats the Japanese and Korean titles in the other. If losing made it a clone of "Alpha (USA)",
// the Beta titles would have a parent that is itself a clone.
TEST(EndToEnd, ATitleNamedByTwoCloneListGroupsStaysTheParentOfTheGameItWins) {
  TempDir dir;
  Program program(dir.path());
  std::string dat =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Shared</name>\n"
      "\t\t<version>1</version>\n\t</header>\n";
  int crc = 1;
  for (const char* name : {"Alpha (USA)", "Alpha (Japan)", "Beta (Japan)", "Beta (Korea)", "Shared (Europe)"}) {
    dat += fmt::format(
        "\t<game name=\"{0}\">\n\t\t<description>{0}</description>\n"
        "\t\t<rom name=\"{0}.bin\" size=\"1\" crc=\"{1:08x}\"/>\n\t</game>\n",
        name, crc++);
  }
  test_support::write_file(program.work() / "Shared.dat", dat + "</datafile>\n");
  const std::string alpha = R"({"group":"Alpha","titles":[{"searchTerm":"Alpha"},{"searchTerm":"Shared"}]})";
  const std::string beta = R"({"group":"Beta","titles":[{"searchTerm":"Beta"},{"searchTerm":"Shared"}]})";

  // The same groups are listed in both orders, because the result must not depend on which of them
  // claims the shared title first.
  for (const bool alpha_first : {true, false}) {
    SCOPED_TRACE(alpha_first ? "Alpha's group first" : "Beta's group first");
    test_support::write_file(program.work() / "clone list.json",
                             R"({"description":{"minimumVersion":"2.4"},"variants":[)" +
                                 (alpha_first ? alpha + "," + beta : beta + "," + alpha) + "]}");
    for (const bool legacy : {false, true}) {
      SCOPED_TRACE(legacy ? "--legacy" : "1G1R");
      // Gives the four folders outa, outal, outb and outbl, so each run's folder holds one DAT and
      // one report.
      const fs::path out = program.work() / (std::string("out") + (alpha_first ? "a" : "b") + (legacy ? "l" : ""));
      std::vector<std::string> args = {"Shared.dat", "--clonelist", "clone list.json",
                                       "--report",   "--output",    out.string()};
      if (legacy) args.push_back("--legacy");
      const CommandResult run = program.run(args);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<fs::path> written = dat_files(out);
      ASSERT_EQ(written.size(), 1u) << run.err;
      const std::map<std::string, std::string> titles = written_parents(read_file(written.front()));

      // Each game keeps the parent it chose; no parent is a clone itself.
      EXPECT_EQ(titles.at("Alpha (USA)"), "");
      EXPECT_EQ(titles.at("Shared (Europe)"), "");
      if (legacy) {
        const std::map<std::string, std::string> expected = {{"Alpha (USA)", ""},
                                                             {"Alpha (Japan)", "Alpha (USA)"},
                                                             {"Beta (Japan)", "Shared (Europe)"},
                                                             {"Beta (Korea)", "Shared (Europe)"},
                                                             {"Shared (Europe)", ""}};
        EXPECT_EQ(titles, expected);
      } else {
        // Without --legacy the DAT holds one title for each game: "Alpha (USA)" and "Shared
        // (Europe)".
        EXPECT_EQ(titles.size(), 2u);
      }

      // The report says what was written.
      fs::path report;
      for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().string().ends_with(" report.txt")) report = entry.path();
      ASSERT_FALSE(report.empty());
      const std::string text = read_file(report);
      // The "+" at the end of the text sought is the start of the next group, so "Alpha (Japan)"
      // has to be the one clone listed below "Alpha (USA)".
      EXPECT_NE(text.find("+ Alpha (USA)\n  - Alpha (Japan)\n+"), std::string::npos) << text;
      EXPECT_NE(text.find("+ Shared (Europe)\n  - Beta (Japan)\n  - Beta (Korea)\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("  - Shared (Europe)"), std::string::npos) << text;
    }
  }
}

namespace {

// The files under `folder` (all of them, below it too).
std::vector<fs::path> files_under(const fs::path& folder) {
  // Unlike dat_files, this goes into the folders below and takes files of every name, so a
  // temporary file left by a broken run is found too. The folder has to exist, or the iteration
  // throws.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// `name` with its time stamp "(Pellix <date> <time>)" given the local time `time`.
std::string with_time(const std::string& name, std::chrono::system_clock::time_point time) {
  // Finds the stamp by its digits and not by its position, since names carry further text before
  // and after it. A name without a stamp comes back unchanged.
  static const Pattern STAMP(R"(\(Pellix \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\))");
  const std::optional<RegexMatch> found = STAMP.search(name);
  if (!found) return name;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The formatted time takes 19 characters and a terminator, so 32 bytes are enough.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  return name.substr(0, found->start(0)) + "(Pellix " + stamp + ")" + name.substr(found->end(0));
}

}  // namespace

TEST(EndToEnd, ARunShortOfMemoryOrOfThreadsEndsWithAStatusAndWritesNothingInPart) {
  // Large generated DATs under a limit of address space that they outgrow, and runs as a user
  // whose limit of processes leaves fewer threads than the processors. Each run ends with status
  // 1 and says why, or with status 0 and the whole DAT: never with a signal or a hang.
  TempDir dir;
  // The unprivileged runs write their output here.
  fs::permissions(dir.path(), fs::perms::all);
  Program program(dir.path());
  // The fixed seed makes the generator produce the same titles in each test run, so a failure can
  // be repeated.
  const auto generate = [&dir](int titles, const std::string& format, const std::string& name) {
    const CommandResult made =
        run_command({test_support::gen_dat_binary().string(), "--titles", std::to_string(titles), "--seed", "20261215",
                     "--format", format, "--output", (dir / name).string()},
                    dir.path());
    EXPECT_EQ(made.status, 0) << made.err;
  };
  // Writes the titles in both formats, which gives the two files the cases use: "gen20k.dat" for
  // CLRMamePro and "gen20k (Logiqx).dat".
  generate(20000, "both", "gen20k.dat");
  struct Case {
    std::string label;
    std::string dat;
    std::vector<std::string> options;
    test_support::ChildLimits limits;
  };
  std::vector<Case> cases;
  // A sanitizer that keeps shadow memory reserves a huge range of addresses, so under these limits
  // the program could not even start. The large DAT is generated inside the condition because no
  // other case needs it.
  if (!test_support::SHADOW_MEMORY) {
    generate(300000, "logiqx", "gen300k.dat");
    cases.push_back({"20k Logiqx in 100 MB", "gen20k (Logiqx).dat", {}, {.address_space_kib = 100000}});
    cases.push_back({"20k CLRMamePro in 100 MB", "gen20k.dat", {}, {.address_space_kib = 100000}});
    cases.push_back({"300k Logiqx in 600 MB", "gen300k.dat", {"-d"}, {.address_space_kib = 600000}});
  }
  for (const unsigned long processes : {1, 2, 4, 8}) {
    if (test_support::THREAD_AT_EXIT) break;
    for (const char* dat : {"gen20k (Logiqx).dat", "gen20k.dat"}) {
      cases.push_back({std::string(dat) + " with " + std::to_string(processes) + " processes",
                       dat,
                       {},
                       {.processes = processes, .unprivileged = true}});
    }
  }
  if (cases.empty()) GTEST_SKIP() << "the sanitizer's shadow memory and its thread at exit leave no room for a limit";
  std::string not_started;
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.limits.hang_seconds = 120 * test_support::SLOWDOWN;
    // A failure that depends on which thread gets there first shows in some runs only.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const fs::path out = dir / "out";
      // The folder is made anew for each round, so whatever is found in it afterwards comes from
      // this run. The permissions are set explicitly because the process's umask may narrow those
      // of a new folder, and an unprivileged run has to be able to write here.
      fs::remove_all(out);
      fs::create_directory(out);
      fs::permissions(out, fs::perms::all);
      std::vector<std::string> args = {(dir / c.dat).string(), "--output", out.string()};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const CommandResult result = program.run_limited(args, c.limits);
      // Set when the run as an unprivileged user couldn't be started at all. That says nothing
      // about the program, so the case is left, and the test is reported as skipped at the end.
      if (!result.not_started.empty()) {
        not_started = result.not_started;
        break;
      }
      // Keeps at most the last 2000 characters for the failure messages. With 5000 characters the
      // text starts at 3000; with 500 the minimum is 500 and it starts at 0, so the subtraction
      // can't go below zero.
      const std::string tail = result.err.substr(result.err.size() - std::min<std::size_t>(result.err.size(), 2000));
      ASSERT_FALSE(result.hung) << tail;
      ASSERT_TRUE(result.status == 0 || result.status == 1) << "status " << result.status << ":\n" << tail;
      const std::vector<fs::path> written = files_under(out);
      if (result.status == 1) {
        EXPECT_TRUE(contains(result.err, "Out of memory") || contains(result.err, "can't start a worker thread"))
            << tail;
        // The message part is evaluated just when the check fails, which means the list isn't
        // empty, so front() is valid there. The list covers temporary files too, so a partial file
        // under another name also fails.
        EXPECT_TRUE(written.empty()) << written.front();
      } else {
        ASSERT_EQ(written.size(), 1u) << tail;
        // The closing tag is the last thing in a DAT, so finding it at the very end shows that the
        // writing wasn't cut short under a status of 0.
        EXPECT_TRUE(read_file(written.front()).ends_with("</datafile>\n"));
      }
    }
  }
  if (!not_started.empty()) GTEST_SKIP() << "the runs as an unprivileged user could not start: " << not_started;
}

TEST(EndToEnd, AThreadedRunUnderALimitOfAddressSpaceOrOfThreadsGivesTheSameOutput) {
  // The 20,000-title generated Logiqx DAT, threaded, under limits that one thread meets easily:
  // the threads' heaps and stacks must fit in the address space, and threads that the limit of
  // processes refuses leave their work to those that started.
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  Program program(dir.path());
  const fs::path input = dir / "gen20k.dat";
  const CommandResult made = run_command(
      {test_support::gen_dat_binary().string(), "--titles", "20000", "--format", "logiqx", "--output", input.string()},
      dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  fs::permissions(input, fs::perms::all);
  // Makes one run and gives back the text of its DAT. It returns a string, so ASSERT can't be used
  // in it; failures are recorded with EXPECT and give an empty text, which can't equal the
  // reference. A run that couldn't start is told apart by setting `skipped`.
  const auto output_of = [&](const std::string& label, const test_support::ChildLimits& limits, std::string& skipped) {
    const fs::path out = dir / label;
    fs::create_directory(out);
    fs::permissions(out, fs::perms::all);
    test_support::ChildLimits held = limits;
    held.hang_seconds = 120 * test_support::SLOWDOWN;
    const CommandResult result = program.run_limited({input.string(), "--test", "--output", out.string()}, held);
    if (!result.not_started.empty()) {
      skipped = result.not_started;
      return std::string();
    }
    EXPECT_EQ(result.status, 0) << label << ":\n"
                                << result.err.substr(result.err.size() -
                                                     std::min<std::size_t>(result.err.size(), 2000));
    const std::vector<fs::path> files = dat_files(out / "tests" / "comparison");
    EXPECT_EQ(files.size(), 1u) << label;
    return files.size() == 1 ? read_file(files[0]) : std::string();
  };
  std::string skipped;
  // The reference for all comparisons below, made without limits. It has to hold text, or a failed
  // limited run with its empty result would count as equal.
  const std::string unlimited = output_of("unlimited", {}, skipped);
  ASSERT_FALSE(unlimited.empty());
  struct Case {
    std::string label;
    test_support::ChildLimits limits;
  };
  std::vector<Case> cases;
  if (!test_support::SHADOW_MEMORY) {
    cases.push_back({"address space 300000 KiB", {.address_space_kib = 300000}});
    cases.push_back({"address space 400000 KiB", {.address_space_kib = 400000}});
  }
  // Root is not held to the limit of processes: the run is made as an unprivileged user.
  if (!test_support::THREAD_AT_EXIT) cases.push_back({"8 processes", {.processes = 8, .unprivileged = true}});
  if (cases.empty()) GTEST_SKIP() << "the sanitizer's shadow memory and its thread at exit leave no room for a limit";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A failure that depends on which thread gets there first shows in some runs only.
    for (int round = 0; round < 3; ++round) {
      // The round is part of the folder name, as with "8 processes 0", so the folder starts empty
      // and the check for one DAT isn't upset by the round before.
      const std::string limited = output_of(c.label + " " + std::to_string(round), c.limits, skipped);
      if (!skipped.empty()) break;
      // Compares inside EXPECT_TRUE and not with EXPECT_EQ, which would print two DATs of 20,000
      // titles when they differ.
      EXPECT_TRUE(limited == unlimited) << "round " << round;
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "a run as an unprivileged user could not start: " << skipped;
}

TEST(EndToEnd, ALaterRunNeverReplacesTheFilesOfAnEarlierOne) {
  // Runs in one second with the same header (a loop over settings files, two runs at once) take
  // the same names. Every name the next run could take within a minute holds another run's file.
  TempDir dir;
  Program program(dir.path());
  const std::string input = fixture("pocket_logiqx.dat").string();
  // The options ask for every kind of extra file at once, so the protection of existing files is
  // tested for each kind and not just for the DAT.
  const auto args = [&](const fs::path& out) {
    return std::vector<std::string>{input,           "-q",           "--output",    out.string(),
                                    "--regionsplit", "--removesdat", "--listnames", "--report"};
  };
  const CommandResult first = program.run(args(dir / "first"));
  ASSERT_EQ(first.status, 0) << first.err;
  // The names from a run into an empty folder serve as patterns. Changing just their time stamps
  // gives the names that the second run would want to use.
  std::vector<std::string> kinds;
  for (const auto& entry : fs::directory_iterator(dir / "first")) kinds.push_back(entry.path().filename().string());
  ASSERT_GE(kinds.size(), 5u) << "region DATs, removed titles DATs, their names lists and the report";

  const fs::path out = dir / "out";
  fs::create_directories(out);
  std::set<std::string> theirs;
  const auto now = std::chrono::system_clock::now();
  // The run's time stamp isn't known beforehand, so the names for 63 seconds are taken, from two
  // seconds back to a minute ahead. The run has to reach its time stamp within that minute for the
  // names to clash.
  for (int second = -2; second <= 60; ++second) {
    for (const std::string& kind : kinds) {
      const std::string name = with_time(kind, now + std::chrono::seconds(second));
      // insert() tells whether the name is new. A kind whose name doesn't change with the time
      // would otherwise be written again for every second.
      if (theirs.insert(name).second) test_support::write_file(out / name, "another run's file\n");
    }
  }

  const CommandResult run = program.run(args(out));

  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    // `theirs` separates the files that were there before from those of this run. The first have
    // to keep their content, byte for byte, and the others are gathered for the checks on number
    // and name.
    if (theirs.contains(name)) {
      EXPECT_EQ(read_file(entry.path()), "another run's file\n") << name;
    } else {
      written.push_back(name);
    }
  }
  std::sort(written.begin(), written.end());
  // The same options have to give as many files as the first run did. Fewer would mean that a file
  // was given up because its name was taken.
  ASSERT_EQ(written.size(), kinds.size()) << run.err;
  for (const std::string& name : written) {
    EXPECT_FALSE(name.starts_with(".pellix-")) << "a temporary stayed: " << name;
    // The free name is made by adding a number, and since just the first choice is taken here,
    // each file gets " (2)".
    EXPECT_NE(name.find(" (2)"), std::string::npos) << name;
  }
  EXPECT_NE(
      test_support::unwrapped(run.err).find("is already there, and Pellix doesn't replace a file it didn't write."),
      std::string::npos)
      << run.err;
}

TEST(EndToEnd, ADatOnStandardOutputGoesThereAsItIsWrittenNotHeldWhole) {
  // Twenty thousand titles of ten ROMs with long names: some 40 MB of DAT.
  TempDir dir;
  Program program(dir.path());
  std::string text =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Stream</name>\n"
      "\t\t<version>1</version>\n\t</header>\n";
  // The padding makes each ROM line long, so the DAT becomes large without needing more titles,
  // and its size stands out against the memory that a run takes anyway.
  const std::string padding(120, 'p');
  for (int n = 0; n < 20000; ++n) {
    const std::string name = fmt::format("Title {} (USA)", n);
    text += fmt::format("\t<game name=\"{}\">\n\t\t<description>{}</description>\n", name, name);
    for (int rom = 0; rom < 10; ++rom) {
      // n * 10 + rom is different for each ROM, such as 34 for ROM 4 of title 3, so no two titles
      // have the same files.
      text += fmt::format("\t\t<rom name=\"{} {} {}.bin\" size=\"{}\" crc=\"{:08x}\" sha1=\"{:040x}\"/>\n", name,
                          padding, rom, 1000 + rom, n * 10 + rom, n * 10 + rom);
    }
    text += "\t</game>\n";
  }
  text += "</datafile>\n";
  const fs::path input = dir / "stream.dat";
  test_support::write_file(input, text);

  const CommandResult to_file = program.run({input.string(), "-q", "-d", "--output", (dir / "out").string()});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  const std::vector<fs::path> files = dat_files(dir / "out");
  ASSERT_EQ(files.size(), 1u);
  const long dat_kib = static_cast<long>(fs::file_size(files[0]) / 1024);
  // The memory comparison below means something just for a large DAT. At 30 MiB or more its margin
  // is at least 15 MiB, well above small variations between runs.
  ASSERT_GT(dat_kib, 30 * 1024);

  // Sent to /dev/null so that the DAT isn't collected by the test. It isn't a terminal, so the
  // program still writes the DAT there, and exec in run_redirected makes the measured process the
  // program and not the shell.
  const CommandResult piped = program.run_redirected(">/dev/null", {input.string(), "-q", "-d"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Held whole, the text would add the DAT's size to what writing it to a file takes.
  EXPECT_LT(piped.peak_kib, to_file.peak_kib + dat_kib / 2)
      << "to a file " << to_file.peak_kib << " KiB, to standard output " << piped.peak_kib << " KiB, the DAT "
      << dat_kib << " KiB";

  // An empty output folder is no output folder: refused, so the DAT lands nowhere unasked.
  const CommandResult empty = program.run({input.string(), "-q", "-d", "--output", ""});
  // Status 2 marks a mistake in the arguments, apart from the status 1 of a run that failed.
  // Standard output has to stay empty, so an empty folder name isn't treated as if the option were
  // missing.
  EXPECT_EQ(empty.status, 2) << empty.err;
  EXPECT_EQ(empty.out, "");
  EXPECT_NE(empty.err.find("argument --output: expected a folder, not an empty text"), std::string::npos) << empty.err;
}
