#include "modules/dat/parse_dat.hpp"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/constants.hpp"
#include "console_capture.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::fixtures_dir;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

const std::vector<std::string> TITLE_TAGS = {"game", "machine"};

Config header_config() {
  Config config;
  config.sanitized_characters = SANITIZED_CHARACTERS;
  config.reserved_filenames = RESERVED_FILENAMES;
  config.dat_file_tags = {"Parent-Clone", "Retool", "Headered", "Headerless", "Decrypted", "Encrypted",
                          "Private",      "Digital", "Aftermarket", R"(\d{8}-\d{6})"};
  return config;
}

fs::path fixture(const std::string& name) { return fixtures_dir() / "dat" / name; }

Dat read_header(const fs::path& path) {
  testing::internal::CaptureStderr();
  Dat dat = get_dat_header(path, Dat{}, header_config());
  testing::internal::GetCapturedStderr();
  return dat;
}

// A small Logiqx file around the given header lines.
std::string logiqx_with_header(const std::string& header_lines) {
  return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n" + header_lines +
         "\t</header>\n\t<game name=\"A (USA)\">\n\t\t<rom name=\"a.bin\" size=\"1\" crc=\"01234567\"/>\n"
         "\t</game>\n</datafile>\n";
}

std::vector<std::string> names_of(const std::vector<TitleData>& titles) {
  std::vector<std::string> names;
  for (const auto& title : titles) names.push_back(title.name);
  return names;
}

const TitleData& title_named(const std::vector<TitleData>& titles, const std::string& name) {
  auto found = std::find_if(titles.begin(), titles.end(), [&](const TitleData& t) { return t.name == name; });
  if (found == titles.end()) throw std::runtime_error("no title " + name);
  return *found;
}

// --- format detection ----------------------------------------------------------------------

TEST(DatFormat, FirstLineDecidesTheFormat) {
  struct Case {
    std::string label;
    std::string contents;
    bool clrmamepro;
    bool end;
  };
  const std::string header = "\t<header>\n\t\t<name>N</name>\n\t</header>\n";
  const std::vector<Case> cases = {
      {"clrmamepro with spaces", "  clrmamepro (  \n\tname \"N\"\n)\n", true, false},
      {"xml declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<datafile>\n" + header + "</datafile>\n",
       false, false},
      {"doctype first", "<!DOCTYPE datafile PUBLIC \"x\" \"y\">\n<datafile>\n" + header + "</datafile>\n", false,
       false},
      {"bare datafile tag first", "<datafile>\n" + header + "</datafile>\n", false, true},
      {"plain text", "This is a shopping list.\nEggs\n</header>\n", false, true},
      {"empty file", "", false, true},
      {"logiqx without header end", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>N</name>\n", false,
       true},
      {"header end but no lines", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t</header>\n</datafile>\n",
       false, true},
      {"header start tag with attributes", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header id=\"1\">\n" +
                                               std::string("\t\t<name>N</name>\n\t</header>\n</datafile>\n"),
       false, true},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "input.dat", c.contents);
    Dat dat = read_header(dir / "input.dat");
    EXPECT_EQ(dat.is_clrmamepro, c.clrmamepro);
    EXPECT_EQ(dat.end, c.end);
    if (c.end) {
      EXPECT_EQ(dat.name, "Unknown");
      EXPECT_EQ(dat.search_name, "");
    }
  }
}

TEST(DatFormat, ClrMameProMessageIsSilencedForTheWindowApplication) {
  UserInput gui_input;
  testing::internal::CaptureStderr();
  get_dat_header(fixture("header_clrmamepro.dat"), Dat{}, header_config(), &gui_input);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  get_dat_header(fixture("header_clrmamepro.dat"), Dat{}, header_config());
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("• Checking DAT file format... file is a CLRMAMEPro DAT file."), std::string::npos);
  EXPECT_EQ(printed.rfind("\x1bM\x1b[2K", 0), 0u) << "printed in place of the previous line";
}

TEST(DatFormat, MissingFileRaisesWithTheSystemMessage) {
  TempDir dir;
  try {
    get_dat_header(dir / "absent.dat", Dat{}, header_config());
    FAIL() << "no error raised";
  } catch (const DatFileError& error) {
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("absent.dat"), std::string::npos);
  }
  EXPECT_THROW(get_logiqx_titles(dir / "absent.dat", TITLE_TAGS), DatFileError);
  EXPECT_THROW(get_clrmamepro_titles(dir / "absent.dat", Dat{}), DatFileError);
  EXPECT_THROW(get_dat_header(dir.path(), Dat{}, header_config()), DatFileError);
}

// --- Logiqx header -------------------------------------------------------------------------

TEST(LogiqxHeader, LinesKeepTheirIndentationAndEndInOneLineFeed) {
  std::vector<std::string> lines = get_logiqx_header(fixture("header_logiqx.dat"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front(), "\t\t<id>49</id>\n");
  EXPECT_EQ(lines[2], "\t\t<description/>\n") << "the blank line after the name is dropped";
  EXPECT_EQ(lines[8], "\t\t<comment>Spread over\n");
  EXPECT_EQ(lines[9], "\t\ttwo lines</comment>\n");
  EXPECT_EQ(lines.back(), "\t\t<romvault header=\"No-Intro_GB.xml\">Entr&#233;e</romvault>");
}

TEST(LogiqxHeader, HeaderTextRunsFromTheWhiteSpaceBeforeEachTag) {
  // The header text runs from where \s*?<header first matches to where \n*\s*?</header first
  // matches; the reader finds those places without running the expressions (whose time grows
  // with the square of a run of white space), and must find the same ones whatever the white space.
  const auto expected = [](const std::string& file) {
    static const Pattern start(R"(\s*?<header)");
    static const Pattern end(R"(\n*\s*?</header)");
    std::string text = file.substr(0, file.find("</header>") + 9);
    const auto start_match = start.search(text);
    const auto end_match = end.search(text);
    if (start_match && end_match)
      text = start_match->start() <= end_match->start()
                 ? text.substr(start_match->start(), end_match->start() - start_match->start())
                 : std::string();
    std::vector<std::string> lines;
    for (std::string piece : Text::split(text, "\n")) {
      std::replace(piece.begin(), piece.end(), '\r', '\n');
      if (piece.find('\n') == std::string::npos) piece += '\n';
      if (Text::strip(piece).empty()) continue;
      lines.push_back(std::move(piece));
    }
    if (!lines.empty()) lines.back().pop_back();
    const auto header = std::find_if(
        lines.begin(), lines.end(), [](const std::string& line) { return line.find("<header>") != std::string::npos; });
    return header == lines.end() ? std::vector<std::string>() : std::vector<std::string>(header + 1, lines.end());
  };
  const std::string nbsp = "\xc2\xa0", em_space = "\xe2\x80\x83", next_line = "\xc2\x85", ideographic = "\xe3\x80\x80";
  const std::string cases[] = {
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>N</name>\n\t</header>\n</datafile>\n",
      "<?xml version=\"1.0\"?>\r\n<datafile>\r\n\t<header>\r\n\t\t<name>N</name>\r\n\t</header>\r\n</datafile>\r\n",
      "<?xml version=\"1.0\"?>\n<datafile>\n" + nbsp + em_space + "<header>\n<name>N</name>\n" + next_line +
          ideographic + " </header>\n",
      "<?xml version=\"1.0\"?>\n<datafile>\n \v\f<header>\n<name>N</name>\n\x1c\x1d</header>\n",
      "<?xml version=\"1.0\"?>\n<datafile>\n<header>\n<name>N</name>\n<name>M</name></header>\n",
      "<?xml version=\"1.0\"?>\n<datafile>\n</header >\n<header>\n<name>N</name>\n</header>\n",
      "<?xml version=\"1.0\"?>\n<datafile>\n<headers>\n<header>\n<name>N</name>\n</header>\n",
      "<?xml version=\"1.0\"?>\n<datafile>\n" + std::string(2'000, '\t') + "<header>\n<name>N</name>\n" +
          std::string(2'000, ' ') + "</header>\n",
  };
  TempDir dir;
  for (const std::string& c : cases) {
    SCOPED_TRACE(Text::printable(c.substr(0, 120)));
    write_file(dir / "in.dat", c);
    EXPECT_EQ(get_logiqx_header(dir / "in.dat"), expected(c));
  }
}

TEST(DatFormat, SpecialFilesAreNeverRead) {
  // A device may never end and a pipe never answer: the readers refuse them without reading.
  TempDir dir;
  write_file(dir / "plain.dat", logiqx_with_header("\t\t<name>N</name>\n"));
  const fs::path pipe = dir / "pipe.dat";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    bool special;
  };
  const Case cases[] = {{dir / "plain.dat", false}, {dir / "missing.dat", false}, {"/dev/zero", true},
                        {pipe, true}, {dir.path(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(is_special_file(c.path), c.special);
    if (!c.special) continue;
    EXPECT_THROW(get_dat_header(c.path, Dat{}, header_config()), DatFileError);
    EXPECT_THROW(get_clrmamepro_titles(c.path, Dat{}), DatFileError);
    EXPECT_THROW(get_logiqx_titles(c.path, TITLE_TAGS), DatFileError);
  }
}

TEST(LogiqxHeader, CrLfFileGivesTheSameHeaderAsLf) {
  std::string lf = read_file(fixture("header_logiqx.dat"));
  TempDir dir;
  write_file(dir / "crlf.dat", Text::replace_all(lf, "\n", "\r\n"));
  Dat from_lf = read_header(fixture("header_logiqx.dat"));
  Dat from_crlf = read_header(dir / "crlf.dat");
  EXPECT_EQ(from_crlf.original_header, from_lf.original_header);
  EXPECT_EQ(from_crlf.name, from_lf.name);
  EXPECT_EQ(from_crlf.comment, from_lf.comment);
  EXPECT_EQ(from_crlf.author, from_lf.author);
  EXPECT_EQ(from_crlf.dat_manager_directives, from_lf.dat_manager_directives);
  EXPECT_EQ(from_crlf.search_name, from_lf.search_name);
}

TEST(LogiqxHeader, FieldsAreReadLenientlyAndCleaned) {
  Dat dat = read_header(fixture("header_logiqx.dat"));
  EXPECT_FALSE(dat.end);
  EXPECT_FALSE(dat.is_clrmamepro);
  // "&amp;amp;" reads as "&amp;", which the clean-up turns into "&".
  EXPECT_EQ(dat.name, "Nintendo - Game Boy & Friends (Parent-Clone)");
  EXPECT_EQ(dat.description, "Unknown") << "an empty description";
  EXPECT_EQ(dat.version, "20240812-071503");
  EXPECT_EQ(dat.author, "aci68, Bend3r & Co, Café équipe") << "character references and HTML entities";
  EXPECT_EQ(dat.homepage, "No-Intro");
  EXPECT_EQ(dat.url, "https://www.no-intro.org");
  EXPECT_EQ(dat.comment, "Spread over") << "only the first line of a multi-line element";
  EXPECT_EQ(dat.pellix, "");
  EXPECT_EQ(dat.clrmamepro_category, "");
  EXPECT_EQ(dat.search_name, "Nintendo - Game Boy & Friends (No-Intro)");
  EXPECT_EQ(dat.datafile_tag,
            "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"https://datomatic.no-intro.org/stuff "
            "https://datomatic.no-intro.org/stuff/schema_nointro_datfile_v3.xsd\">");
}

TEST(LogiqxHeader, DatManagerDirectivesAreKeptAsHtml) {
  Dat dat = read_header(fixture("header_logiqx.dat"));
  EXPECT_EQ(dat.dat_manager_directives,
            (std::vector<std::string>{"<clrmamepro forcenodump=\"required\"></clrmamepro>",
                                      "<romvault header=\"No-Intro_GB.xml\">Entr&#233;e</romvault>"}));
}

TEST(LogiqxHeader, DirectiveLosesNamespacedAttributesAndUnusedDeclarations) {
  TempDir dir;
  write_file(dir / "ns.dat",
             logiqx_with_header("\t\t<name>N</name>\n\t\t<romcenter xmlns:rc=\"urn:rc\" xmlns:un=\"urn:un\" "
                                "rc:plugin=\"arcade.dll\" version=\"3\"/>\n"));
  Dat dat = read_header(dir / "ns.dat");
  ASSERT_EQ(dat.dat_manager_directives.size(), 1u);
  EXPECT_EQ(dat.dat_manager_directives[0], "<romcenter version=\"3\"></romcenter>");
}

TEST(LogiqxHeader, DirectiveKeepsOnlyPrefixesTheDatafileTagBinds) {
  // A directive is written below the datafile tag, apart from its line's own declarations: a
  // prefix bound by neither would make the output DAT's header refused by namespace-aware readers.
  struct Case {
    std::string label;
    std::string datafile_tag;
    std::string directive;
  };
  const std::vector<Case> cases = {
      {"bound by nothing", "<datafile>", "<clrmamepro b=\"2\"></clrmamepro>"},
      {"bound by the datafile tag", "<datafile xmlns:p=\"urn:p\">", "<clrmamepro p:a=\"1\" b=\"2\"></clrmamepro>"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "ns.dat", "<?xml version=\"1.0\"?>\n" + c.datafile_tag +
                                   "\n\t<header>\n\t\t<name>N</name>\n\t\t<clrmamepro p:a=\"1\" b=\"2\"/>\n\t</header>\n"
                                   "\t<game name=\"A (USA)\">\n\t\t<rom name=\"a.bin\" size=\"1\" crc=\"01234567\"/>\n"
                                   "\t</game>\n</datafile>\n");
    Dat dat = read_header(dir / "ns.dat");
    EXPECT_EQ(dat.dat_manager_directives, std::vector<std::string>{c.directive});
  }
}

TEST(LogiqxHeader, MalformedLinesNeverStopTheReading) {
  TempDir dir;
  write_file(dir / "bad.dat", logiqx_with_header("\t\t<name>Tom & Jerry <b>Deluxe</b></name>\n"
                                                 "\t\t</description>\n"
                                                 "\t\tloose text\n"
                                                 "\t\t<version>1.0<version>\n"
                                                 "\t\t<author>One</author><author>Two</author>\n"
                                                 "\t\t<author>Last</author>\n"
                                                 "\t\t<homepage></homepage>\n"
                                                 "\t\t<date>2024</date>\n"));
  Dat dat = read_header(dir / "bad.dat");
  EXPECT_FALSE(dat.end);
  EXPECT_EQ(dat.name, "Tom & Jerry ") << "the text before the first child element";
  EXPECT_EQ(dat.description, "Unknown");
  EXPECT_EQ(dat.version, "1.0");
  EXPECT_EQ(dat.author, "Last") << "a line with two elements is no element; the last one wins";
  EXPECT_EQ(dat.homepage, "Unknown");
}

TEST(LogiqxHeader, CreatorMarkerCountsAsProcessedAndItsSuffixLeavesTheName) {
  Dat dat = read_header(fixture("header_processed.dat"));
  EXPECT_EQ(dat.pellix, "Created by Pellix 2.4.9");
  EXPECT_EQ(dat.name, "Sega - Game Gear (Europe)") << "only the suffix goes; the region tag stays";
  EXPECT_EQ(dat.description, "Sega - Game Gear (Europe) (Pellix)");

  TempDir dir;
  write_file(dir / "empty_marker.dat", logiqx_with_header("\t\t<name>N (Pellix 2.4.9 beta)</name>\n\t\t<pellix/>\n"));
  Dat empty = read_header(dir / "empty_marker.dat");
  EXPECT_EQ(empty.pellix, "Unknown") << "an empty marker still marks the DAT";
  EXPECT_EQ(empty.name, "N");

  write_file(dir / "unmarked.dat", logiqx_with_header("\t\t<name>N</name>\n"));
  EXPECT_EQ(read_header(dir / "unmarked.dat").pellix, "");
}

TEST(LogiqxHeader, DatafileTagDefaultsWhenTheFileHasNone) {
  TempDir dir;
  write_file(dir / "no_datafile.dat", "<?xml version=\"1.0\"?>\n<root>\n\t<header>\n\t\t<name>N</name>\n"
                                      "\t</header>\n</root>\n");
  EXPECT_EQ(read_header(dir / "no_datafile.dat").datafile_tag, "<datafile>");
  EXPECT_EQ(read_header(fixture("header_processed.dat")).datafile_tag, "<datafile>");
}

TEST(LogiqxHeader, DatafileTagIsItsStartTagWhateverSharesItsLine) {
  struct Case {
    std::string label;
    std::string before_header;  // what stands before the header's lines
    std::string expected;
  };
  const std::string ns = "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  const std::vector<Case> cases = {
      {"alone on its line", "<?xml version=\"1.0\"?>\n" + ns + "\n\t<header>\n", ns},
      {"after the XML declaration", "<?xml version=\"1.0\"?><datafile>\n\t<header>\n", "<datafile>"},
      {"before the header", "<?xml version=\"1.0\"?>\n<datafile><header>\n", "<datafile>"},
      {"declaration, tag and header on one line", "<?xml version=\"1.0\"?>" + ns + "<header>\n", ns},
      {"attributes over several lines", "<?xml version=\"1.0\"?>\n<datafile\n\tbuild=\"a > b\">\n\t<header>\n",
       "<datafile\n\tbuild=\"a > b\">"},
      {"an ill-formed tag is rebuilt by the lenient parser",
       "<?xml version=\"1.0\"?>\n<datafile build=\"R&D\" id=\"7\">\n\t<header>\n", "<datafile build=\"R\" id=\"7\">"},
      {"control character in an attribute", "<?xml version=\"1.0\"?>\n<datafile build=\"a\x01" "b\">\n\t<header>\n",
       "<datafile build=\"ab\">"},
      {"a prefix bound to nothing is left out", "<?xml version=\"1.0\"?>\n<datafile p:x=\"1\" a=\"2\">\n\t<header>\n",
       "<datafile a=\"2\">"},
      {"a prefix the tag binds stays", "<?xml version=\"1.0\"?>\n<datafile xmlns:p=\"urn:p\" p:x=\"1\">\n\t<header>\n",
       "<datafile xmlns:p=\"urn:p\" p:x=\"1\">"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "tag.dat", c.before_header + "\t\t<name>N</name>\n\t</header>\n\t<game name=\"A (USA)\">"
                                                  "<rom name=\"a\" crc=\"1\"/></game>\n</datafile>\n");
    const Dat dat = read_header(dir / "tag.dat");
    EXPECT_FALSE(dat.end);
    EXPECT_EQ(dat.name, "N");
    EXPECT_EQ(dat.datafile_tag, c.expected);
  }
}

// --- CLRMamePro header ---------------------------------------------------------------------

TEST(ClrMameProHeader, FieldsLoseTheirQuotesAndLogiqxFieldsStayUnknown) {
  Dat dat = read_header(fixture("header_clrmamepro.dat"));
  EXPECT_TRUE(dat.is_clrmamepro);
  EXPECT_FALSE(dat.end);
  EXPECT_EQ(dat.name, "Nintendo - Virtual Boy");
  EXPECT_EQ(dat.description, "Nintendo - Virtual Boy (20240101)");
  EXPECT_EQ(dat.clrmamepro_category, "Console");
  EXPECT_EQ(dat.version, "20240101");
  EXPECT_EQ(dat.author, "Aria, Bram and Cole");
  EXPECT_EQ(dat.url, "Unknown") << "the url line of a CLRMamePro header is not read";
  EXPECT_EQ(dat.homepage, "Unknown");
  EXPECT_EQ(dat.comment, "Unknown");
  EXPECT_TRUE(dat.original_header.empty());
  EXPECT_EQ(dat.datafile_tag, "<datafile>");
  EXPECT_EQ(dat.search_name, "Nintendo - Virtual Boy");
}

TEST(ClrMameProHeader, UnclosedHeaderKeepsTheInitialValues) {
  TempDir dir;
  write_file(dir / "open.dat", "clrmamepro (\n\tname \"Never Closed\"\n\tversion 1\n");
  Dat dat = read_header(dir / "open.dat");
  EXPECT_TRUE(dat.is_clrmamepro);
  EXPECT_FALSE(dat.end);
  EXPECT_EQ(dat.name, "Unknown");
  EXPECT_EQ(dat.version, "Unknown");
  // A header that never closes is a file cut short: its titles can't be read.
  try {
    get_clrmamepro_titles(dir / "open.dat", dat);
    ADD_FAILURE() << "read to the end";
  } catch (const DatReadError& error) {
    EXPECT_EQ(error.reason, "the file ends before the header is closed");
    EXPECT_EQ(error.line, 3);
  }
}

// --- name and version clean-up -------------------------------------------------------------

TEST(HeaderCleanUp, ReservedNamesAndInvalidCharacters) {
  struct Case {
    std::string name;
    std::string version;
    std::string expected_name;
    std::string expected_version;
  };
  const std::vector<Case> cases = {
      {"con", "1", "Unknown", "1"},
      {"CON", "1", "CON", "1"},
      {"com1", "lpt9", "Unknown", "Unknown"},
      {"com10", "aux", "com10", "Unknown"},
      {"nul (Pellix)", "prn", "Unknown", "Unknown"},
      {"Acme: Pocket/Handheld", "2024/08\\12", "Acme - Pocket-Handheld", "2024-08-12"},
      {"Say \"Hi\" | Bye?", "v1*", "Say 'Hi' - Bye-", "v1-"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "reserved.dat", "clrmamepro (\n\tname \"" + c.name + "\"\n\tversion " + c.version + "\n)\n");
    Dat dat = read_header(dir / "reserved.dat");
    EXPECT_EQ(dat.name, c.expected_name);
    EXPECT_EQ(dat.version, c.expected_version);
  }
}

// --- system search names -------------------------------------------------------------------

TEST(SystemSearchName, TagsSuffixesAndConvertedDiscImages) {
  struct Case {
    std::string name;
    std::string url;
    std::string homepage;
    std::string comment;
    std::string author;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Nintendo - Game Boy Advance (Parent-Clone)", "https://www.no-intro.org", "No-Intro", "", "",
       "Nintendo - Game Boy Advance (No-Intro)"},
      {"Nintendo - Nintendo Entertainment System (Headered) (Parent-Clone)", "https://www.no-intro.org", "", "", "",
       "Nintendo - Nintendo Entertainment System (No-Intro)"},
      {"Nintendo - Game Boy (20240812-071503) (Retool)", "Unknown", "Unknown", "Unknown", "Unknown",
       "Nintendo - Game Boy"},
      {"Sony - PlayStation", "http://redump.org/", "", "", "", "Sony - PlayStation (Redump)"},
      {"Sony - PlayStation 2", "", "", "Redump.org ISOs converted with NKit", "", "Sony - PlayStation 2 (Redump)"},
      {"Sega - Saturn", "", "", "", "redump.org", "Sega - Saturn (Redump)"},
      {"Arcade - CHDs (merged)", "https://example.org/MAMERedump", "", "", "", "Arcade - CHDs (merged) (MAME Redump)"},
      {"Arcade - Discs", "", "", "", "MAME Redump team", "Arcade - Discs (MAME Redump)"},
      {"Commodore - Amiga - Games", "", "TOSEC", "", "", "Commodore - Amiga - Games (TOSEC)"},
      {"Atari - ST - Demos", "https://www.tosecdev.org", "", "", "", "Atari - ST - Demos (TOSEC)"},
      {"Nintendo - GameCube - NKit RVZ [zstd-19-128k] (Parent-Clone)", "http://redump.org/", "", "", "",
       "Nintendo - GameCube (Redump)"},
      {"Nintendo - Wii - NKit GCZ", "", "", "", "", "Nintendo - Wii (Redump)"},
      {"Nintendo - Wii U - WUX", "", "", "", "", "Nintendo - Wii U (Redump)"},
      {"Nintendo - Wii U - NASOS", "", "", "", "", "Nintendo - Wii (Redump)"},
      {"Bandai - WonderSwan", "https://example.org", "Someone", "A comment", "Someone", "Bandai - WonderSwan"},
      {"Sharp - X68000 (parent-clone)", "NO-INTRO", "tosec", "redump.org ISOs converted", "Tosec",
       "Sharp - X68000 (parent-clone)"},
  };
  const Config config = header_config();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_system_name(c.name, config, c.url, c.homepage, c.comment, c.author), c.expected);
  }
  EXPECT_EQ(format_system_name("Nintendo - Game Boy (Parent-Clone)", config), "Nintendo - Game Boy");
}

TEST(SystemSearchName, FollowsTheTagListOfTheSettings) {
  Config config = header_config();
  config.dat_file_tags = {"Beta Set"};
  EXPECT_EQ(format_system_name("System (Beta Set) (Parent-Clone)", config), "System (Parent-Clone)");
  config.dat_file_tags = {"Parent-Clone"};
  EXPECT_EQ(format_system_name("System (Beta Set) (Parent-Clone)", config), "System (Beta Set)");
}

// --- quotes, lenient parser, namespaces ----------------------------------------------------

TEST(ReplaceQuotes, RemovesOnePairOfSurroundingQuotes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {{"\"Astro Courier\"", "Astro Courier"}, {"\"\"nested\"\"", "\"nested\""},
                                   {"\"open", "\"open"},                   {"close\"", "close\""},
                                   {"\"", "\""},                           {"\"\"", ""},
                                   {"plain", "plain"},                     {"\"a\nb\"", "\"a\nb\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(replace_quotes(c.text), c.expected);
  }
}

TEST(LenientParser, RecoversAndDropsCommentsAndInstructions) {
  XmlParser parser = define_xml_parser();
  EXPECT_TRUE(parser.options() & XML_PARSE_RECOVER);
  EXPECT_TRUE(parser.options() & XML_PARSE_NONET);
  EXPECT_FALSE(parser.options() & XML_PARSE_NOENT);
  EXPECT_FALSE(parser.options() & XML_PARSE_DTDLOAD);

  XmlDocument document = parser.parse("<a>one<!-- note --><?pi x?><![CDATA[ <two> ]]><b>three</a>");
  ASSERT_TRUE(document);
  xmlNode* root = xmlDocGetRootElement(document.get());
  int comments = 0;
  for (xmlNode* child = root->children; child; child = child->next)
    if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE) ++comments;
  EXPECT_EQ(comments, 0);
  xmlChar* text = xmlNodeGetContent(root);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "one <two> three");
  xmlFree(text);

  EXPECT_FALSE(parser.parse("</only-an-end-tag>"));
  EXPECT_FALSE(parser.parse(""));
}

TEST(LenientParser, NeverReadsExternalEntities) {
  TempDir dir;
  write_file(dir / "secret.txt", "SECRET");
  std::string uri = "file://" + (dir / "secret.txt").string();
  XmlDocument document = define_xml_parser().parse("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + uri + "\">]><a>x&e;y</a>");
  ASSERT_TRUE(document);
  xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(document.get()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)).find("SECRET"), std::string::npos);
  xmlFree(text);
}

TEST(CleanNamespaces, DropsNamespacedAttributesAndUnusedDeclarations) {
  XmlDocument document = define_xml_parser().parse(
      "<x:top xmlns:x=\"urn:x\" xmlns:y=\"urn:y\" xmlns:z=\"urn:z\" y:gone=\"1\" kept=\"2\">"
      "<inner xmlns:w=\"urn:w\" z:stays=\"3\"/></x:top>");
  ASSERT_TRUE(document);
  xmlNode* root = clean_namespaces(xmlDocGetRootElement(document.get()));
  std::vector<std::string> declared;
  for (xmlNs* ns = root->nsDef; ns; ns = ns->next) declared.emplace_back(reinterpret_cast<const char*>(ns->prefix));
  EXPECT_EQ(declared, (std::vector<std::string>{"x", "z"})) << "x names the element, z an inner attribute";
  EXPECT_EQ(xmlHasProp(root, reinterpret_cast<const xmlChar*>("gone")), nullptr);
  EXPECT_NE(xmlHasProp(root, reinterpret_cast<const xmlChar*>("kept")), nullptr);
  xmlNode* inner = root->children;
  EXPECT_EQ(inner->nsDef, nullptr) << "the unused w declaration of the inner element";
  EXPECT_NE(inner->properties, nullptr) << "only the element's own namespaced attributes go";
}

// --- Logiqx titles -------------------------------------------------------------------------

TEST(LogiqxTitles, TitleFieldsAttributesAndFiles) {
  std::vector<TitleData> titles = get_logiqx_titles(fixture("titles_logiqx.dat"), TITLE_TAGS);
  EXPECT_EQ(names_of(titles),
            (std::vector<std::string>{"Bramble Knights (USA, Europe) (En,Fr,De)", "Pocket System BIOS (World)",
                                      "Deep Tide (Japan) (Proto)", "Deep Tide (Japan) (Proto)"}))
      << "no title without a name or without a file with a digest; same-named titles stay";

  const TitleData& game = titles[0];
  EXPECT_EQ(game.tag_name, "game");
  EXPECT_EQ(game.description, "Bramble Knights (USA, Europe) (En,Fr,De)") << "the first description";
  EXPECT_EQ(game.categories, (std::set<std::string>{"Demos", "Games"}));
  EXPECT_EQ(game.tag_attribs, (TagAttribs{{"id", "0042"}, {"status", "verified"}}));
  ASSERT_EQ(game.files.size(), 2u);
  FileDetails rom;
  rom.name = "Bramble Knights (USA, Europe) (En,Fr,De).pks";
  rom.size = "524288";
  rom.crc = "1B2C3D4E";
  rom.md5 = "AA112233445566778899AABBCCDDEEFF";
  rom.type = "rom";
  EXPECT_EQ(game.files[0], rom) << "values as written, before any lower-casing";
  FileDetails disk;
  disk.name = "Bramble Knights (Track 2)";
  disk.sha1 = "BB112233445566778899AABBCCDDEEFF00112233";
  disk.type = "disk";
  disk.mia = "yes";
  disk.header = "No-Intro_PKS.xml";
  EXPECT_EQ(game.files[1], disk);

  const TitleData& bios = titles[1];
  EXPECT_EQ(bios.tag_name, "machine");
  EXPECT_EQ(bios.description, "") << "an empty description";
  EXPECT_TRUE(bios.categories.empty());
  EXPECT_EQ(bios.files.at(0).sha256, "cc112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
}

TEST(LogiqxTitles, UnrecognisedChildrenAreAsciiXml) {
  std::vector<TitleData> titles = get_logiqx_titles(fixture("titles_logiqx.dat"), TITLE_TAGS);
  EXPECT_EQ(titles.at(0).unrecognized_children,
            (std::vector<std::string>{
                "<video screen=\"raster\" orientation=\"vertical\" width=\"160\"/>",
                "<trurip><publisher>Caff&#232; &amp; S&#246;hne &lt;GmbH&gt;</publisher>cut &lt;here&gt;</trurip>"}))
      << "release children are dropped; CDATA becomes text; comments go";
  EXPECT_TRUE(titles.at(1).unrecognized_children.empty());
}

TEST(LogiqxTitles, OnlyTheRequestedElementNamesAreTitles) {
  std::vector<TitleData> games = get_logiqx_titles(fixture("titles_logiqx.dat"), {"game"});
  EXPECT_EQ(games.size(), 3u);
  EXPECT_TRUE(std::none_of(games.begin(), games.end(), [](const TitleData& t) { return t.tag_name == "machine"; }));
}

TEST(LogiqxTitles, NestedAndNamespacedElements) {
  TempDir dir;
  write_file(dir / "nested.dat",
             "<?xml version=\"1.0\"?>\n<datafile xmlns:o=\"urn:other\">\n<header><name>N</name></header>\n"
             "<group><game name=\"Inside (USA)\"><rom name=\"i\" crc=\"1\"/></game></group>\n"
             "<o:game name=\"Other (USA)\"><rom name=\"o\" crc=\"2\"/></o:game>\n"
             "<game name=\"Ns (USA)\" o:flag=\"x\"><o:note>hi</o:note><rom name=\"n\" crc=\"3\"/></game>\n"
             "</datafile>\n");
  std::vector<TitleData> titles = get_logiqx_titles(dir / "nested.dat", TITLE_TAGS);
  EXPECT_EQ(names_of(titles), (std::vector<std::string>{"Inside (USA)", "Ns (USA)"}));
  EXPECT_EQ(titles.at(1).tag_attribs, (TagAttribs{{"o:flag", "x"}}));
  ASSERT_EQ(titles.at(1).unrecognized_children.size(), 1u);
  EXPECT_NE(titles.at(1).unrecognized_children[0].find(">hi</o:note>"), std::string::npos);
}

TEST(LogiqxTitles, KeptAttributesAndChildrenKeepTheDeclarationsTheyUse) {
  // The title is written apart from the elements that declared its prefixes: what it keeps is
  // declared on it again, unless the datafile tag (written as read) binds the prefix the same
  // way. A prefix the input never bound cannot be declared, so what carries one is not kept.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const auto file = [&](const std::string& root, const std::string& title) {
    return "<?xml version=\"1.0\"?>\n" + root + "\n<header><name>N</name></header>\n" + title + "\n</datafile>\n";
  };
  struct Case {
    std::string label;
    std::string contents;
    TagAttribs attributes;
    std::vector<std::string> children;
  };
  const std::vector<Case> cases = {
      {"declared on the title",
       file("<datafile>", "<game name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\"><p:extra>x</p:extra>" + rom + "</game>"),
       {{"xmlns:p", "urn:p"}, {"p:id", "1"}},
       {"<p:extra>x</p:extra>"}},
      {"used by a child only",
       file("<datafile>", "<game name=\"A (USA)\" xmlns:q=\"urn:q\" xmlns:n=\"urn:unused\"><x q:a=\"1\"/>" + rom +
                              "</game>"),
       {{"xmlns:q", "urn:q"}},
       {"<x q:a=\"1\"/>"}},
      {"declared on the datafile tag", file("<datafile xmlns:p=\"urn:p\">",
                                            "<game name=\"A (USA)\" p:id=\"1\"><p:extra>x</p:extra>" + rom + "</game>"),
       {{"p:id", "1"}},
       {"<p:extra>x</p:extra>"}},
      {"declared again the same way on the title",
       file("<datafile xmlns:p=\"urn:p\">", "<game name=\"A (USA)\" xmlns:p=\"urn:p\" p:id=\"1\">" + rom + "</game>"),
       {{"p:id", "1"}},
       {}},
      {"the title binds the datafile tag's prefix elsewhere",
       file("<datafile xmlns:p=\"urn:p\">",
            "<game name=\"A (USA)\" xmlns:p=\"urn:other\" p:id=\"1\">" + rom + "</game>"),
       {{"xmlns:p", "urn:other"}, {"p:id", "1"}},
       {}},
      {"declared on an element around the title",
       file("<datafile>", "<group xmlns:g=\"urn:g\"><game name=\"A (USA)\" g:v=\"1\"><g:w/>" + rom + "</game></group>"),
       {{"xmlns:g", "urn:g"}, {"g:v", "1"}},
       {"<g:w/>"}},
      {"a root that is no datafile element",
       "<?xml version=\"1.0\"?>\n<set xmlns:p=\"urn:p\"><game name=\"A (USA)\" p:id=\"1\">" + rom + "</game></set>\n",
       {{"xmlns:p", "urn:p"}, {"p:id", "1"}},
       {}},
      {"a child that declares its own, default namespace included",
       file("<datafile>", "<game name=\"A (USA)\"><x xmlns=\"urn:d\"><y/></x><s:k xmlns:s=\"urn:s\"><s:l/></s:k>" + rom +
                              "</game>"),
       {},
       {"<x xmlns=\"urn:d\"><y/></x>", "<s:k xmlns:s=\"urn:s\"><s:l/></s:k>"}},
      {"the xml prefix needs no declaration",
       file("<datafile>", "<game name=\"A (USA)\" xml:lang=\"en\">" + rom + "</game>"),
       {{"xml:lang", "en"}},
       {}},
      {"prefixes bound to nothing",
       file("<datafile>", "<game name=\"A (USA)\" u:id=\"2\" id=\"3\"><u:extra>z</u:extra><x u:a=\"1\" b=\"2\"><u:y/>t</x>" +
                              rom + "</game>"),
       {{"id", "3"}},
       {"<x b=\"2\">t</x>"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    for (const bool through_tree : {false, true}) {
      SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
      std::vector<TitleData> titles;
      test_support::PlainConsoleCapture capture;
      const TitleSink sink = [&](TitleData&& title) { titles.push_back(std::move(title)); };
      if (through_tree) {
        read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, sink);
      } else {
        read_logiqx_titles(dir / "in.dat", TITLE_TAGS, sink);
      }
      ASSERT_EQ(titles.size(), 1u);
      EXPECT_EQ(titles[0].tag_attribs, c.attributes);
      EXPECT_EQ(titles[0].unrecognized_children, c.children);
    }
  }
}

TEST(LogiqxTitles, MalformedXmlKeepsItsTitlesAndATruncatedFileIsRefused) {
  // The fixture is cut short inside its last title: the titles before the cut are no whole DAT.
  const fs::path truncated = fixture("titles_malformed.dat");
  const std::string contents = read_file(truncated);
  try {
    get_logiqx_titles(truncated, TITLE_TAGS);
    ADD_FAILURE() << "read to the end";
  } catch (const DatReadError& error) {
    EXPECT_EQ(error.reason, "the file ends before its root element is closed");
    EXPECT_EQ(error.line, static_cast<long>(std::count(contents.begin(), contents.end(), '\n')) + 1);
  }
  // Completed, it keeps every title the faults leave readable.
  TempDir dir;
  ASSERT_TRUE(contents.ends_with("size=\"262\n"));
  write_file(dir / "completed.dat",
             contents.substr(0, contents.size() - 1) + "144\" crc=\"0000000a\"/>\n\t</game>\n</datafile>\n");
  std::vector<TitleData> titles = get_logiqx_titles(dir / "completed.dat", TITLE_TAGS);
  EXPECT_EQ(names_of(titles), (std::vector<std::string>{"Echo Garden (World)", "Frostline  Hockey (USA) (Unl)",
                                                        "Moss & Marrow (USA)", "Nimbus Pinball (Korea)",
                                                        "Orbit Chefs (Europe)", "Truncated (USA)"}));
  // After the first error, entity references in text must still come through.
  EXPECT_EQ(title_named(titles, "Moss & Marrow (USA)").description, "Moss & Marrow (USA)");
  EXPECT_EQ(title_named(titles, "Orbit Chefs (Europe)").description, "Orbit Chefs & Co");
}

TEST(LogiqxTitles, DeclaredEncodingIsIgnored) {
  // The fixture declares ISO-8859-1 but is UTF-8, as DAT files are.
  std::vector<TitleData> titles = get_logiqx_titles(fixture("titles_logiqx.dat"), TITLE_TAGS);
  EXPECT_NE(titles.at(0).unrecognized_children.at(1).find("Caff&#232;"), std::string::npos);
}

TEST(FastXmlIter, HoldsOneTitleAndThePathAboveIt) {
  TempDir dir;
  std::string contents = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n";
  for (int i = 0; i < 200; ++i)
    contents += "<game name=\"G" + std::to_string(i) + "\"><description>D</description><rom name=\"r\" crc=\"" +
                std::to_string(i) + "\"/></game>\n";
  contents += "</datafile>\n";
  write_file(dir / "many.dat", contents);

  int reported = 0;
  std::size_t most_earlier_siblings = 0;
  bool earlier_sibling_kept_contents = false;
  fast_xml_iter({dir / "many.dat", {"game"}}, [&](xmlNode* element) {
    ++reported;
    std::size_t earlier = 0;
    for (xmlNode* sibling = element->prev; sibling; sibling = sibling->prev) {
      ++earlier;
      bool earlier_title = sibling->type == XML_ELEMENT_NODE && xmlStrEqual(sibling->name, element->name);
      if (earlier_title && (sibling->children || sibling->properties)) earlier_sibling_kept_contents = true;
    }
    most_earlier_siblings = std::max(most_earlier_siblings, earlier);
    EXPECT_EQ(element->parent->prev, nullptr) << "nothing stays before the root";
  });
  EXPECT_EQ(reported, 200);
  EXPECT_LE(most_earlier_siblings, 1u) << "only the previous, cleared title (or the header) may remain";
  EXPECT_FALSE(earlier_sibling_kept_contents);
}

TEST(FastXmlIter, ErrorOfTheCallbackStopsTheParse) {
  int reported = 0;
  EXPECT_THROW(fast_xml_iter({fixture("titles_malformed.dat"), {"game"}},
                             [&](xmlNode*) {
                               if (++reported == 2) throw std::runtime_error("stop");
                             }),
               std::runtime_error);
  EXPECT_EQ(reported, 2);
}

TEST(LogiqxTitles, ReadingThatStopsBeforeTheEndIsAnError) {
  // Titles after the place where the parser stops would be lost: such a file is refused with
  // the reason and the line, while faults the parser reads past keep every title it makes out.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const auto game = [&](const std::string& name, const std::string& inside = "") {
    return "<game name=\"" + name + "\">" + inside + rom + "</game>\n";
  };
  const std::string start = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n";
  const std::string later = game("Later (USA)") + "</datafile>\n";
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<x>";
  for (int i = 0; i < 257; ++i) deep += "</x>";
  std::string shallow;
  for (int i = 0; i < 250; ++i) shallow += "<x>";
  for (int i = 0; i < 250; ++i) shallow += "</x>";
  struct Case {
    std::string label;
    std::string contents;
    std::string reason;  // empty: read to the end
    long line;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"nesting within the limit", start + game("A (USA)", shallow) + later, "", 0, {"A (USA)", "Later (USA)"}},
      {"nesting beyond the limit", start + game("A (USA)") + game("B (USA)", deep) + later,
       "elements are nested more than 256 levels deep", 5, {}},
      {"text beyond the limit",
       start + game("A (USA)") + game("B (USA)", "<description>" + std::string(10'000'001, 'd') + "</description>") +
           later,
       "a text is longer than 10,000,000 bytes", 5, {}},
      // The parser reads on after this one, but the title is lost all the same.
      {"attribute value beyond the limit", start + game("A (USA)") + game(std::string(10'000'001, 'n')) + later,
       "an attribute value is longer than 10,000,000 bytes", 5, {}},
      // With recovery on, a file cut short reads as a smaller DAT; only the root left open tells.
      {"a file cut short inside a title", start + game("A (USA)") + "<game name=\"B (USA)\"><rom na",
       "the file ends before its root element is closed", 5, {}},
      {"a file cut short between titles", start + game("A (USA)") + game("B (USA)"),
       "the file ends before its root element is closed", 5, {}},
      {"a file cut short after its header", start, "the file ends before its root element is closed", 3, {}},
      // The parser closes an element at any end tag; here none is left to lose.
      {"a file cut short inside the root's end tag", start + game("A (USA)") + "</datafi", "", 0, {"A (USA)"}},
      {"text after the root element is no title", start + game("A (USA)") + "</datafile>\nrubbish<game/>\n", "", 0,
       {"A (USA)"}},
      {"mismatched tags are read past", start + game("A (USA)", "<x></y>") + later, "", 0, {"A (USA)", "Later (USA)"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    if (c.reason.empty()) {
      EXPECT_EQ(names_of(get_logiqx_titles(dir / "in.dat", TITLE_TAGS)), c.names);
      continue;
    }
    try {
      get_logiqx_titles(dir / "in.dat", TITLE_TAGS);
      ADD_FAILURE() << "read to the end";
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(error.line, c.line);
      EXPECT_EQ(std::string(error.what()), "reading stopped at line " + std::to_string(c.line) + ", where " + c.reason);
    }
  }
}

TEST(LogiqxTitles, EntitiesInAttributeValuesNeverMultiplyTheFile) {
  // Declared entities still expand in attribute values, but what they bring in is bounded by the
  // file's size; libxml2's own check on nested entities refuses the file as well.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const auto file = [&](const std::string& entities, const std::string& games) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n" + entities +
           "]>\n<datafile>\n<header><name>N</name></header>\n" + games + "</datafile>\n";
  };
  const auto game = [&](const std::string& name) { return "<game name=\"" + name + "\">" + rom + "</game>\n"; };
  std::string many_values;
  for (int i = 0; i < 100; ++i) many_values += game("G" + std::to_string(i) + " &big;");
  std::string nested = "<!ENTITY e0 \"xxxxxxxxxx\">\n";
  for (int i = 1; i < 7; ++i) {
    nested += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) nested += "&e" + std::to_string(i - 1) + ";";
    nested += "\">\n";
  }
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::string> names;  // when read to the end
    long first_line;                 // when refused: the lines where reading may stop
    long last_line;
  };
  const Case cases[] = {
      {"a declared entity", file("<!ENTITY co \"Company\">\n", game("Game &co; (USA)")), {"Game Company (USA)"}, 0, 0},
      {"declared entities within entities",
       file("<!ENTITY a \"A&b;\">\n<!ENTITY b \"B\">\n", game("&a;&a; (USA)")), {"ABAB (USA)"}, 0, 0},
      {"predefined entities and character references", file("", game("A &amp; B &#233; &lt;C&gt; (USA)")),
       {"A & B \xc3\xa9 <C> (USA)"}, 0, 0},
      // 100 values of 100 kB from a file of about 100 kB: the budget runs out within the titles.
      {"one entity in many values", file("<!ENTITY big \"" + std::string(100'000, 'x') + "\">\n", many_values), {},
       8, 105},
      {"entities nested six deep", file(nested, game("&e6;")), {}, 13, 13},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    if (!c.names.empty()) {
      EXPECT_EQ(names_of(get_logiqx_titles(dir / "in.dat", TITLE_TAGS)), c.names);
      continue;
    }
    try {
      get_logiqx_titles(dir / "in.dat", TITLE_TAGS);
      ADD_FAILURE() << "read to the end";
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, "entity references expand beyond the permitted limit");
      EXPECT_GE(error.line, c.first_line);
      EXPECT_LE(error.line, c.last_line);
    }
  }
}

TEST(LogiqxTitles, EntityRefusalGivesTheLineOfTheReference) {
  // An entity's text is parsed on its own, with lines of its own: the refusal must name the line
  // of the DAT where the reference stands, wherever that is.
  std::string entities = "<!DOCTYPE datafile [\n<!ENTITY e0 \"xxxxxxxxxx\">\n";
  for (int i = 1; i < 9; ++i) {
    entities += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) entities += "&e" + std::to_string(i - 1) + ";";
    entities += "\">\n";
  }
  entities += "]>\n";  // lines 2 to 11
  const std::string rom = "\t\t<rom name=\"r\" size=\"1\" crc=\"00000001\"/>\n";
  const auto file = [&](const std::string& header, const std::string& games) {
    return "<?xml version=\"1.0\"?>\n" + entities + "<datafile>\n\t<header>\n\t\t<name>N</name>\n" + header +
           "\t</header>\n" + games + "</datafile>\n";
  };
  const std::string first = "\t<game name=\"A (USA)\">\n" + rom + "\t</game>\n";
  struct Case {
    std::string label;
    std::string contents;
    long line;
  };
  const Case cases[] = {
      {"in a description",
       file("", first + "\t<game name=\"B (USA)\">\n\t\t<description>&e8;</description>\n" + rom + "\t</game>\n"), 21},
      {"in the header", file("\t\t<comment>\n\t\t&e8;</comment>\n", first), 17},
      {"in an unknown child",
       file("", first + first + "\t<game name=\"C (USA)\">\n\t\t<x>&e8;</x>\n" + rom + "\t</game>\n"), 24},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    for (const bool through_tree : {false, true}) {
      SCOPED_TRACE(through_tree ? "through the tree" : "plainly");
      try {
        if (through_tree) {
          read_logiqx_titles_through_tree(dir / "in.dat", TITLE_TAGS, [](TitleData&&) {});
        } else {
          read_logiqx_titles(dir / "in.dat", TITLE_TAGS, [](TitleData&&) {});
        }
        ADD_FAILURE() << "read to the end";
      } catch (const DatReadError& error) {
        EXPECT_EQ(error.reason, "entity references expand beyond the permitted limit");
        EXPECT_EQ(error.line, c.line);
      }
    }
  }
}

TEST(LogiqxTitles, NeverLoadExternalEntitiesOrDtds) {
  TempDir dir;
  const std::string secret = "SECRET-7731";
  write_file(dir / "secret.txt", secret);
  write_file(dir / "secret.dtd", "<!ENTITY leak \"" + secret + "\">\n<!ATTLIST game id CDATA \"" + secret +
                                     "\">\n<!ATTLIST rom status CDATA \"" + secret + "\">\n");
  const std::string uri = "file://" + (dir / "secret").string();
  const std::string body = "<datafile>\n<header><name>N</name></header>\n<game name=\"A (USA)\">"
                           "<description>&leak;</description><extra>&leak;</extra>"
                           "<rom name=\"r\" size=\"1\" crc=\"00000001\"/></game>\n</datafile>\n";
  const std::string doctypes[] = {
      "<!DOCTYPE datafile SYSTEM \"" + uri + ".dtd\">\n",
      "<!DOCTYPE datafile [\n<!ENTITY leak SYSTEM \"" + uri + ".txt\">\n]>\n",
      "<!DOCTYPE datafile SYSTEM \"" + uri + ".dtd\" [\n<!ENTITY leak SYSTEM \"" + uri + ".txt\">\n]>\n",
  };
  for (const std::string& doctype : doctypes) {
    SCOPED_TRACE(doctype);
    write_file(dir / "in.dat", "<?xml version=\"1.0\"?>\n" + doctype + body);
    const std::vector<TitleData> titles = get_logiqx_titles(dir / "in.dat", TITLE_TAGS);
    ASSERT_EQ(names_of(titles), std::vector<std::string>{"A (USA)"});
    const TitleData& title = titles[0];
    std::string everything = title.description;
    for (const auto& [name, value] : title.tag_attribs) everything += name + value;
    for (const std::string& child : title.unrecognized_children) everything += child;
    for (const FileDetails& file : title.files) everything += file.name + file.mia + file.header;
    EXPECT_EQ(everything.find(secret), std::string::npos) << everything;
    EXPECT_TRUE(title.tag_attribs.empty());
  }
}

// Every field of a title, one per line, for comparing two readings.
std::string describe(const TitleData& title) {
  std::string text = title.tag_name + " name=" + title.name + "\ndescription=" + title.description + "\n";
  for (const std::string& category : title.categories) text += "category=" + category + "\n";
  for (const auto& [name, value] : title.tag_attribs) text += "attribute " + name + "=" + value + "\n";
  for (const FileDetails& file : title.files) {
    text += "file";
    for (std::string_view key : FileDetails::KEYS) text += " " + std::string(key) + "=" + *file.field(key);
    text += "\n";
  }
  for (const std::string& child : title.unrecognized_children) text += "child " + child + "\n";
  return text;
}

// The titles, the console and the refusal of one reading of `path`.
std::string reading(const fs::path& path, bool through_tree) {
  std::string text;
  test_support::PlainConsoleCapture capture;
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  try {
    if (through_tree) {
      read_logiqx_titles_through_tree(path, TITLE_TAGS, sink);
    } else {
      read_logiqx_titles(path, TITLE_TAGS, sink);
    }
  } catch (const DatReadError& error) {
    text += std::string("refused: ") + error.what() + "\n";
  }
  return text + "console: " + capture.text();
}

TEST(LogiqxTitles, ReadsAsTheTreeDoesWhateverTheMarkup) {
  // The titles are read from the parser's events without a tree where the markup allows; where
  // blanks count as text, where text and references stop, where limits and namespaces apply
  // depends on the tree libxml2 would build, so each case must read as it does through the tree.
  const std::string rom = "<rom name=\"r\" size=\"1\" crc=\"00000001\"/>";
  const auto game = [&](const std::string& inside, const std::string& attributes = "name=\"A (USA)\"") {
    return "<game " + attributes + ">" + inside + rom + "</game>\n";
  };
  const auto file = [](const std::string& body, const std::string& doctype = "") {
    return "<?xml version=\"1.0\"?>\n" + doctype + "<datafile>\n<header><name>N</name></header>\n" + body +
           "<game name=\"Last (USA)\">" + "<description>&amp; last</description><rom name=\"l\" crc=\"2\"/></game>\n"
           "</datafile>\n";
  };
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<x>";
    for (int i = 0; i < depth; ++i) text += "</x>";
    return text;
  };
  struct Case {
    std::string label;
    std::string contents;
  };
  const Case cases[] = {
      {"indented titles", file("<game name=\"A (USA)\">\n\t<category>Games</category>\n\t<description>A</description>\n"
                               "\t" + rom + "\n\t<release name=\"A\" region=\"USA\"/>\n</game>\n")},
      {"CRLF line ends", file("<game name=\"A (USA)\">\r\n\t<description>A\r\n\t</description>\r\n\t" + rom +
                              "\r\n</game>\r\n")},
      {"blank descriptions and categories",
       file(game("<description> </description><category>\n</category><category></category>") +
            game("<description/><description>second</description>", "name=\"B (USA)\""))},
      {"blanks after text before an element", file(game("<description>A\r\n  <b/>tail</description>"))},
      {"blanks after a comment", file(game("<description>A<!-- c --> </description>") +
                                      game("<description>A<!--c-->\n <b/>x</description>", "name=\"B (USA)\""))},
      {"CDATA and character references",
       file(game("<description>A <![CDATA[<b> & c]]> &#233; &lt;</description>",
                 "name=\"T &amp; J &#233;\" id=\"1\t2\" cloneofid=\"9\""))},
      {"error before a reference in an unknown child",
       file(game("junk&bogus;\n<x>&amp; y</x>") + game("<x>&amp; z</x>", "name=\"B (USA)\""))},
      {"undeclared reference in a description", file(game("<description>A &bogus; B</description>"))},
      {"declared entities", file(game("<description>&co; A</description>", "name=\"&co; (USA)\"") +
                                     game("<x>&co;</x>", "name=\"B (USA)\""),
                                 "<!DOCTYPE datafile [\n<!ENTITY co \"Company\">\n]>\n")},
      {"attribute declarations", file(game("", "name=\"A (USA)\""),
                                      "<!DOCTYPE datafile [\n<!ATTLIST game status CDATA \"good\">\n]>\n")},
      {"element declarations", file(game("\n<description>\n</description>\n"),
                                    "<!DOCTYPE datafile [\n<!ELEMENT description (#PCDATA)>\n"
                                    "<!ELEMENT game (description|rom)*>\n]>\n")},
      {"preserved space", "<?xml version=\"1.0\"?>\n<datafile xml:space=\"preserve\">\n" +
                              game("\n  <description> </description>\n  ") + "</datafile>\n"},
      {"namespaces", "<?xml version=\"1.0\"?>\n<datafile xmlns:o=\"urn:o\">\n" +
                         game("<o:note o:a=\"1\" b=\"2\">t</o:note><q:x xmlns:q=\"urn:q\"/><o:rom name=\"o\" crc=\"3\"/>",
                              "xmlns:p=\"urn:p\" name=\"A (USA)\" o:name=\"x\" p:id=\"2\"") +
                         game("<p:note>u</p:note><rom name=\"s\" crc=\"4\" p:crc=\"9\" u:size=\"2\"/>",
                              "name=\"B (USA)\" u:flag=\"1\"") +
                         "</datafile>\n"},
      {"a title inside a title",
       file(game("<description>outer</description>" + rom + "<machine name=\"In (USA)\">" + rom +
                 "</machine><description>later</description>"))},
      {"a title inside a description", file(game("<description>A<game name=\"In (USA)\">" + rom + "</game></description>"))},
      {"a title inside an unknown child", file(game("<x><y/><game name=\"In (USA)\">" + rom + "</game>z</x>"))},
      {"known names inside other elements",
       file(game("<trurip><description>x</description>" + rom + "</trurip><description>A<rom name=\"q\" crc=\"5\"/>B"
                 "</description><rom name=\"t\" crc=\"6\"><description>in</description>text</rom>"))},
      {"xml:id", file(game("<rom name=\"i\" crc=\"7\" xml:id=\"a1\"/><rom name=\"j\" crc=\"8\" xml:id=\"a1\"/>"))},
      {"a malformed start tag", file(game("<rom name=\"m\" crc=\"9\"<description>D</description>"))},
      {"the root element is a title", "<game name=\"Root (USA)\"><description>R</description>\n" + rom + "</game>\n"},
      {"titles without a name or a file",
       file(game("<rom name=\"\" crc=\"1\"/>", "id=\"1\"") + "<game name=\"B (USA)\"><rom name=\"b\"/></game>\n")},
      {"bytes cleaned in a title and in the header",
       "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N\x01</name></header>\n" +
           game("<description>D\x02</description>", "name=\"C\x03 (USA)\"") + game("", "name=\"B (USA)\"") +
           "</datafile>\n"},
      {"a file cut short inside a title", file(game("")).substr(0, 120)},
      {"a file cut short after text in a title",
       "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n" + game("") +
           "<game name=\"B (USA)\">" + rom + "datafile>"},
      {"text in a file beyond the limit",
       file(game("<rom name=\"h\" crc=\"1\">" + std::string(6'000'000, 'h') + "<!-- -->" + std::string(5'000'000, 'h') +
                 "</rom>"))},
      {"nesting in a file up to the limit", file(game("<rom name=\"d\" crc=\"1\">" + nested(254) + "</rom>"))},
      {"nesting in a file beyond the limit", file(game("<rom name=\"d\" crc=\"1\">" + nested(255) + "</rom>"))},
      {"a root that is a title, with bytes to clean",
       "<game name=\"Root (USA)\"><description>\x01</description>" + rom + "</game>\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    EXPECT_EQ(reading(dir / "in.dat", false), reading(dir / "in.dat", true));
  }
}

TEST(LogiqxFileDetails, ReadsTheKnownAttributes) {
  XmlDocument document = define_xml_parser().parse(
      "<rom name=\"a.bin\" size=\"10\" crc=\"AB\" md5=\"CD\" sha1=\"EF\" sha256=\"01\" mia=\"yes\" header=\"H\" "
      "status=\"baddump\" type=\"other\"/>");
  ASSERT_TRUE(document);
  FileDetails file = get_logiqx_file_details(xmlDocGetRootElement(document.get()), "disk");
  FileDetails expected{"a.bin", "10", "AB", "CD", "EF", "01", "disk", "yes", "H"};
  EXPECT_EQ(file, expected);
}

// --- CLRMamePro titles ---------------------------------------------------------------------

TEST(ClrMameProTitles, BlocksFilesAndEdgeCases) {
  Dat dat;
  dat.clrmamepro_category = "Games";
  std::vector<TitleData> titles = get_clrmamepro_titles(fixture("titles_clrmamepro.dat"), dat);
  EXPECT_EQ(names_of(titles),
            (std::vector<std::string>{"Glimmer Quest - The Lost Lantern (USA)", "Harbor_Tycoon_(Germany)",
                                      "Jigsaw Parade (Europe) (Sample)", "Jigsaw Parade (Europe) (Sample)"}))
      << "the resource block is passed over, a block without files is dropped, same names stay";

  const TitleData& quest = titles[0];
  EXPECT_EQ(quest.description, "Glimmer Quest - The Lost Lantern (USA)");
  EXPECT_EQ(quest.categories, (std::set<std::string>{"Games"}));
  EXPECT_EQ(quest.tag_name, "game");
  ASSERT_EQ(quest.files.size(), 1u);
  FileDetails rom;
  rom.name = "Glimmer Quest - name of the size crc game (USA).pks";
  rom.size = "1048576";
  rom.crc = "1A2B3C4D";
  rom.md5 = "00112233445566778899AABBCCDDEEFF";
  rom.sha1 = "00112233445566778899AABBCCDDEEFF00112233";
  rom.type = "rom";
  EXPECT_EQ(quest.files[0], rom) << "key words inside a quoted name are part of the name; quoted size unquoted";

  const TitleData& harbor = titles[1];
  ASSERT_EQ(harbor.files.size(), 3u) << "files need no digest in this format";
  EXPECT_EQ(harbor.files[0].name, "harbor.pks");
  EXPECT_EQ(harbor.files[0].size, "262144");
  EXPECT_EQ(harbor.files[0].crc, "");
  EXPECT_EQ(harbor.files[1].type, "disk");
  EXPECT_EQ(harbor.files[1].sha1, "AB12");
  EXPECT_EQ(harbor.files[1].sha256, "CD34");
  EXPECT_EQ(harbor.files[2].crc, "") << "a value must be followed by white space";
  EXPECT_EQ(harbor.files[2].size, "1");
}

// --- text that XML cannot hold ------------------------------------------------------------

struct BadTextCase {
  std::string label;
  std::string raw;      // as the DAT file has it
  std::string cleaned;  // as the reader gives it
};

const std::string FFFD = "\xEF\xBF\xBD";

const std::vector<BadTextCase>& bad_text_cases() {
  static const std::vector<BadTextCase> cases = {
      {"C0 control", "Ctl\x01 A (USA)", "Ctl A (USA)"},
      {"escape sequence", "Esc\x1b[31m B (USA)", "Esc[31m B (USA)"},
      {"Latin-1 byte", "Caf\xe9 C (France)", "Caf" + FFFD + " C (France)"},
      {"U+FFFF", "Non\xef\xbf\xbf D (USA)", "Non D (USA)"},
      {"encoded surrogate", "Sur\xed\xa0\x80 E (USA)", "Sur" + FFFD + FFFD + FFFD + " E (USA)"},
  };
  return cases;
}

TEST(CleanedText, EveryTitleIsReadCleanedAndListedInAWarning) {
  std::string logiqx = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>N</name>\n\t</header>\n"
                       "\t<game name=\"Clean (USA)\"><rom name=\"c.bin\" crc=\"1\"/></game>\n";
  std::string clrmamepro = "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Clean (USA)\"\n"
                           "\trom ( name \"c.bin\" crc 1 )\n)\n";
  for (const BadTextCase& c : bad_text_cases()) {
    logiqx += "\t<game name=\"" + c.raw + "\" id=\"" + c.raw + "\">\n\t\t<description>" + c.raw +
              "</description>\n\t\t<rom name=\"" + c.raw + ".bin\" crc=\"2\"/>\n\t</game>\n";
    clrmamepro += "game (\n\tname \"" + c.raw + "\"\n\tdescription \"" + c.raw + "\"\n\trom ( name \"" + c.raw +
                  ".bin\" crc 2 )\n)\n";
  }
  // Only a file and an unrecognised child of this one hold something to clean.
  logiqx += "\t<game name=\"Inner (USA)\"><note>a\x02</note><rom name=\"i\x03.bin\" crc=\"3\"/></game>\n"
            "</datafile>\n";
  clrmamepro += "game (\n\tname \"Inner (USA)\"\n\trom ( name \"i\x03.bin\" crc 3 )\n)\n";

  TempDir dir;
  write_file(dir / "logiqx.dat", logiqx);
  write_file(dir / "clrmamepro.dat", clrmamepro);
  for (const bool is_logiqx : {true, false}) {
    SCOPED_TRACE(is_logiqx ? "Logiqx" : "CLRMamePro");
    test_support::PlainConsoleCapture capture;
    const std::vector<TitleData> titles = is_logiqx ? get_logiqx_titles(dir / "logiqx.dat", TITLE_TAGS)
                                                    : get_clrmamepro_titles(dir / "clrmamepro.dat", Dat{});
    const std::string console = test_support::squash(capture.text());

    std::vector<std::string> expected = {"Clean (USA)"};
    for (const BadTextCase& c : bad_text_cases()) expected.push_back(c.cleaned);
    expected.push_back("Inner (USA)");
    EXPECT_EQ(names_of(titles), expected) << "no title is lost";
    for (std::size_t n = 0; n < bad_text_cases().size() && n + 1 < titles.size(); ++n) {
      const BadTextCase& c = bad_text_cases()[n];
      SCOPED_TRACE(c.label);
      const TitleData& title = titles[n + 1];
      EXPECT_EQ(title.description, c.cleaned);
      ASSERT_EQ(title.files.size(), 1u);
      EXPECT_EQ(title.files[0].name, c.cleaned + ".bin");
      if (is_logiqx) {
        EXPECT_EQ(title.tag_attribs, (TagAttribs{{"id", c.cleaned}}));
      }
      EXPECT_NE(console.find("• " + c.cleaned), std::string::npos) << console;
    }
    EXPECT_EQ(titles.back().files.at(0).name, "i.bin");
    if (is_logiqx) {
      EXPECT_EQ(titles.back().unrecognized_children, (std::vector<std::string>{"<note>a</note>"}));
    }
    EXPECT_NE(console.find("These titles in the input DAT held characters that XML files can't hold"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("• Inner (USA)"), std::string::npos) << console;
    EXPECT_EQ(console.find("• Clean (USA)"), std::string::npos) << "a clean title is not listed: " << console;
  }
}

TEST(CleanedText, CleanDatsGiveNoWarning) {
  for (const std::string& name : {std::string("titles_logiqx.dat"), std::string("titles_clrmamepro.dat")}) {
    SCOPED_TRACE(name);
    test_support::PlainConsoleCapture capture;
    (void)read_header(fixture(name));
    if (name == "titles_logiqx.dat") {
      (void)get_logiqx_titles(fixture(name), TITLE_TAGS);
    } else {
      (void)get_clrmamepro_titles(fixture(name), Dat{});
    }
    EXPECT_EQ(capture.text().find("can't hold"), std::string::npos);
  }
}

TEST(CleanedText, HeaderFieldsAndLinesAreCleanedWithAWarning) {
  struct Case {
    std::string label;
    std::string contents;
    std::string name;
    std::string author;
  };
  const std::vector<Case> cases = {
      {"Logiqx",
       "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Sys\x01tem</name>\n\t\t<author>Caf\xe9</author>\n"
       "\t</header>\n\t<game name=\"A (USA)\"><rom name=\"a\" crc=\"1\"/></game>\n</datafile>\n",
       "System", "Caf" + FFFD},
      {"CLRMamePro", "clrmamepro (\n\tname \"Sys\x01tem\"\n\tauthor \"Caf\xe9\"\n)\n", "System", "Caf" + FFFD},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "header.dat", c.contents);
    test_support::PlainConsoleCapture capture;
    const Dat dat = get_dat_header(dir / "header.dat", Dat{}, header_config());
    const std::string console = test_support::squash(capture.text());
    EXPECT_EQ(dat.name, c.name);
    EXPECT_EQ(dat.author, c.author);
    for (const std::string& line : dat.original_header) EXPECT_EQ(Text::find_unclean_xml(line), std::string::npos);
    EXPECT_NE(console.find("The header of the input DAT held characters that XML files can't hold"),
              std::string::npos)
        << console;
  }
}

TEST(ClrMameProTitles, AFileWithoutANameIsNoFile) {
  // As in a Logiqx DAT, a file needs a name; a title left without a file is dropped. (No digest
  // is needed in this format.)
  struct Case {
    std::string label;
    std::string lines;               // the title's lines after its name
    std::vector<std::string> files;  // the names of the files kept; none drops the title
  };
  const Case cases[] = {
      {"no name", "\trom ( size 5 crc 00000005 )\n", {}},
      {"an empty quoted name", "\trom ( name \"\" size 5 crc 00000005 )\n", {}},
      {"a name cut by a lone carriage return", "\trom ( name a\rb.bin size 5 crc 00000005 )\n", {}},
      {"a disk without a name", "\tdisk ( sha1 0000000000000000000000000000000000000001 )\n", {}},
      {"one file without a name beside one with", "\trom ( size 5 crc 00000005 )\n\trom ( name b.bin size 6 )\n",
       {"b.bin"}},
      {"a name and a size", "\trom ( name c.bin size 7 )\n", {"c.bin"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Named (USA)\"\n\trom ( name a.bin "
                               "size 1 crc 00000001 )\n)\n\ngame (\n\tname \"Test (USA)\"\n" + c.lines + ")\n");
    const std::vector<TitleData> titles = get_clrmamepro_titles(dir / "in.dat", Dat{});
    ASSERT_FALSE(titles.empty());
    ASSERT_EQ(titles.size(), c.files.empty() ? 1u : 2u);
    if (c.files.empty()) continue;
    std::vector<std::string> names;
    for (const FileDetails& file : titles[1].files) names.push_back(file.name);
    EXPECT_EQ(names, c.files);
  }
}

TEST(ClrMameProTitles, AFileCutShortIsRefused) {
  // A block whose ")" never comes means the file lost its end; the titles before it are not the DAT.
  const std::string header = "clrmamepro (\n\tname \"N\"\n)\n\n";
  const std::string game = "game (\n\tname \"A (USA)\"\n\trom ( name a.bin size 1 crc 00000001 )\n)\n\n";
  struct Case {
    std::string label;
    std::string contents;
    std::string reason;  // empty: read to the end
    long line;
  };
  const Case cases[] = {
      {"whole", header + game, "", 0},
      {"a stray line of text at the end", header + game + "the end\n", "", 0},
      {"cut inside a title", header + game + "game (\n\tname \"B (USA)\"\n\trom ( name b.bin si",
       "the file ends before the block that begins at line 10 is closed", 12},
      {"cut before a title's last line", header + game + "game (\n\tname \"B (USA)\"\n\trom ( name b.bin size 1 )\n",
       "the file ends before the block that begins at line 10 is closed", 12},
      {"cut inside another block", header + game + "resource (\n\tname \"bios\"\n",
       "the file ends before the block that begins at line 10 is closed", 11},
      {"cut inside the header", "clrmamepro (\n\tname \"N\"\n\tversion", "the file ends before the header is closed",
       3},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    if (c.reason.empty()) {
      EXPECT_EQ(names_of(get_clrmamepro_titles(dir / "in.dat", Dat{})), std::vector<std::string>{"A (USA)"});
      continue;
    }
    try {
      get_clrmamepro_titles(dir / "in.dat", Dat{});
      ADD_FAILURE() << "read to the end";
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(error.line, c.line);
    }
  }
}

TEST(ClrMameProTitles, CategoryOnlyFromTheHeader) {
  std::vector<TitleData> titles = get_clrmamepro_titles(fixture("titles_clrmamepro.dat"), Dat{});
  ASSERT_FALSE(titles.empty());
  EXPECT_TRUE(titles[0].categories.empty());
}

TEST(ClrMameProTitles, SizeOnlyTitleIsKeptWhereLogiqxDropsIt) {
  TempDir dir;
  write_file(dir / "size_only.dat", "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Kite Rally (USA)\"\n"
                                    "\trom ( name \"Kite Rally (USA).pks\" size 131072 )\n)\n");
  write_file(dir / "size_only.xml", "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n"
                                    "<game name=\"Kite Rally (USA)\"><rom name=\"Kite Rally (USA).pks\" "
                                    "size=\"131072\"/></game>\n</datafile>\n");
  EXPECT_EQ(get_clrmamepro_titles(dir / "size_only.dat", Dat{}).size(), 1u);
  EXPECT_EQ(get_logiqx_titles(dir / "size_only.xml", TITLE_TAGS).size(), 0u);
}

TEST(ClrMameProTitles, CrLfLineEnds) {
  std::string lf = read_file(fixture("titles_clrmamepro.dat"));
  TempDir dir;
  write_file(dir / "crlf.dat", Text::replace_all(lf, "\n", "\r\n"));
  std::vector<TitleData> from_lf = get_clrmamepro_titles(fixture("titles_clrmamepro.dat"), Dat{});
  std::vector<TitleData> from_crlf = get_clrmamepro_titles(dir / "crlf.dat", Dat{});
  ASSERT_EQ(from_crlf.size(), from_lf.size());
  for (std::size_t i = 0; i < from_lf.size(); ++i) {
    EXPECT_EQ(from_crlf[i].name, from_lf[i].name);
    EXPECT_EQ(from_crlf[i].files, from_lf[i].files);
  }
}

// --- the sample DAT shipped for the README ------------------------------------------------

TEST(SampleDat, ReadsAsALogiqxDat) {
  fs::path sample = test_support::source_dir() / "samples" / "Sample - Handheld Console.dat";
  Dat dat = read_header(sample);
  ASSERT_FALSE(dat.end);
  EXPECT_EQ(dat.search_name, "Sample - Handheld Console");
  std::vector<TitleData> titles = get_logiqx_titles(sample, TITLE_TAGS);
  EXPECT_EQ(titles.size(), 43u);
  EXPECT_TRUE(std::all_of(titles.begin(), titles.end(), [](const TitleData& t) {
    return t.files.size() == 1 && t.files[0].sha256.size() == 64 && t.categories.size() == 1;
  }));
}

// --- the real DATs -------------------------------------------------------------------------

TEST(RealDats, EveryTitleIsRead) {
  fs::path dats = test_support::shared_dats_dir();
  if (dats.empty()) GTEST_SKIP() << "the folder of real DATs is absent";
  struct Case {
    std::string file;
    std::size_t titles;
    std::string search_name;
  };
  const std::vector<Case> cases = {{"Nintendo - Game Boy Advance.dat", 3692, "Nintendo - Game Boy Advance"},
                                    {"Nintendo - Game Boy Advance (Logiqx).dat", 3692, "Nintendo - Game Boy Advance"},
                                    {"Sony - PlayStation.dat", 13592, "Sony - PlayStation"},
                                    {"Sony - PlayStation (Logiqx).dat", 13592, "Sony - PlayStation"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path path = dats / c.file;
    if (!fs::exists(path)) continue;
    Dat dat = read_header(path);
    ASSERT_FALSE(dat.end);
    EXPECT_EQ(dat.search_name, c.search_name);
    std::vector<TitleData> titles =
        dat.is_clrmamepro ? get_clrmamepro_titles(path, dat) : get_logiqx_titles(path, TITLE_TAGS);
    EXPECT_EQ(titles.size(), c.titles);
    EXPECT_TRUE(std::all_of(titles.begin(), titles.end(), [](const TitleData& t) { return !t.files.empty(); }));
  }
}

TEST(RealDats, BothFormatsGiveTheSameTitles) {
  fs::path dats = test_support::shared_dats_dir();
  if (dats.empty()) GTEST_SKIP() << "the folder of real DATs is absent";
  fs::path text = dats / "Nintendo - Game Boy Advance.dat";
  fs::path xml = dats / "Nintendo - Game Boy Advance (Logiqx).dat";
  if (!fs::exists(text) || !fs::exists(xml)) GTEST_SKIP();
  std::vector<TitleData> from_text = get_clrmamepro_titles(text, Dat{});
  std::vector<TitleData> from_xml = get_logiqx_titles(xml, TITLE_TAGS);
  ASSERT_EQ(from_text.size(), from_xml.size());
  for (std::size_t i = 0; i < from_text.size(); ++i) {
    SCOPED_TRACE(from_text[i].name);
    ASSERT_EQ(from_text[i].name, from_xml[i].name);
    ASSERT_EQ(from_text[i].files.size(), from_xml[i].files.size());
    for (std::size_t f = 0; f < from_text[i].files.size(); ++f) {
      EXPECT_EQ(from_text[i].files[f].name, from_xml[i].files[f].name);
      EXPECT_EQ(from_text[i].files[f].size, from_xml[i].files[f].size);
      EXPECT_EQ(Text::lower(from_text[i].files[f].sha1), from_xml[i].files[f].sha1);
    }
  }
}

}  // namespace
