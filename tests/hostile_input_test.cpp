// Hostile input DATs run through the built program: names that try to leave the output folder,
// control characters, device names, very long names, invalid UTF-8, huge values, deep nesting,
// entities that multiply, external DTDs and entities, truncated files, empty DATs and titles of
// one name. Every run must end with a clear message and no crash, write
// only inside its output folder, and leave its input file as it was.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "modules/base/text.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Nearly every Logiqx title built here carries this same rom entry, so those titles differ by name
// alone. It holds no line feed and so fills one line, which the line numbers in the expected
// messages count on.
const std::string ROM =
    R"(<rom name="a.rom" size="1024" crc="00000001" sha1="0000000000000000000000000000000000000001"/>)";

// The name goes in twice without XML escaping, so a case can place raw bytes in the DAT; a quote,
// "<" or "&" in it would change the markup. With a name free of line feeds the result is four
// lines long.
std::string logiqx_game(const std::string& name) {
  return "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n\t\t" + ROM + "\n\t</game>\n";
}

// A CRC of eight hexadecimal digits.
std::string fmt_crc(int value) {
  // Eight digits and the closing NUL. %08x pads with zeros, so 10 gives "0000000a", and a 32-bit
  // value never needs more than eight digits.
  char text[9];
  std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(value));
  return text;
}

std::string logiqx(const std::string& name, const std::string& version, const std::string& games) {
  return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>" + name + "</name>\n\t\t<description>" + name +
         "</description>\n\t\t<version>" + version + "</version>\n\t</header>\n" + games + "</datafile>\n";
}

// Gives six lines, counting the empty one at the end: the block's opening, name, description, rom,
// the closing bracket and the blank. Changing that number would move the line numbers expected for
// CLRMamePro input.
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
  // A pending space is written only when another visible character follows and out already has
  // text. White space at either end therefore disappears, and a run of any length between two
  // words becomes one space.
  bool space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      // A colour code is taken to end at the first "m" or "K" after the escape byte. Setting i to
      // that letter lets the loop's own increment step past it. With no such letter left, the rest
      // of the text is dropped.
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

// Lists folders as well as files, at every depth, so a folder created in the wrong place shows up
// too. The hostile DAT test calls it before and after a run and takes the paths that are new.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.insert(entry.path().string());
  return paths;
}

// One program folder for the whole suite: copying the binary per case would dominate the run.
class HostileInputTest : public ::testing::Test {
 protected:
  // The order matters: root_ must exist before the program folder can be placed in it, and the
  // settings file must exist before any test gives the program a DAT. Neither run's result is
  // checked here; the first test asserts that the settings file is there.
  static void SetUpTestSuite() {
    root_ = std::make_unique<test_support::TempDir>();
    program_ = test_support::make_program_folder(root_->path() / "program");
    // The first run creates the settings file and ends.
    test_support::run_command({program_.string()}, program_.parent_path());
    test_support::run_command({program_.string(), "missing.dat"}, program_.parent_path());
  }
  // Ends the temporary folder's life with the suite instead of leaving it to the destruction of
  // statics at program exit.
  static void TearDownTestSuite() { root_.reset(); }

  // Shared by all the tests of the suite, so each test names its folders with its own prefix, such
  // as "case-", "dupes-" or "nul-", and none meets files of another.
  static std::unique_ptr<test_support::TempDir> root_;
  static fs::path program_;
};

// Static members that aren't inline need a definition outside the class. The pointer stays null
// until SetUpTestSuite runs, so root_ can't be used while other statics are initialised.
std::unique_ptr<test_support::TempDir> HostileInputTest::root_;
fs::path HostileInputTest::program_;

// One row of the large table: the DAT to write and what its run must show. The two defaults let a
// row stop after writes_output; a row that sets absent has to spell out write_refused first. Later
// tests declare a smaller Case of their own, which hides this one.
struct Case {
  std::string label;
  std::string contents;
  std::string message;         // what the run must say, after plain()
  bool writes_output;          // a DAT must appear in the output folder
  bool write_refused = false;  // the writer raises its system error after reporting it
  std::string absent = {};     // a text that neither the messages nor the output may hold
};

// What an external DTD or entity would bring in if it were ever loaded.
const std::string SECRET = "SECRET-FROM-OUTSIDE-7731";

// A DAT that the reader cannot read to its end: refused, naming the reason, nothing written.
std::string cut_short(const std::string& where) {
  // The caller supplies the line and the reason, so a case fails when the program refuses the file
  // for another reason or at another place.
  return "The DAT file can't be read to its end: reading stopped at " + where;
}

// All inputs are built first, then each goes through one shared loop of checks. A new case
// therefore needs only a row in the table, but its message must be written as plain() leaves text:
// single spaces and no colour codes.
TEST_F(HostileInputTest, EveryHostileDatEndsCleanlyInsideItsOutputFolder) {
  // Without the settings file the first case would be taken for a first run, which ends before
  // reading any DAT, so the test stops here.
  ASSERT_TRUE(fs::exists(program_.parent_path() / "config" / "user-config.yaml"));
  // Only the start of the closing message, so it matches whatever the number of titles; a row that
  // cares about the number spells it out.
  const std::string finished = "Finished adding";
  const std::string no_titles = "No valid titles in input DAT file";
  const std::string incompatible = "isn't a compatible DAT file";
  const std::string two_games = logiqx_game("Game A (USA)") + logiqx_game("Game A (Europe)");
  std::string deep;
  // 200 levels, together with the elements around them, stay under the 256 that the reader allows,
  // so this DAT must be accepted.
  for (int i = 0; i < 200; ++i) deep += "<unknown depth=\"" + std::to_string(i) + "\">";
  for (int i = 0; i < 200; ++i) deep += "</unknown>";
  std::string wide_name;  // three bytes a character, so a cut may fall inside one
  // 400 characters of three bytes make 1,200 bytes, far over the 255 checked for a file name, so
  // the name has to be shortened.
  for (int i = 0; i < 400; ++i) wide_name += "\xe9\xa2\xa8";
  std::string abyss;
  // These elements are never closed, so the depth limit has to stop the reading long before the
  // end of the file is reached.
  for (int i = 0; i < 100000; ++i) abyss += "<x>";
  std::string too_deep;
  // 300 levels pass the limit of 256. All of them are closed again, so depth is the only reason to
  // refuse the DAT.
  for (int i = 0; i < 300; ++i) too_deep += "<unknown>";
  for (int i = 0; i < 300; ++i) too_deep += "</unknown>";
  // A 100 kB entity in 2,000 attribute values, and entities nested eight deep.
  std::string repeated_entity = "<!DOCTYPE datafile [\n<!ENTITY big \"" + std::string(100000, 'x') + "\">\n]>\n";
  // Expanded in full, 2,000 references to 100,000 bytes would come to 200,000,000 bytes from a
  // file of a few hundred kilobytes. No single value is over the length limit, so only a limit on
  // the total expansion can catch it.
  std::string repeated_games;
  for (int i = 0; i < 2000; ++i)
    repeated_games +=
        "\t<game name=\"G" + std::to_string(i) + " (USA)\"><rom name=\"&big;\" size=\"1\" crc=\"00000001\"/></game>\n";
  std::string nested_entities = "<!DOCTYPE datafile [\n<!ENTITY e0 \"xxxxxxxxxx\">\n";
  // Each entity refers ten times to the one before it. e0 is 10 characters, e1 is 100, and e8
  // would be 1,000,000,000, all from a few hundred bytes of declarations.
  for (int i = 1; i < 9; ++i) {
    nested_entities += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) nested_entities += "&e" + std::to_string(i - 1) + ";";
    nested_entities += "\">\n";
  }
  nested_entities += "]>\n";
  // A document type has to stand between the XML declaration and the root element. The DAT's first
  // line is dropped, written again, and followed by doctype, which must end in a line feed. Every
  // line of doctype moves the titles down, so the entity messages are matched without a line
  // number.
  const auto with_doctype = [](const std::string& doctype, const std::string& dat) {
    return "<?xml version=\"1.0\"?>\n" + doctype + dat.substr(dat.find('\n') + 1);
  };
  // The DTD and the file that a loaded external subset or entity would read.
  const fs::path secret_file = root_->path() / "secret.txt";
  // Both outside files are written before the loop takes its first listing, so they never count as
  // output of a run.
  const fs::path secret_dtd = root_->path() / "secret.dtd";
  test_support::write_file(secret_file, SECRET + "\n");
  // The DTD offers several ways in: an entity for leaking_game to refer to, and default values for
  // an attribute of rom and one of game. The defaults would bring the text in even if the entity
  // were left unexpanded.
  test_support::write_file(secret_dtd, "<!ENTITY leak \"" + SECRET + "\">\n<!ATTLIST rom status CDATA \"" + SECRET +
                                           "\">\n<!ATTLIST game id CDATA \"" + SECRET + "\">\n");
  const std::string external_subset = "<!DOCTYPE datafile SYSTEM \"file://" + secret_dtd.string() + "\">\n";
  // Here the entity is declared inside the document and only its content lies outside, so refusing
  // external DTDs alone would not keep the text out.
  const std::string external_entity =
      "<!DOCTYPE datafile [\n<!ENTITY leak SYSTEM \"file://" + secret_file.string() + "\">\n]>\n";
  // Joins both routes, an external subset and an external entity. Its row looks for "root:", which
  // the account file of a Unix system normally contains.
  const std::string system_file =
      "<!DOCTYPE datafile SYSTEM \"file:///etc/passwd\" [\n<!ENTITY leak SYSTEM \"file:///etc/passwd\">\n]>\n";
  // Refers to the entity from an element that DATs commonly have and from an unfamiliar one, since
  // a reader may treat the two differently.
  const std::string leaking_game = "\t<game name=\"Leak (USA)\">\n\t\t<description>&leak;</description>\n" +
                                   std::string("\t\t<extra>&leak;</extra>\n\t\t") + ROM + "\n\t</game>\n";
  const std::string long_clrmamepro_text = "game (\n\tname \"Long (USA)\"\n\tdescription \"" +
                                           std::string(12'000'000, 'd') +
                                           "\"\n\trom ( name a.rom size 1 crc 00000001 )\n)\n\n";
  const std::string long_clrmamepro_name =
      "game (\n\tname \"" + std::string(10'000'001, 'N') + "\"\n\trom ( name a.rom size 1 crc 00000001 )\n)\n\n";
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
      {"very long header name and version", logiqx(std::string(4000, 'N'), std::string(3000, 'V'), two_games), finished,
       true},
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
      {"huge attribute value", logiqx("Huge", "1", logiqx_game(std::string(20'000'000, 'x') + " (USA)")),
       cut_short("line 8, where a piece of markup is longer than 10,000,000 bytes"), false},
      {"huge attribute value before more titles",
       logiqx("Huge", "1", logiqx_game(std::string(10'000'001, 'x') + " (USA)") + two_games),
       cut_short("line 8, where an attribute value is longer than 10,000,000 bytes"), false},
      {"huge text before more titles",
       logiqx("Huge", "1",
              "\t<game name=\"Huge (USA)\">\n\t\t<description>" + std::string(10'000'001, 'd') +
                  "</description>\n\t\t" + ROM + "\n\t</game>\n" + two_games),
       cut_short("line 9, where a text is longer than 10,000,000 bytes"), false},
      {"huge element name before more titles",
       logiqx("Huge", "1",
              "\t<game name=\"Huge (USA)\">\n\t\t<" + std::string(60'000, 'e') + "/>\n\t\t" + ROM + "\n\t</game>\n" +
                  two_games),
       cut_short("line 9, where a name is longer than 50,000 bytes"), false},
      {"deeply nested unknown elements",
       logiqx("Nested", "1",
              "\t<game name=\"Deep (USA)\">" + deep + ROM + "</game>\n" + logiqx_game("Game A (Europe)")),
       finished, true},
      {"nesting deeper than 256 before more titles",
       logiqx("Nested", "1", "\t<game name=\"Deep (USA)\">" + too_deep + ROM + "</game>\n" + two_games),
       cut_short("line 8, where elements are nested more than 256 levels deep"), false},
      {"unbounded nesting", logiqx("Abyss", "1", "\t<game name=\"Abyss (USA)\">" + abyss),
       cut_short("line 8, where elements are nested more than 256 levels deep"), false},
      {"an entity repeated in attribute values", with_doctype(repeated_entity, logiqx("Entities", "1", repeated_games)),
       "where entity references expand beyond the permitted limit", false},
      {"nested entities in an attribute value",
       with_doctype(nested_entities,
                    logiqx("Entities", "1",
                           "\t<game name=\"Laugh (USA)\"><rom name=\"&e8;\" size=\"1\" crc=\"00000001\"/></game>\n" +
                               two_games)),
       "where entity references expand beyond the permitted limit", false},
      {"nested entities in a text",
       with_doctype(nested_entities, logiqx("Entities", "1",
                                            "\t<game name=\"Laugh (USA)\"><description>&e8;</description>" + ROM +
                                                "</game>\n" + two_games)),
       "where entity references expand beyond the permitted limit", false},
      {"external DTD", with_doctype(external_subset, logiqx("Outside", "1", leaking_game + two_games)), finished, true,
       false, SECRET},
      {"external entity", with_doctype(external_entity, logiqx("Outside", "1", leaking_game + two_games)), finished,
       true, false, SECRET},
      {"external DTD and entity naming a system file",
       with_doctype(system_file, logiqx("Outside", "1", leaking_game + two_games)), finished, true, false, "root:"},
      // A line holds no more than the XML reader takes as one text, in either format.
      {"CLRMamePro text longer than the XML reader's limit before more titles",
       clrmamepro("Long", "1",
                  long_clrmamepro_text + clrmamepro_game("Game A (USA)") + clrmamepro_game("Game B (Japan)")),
       cut_short("line 9, where a line is longer than 10,000,000 bytes"), false},
      {"CLRMamePro name longer than a title name may be",
       clrmamepro("Long", "1",
                  long_clrmamepro_name + clrmamepro_game("Game A (USA)") + clrmamepro_game("Game B (Japan)")),
       cut_short("line 8, where a line is longer than 10,000,000 bytes"), false},
      // The CLRMamePro format is made of tokens, not lines.
      {"CLRMamePro blocks on one line",
       clrmamepro("One Line", "1",
                  "game ( name \"R (USA)\" rom ( name r.rom size 3 crc 00000003 ) )\n" +
                      clrmamepro_game("Game A (USA)") +
                      "game (\n\tname \"Q (USA)\" rom ( name q.rom size 3 crc 00000004 )\n)\n"
                      "game ( name \"L (USA)\" rom ( name l.rom size 3 crc 00000005 ) )\n"),
       "Finished adding 4 titles", true},
      // Two documents joined are no one DAT: the second part's titles would be lost.
      {"two Logiqx DATs joined", logiqx("First", "1", two_games) + logiqx("Second", "1", logiqx_game("Game B (USA)")),
       cut_short("line 18, where the file goes on after its root element is closed, so it is not one XML document"),
       false},
      {"a Logiqx title after the root element", logiqx("After", "1", two_games) + logiqx_game("Game B (USA)"),
       cut_short("line 17, where the file goes on after its root element is closed, so it is not one XML document"),
       false},
      // Read in the encoding its declaration names, with nothing to clean.
      {"a Logiqx DAT in ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
           logiqx("Caf\xe9", "1", logiqx_game("Caf\xe9 (France)") + two_games).substr(21),
       finished, true, false, "\xEF\xBF\xBD"},
      {"a Logiqx DAT in an encoding nobody knows",
       "<?xml version=\"1.0\" encoding=\"nonsense-42\"?>" + logiqx("Unknown", "1", two_games).substr(21),
       cut_short("line 1, where the XML declaration names the encoding \"nonsense-42\", which Pellix can't read the "
                 "file in"),
       false},
      {"a Logiqx title in a namespace",
       logiqx("Namespaced", "1",
              two_games + "\t<o:game xmlns:o=\"urn:o\" name=\"Other (USA)\"><rom name=\"o\" crc=\"1\"/></o:game>\n"),
       "weren't read: \u2022 o:game \"Other (USA)\" in \"urn:o\"", true},
      // A DAT cut short would read as a smaller DAT: only the element or block left open tells.
      {"truncated Logiqx DAT", truncated_logiqx.substr(0, truncated_logiqx.size() - 60),
       cut_short("line 18, where the file ends before its root element is closed"), false},
      {"truncated CLRMamePro DAT", truncated_clrmamepro.substr(0, truncated_clrmamepro.size() - 40),
       cut_short("line 16, where the file ends before the block that begins at line 13 is closed"), false},
      {"Logiqx DAT cut short after its header", logiqx("Cut", "1", "").substr(0, logiqx("Cut", "1", "").size() - 12),
       cut_short("line 7, where the file ends before its root element is closed"), false},
      {"Logiqx DAT cut short inside its header", logiqx("Cut", "1", two_games).substr(0, 60), incompatible, false},
      {"CLRMamePro DAT cut short inside its header", clrmamepro("Cut", "1", "").substr(0, 30),
       cut_short("line 3, where the file ends before the header is closed"), false},
      {"Logiqx DAT of 0 titles", logiqx("Empty", "1", ""), no_titles, false},
      {"CLRMamePro DAT of 0 titles", clrmamepro("Empty", "1", ""), no_titles, false},
      {"CLRMamePro header name with path separators and control characters",
       clrmamepro("../x/\x01/../y", "../1", clrmamepro_game("Game A (USA)")), finished, true},
      {"empty file", "", incompatible, false},
      {"binary garbage",
       std::string("\x00\x01\xfe\xff<\x00"
                   "datafile",
                   14) +
           std::string(5000, '\xee'),
       incompatible, false},
  };

  // Folders are numbered because the labels are sentences meant for failure messages, not for
  // paths.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path case_dir = root_->path() / ("case-" + std::to_string(index++));
    // Input and output have separate folders, so a file written next to the input counts as
    // outside the output folder.
    const fs::path input = case_dir / "in" / "input.dat";
    const fs::path output = case_dir / "out";
    fs::create_directories(input.parent_path());
    // Made before the listing below; otherwise the output folder itself would be reported as a new
    // path outside itself.
    fs::create_directories(output);
    test_support::write_file(input, c.contents);
    // Covers everything under root_, with the program's own folder and the folders of earlier
    // cases, so a stray file in any of them is found as well.
    const std::set<std::string> before = tree(root_->path());

    const test_support::CommandResult run = test_support::run_command(
        {program_.string(), input.string(), "--output", output.string()}, program_.parent_path());
    // Both streams are searched as one text, so a case doesn't depend on which of them carries a
    // message.
    const std::string said = plain(run.out + run.err);

    // 0 and 1 are the endings the program is allowed here; any other status fails. The output is
    // cut to 2,000 characters because a message may repeat a name of millions of bytes.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << said.substr(0, 2000);
    EXPECT_NE(said.find(c.message), std::string::npos) << said.substr(0, 2000);
    if (!c.write_refused) {
      EXPECT_EQ(said.find("Unexpected error"), std::string::npos) << said.substr(0, 2000);
    }
    // ASSERT rather than EXPECT, because the next check reads the file. It leaves the whole test,
    // so later cases don't run after this failure.
    ASSERT_TRUE(fs::exists(input));
    // The comparison is made inside EXPECT_TRUE so that a failure prints the short note. EXPECT_EQ
    // would print both contents, up to about 20 MB each.
    EXPECT_TRUE(test_support::read_file(input) == c.contents) << "the input file changed";

    // Whatever appeared is a plain file directly inside the output folder, with a name the
    // file system accepts and no control characters.
    std::vector<fs::path> written;
    for (const std::string& path : tree(root_->path())) {
      if (before.contains(path)) continue;
      const fs::path added(path);
      // The parent must be the output folder itself, so a subfolder made from a separator in a
      // header name, such as "../../escaped/System", fails even when it lies inside.
      EXPECT_EQ(added.parent_path(), output) << "written outside the output folder: " << path;
      EXPECT_TRUE(fs::is_regular_file(added)) << path;
      const std::string name = added.filename().string();
      // size() counts bytes, which is what common Linux file systems limit to 255; the wide
      // characters would pass a count of characters at up to three times that length.
      EXPECT_LE(name.size(), 255U);
      EXPECT_FALSE(name.starts_with(".")) << "a hidden file: " << name;
      // The cast matters where char is signed: the byte 0xe9 would be -23 there, and so below
      // 0x20, and each name with a character outside ASCII would fail.
      EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
      })) << name;
      written.push_back(added);
    }
    // The messages and every written file are searched, since text from outside could come through
    // either. Rows that name no such text skip this.
    if (!c.absent.empty()) {
      EXPECT_EQ(said.find(c.absent), std::string::npos) << said.substr(0, 2000);
      for (const fs::path& added : written) EXPECT_EQ(test_support::read_file(added).find(c.absent), std::string::npos);
    }
    if (c.writes_output) {
      // Exactly one DAT, checked with ASSERT because written[0] is read next.
      ASSERT_EQ(written.size(), 1U) << said.substr(0, 2000);
      EXPECT_NE(test_support::read_file(written[0]).find("<datafile"), std::string::npos);
    } else {
      // A refused DAT must leave nothing behind, not even a partly written file.
      EXPECT_TRUE(written.empty());
    }
  }
}

// The names of the titles in a written DAT, in file order.
std::vector<std::string> written_names(const std::string& dat) {
  // A plain text search rather than an XML reading: it finds only titles whose first attribute is
  // name, and gives each name as it is spelled in the file, with any entity references unexpanded.
  std::vector<std::string> names;
  const std::string start = "<game name=\"";
  for (std::size_t at = dat.find(start); at != std::string::npos; at = dat.find(start, at + 1)) {
    const std::size_t name_start = at + start.size();
    // Takes the text from after the opening quote to the next one. For <game name="X (USA)"> that
    // is X (USA). Without a closing quote, the rest of the text would be taken.
    names.push_back(dat.substr(name_start, dat.find('"', name_start) - name_start));
  }
  return names;
}

TEST_F(HostileInputTest, SameNamedTitlesAllReachTheOutputAndTheStatisticsAddUp) {
  // A Dupe number that an earlier title's name holds already is passed over; in development
  // mode (a .dev file in the working folder) the run checks its own statistics.
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> games;  // name, crc
    std::vector<std::string> written;                        // sorted
  };
  // In the first case the second title called "X (USA)" needs a number; 1 belongs to the title
  // read first, so it gets 2. In the second case the title to be numbered has the same CRC as the
  // one already called "(Dupe 1)", and all three must still be written.
  const std::vector<Case> cases = {
      {"the first Dupe number is held",
       {{"X (USA) (Dupe 1)", "00000001"}, {"X (USA)", "00000002"}, {"X (USA)", "00000003"}},
       {"X (USA)", "X (USA) (Dupe 1)", "X (USA) (Dupe 2)"}},
      {"a held number with the held title's files",
       {{"Y (Europe) (Dupe 1)", "00000001"}, {"Y (Europe)", "00000002"}, {"Y (Europe)", "00000001"}},
       {"Y (Europe)", "Y (Europe) (Dupe 1)", "Y (Europe) (Dupe 2)"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path case_dir = root_->path() / ("dupes-" + std::to_string(index++));
    const fs::path input = case_dir / "in" / "input.dat";
    const fs::path output = case_dir / "out";
    fs::create_directories(input.parent_path());
    fs::create_directories(output);
    // The marker goes into the case's folder, and the program is then started from there and not
    // from its own folder as in the other tests. Changing only one of the two would leave
    // development mode off, and the statistics message would be missing.
    test_support::write_file(case_dir / ".dev", "");
    std::string games;
    for (const auto& [name, crc] : c.games) {
      // File name and size are the same for every title, so the CRC alone decides whether two
      // titles hold the same files.
      games += "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n\t\t<rom name=\"a.rom\" " +
               "size=\"1\" crc=\"" + crc + "\"/>\n\t</game>\n";
    }
    test_support::write_file(input, logiqx("Dupes", "1", games));

    const test_support::CommandResult run =
        test_support::run_command({program_.string(), input.string(), "--output", output.string()}, case_dir);
    const std::string said = plain(run.out + run.err);
    EXPECT_EQ(run.status, 0) << said.substr(0, 2000);
    // Requiring the message of success, and not just the absence of a mismatch, also proves that
    // the check ran at all.
    EXPECT_NE(said.find("Stats add up properly to match final count in output DAT."), std::string::npos)
        << said.substr(0, 3000);
    EXPECT_EQ(said.find("Stats mismatch"), std::string::npos);

    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(output)) written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1U) << said.substr(0, 2000);
    std::vector<std::string> names = written_names(test_support::read_file(written[0]));
    // Expected names are listed in sorted order, so this test fixes which names are written but
    // not their order in the DAT.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.written);
  }
}

TEST_F(HostileInputTest, GeneratedHostileInputsFinishInBoundedTime) {
  // Inputs whose work once grew with the square of their size: titles of one name (each renamed
  // past every earlier one), lines without a line feed, long runs of white space around the
  // header tags. Each run must end within its limit, the small ones within 5 s.
  const auto same_named_clrmamepro = [](int count, int distinct) {
    std::string games;
    // The remainder decides how many titles are truly different. With count 10,000 and distinct
    // 5,000, titles 0 and 5,000 share a CRC as well as a name, so each pair must come out as one
    // title and the run must report 5,000.
    for (int i = 0; i < count; ++i)
      games += "game (\nname \"S (USA)\"\nrom ( name a size 1 crc " + fmt_crc(i % distinct) + " )\n)\n";
    return clrmamepro("Same", "1", games);
  };
  std::string same_named_logiqx;
  // Every title has its own CRC, so none may be dropped as a repeat and each has to find a free
  // name.
  for (int i = 0; i < 8000; ++i)
    same_named_logiqx += "\t<game name=\"S (USA)\"><rom name=\"a\" size=\"1\" crc=\"" + fmt_crc(i) + "\"/></game>\n";
  const std::string one_game = logiqx_game("Game A (USA)");
  const std::string valid = logiqx("Spaces", "1", one_game);
  // Header tags are matched with their leading tab, and each occurs once in valid, so the
  // replacement puts exactly one run of white space into the DAT.
  const std::string header_start = "\t<header>";
  const std::string header_end = "\t</header>";
  struct Case {
    std::string label;
    std::string contents;
    std::string message;
    int seconds;
  };
  // The last number in a row is the limit in seconds before SLOWDOWN is applied. Each row also has
  // an expected message, so a run that is quick only because it gave up early fails.
  const std::vector<Case> cases = {
      {"10,000 CLRMamePro titles of one name", same_named_clrmamepro(10000, 10000), "Finished adding 10,000 titles", 5},
      {"the same 5,000 CLRMamePro titles twice", same_named_clrmamepro(10000, 5000), "Finished adding 5,000 titles", 5},
      {"8,000 Logiqx titles of one name", logiqx("Same", "1", same_named_logiqx), "Finished adding 8,000 titles", 5},
      {"a megabyte without a line feed", std::string(1'000'000, 'x'), "isn't a compatible DAT file", 5},
      {"a first line of a megabyte",
       "<?xml version=\"1.0\"?>" + std::string(1'000'000, ' ') + valid.substr(valid.find('\n')),
       "Finished adding 1 titles", 5},
      {"a megabyte of white space before the header",
       Text::replace_all(valid, header_start, std::string(1'000'000, '\t') + header_start), "Finished adding 1 titles",
       5},
      {"a megabyte of white space before the header's end tag",
       Text::replace_all(valid, header_end, std::string(1'000'000, ' ') + header_end), "Finished adding 1 titles", 5},
      {"a megabyte of white space in a CLRMamePro title",
       clrmamepro("Spaces", "1",
                  "game (\n\tname \"W (USA)\"" + std::string(1'000'000, ' ') + "\n\trom ( name a" +
                      std::string(100'000, ' ') + "size 1 crc 00000001 )\n)\n"),
       "Finished adding 1 titles", 5},
      // The case as found: 16.7 s once in the scans for the first line and the header.
      {"50 megabytes without a line feed", "<?xml version=\"1.0\"?>" + std::string(50'000'000, 'x'),
       "isn't a compatible DAT file", 15},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path case_dir = root_->path() / ("bounded-" + std::to_string(index++));
    fs::create_directories(case_dir / "out");
    test_support::write_file(case_dir / "input.dat", c.contents);
    // A steady clock isn't moved by changes to the system time. The measured span includes
    // starting the program, not writing the input.
    const auto start = std::chrono::steady_clock::now();
    // A run that never ends is stopped, and fails.
    const test_support::CommandResult run =
        test_support::run_command({"/usr/bin/timeout", std::to_string(120 * test_support::SLOWDOWN), program_.string(),
                                   (case_dir / "input.dat").string(), "--output", (case_dir / "out").string()},
                                  program_.parent_path());
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string said = plain(run.out + run.err);
    // The limit and the timeout are both multiplied by SLOWDOWN, so the timeout of 120 stays well
    // above the longest limit of 15 and a slow run is measured before it would be stopped.
    EXPECT_LT(took, std::chrono::seconds(c.seconds * test_support::SLOWDOWN));
    // The timeout command ends with status 124 when it had to stop the program, so a run that
    // hangs fails here too.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << said.substr(0, 2000);
    EXPECT_NE(said.find(c.message), std::string::npos) << said.substr(0, 2000);
    // Inputs are as large as 50 MB, so each case's folder is removed before the next is written.
    // The checks above are all EXPECT, so this line is reached after a failure as well.
    fs::remove_all(case_dir);
  }
}

TEST_F(HostileInputTest, ARunOfNulBytesIsRefusedWithoutBeingHeld) {
  // A file made at its full size and only partly written holds runs of NUL bytes: a line of a
  // gibibyte is refused where it starts, and the run holds no more memory than a small DAT's.
  std::string games;
  for (int i = 0; i < 50; ++i) games += clrmamepro_game("Game " + std::to_string(i) + " (USA)");
  const std::string small_logiqx = logiqx("Small", "1", logiqx_game("Game A (USA)"));
  struct Case {
    std::string label;
    std::string head;
    std::uintmax_t nul_bytes;
    std::string tail;
    std::string message;
  };
  // 1,073,741,824 bytes, more than a hundred times the limit for a line. Even the cases that use
  // half of it are more than fifty times over.
  const std::uintmax_t gibibyte = 1ull << 30;
  const std::vector<Case> cases = {
      {"after the titles of a CLRMamePro DAT", clrmamepro("Nul", "1", games), gibibyte, "\n",
       cut_short("line 307, where a line is longer than 10,000,000 bytes")},
      {"in a CLRMamePro header", "clrmamepro (\n\tname \"Nul\"\n", gibibyte, "\n)\n\n" + games,
       cut_short("line 3, where a line is longer than 10,000,000 bytes")},
      {"on the first line of a Logiqx DAT", "<?xml version=\"1.0\"?>", gibibyte / 2,
       small_logiqx.substr(small_logiqx.find('\n')), cut_short("line 1, where a line is longer than 10,000,000 bytes")},
      {"in a Logiqx header", small_logiqx.substr(0, small_logiqx.find("\t\t<description>")), gibibyte / 2,
       "\n" + small_logiqx.substr(small_logiqx.find("\t\t<description>")),
       cut_short("line 5, where a line is longer than 10,000,000 bytes")},
  };
  // An ordinary DAT with the same 50 titles gives the peak memory that the cases are measured
  // against, so the check needs no fixed figure for the program itself.
  const fs::path small_dir = root_->path() / "nul-small";
  fs::create_directories(small_dir / "out");
  test_support::write_file(small_dir / "input.dat", clrmamepro("Small", "1", games));
  const test_support::CommandResult small = test_support::run_command(
      {program_.string(), (small_dir / "input.dat").string(), "--output", (small_dir / "out").string()},
      program_.parent_path());
  // Without a successful small run its peak memory would be no basis for comparison.
  ASSERT_EQ(small.status, 0) << small.out << small.err;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path case_dir = root_->path() / ("nul-" + std::to_string(index++));
    const fs::path input = case_dir / "input.dat";
    fs::create_directories(case_dir / "out");
    test_support::write_file(input, c.head);
    // Growing a file this way fills the added part with zero bytes, so the test never builds a
    // gibibyte in its own memory. On file systems with sparse files the range takes hardly any
    // disk space either.
    fs::resize_file(input, c.head.size() + c.nul_bytes);
    {
      // Append mode keeps the head and the NUL bytes; opening for plain output would empty the
      // file. The inner block closes the stream, and so writes out the tail, before the program
      // starts.
      std::ofstream out(input, std::ios::binary | std::ios::app);
      out << c.tail;
    }
    const test_support::CommandResult run = test_support::run_command(
        {program_.string(), input.string(), "--output", (case_dir / "out").string()}, program_.parent_path());
    const std::string said = plain(run.out + run.err);
    EXPECT_EQ(run.status, 1) << said.substr(0, 2000);
    EXPECT_NE(said.find(c.message), std::string::npos) << said.substr(0, 2000);
    // The allowance is 64 MiB, in KiB like peak_kib. The shortest line here is 512 MiB, so holding
    // even a quarter of it would fail.
    EXPECT_LT(run.peak_kib, small.peak_kib + 64 * 1024) << "the line is not held";
    EXPECT_TRUE(fs::is_empty(case_dir / "out"));
    fs::remove_all(case_dir);
  }
}

TEST_F(HostileInputTest, ACutShortDatIsNeverReplaced) {
  // With --replace the input goes once its DAT is written; one that can't be read to its end
  // must stay as it was, alone or in a folder. (With standard output captured, as here, the
  // written DAT goes there; what counts is that the input is left alone.)
  const std::string whole_logiqx = logiqx("Cut", "1", logiqx_game("Game A (USA)") + logiqx_game("Game B (USA)"));
  // Both whole DATs have two titles, so the cut falls after a complete first title or its
  // beginning; what was read by then must not be taken for the full DAT.
  const std::string whole_clrmamepro =
      clrmamepro("Cut", "1", clrmamepro_game("Game A (USA)") + clrmamepro_game("Game B (USA)"));
  struct Case {
    std::string label;
    std::string contents;
  };
  // Half of the Logiqx DAT leaves its root element open. Removing 20 characters from the
  // CLRMamePro DAT takes its closing brackets and some digits of the last SHA1, so its last block
  // stays open.
  const Case cases[] = {
      {"Logiqx", whole_logiqx.substr(0, whole_logiqx.size() / 2)},
      {"CLRMamePro", whole_clrmamepro.substr(0, whole_clrmamepro.size() - 20)},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path folder = root_->path() / ("replace-" + std::to_string(index++));
    fs::create_directories(folder);
    const fs::path cut = folder / "cut.dat";
    const fs::path whole = folder / "whole.dat";
    test_support::write_file(cut, c.contents);
    // The complete DAT is in Logiqx format in both cases and lies beside the cut one from the
    // start, though the first run is given only the path of the cut file.
    test_support::write_file(whole, whole_logiqx);

    const test_support::CommandResult alone =
        test_support::run_command({program_.string(), cut.string(), "--replace"}, program_.parent_path());
    const std::string said_alone = plain(alone.out + alone.err);
    EXPECT_EQ(alone.status, 1) << said_alone.substr(0, 2000);
    EXPECT_NE(said_alone.find("The DAT file can't be read to its end"), std::string::npos)
        << said_alone.substr(0, 2000);
    // Checked after each run on its own, so a failure shows whether the single file or the folder
    // run touched it.
    EXPECT_TRUE(test_support::read_file(cut) == c.contents) << "the input file changed";

    // The same cut file is met again, this time as one of two in a folder, where it must be
    // skipped without ending the run.
    const test_support::CommandResult in_folder =
        test_support::run_command({program_.string(), folder.string(), "--replace"}, program_.parent_path());
    const std::string said = plain(in_folder.out + in_folder.err);
    EXPECT_NE(said.find("The DAT file can't be read to its end"), std::string::npos) << said.substr(0, 2000);
    EXPECT_NE(said.find("Skipping file..."), std::string::npos) << said.substr(0, 2000);
    EXPECT_TRUE(test_support::read_file(cut) == c.contents) << "the input file changed";
    // The other DAT of the folder is processed; nothing else is left behind.
    EXPECT_NE(said.find((folder / "whole.dat").string() + "\" • Checking DAT file format..."), std::string::npos);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    // Comparing the whole set catches both a missing DAT and a leftover temporary file. The extra
    // brackets keep the comma between the names from splitting the macro's arguments.
    EXPECT_EQ(left, (std::set<std::string>{"cut.dat", "whole.dat"}));
  }
}

TEST_F(HostileInputTest, InputsThatAreNoRegularFilesAreRefused) {
  // A device may never end and a pipe never answer: neither is read, alone or in a folder.
  const fs::path folder = root_->path() / "special";
  // A folder named like a DAT, to show that the extension alone doesn't make something an input.
  // This call creates the folder "special" as well, which the next lines need.
  fs::create_directories(folder / "folder.dat");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a program
  // that tried it would hang until the timeout.
  ASSERT_EQ(::mkfifo((folder / "pipe.dat").c_str(), 0600), 0);
  test_support::write_file(folder / "good.dat", logiqx("Good", "1", logiqx_game("Game A (USA)")));

  // Both runs below go through the timeout command, so reading the endless device or the silent
  // pipe ends as a failed check instead of a stuck suite.
  const std::string limit = std::to_string(60 * test_support::SLOWDOWN);
  const test_support::CommandResult zero =
      test_support::run_command({"/usr/bin/timeout", limit, program_.string(), "/dev/zero"}, program_.parent_path());
  const std::string said_zero = plain(zero.out + zero.err);
  // Only 1 will do: it tells a proper refusal from the 124 that a timeout would give.
  EXPECT_EQ(zero.status, 1) << said_zero.substr(0, 2000);
  EXPECT_NE(said_zero.find("• Error: \"/dev/zero\" isn't a regular file, so it can't be read as a DAT file."),
            std::string::npos)
      << said_zero.substr(0, 2000);

  // The output folder lies inside the input folder and isn't created here, so the program has to
  // make it; listing it further down would throw if it were missing.
  const test_support::CommandResult run = test_support::run_command(
      {"/usr/bin/timeout", limit, program_.string(), folder.string(), "--output", (folder / "out").string()},
      program_.parent_path());
  const std::string said = plain(run.out + run.err);
  EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << said.substr(0, 2000);
  for (const std::string name : {"folder.dat", "pipe.dat"}) {
    // The full path is part of the expected text, so each of the two entries must have its own
    // message, ending with the note that the run goes on.
    EXPECT_NE(said.find((folder / name).string() + "\" isn't a regular file, so it can't be read as a DAT file. "
                                                   "Skipping file..."),
              std::string::npos)
        << said.substr(0, 3000);
  }
  // The DAT beside them is processed.
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(folder / "out")) written.push_back(entry.path());
  // One file only: the good DAT's output. The title name is then looked for in it, to show that it
  // came from that DAT.
  ASSERT_EQ(written.size(), 1U) << said.substr(0, 3000);
  EXPECT_NE(test_support::read_file(written[0]).find("Game A (USA)"), std::string::npos);
}

TEST_F(HostileInputTest, HeaderTextReachesTheConsoleWithoutItsControlCharacters) {
  struct Case {
    std::string label;
    std::string raw;    // in the header
    std::string shown;  // what the console shows of it, after plain()
  };
  const std::vector<Case> cases = {
      {"escape sequence", "Desc\x1b]0;pwned\x07", "Desc]0;pwned"},
      {"C1 control sequence introducer",
       "Au\xc2\x9b"
       "2J",
       "Au\\u009b2J"},
      {"delete", "u\x7frl", "u\\x7frl"},
      {"next line", "1\xc2\x85", "1\\u0085"},
  };
  // Written out by hand because logiqx() has no author or url, and each of the four fields has to
  // carry a control character of its own.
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
    // Searches the raw stream, since plain() would remove escape sequences and hide a failure. The
    // escape byte is looked for together with "]", because the program's own colour codes contain
    // it too.
    EXPECT_EQ(run.err.find(raw), std::string::npos) << plain(run.err).substr(0, 2000);
  }
  const std::string said = plain(run.err);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The readable rest of each field must still be shown, so dropping a whole field because of
    // one control character would fail.
    EXPECT_NE(said.find(c.shown), std::string::npos) << said.substr(0, 2000);
  }
}

}  // namespace
