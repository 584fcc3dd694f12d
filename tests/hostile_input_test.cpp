// Hostile input DATs run through the built program: names that try to leave the output folder,
// control characters, device names, very long names, invalid UTF-8, huge values, deep nesting,
// truncated files and empty DATs. Every run must end with a clear message and no crash, write
// only inside its output folder, and leave its input file as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

const std::string ROM = R"(<rom name="a.rom" size="1024" crc="00000001" sha1="0000000000000000000000000000000000000001"/>)";

std::string logiqx_game(const std::string& name) {
  return "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n\t\t" + ROM + "\n\t</game>\n";
}

std::string logiqx(const std::string& name, const std::string& version, const std::string& games) {
  return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>" + name + "</name>\n\t\t<description>" + name +
         "</description>\n\t\t<version>" + version + "</version>\n\t</header>\n" + games + "</datafile>\n";
}

std::string clrmamepro_game(const std::string& name) {
  return "game (\n\tname \"" + name + "\"\n\tdescription \"" + name + "\"\n\trom ( name \"" + name +
         ".rom\" size 1024 crc 00000001 sha1 0000000000000000000000000000000000000001 )\n)\n\n";
}

std::string clrmamepro(const std::string& name, const std::string& version, const std::string& games) {
  return "clrmamepro (\n\tname \"" + name + "\"\n\tdescription \"" + name + "\"\n\tversion \"" + version + "\"\n)\n\n" +
         games;
}

// The program's messages without colour codes, every run of white space one space, so wrapped
// lines read as one text.
std::string plain(const std::string& text) {
  std::string out;
  bool space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      std::size_t end = text.find_first_of("mK", i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    const bool is_space = text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r';
    if (is_space) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += text[i];
  }
  return out;
}

std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.insert(entry.path().string());
  return paths;
}

// One program folder for the whole suite: copying the binary per case would dominate the run.
class HostileInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::make_unique<test_support::TempDir>();
    program_ = test_support::make_program_folder(root_->path() / "program");
    // The first run creates the settings file and ends.
    test_support::run_command({program_.string()}, program_.parent_path());
    test_support::run_command({program_.string(), "missing.dat"}, program_.parent_path());
  }
  static void TearDownTestSuite() { root_.reset(); }

  static std::unique_ptr<test_support::TempDir> root_;
  static fs::path program_;
};

std::unique_ptr<test_support::TempDir> HostileInputTest::root_;
fs::path HostileInputTest::program_;

struct Case {
  std::string label;
  std::string contents;
  std::string message;    // what the run must say, after plain()
  bool writes_output;     // a DAT must appear in the output folder
  bool write_refused = false;  // the writer raises its system error after reporting it
};

TEST_F(HostileInputTest, EveryHostileDatEndsCleanlyInsideItsOutputFolder) {
  ASSERT_TRUE(fs::exists(program_.parent_path() / "config" / "user-config.yaml"));
  const std::string finished = "Finished adding";
  const std::string no_titles = "No valid titles in input DAT file";
  const std::string incompatible = "isn't a compatible DAT file";
  const std::string two_games = logiqx_game("Game A (USA)") + logiqx_game("Game A (Europe)");
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<unknown depth=\"" + std::to_string(i) + "\">";
  for (int i = 0; i < 200; ++i) deep += "</unknown>";
  std::string wide_name;  // three bytes a character, so a cut may fall inside one
  for (int i = 0; i < 400; ++i) wide_name += "\xe9\xa2\xa8";
  std::string abyss;
  for (int i = 0; i < 100000; ++i) abyss += "<x>";
  const std::string truncated_logiqx = logiqx("Cut", "1", two_games + logiqx_game("Game B (Japan)"));
  const std::string truncated_clrmamepro =
      clrmamepro("Cut", "1", clrmamepro_game("Game A (USA)") + clrmamepro_game("Game B (Japan)"));

  const std::vector<Case> cases = {
      {"header name with path separators", logiqx("../../escaped/System", "1.0", two_games), finished, true},
      {"header version with path separators", logiqx("System", "../../../v/..", two_games), finished, true},
      {"header name dot dot", logiqx("..", "..", two_games), finished, true},
      {"header name with control characters", logiqx("Sys\x01\x1b[31mtem\x7f", "1\x02", two_games), finished, true},
      {"reserved device names", logiqx("CON", "NUL", logiqx_game("AUX (USA)") + logiqx_game("COM1 (USA)")), finished,
       true},
      // Too long for one file name: the name and version are shortened until it fits.
      {"very long header name and version", logiqx(std::string(4000, 'N'), std::string(3000, 'V'), two_games),
       finished, true},
      {"very long header name of wide characters", logiqx(wide_name, "1", two_games), finished, true},
      {"hostile title names",
       logiqx("Titles", "1",
              logiqx_game("../../etc/passwd (USA)") + logiqx_game("a/b\\c (USA)") + logiqx_game(".. (USA)") +
                  logiqx_game("Bell\x07 (USA)") + logiqx_game("NUL (USA)")),
       finished, true},
      {"very long title name", logiqx("Long Titles", "1", logiqx_game(std::string(100000, 'T') + " (USA)") + two_games),
       finished, true},
      {"invalid UTF-8", logiqx("Bad \xff\xfe UTF-8", "1\xc3", logiqx_game("Bad \xff\xc3\x28 (USA)") + two_games),
       finished, true},
      {"huge attribute value", logiqx("Huge", "1", logiqx_game(std::string(20'000'000, 'x') + " (USA)")), no_titles,
       false},
      {"deeply nested unknown elements",
       logiqx("Nested", "1",
              "\t<game name=\"Deep (USA)\">" + deep + ROM + "</game>\n" + logiqx_game("Game A (Europe)")),
       finished, true},
      {"unbounded nesting", logiqx("Abyss", "1", "\t<game name=\"Abyss (USA)\">" + abyss), no_titles, false},
      {"truncated Logiqx DAT", truncated_logiqx.substr(0, truncated_logiqx.size() - 60), finished, true},
      {"truncated CLRMamePro DAT", truncated_clrmamepro.substr(0, truncated_clrmamepro.size() - 40), finished, true},
      {"Logiqx DAT of 0 titles", logiqx("Empty", "1", ""), no_titles, false},
      {"CLRMamePro DAT of 0 titles", clrmamepro("Empty", "1", ""), no_titles, false},
      {"CLRMamePro header name with path separators and control characters",
       clrmamepro("../x/\x01/../y", "../1", clrmamepro_game("Game A (USA)")), finished, true},
      {"empty file", "", incompatible, false},
      {"binary garbage", std::string("\x00\x01\xfe\xff<\x00" "datafile", 14) + std::string(5000, '\xee'), incompatible,
       false},
  };

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path case_dir = root_->path() / ("case-" + std::to_string(index++));
    const fs::path input = case_dir / "in" / "input.dat";
    const fs::path output = case_dir / "out";
    fs::create_directories(input.parent_path());
    fs::create_directories(output);
    test_support::write_file(input, c.contents);
    const std::set<std::string> before = tree(root_->path());

    const test_support::CommandResult run = test_support::run_command(
        {program_.string(), input.string(), "--output", output.string()}, program_.parent_path());
    const std::string said = plain(run.out + run.err);

    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << said.substr(0, 2000);
    EXPECT_NE(said.find(c.message), std::string::npos) << said.substr(0, 2000);
    if (!c.write_refused) {
      EXPECT_EQ(said.find("Unexpected error"), std::string::npos) << said.substr(0, 2000);
    }
    ASSERT_TRUE(fs::exists(input));
    EXPECT_TRUE(test_support::read_file(input) == c.contents) << "the input file changed";

    // Whatever appeared is a plain file directly inside the output folder, with a name the
    // file system accepts and no control characters.
    std::vector<fs::path> written;
    for (const std::string& path : tree(root_->path())) {
      if (before.contains(path)) continue;
      const fs::path added(path);
      EXPECT_EQ(added.parent_path(), output) << "written outside the output folder: " << path;
      EXPECT_TRUE(fs::is_regular_file(added)) << path;
      const std::string name = added.filename().string();
      EXPECT_LE(name.size(), 255U);
      EXPECT_FALSE(name.starts_with(".")) << "a hidden file: " << name;
      EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
      })) << name;
      written.push_back(added);
    }
    if (c.writes_output) {
      ASSERT_EQ(written.size(), 1U) << said.substr(0, 2000);
      EXPECT_NE(test_support::read_file(written[0]).find("<datafile"), std::string::npos);
    } else {
      EXPECT_TRUE(written.empty());
    }
  }
}

TEST_F(HostileInputTest, HeaderTextReachesTheConsoleWithoutItsControlCharacters) {
  struct Case {
    std::string label;
    std::string raw;    // in the header
    std::string shown;  // what the console shows of it, after plain()
  };
  const std::vector<Case> cases = {
      {"escape sequence", "Desc\x1b]0;pwned\x07", "Desc]0;pwned"},
      {"C1 control sequence introducer", "Au\xc2\x9b" "2J", "Au\\u009b2J"},
      {"delete", "u\x7frl", "u\\x7frl"},
      {"next line", "1\xc2\x85", "1\\u0085"},
  };
  std::string header = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Console</name>\n";
  header += "\t\t<description>" + cases[0].raw + "</description>\n\t\t<author>" + cases[1].raw +
            "</author>\n\t\t<url>" + cases[2].raw + "</url>\n\t\t<version>" + cases[3].raw +
            "</version>\n\t</header>\n" + logiqx_game("Game A (USA)") + "</datafile>\n";
  const fs::path dir = root_->path() / "console";
  fs::create_directories(dir);
  test_support::write_file(dir / "input.dat", header);
  const test_support::CommandResult run = test_support::run_command(
      {program_.string(), (dir / "input.dat").string(), "--output", (dir / "out").string()}, program_.parent_path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The program's own colour codes aside, nothing of the header may act on the terminal.
  for (const std::string raw : {"\x1b]", "\x07", "\xc2\x9b", "\x7f", "\xc2\x85"}) {
    EXPECT_EQ(run.err.find(raw), std::string::npos) << plain(run.err).substr(0, 2000);
  }
  const std::string said = plain(run.err);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NE(said.find(c.shown), std::string::npos) << said.substr(0, 2000);
  }
}

}  // namespace
