// The built command-line program from DAT to DAT: golden output in test mode, standard output
// mode, thread-count independence, already processed DATs, and the real DATs when present.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/regex_engine.hpp"
#include "modules/titletools.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::CommandResult;
using test_support::read_file;
using test_support::run_command;
using test_support::TempDir;

namespace {

fs::path fixture(const std::string& name) { return test_support::fixtures_dir() / "end_to_end" / name; }

// A program folder in `dir` whose settings files exist (its first run creates them).
class Program {
 public:
  explicit Program(const fs::path& dir) : dir_(dir), program_(test_support::make_program_folder(dir / "program")) {
    fs::create_directories(dir / "work");
    const CommandResult first = run({fixture("pocket_logiqx.dat").string()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::exists(dir / "program" / "config" / "user-config.yaml")) << first.err;
  }

  // Runs the program with `args` in the work folder (answering every question with the end of
  // standard input, which counts as "n").
  CommandResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), program_.string());
    return run_command(args, dir_ / "work");
  }

  // The same with the shell redirection `redirect` applied to the program alone ("> /dev/full",
  // ">&-" for a closed standard output).
  CommandResult run_redirected(const std::string& redirect, std::vector<std::string> args) const {
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirect, program_.string()});
    return run_command(args, dir_ / "work");
  }

  fs::path work() const { return dir_ / "work"; }

 private:
  fs::path dir_;
  fs::path program_;
};

void expect_same_as_golden(const std::string& actual, const std::string& golden_name) {
  const fs::path golden = test_support::fixtures_dir() / "output" / golden_name;
  if (std::getenv("PELLIX_UPDATE_GOLDEN")) {
    test_support::write_file(golden, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(actual, read_file(golden)) << "differs from " << golden;
}

std::vector<fs::path> dat_files(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string xml_unescape(std::string text) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
      out += text.substr(start, found - start) + to;
    }
    text = out + text.substr(start);
  }
  return text;
}

std::vector<std::string> written_titles(const std::string& dat_text) {
  static const Pattern TITLE(R"re(\n\t<(?:game|machine) name="([^"]*)")re");
  std::vector<std::string> names;
  for (const RegexMatch& match : TITLE.find_all(dat_text)) names.push_back(xml_unescape(match.group(dat_text, 1)));
  return names;
}

// A DAT of `count` titles over few names, with exact duplicates and same-named different titles.
std::string generated_dat(int count) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Generated</name>\n"
      "\t\t<version>1</version>\n\t</header>\n";
  const char* const regions[] = {"USA", "Europe", "Japan", "World", "USA, Europe"};
  for (int n = 0; n < count; ++n) {
    const std::string name = fmt::format("Title {} ({})", n % 211, regions[n % 5]) + (n % 7 == 0 ? " (Rev 1)" : "");
    text += fmt::format("\t<game name=\"{}\">\n\t\t<description>{}</description>\n", name, name);
    text +=
        fmt::format("\t\t<rom name=\"t.bin\" size=\"{}\" crc=\"{:08x}\"/>\n\t</game>\n", 100 + n % 13, (n / 1055) % 3);
  }
  return text + "</datafile>\n";
}

}  // namespace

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
    EXPECT_EQ(result.out, "");
    const fs::path written = out / "tests" / "comparison" / c.output;
    ASSERT_TRUE(fs::exists(written)) << result.err;
    const std::string text = read_file(written);
    expect_same_as_golden(text, c.golden);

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
  test_support::write_file(input, generated_dat(6000));
  std::vector<std::string> outputs;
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
  EXPECT_FALSE(written_titles(outputs[0]).empty());
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
}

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

TEST(EndToEnd, AFailedWriteToStandardOutputFailsTheRun) {
  struct Case {
    std::string label;
    std::string redirect;
    std::vector<std::string> args;
    std::string reason;
  };
  const std::string input = fixture("pocket_logiqx.dat").string();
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

TEST(EndToEnd, RealDatsRunThrough) {
  const fs::path real = test_support::shared_dats_dir();
  if (real.empty()) GTEST_SKIP() << "no real DATs";
  TempDir dir;
  Program program(dir.path());
  Config names_config;
  names_config.sanitized_characters = SANITIZED_CHARACTERS;
  for (const fs::path& input : dat_files(real)) {
    SCOPED_TRACE(input.filename().string());
    const fs::path out = dir / ("out-" + input.stem().string());
    const CommandResult result = program.run({input.string(), "--output", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<fs::path> written = dat_files(out);
    ASSERT_EQ(written.size(), 1u) << result.err;
    if (fs::exists("/usr/bin/xmllint")) {
      const CommandResult lint = run_command({"/usr/bin/xmllint", "--noout", "--nonet", written[0].string()}, out);
      EXPECT_EQ(lint.status, 0) << lint.err.substr(0, 2000);
    }

    const UserInput quiet;  // only keeps the reader's format message off the console
    Dat header = get_dat_header(input, Dat{}, names_config, &quiet);
    const std::vector<TitleData> titles = header.is_clrmamepro
                                              ? get_clrmamepro_titles(input, header)
                                              : get_logiqx_titles(input, std::vector<std::string>{"game", "machine"});
    std::set<std::string> input_names;
    for (const TitleData& title : titles) {
      input_names.insert(title.name);
      input_names.insert(TitleTools::replace_invalid_characters(title.name, names_config, false));
    }
    static const Pattern DUPE(R"( \(Dupe \d+\)$)");
    const std::vector<std::string> output_names = written_titles(read_file(written[0]));
    EXPECT_FALSE(output_names.empty());
    EXPECT_LE(output_names.size(), titles.size());
    for (const std::string& name : output_names) {
      if (!input_names.contains(name)) {
        EXPECT_TRUE(input_names.contains(DUPE.remove(name))) << name;
      }
    }
  }
}
