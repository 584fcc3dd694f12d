/*
 * Checks how the header of a DAT file is recognised, read, cleaned and turned into a system search
 * name. Most tests write a small file into a temporary directory, or take a fixture, pass it to
 * read_header and compare the fields of the Dat that comes back. Others call a single step
 * directly, such as get_logiqx_header, format_system_name or replace_quotes, to pin down its edge
 * cases. Refusals show up in two ways: as the end flag, for a file without a usable header, or as
 * an exception with a reason and a line. The last group holds header_system_name, which reads only
 * the name, to the same result as the full reader wherever that one accepts the file.
 */
#include "modules/dat/dat_header.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "dat_reader_test_support.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/dat/clrmamepro_reader.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/user_input.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dat_reader_test::FFFD;
using dat_reader_test::fixture;
using dat_reader_test::header_config;
using dat_reader_test::logiqx_with_header;
using dat_reader_test::read_header;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// --- format detection ---------------------------------------------------------------------

TEST(DatFormat, FirstLineDecidesTheFormat) {
  struct Case {
    std::string label;
    std::string contents;
    bool clrmamepro;
    // Set when the file yields no usable header. It is independent of the format flag: plain text
    // and a Logiqx file cut off before its header ends both give false for clrmamepro and true
    // here.
    bool end;
  };
  // Shared by the rows so that they differ in their first line alone: the same header is accepted
  // after an XML declaration or a doctype, and refused after a bare datafile tag.
  const std::string header = "\t<header>\n\t\t<name>N</name>\n\t</header>\n";
  const std::vector<Case> cases = {
      {"clrmamepro with spaces", "  clrmamepro (  \n\tname \"N\"\n)\n", true, false},
      {"xml declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<datafile>\n" + header + "</datafile>\n", false,
       false},
      {"doctype first", "<!DOCTYPE datafile PUBLIC \"x\" \"y\">\n<datafile>\n" + header + "</datafile>\n", false,
       false},
      {"bare datafile tag first", "<datafile>\n" + header + "</datafile>\n", false, true},
      {"plain text", "This is a shopping list.\nEggs\n</header>\n", false, true},
      {"empty file", "", false, true},
      {"logiqx without header end", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>N</name>\n", false,
       true},
      {"header end but no lines", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t</header>\n</datafile>\n", false,
       true},
      // The header's lines follow its start tag, whatever the tag holds.
      {"header start tag with attributes",
       "<?xml version=\"1.0\"?>\n<datafile>\n\t<header id=\"1\">\n" +
           std::string("\t\t<name>N</name>\n\t</header>\n</datafile>\n"),
       false, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The same path is overwritten on each pass, so the format can't be told from the file name.
    write_file(dir / "input.dat", c.contents);
    Dat dat = read_header(dir / "input.dat");
    EXPECT_EQ(dat.is_clrmamepro, c.clrmamepro);
    EXPECT_EQ(dat.end, c.end);
    // A refused file must leave the defaults in place, even where it does hold a name: the row
    // without a header end contains <name>N</name>, yet the name stays "Unknown" and no search
    // name is formed.
    if (c.end) {
      EXPECT_EQ(dat.name, "Unknown");
      EXPECT_EQ(dat.search_name, "");
    }
  }
}

// The message depends on the last argument: a pointer to a UserInput keeps stderr empty, and
// leaving the argument out prints. Both halves read the same fixture, so the argument alone makes
// the difference.
TEST(DatFormat, ClrMameProMessageIsSilencedForTheWindowApplication) {
  UserInput gui_input;
  testing::internal::CaptureStderr();
  get_dat_header(fixture("header_clrmamepro.dat"), Dat{}, header_config(), &gui_input);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // This second call shows that the message exists at all; without it the empty capture above
  // would also pass if nothing were ever printed.
  testing::internal::CaptureStderr();
  get_dat_header(fixture("header_clrmamepro.dat"), Dat{}, header_config());
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("• Checking DAT file format... file is a CLRMAMEPro DAT file."), std::string::npos);
  // rfind with position 0 can only match at the very start, so this is a "starts with" test. ESC M
  // moves the cursor up one line and ESC [2K erases that line, which is how the message replaces
  // the one before it.
  EXPECT_EQ(printed.rfind("\x1bM\x1b[2K", 0), 0u) << "printed in place of the previous line";
}

// --- Logiqx header ------------------------------------------------------------------------

TEST(LogiqxHeader, LinesKeepTheirIndentationAndEndInOneLineFeed) {
  std::vector<std::string> lines = get_logiqx_header(fixture("header_logiqx.dat"));
  // An ASSERT, because the fixed indexes below would read past the end of a shorter vector.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front(), "\t\t<id>49</id>\n");
  EXPECT_EQ(lines[2], "\t\t<description/>\n") << "the blank line after the name is dropped";
  // An element spread over two lines stays two entries. Fields are taken from lines, which is why
  // the comment field read from this fixture ends at "Spread over".
  EXPECT_EQ(lines[8], "\t\t<comment>Spread over\n");
  EXPECT_EQ(lines[9], "\t\ttwo lines</comment>\n");
  // The last line is the exception: its line feed is taken off, so code that joins the lines gets
  // no line feed after the header.
  EXPECT_EQ(lines.back(), "\t\t<romvault header=\"No-Intro_GB.xml\">Entr&#233;e</romvault>");
}

// The lambda below is a slow reference version built from the two expressions, and the reader has
// to return exactly its lines. A change to what counts as white space or to the line splitting
// must therefore be made in both.
TEST(LogiqxHeader, HeaderTextRunsFromTheWhiteSpaceBeforeEachTag) {
  // The header text runs from where \s*?<header first matches to where \n*\s*?</header first
  // matches; the reader finds those places without running the expressions (whose time grows
  // with the square of a run of white space), and must find the same ones whatever the white space.
  const auto expected = [](const std::string& file) {
    // Static, so that the patterns are compiled once and not for each case.
    static const Pattern start(R"(\s*?<header)");
    static const Pattern end(R"(\n*\s*?</header)");
    // The 9 is the length of "</header>", so the text is cut just after the first plain end tag
    // and neither search can run on into the body of the file.
    std::string text = file.substr(0, file.find("</header>") + 9);
    const auto start_match = start.search(text);
    const auto end_match = end.search(text);
    if (start_match && end_match)
      text = start_match->start() <= end_match->start()
                 ? text.substr(start_match->start(), end_match->start() - start_match->start())
                 : std::string();
    std::vector<std::string> lines;
    for (std::string piece : Text::split(text, "\n")) {
      // In a CRLF file, splitting at the line feed leaves a carriage return at the end of the
      // piece. It becomes the line feed here, so the next line adds none: "<name>N</name>\r" ends
      // up as "<name>N</name>\n", the same as from an LF file.
      std::replace(piece.begin(), piece.end(), '\r', '\n');
      if (piece.find('\n') == std::string::npos) piece += '\n';
      // Pieces of white space alone are dropped, but the others keep their indentation, because
      // strip is used only for the test.
      if (Text::strip(piece).empty()) continue;
      lines.push_back(std::move(piece));
    }
    // Takes the line feed off the last line; the check for an empty list matters because back() on
    // an empty vector is undefined.
    if (!lines.empty()) lines.back().pop_back();
    // The start pattern also matches "<headers>", so the text may begin too early. Looking for a
    // line with the full "<header>" corrects this: in the case with both tags, the "<headers>"
    // line is skipped and only "<name>N</name>" is returned.
    const auto header = std::find_if(
        lines.begin(), lines.end(), [](const std::string& line) { return line.find("<header>") != std::string::npos; });
    return header == lines.end() ? std::vector<std::string>() : std::vector<std::string>(header + 1, lines.end());
  };
  // The UTF-8 bytes of U+00A0, U+2003, U+0085 and U+3000, white space outside ASCII that takes two
  // or three bytes each. A reader that steps back over white space byte by byte would stop in a
  // different place from the pattern.
  const std::string nbsp = "\xc2\xa0", em_space = "\xe2\x80\x83", next_line = "\xc2\x85", ideographic = "\xe3\x80\x80";
  // Beyond the plain LF and CRLF files, the cases cover white space outside ASCII, control
  // characters used as separators, an end tag that shares the last line, an end tag before the
  // start tag, a tag that merely begins like the header tag, and runs of 2,000 tabs and spaces.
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
    // The trace is cut to 120 bytes and made printable, since the cases hold control characters
    // and very long runs of white space.
    SCOPED_TRACE(Text::printable(c.substr(0, 120)));
    write_file(dir / "in.dat", c);
    EXPECT_EQ(get_logiqx_header(dir / "in.dat"), expected(c));
  }
}

TEST(LogiqxHeader, CrLfFileGivesTheSameHeaderAsLf) {
  std::string lf = read_file(fixture("header_logiqx.dat"));
  TempDir dir;
  // The CRLF file is made from the LF fixture, so the line ends are the only difference between
  // the two and any field that differs below must come from them.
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

// One fixture is followed through the whole chain: lines are read, elements parsed, character
// references decoded, and the fields cleaned. The search name is then formed from the cleaned
// fields.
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
  // An absent marker leaves this field empty, which is not the same as "Unknown": an empty marker
  // element gives that value and still counts as processed.
  EXPECT_EQ(dat.pellix, "");
  EXPECT_EQ(dat.clrmamepro_category, "");
  // The tag "(Parent-Clone)" is removed from the name and "(No-Intro)" added, because the homepage
  // and the URL name that group.
  EXPECT_EQ(dat.search_name, "Nintendo - Game Boy & Friends (No-Intro)");
  EXPECT_EQ(dat.datafile_tag,
            "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"https://datomatic.no-intro.org/stuff "
            "https://datomatic.no-intro.org/stuff/schema_nointro_datfile_v3.xsd\">");
}

TEST(LogiqxHeader, DatManagerDirectivesAreKeptAsHtml) {
  Dat dat = read_header(fixture("header_logiqx.dat"));
  // An element without content is written with a separate end tag, and the é in the text stands as
  // the reference &#233;. This differs from the author field, where such references are decoded.
  EXPECT_EQ(dat.dat_manager_directives,
            (std::vector<std::string>{"<clrmamepro forcenodump=\"required\"></clrmamepro>",
                                      "<romvault header=\"No-Intro_GB.xml\">Entr&#233;e</romvault>"}));
}

// Declarations made on the directive's own line don't save a prefix. Here rc is bound by the
// element itself, yet rc:plugin goes, and so do the declarations of rc and of the unused un; only
// the plain version attribute is left.
TEST(LogiqxHeader, DirectiveLosesNamespacedAttributesAndUnusedDeclarations) {
  TempDir dir;
  write_file(dir / "ns.dat",
             logiqx_with_header("\t\t<name>N</name>\n\t\t<romcenter xmlns:rc=\"urn:rc\" xmlns:un=\"urn:un\" "
                                "rc:plugin=\"arcade.dll\" version=\"3\"/>\n"));
  Dat dat = read_header(dir / "ns.dat");
  // Stops the test when no directive came back, since the next line reads element 0.
  ASSERT_EQ(dat.dat_manager_directives.size(), 1u);
  EXPECT_EQ(dat.dat_manager_directives[0], "<romcenter version=\"3\"></romcenter>");
}

TEST(LogiqxHeader, DirectiveKeepsOnlyPrefixesTheDatafileTagBinds) {
  // A directive is written below the datafile tag, apart from its line's own declarations: a
  // prefix bound by neither would make the output DAT's header refused by namespace-aware readers.
  struct Case {
    std::string label;
    // The one thing that varies: the directive's line is the same in both rows, with p:a and b.
    // Only the row whose datafile tag declares xmlns:p keeps p:a.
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
    write_file(dir / "ns.dat",
               "<?xml version=\"1.0\"?>\n" + c.datafile_tag +
                   "\n\t<header>\n\t\t<name>N</name>\n\t\t<clrmamepro p:a=\"1\" b=\"2\"/>\n\t</header>\n"
                   "\t<game name=\"A (USA)\">\n\t\t<rom name=\"a.bin\" size=\"1\" crc=\"01234567\"/>\n"
                   "\t</game>\n</datafile>\n");
    Dat dat = read_header(dir / "ns.dat");
    EXPECT_EQ(dat.dat_manager_directives, std::vector<std::string>{c.directive});
  }
}

TEST(LogiqxHeader, DatafileTagKeepsNamesOutsideAscii) {
  // A tag that needs the lenient parser (for its unbound prefix) is written again from the
  // parsed tree: a name outside ASCII must come back as it is, not as a character reference.
  TempDir dir;
  // The prefix u is bound by nothing, which is what makes the strict parser refuse this tag. The
  // declaration, the prefix and the value of the other attribute each hold a character outside
  // ASCII.
  write_file(dir / "wide.dat",
             "<?xml version=\"1.0\"?>\n<datafile xmlns:\u00e9=\"urn:e\" \u00e9:a=\"\u00fc\" u:b=\"2\">\n\t<header>\n"
             "\t\t<name>N</name>\n\t</header>\n\t<game name=\"A (USA)\">\n\t\t<rom name=\"a.bin\" size=\"1\" "
             "crc=\"01234567\"/>\n\t</game>\n</datafile>\n");
  const Dat dat = read_header(dir / "wide.dat");
  // The attribute u:b is gone because its prefix has no binding, while the é prefix stays because
  // the tag itself declares it.
  EXPECT_EQ(dat.datafile_tag, "<datafile xmlns:\u00e9=\"urn:e\" \u00e9:a=\"\u00fc\">");
  // An end tag is appended because a start tag alone is never a well-formed document; with it, the
  // strict parser can judge the tag by itself.
  EXPECT_TRUE(is_well_formed_xml(dat.datafile_tag + "</datafile>"));
}

TEST(LogiqxHeader, DatafileTagThatStaysRefusedIsLeftOut) {
  // The lenient parser keeps a namespace declaration whose name is no URI; the tag as written
  // would make the whole output DAT refused, so the output gets a plain datafile tag.
  TempDir dir;
  // The namespace name holds the byte 0xFF, which can't occur in UTF-8, and a space, which no URI
  // may contain.
  write_file(dir / "uri.dat",
             "<?xml version=\"1.0\"?>\n<datafile xmlns:xsi=\"http://example.org/a\xff b\">\n\t<header>\n"
             "\t\t<name>N</name>\n\t</header>\n\t<game name=\"A (USA)\">\n\t\t<rom name=\"a.bin\" size=\"1\" "
             "crc=\"01234567\"/>\n\t</game>\n</datafile>\n");
  const Dat dat = read_header(dir / "uri.dat");
  // The exact tag is left open on purpose: what counts is that the output DAT can be parsed with
  // it, and a failure prints the tag that came back.
  EXPECT_TRUE(is_well_formed_xml(dat.datafile_tag + "</datafile>")) << dat.datafile_tag;
}

TEST(LogiqxHeader, MalformedLinesNeverStopTheReading) {
  TempDir dir;
  // Each line is broken in its own way: a bare ampersand with a child element, an end tag without
  // a start, loose text, a start tag where the end tag belongs, and two elements side by side. The
  // damage must stay on its line, so the unclosed version may not swallow the authors after it.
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
  // The second <version> opens a child element, so the value is the text before it, just as the
  // name stops at <b>.
  EXPECT_EQ(dat.version, "1.0");
  EXPECT_EQ(dat.author, "Last") << "a line with two elements gives both, in order; the last one wins";
  // An element that is present but empty is treated like a missing one and keeps the default, as
  // the description does after its stray end tag.
  EXPECT_EQ(dat.homepage, "Unknown");
}

TEST(LogiqxHeader, EveryLayoutIsReadOrRefusedSayingWhatIsWrongAndWhere) {
  // The header's lines are what lies between its start tag and its end tag, however the file
  // lays them out; a file with no header, an empty one or one that never closes is refused, and
  // the reason says which and where.
  const std::string game = "<game name=\"A (USA)\"><rom name=\"a\" size=\"1\" crc=\"1\"/></game>";
  struct Case {
    std::string label;
    std::string contents;
    std::string name;         // read; empty for a refused file
    std::string description;  // read
    // Must be filled exactly for the rows that are refused, because the loop derives the expected
    // end flag from whether this is empty.
    std::string refusal;      // the reason given for a refused file
  };
  const std::vector<Case> cases = {
      {"a header on one line",
       "<?xml version=\"1.0\"?>\n<datafile>\n\t<header><name>T</name><description>D</description></header>\n" + game +
           "\n</datafile>\n",
       "T", "D", ""},
      {"a file on one line",
       "<?xml version=\"1.0\"?><datafile><header><name>T</name><version>2</version></header>" + game + "</datafile>",
       "T", "Unknown", ""},
      {"a header whose start tag carries attributes",
       "<?xml version=\"1.0\"?>\n<datafile>\n\t<header id=\"h\">\n\t\t<name>T</name>\n\t</header>\n" + game +
           "\n</datafile>\n",
       "T", "Unknown", ""},
      {"a header that begins on the datafile tag's line",
       "<?xml version=\"1.0\"?>\n<datafile><header>\n\t\t<name>T</name>\n\t\t<description>D</description>\n\t</"
       "header>\n" +
           game + "\n</datafile>\n",
       "T", "D", ""},
      {"a header whose end tag shares its last line",
       "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>T</name></header>\n" + game + "\n</datafile>\n", "T",
       "Unknown", ""},
      {"no header", "<?xml version=\"1.0\"?>\n<datafile>\n\t" + game + "\n</datafile>\n", "", "", "it has no header"},
      {"an empty header", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t</header>\n\t" + game + "\n</datafile>\n",
       "", "", "its header at line 3 is empty"},
      {"a header without content", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header/>\n\t" + game + "\n</datafile>\n",
       "", "", "its header at line 3 is empty"},
      {"a header that never closes",
       "<?xml version=\"1.0\"?>\n<datafile>\n\n\t<header>\n\t\t<name>T</name>\n\t" + game + "\n</datafile>\n", "", "",
       "its header, which begins at line 4, isn't closed"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    // Uses read_dat_header on an open source, because its result carries the refusal next to the
    // Dat.
    const DatSource source(dir / "in.dat");
    // Captured only to keep the format message out of the test output; the text is thrown away.
    testing::internal::CaptureStderr();
    const DatHeaderReading reading = read_dat_header(source, Dat{}, header_config());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reading.dat.end, !c.refusal.empty());
    EXPECT_EQ(reading.refusal, c.refusal);
    // A refused file has no name or description to compare.
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(reading.dat.name, c.name);
    EXPECT_EQ(reading.dat.description, c.description);
  }
}

TEST(LogiqxHeader, CreatorMarkerCountsAsProcessedAndItsSuffixLeavesTheName) {
  Dat dat = read_header(fixture("header_processed.dat"));
  EXPECT_EQ(dat.pellix, "Created by Pellix 2.4.9");
  EXPECT_EQ(dat.name, "Sega - Game Gear (Europe)") << "only the suffix goes; the region tag stays";
  // The description keeps its suffix, so the removal applies to the name alone.
  EXPECT_EQ(dat.description, "Sega - Game Gear (Europe) (Pellix)");

  TempDir dir;
  // The suffix is removed together with whatever follows the word inside the brackets: "N (Pellix
  // 2.4.9 beta)" becomes "N", without a space left at the end.
  write_file(dir / "empty_marker.dat", logiqx_with_header("\t\t<name>N (Pellix 2.4.9 beta)</name>\n\t\t<pellix/>\n"));
  Dat empty = read_header(dir / "empty_marker.dat");
  EXPECT_EQ(empty.pellix, "Unknown") << "an empty marker still marks the DAT";
  EXPECT_EQ(empty.name, "N");

  // The counterpart to the empty marker: with no marker element the field stays empty, so the two
  // can be told apart.
  write_file(dir / "unmarked.dat", logiqx_with_header("\t\t<name>N</name>\n"));
  EXPECT_EQ(read_header(dir / "unmarked.dat").pellix, "");
}

TEST(LogiqxHeader, DatafileTagDefaultsWhenTheFileHasNone) {
  TempDir dir;
  write_file(dir / "no_datafile.dat",
             "<?xml version=\"1.0\"?>\n<root>\n\t<header>\n\t\t<name>N</name>\n"
             "\t</header>\n</root>\n");
  // With a root of another name there is no tag to copy, so the plain one is used.
  EXPECT_EQ(read_header(dir / "no_datafile.dat").datafile_tag, "<datafile>");
  // A datafile element inside another root is not the root's start tag.
  write_file(dir / "inside.dat",
             "<?xml version=\"1.0\"?>\n<p:datafile xmlns:p=\"urn:p\">\n\t<header>\n\t\t<name>N</name>\n"
             "\t\t<datafile xmlns=\"urn:d\"/>\n\t</header>\n</p:datafile>\n");
  // The root is p:datafile, which isn't spelled datafile, and the element that is spelled so lies
  // within the header. Taking that inner one would put xmlns="urn:d" on the output's root and move
  // its elements into another namespace.
  EXPECT_EQ(read_header(dir / "inside.dat").datafile_tag, "<datafile>");
  EXPECT_EQ(read_header(fixture("header_processed.dat")).datafile_tag, "<datafile>");
}

TEST(LogiqxHeader, DatafileTagIsItsStartTagWhateverSharesItsLine) {
  struct Case {
    std::string label;
    // Ends with the header's start tag; the loop appends the name, the end tag, one game and the
    // end of the file.
    std::string before_header;  // what stands before the header's lines
    std::string expected;
  };
  const std::string ns = "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  // In the row over several lines the ">" within the quotes doesn't end the tag. A bare ampersand
  // makes the lenient parser cut the value, so "R&D" becomes "R" while id="7" survives. The
  // doctype row hides a datafile tag in an entity, a lone quote in a comment and "]>" in a
  // processing instruction; none of them may end the doctype early. The literal with \x01 is split
  // because the b after it would be read as a further hex digit.
  const std::vector<Case> cases = {
      {"alone on its line", "<?xml version=\"1.0\"?>\n" + ns + "\n\t<header>\n", ns},
      {"after the XML declaration", "<?xml version=\"1.0\"?><datafile>\n\t<header>\n", "<datafile>"},
      {"before the header", "<?xml version=\"1.0\"?>\n<datafile><header>\n", "<datafile>"},
      {"declaration, tag and header on one line", "<?xml version=\"1.0\"?>" + ns + "<header>\n", ns},
      {"attributes over several lines", "<?xml version=\"1.0\"?>\n<datafile\n\tbuild=\"a > b\">\n\t<header>\n",
       "<datafile\n\tbuild=\"a > b\">"},
      {"an ill-formed tag is rebuilt by the lenient parser",
       "<?xml version=\"1.0\"?>\n<datafile build=\"R&D\" id=\"7\">\n\t<header>\n", "<datafile build=\"R\" id=\"7\">"},
      {"control character in an attribute",
       "<?xml version=\"1.0\"?>\n<datafile build=\"a\x01"
       "b\">\n\t<header>\n",
       "<datafile build=\"ab\">"},
      {"a prefix bound to nothing is left out", "<?xml version=\"1.0\"?>\n<datafile p:x=\"1\" a=\"2\">\n\t<header>\n",
       "<datafile a=\"2\">"},
      {"a prefix the tag binds stays", "<?xml version=\"1.0\"?>\n<datafile xmlns:p=\"urn:p\" p:x=\"1\">\n\t<header>\n",
       "<datafile xmlns:p=\"urn:p\" p:x=\"1\">"},
      // The root's start tag, not a text that looks like one before it.
      {"after a comment that holds a datafile tag",
       "<?xml version=\"1.0\"?>\n<!-- <datafile xmlns=\"urn:d\"> -->\n<datafile>\n\t<header>\n", "<datafile>"},
      {"after a document type that holds one",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n<!ENTITY t \"<datafile a='1'>\">\n<!-- ' -->\n<?pi ]>?>\n]>\n"
       "<datafile b=\"2\">\n\t<header>\n",
       "<datafile b=\"2\">"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "tag.dat", c.before_header +
                                    "\t\t<name>N</name>\n\t</header>\n\t<game name=\"A (USA)\">"
                                    "<rom name=\"a\" crc=\"1\"/></game>\n</datafile>\n");
    const Dat dat = read_header(dir / "tag.dat");
    // Checked on every row, so that an unusual tag costs neither the header nor its name.
    EXPECT_FALSE(dat.end);
    EXPECT_EQ(dat.name, "N");
    EXPECT_EQ(dat.datafile_tag, c.expected);
  }
}

TEST(LogiqxHeader, IsReadInTheEncodingItsDeclarationNames) {
  // Bytes that are all UTF-8 are read as UTF-8 whatever the declaration says (DATs that declare
  // ISO-8859-1 mostly are) where that can't change what they say: they hold a byte outside ASCII,
  // or converting them gives the same bytes. Others are converted from the encoding it names (an
  // encoding of 7 bits, such as ISO-2022-JP or UTF-7, gives bytes that are all ASCII a meaning of
  // its own), or refused naming it.
  const auto dat = [](const std::string& encoding, const std::string& name, const std::string& start = "") {
    // The name is placed in the datafile tag as well as in the header, so both must pass through
    // the same conversion. The optional start goes before the declaration, which lets one row
    // begin with a byte-order mark.
    return start + "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<datafile build=\"" + name +
           "\">\n\t<header>\n\t\t<name>" + name + " System</name>\n\t</header>\n</datafile>\n";
  };
  const std::string refused = "the XML declaration names the encoding \"";
  struct Case {
    std::string label;
    std::string contents;
    std::string name;  // empty: refused
    std::string reason;
  };
  // Byte 0xE9 alone isn't valid UTF-8, so the declared encoding decides: é in ISO-8859-1 and
  // windows-1252, while in the latter 0x80 is the euro sign. The ISO-2022-JP and UTF-7 names are
  // ASCII bytes that still stand for Japanese text. After a UTF-8 byte-order mark the declaration
  // no longer counts, so 0xE9 turns into the replacement character instead of é.
  const Case cases[] = {
      {"ISO-8859-1", dat("ISO-8859-1", "Caf\xe9"), "Caf\u00e9", ""},
      {"windows-1252", dat("windows-1252", "\x80 Caf\xe9"), "\u20ac Caf\u00e9", ""},
      {"Shift_JIS", dat("Shift_JIS", "\x83\x68\x83\x89\x83\x53\x83\x93"), "\u30c9\u30e9\u30b4\u30f3", ""},
      {"ISO-8859-1 that is UTF-8", dat("ISO-8859-1", "Caf\u00e9"), "Caf\u00e9", ""},
      {"ISO-8859-1 that is ASCII", dat("ISO-8859-1", "Cafe"), "Cafe", ""},
      {"ISO-2022-JP", dat("ISO-2022-JP", "\x1b$B%I%i%4%s\x1b(B"), "\u30c9\u30e9\u30b4\u30f3", ""},
      {"UTF-7", dat("UTF-7", "+MMkw6TC0MPM-"), "\u30c9\u30e9\u30b4\u30f3", ""},
      {"UTF-7 that converts to the same bytes", dat("UTF-7", "Cafe"), "Cafe", ""},
      {"UTF-16 that is UTF-8", dat("UTF-16", "Caf\u00e9"), "Caf\u00e9", ""},
      {"a byte-order mark before ISO-8859-1", dat("ISO-8859-1", "Caf\xe9", "\xEF\xBB\xBF"), "Caf" + FFFD, ""},
      {"UTF-16 that is not", dat("UTF-16", "Caf\xe9"), "", refused + "UTF-16\", which Pellix can't read the file in"},
      {"an encoding nobody knows", dat("nonsense-42", "Caf\u00e9"), "",
       refused + "nonsense-42\", which Pellix can't read the file in"},
      {"a name that is no encoding name", dat("\xe9//x", "Caf"), "",
       refused + FFFD + "//x\", which Pellix can't read the file in"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    try {
      const Dat dat = read_header(dir / "in.dat");
      // Reaching this line means that no refusal was raised, which is right only for rows without
      // a reason.
      EXPECT_TRUE(c.reason.empty()) << "read";
      EXPECT_EQ(dat.name, c.name + " System");
      // The kept header lines must hold the converted text too, since these are UTF-8 lines and
      // not the bytes of the input file.
      EXPECT_EQ(dat.original_header, (std::vector<std::string>{"\t\t<name>" + c.name + " System</name>"}));
      EXPECT_EQ(dat.datafile_tag, "<datafile build=\"" + c.name + "\">");
      if (c.name.find(FFFD) == std::string::npos) {
        // Both ways of reading must agree on the name, converted encodings included.
        EXPECT_EQ(header_system_name(dir / "in.dat", header_config()), dat.search_name);
      } else {
        // The window's list reads no header that isn't UTF-8, as before.
        EXPECT_THROW(header_system_name(dir / "in.dat", header_config()), DatFileError);
      }
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, c.reason);
      // The fault lies in the XML declaration, which stands on the first line.
      EXPECT_EQ(error.line, 1);
      try {
        // The same refusal must come from header_system_name, but as a DatFileError whose text
        // joins the reason and the quoted path.
        header_system_name(dir / "in.dat", header_config());
        ADD_FAILURE() << "the window's list reads it";
      } catch (const DatFileError& file_error) {
        EXPECT_EQ(std::string(file_error.what()), c.reason + ": '" + (dir / "in.dat").string() + "'");
      }
    }
  }
}

TEST(LogiqxHeader, AFirstLineOfNulBytesIsRefusedWithoutHoldingIt) {
  if (dat_reader_test::SANITIZED) GTEST_SKIP() << "a sanitizer's own memory counts against the limit";
  TempDir dir;
  // The gap follows the declaration with no line feed before it, so the first line is about half a
  // gibibyte long while the sparse file takes little space on disk.
  dat_reader_test::write_sparse(dir / "in.dat", "<?xml version=\"1.0\"?>", dat_reader_test::GIBIBYTE / 2,
                                "\n<datafile>\n\t<header>\n\t\t<name>N</name>\n\t</header>\n</datafile>\n");
  // The limit is 64 << 20 = 67,108,864 bytes, an eighth of the gap, so a reader that collects the
  // whole line before it checks the length can't succeed.
  const int status = dat_reader_test::run_within_memory(64 << 20, [&] {
    try {
      read_header(dir / "in.dat");
    } catch (const DatReadError& error) {
      // The outcome is handed back as a number: 0 for the expected refusal, 1 for a refusal with
      // another line or reason, and 2 when the header was read without one.
      return error.line == 1 && error.reason == "a line is longer than 10,000,000 bytes" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(LogiqxHeader, TheLimitsHoldForAHeaderThatIsThere) {
  // A line or a header longer than the longest text refuses the DAT; a file without a header
  // stays one that isn't compatible, whatever its lines, and the body after the header is the
  // title reader's.
  const std::string start = "<?xml version=\"1.0\"?>\n<datafile>\n";
  const std::string header = "\t<header>\n\t\t<name>N</name>\n\t</header>\n";
  // One byte more than the limit, not counting the line feed.
  const std::string long_line = std::string(MAX_TEXT_BYTES + 1, 'x') + "\n";
  // Each line has 8 + 1,000 + 8 = 1,016 bytes, well below the limit for a line. After 9,842 lines
  // the text has 9,999,472 bytes, so one more is added and it ends at 9,843 lines with 10,000,488
  // bytes: only the header as a whole is too long.
  std::string many_lines;
  while (many_lines.size() <= MAX_TEXT_BYTES) many_lines += "\t\t<note>" + std::string(1000, 'n') + "</note>\n";
  struct Case {
    std::string label;
    std::string contents;
    std::string reason;  // empty: read
    // The line at which the limit is passed; 0 for the rows that are read, where it isn't
    // compared.
    long line;
    bool end;
  };
  const Case cases[] = {
      {"a long line before the header", start + long_line + header, "a line is longer than 10,000,000 bytes", 3, false},
      {"a long line in the header", start + "\t<header>\n" + long_line + "\t</header>\n",
       "a line is longer than 10,000,000 bytes", 4, false},
      {"a header longer than the longest text", start + "\t<header>\n" + many_lines + "\t</header>\n",
       "the header is longer than 10,000,000 bytes", 9846, false},
      {"lines of NUL bytes before the header", start + std::string(20, '\0') + "\n" + header, "", 0, false},
      {"a long line after the header", start + header + long_line, "", 0, false},
      {"a long line and no header", start + long_line + "</datafile>\n", "", 0, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    try {
      const Dat dat = read_header(dir / "in.dat");
      EXPECT_TRUE(c.reason.empty()) << "read";
      // Without a header the long line raises nothing: the file is marked as ended, like any other
      // that isn't compatible.
      EXPECT_EQ(dat.end, c.end);
      if (!c.end) {
        EXPECT_EQ(dat.name, "N");
      }
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(error.line, c.line);
    }
  }
}

// --- CLRMamePro header --------------------------------------------------------------------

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
  // The kept lines belong to Logiqx headers. A CLRMamePro header leaves them empty and the
  // datafile tag at its plain default.
  EXPECT_TRUE(dat.original_header.empty());
  EXPECT_EQ(dat.datafile_tag, "<datafile>");
  EXPECT_EQ(dat.search_name, "Nintendo - Virtual Boy");
}

TEST(ClrMameProHeader, ALongLineRefusesTheDat) {
  TempDir dir;
  // The value alone has exactly the permitted length; the tab, the keyword and the quotes take the
  // line over it. The limit is thus on the whole line, not on the value.
  write_file(dir / "in.dat", "clrmamepro (\n\tname \"N\"\n\tcomment \"" + std::string(MAX_TEXT_BYTES, 'c') + "\"\n)\n");
  try {
    read_header(dir / "in.dat");
    ADD_FAILURE() << "read";
  } catch (const DatReadError& error) {
    EXPECT_EQ(error.reason, "a line is longer than 10,000,000 bytes");
    EXPECT_EQ(error.line, 3);
  }
}

TEST(ClrMameProHeader, UnclosedHeaderKeepsTheInitialValues) {
  TempDir dir;
  write_file(dir / "open.dat", "clrmamepro (\n\tname \"Never Closed\"\n\tversion 1\n");
  Dat dat = read_header(dir / "open.dat");
  EXPECT_TRUE(dat.is_clrmamepro);
  // An unclosed header still counts as CLRMamePro and isn't marked as ended. The fields keep their
  // defaults although name and version were there to read, and the refusal comes only from the
  // title reader below.
  EXPECT_FALSE(dat.end);
  EXPECT_EQ(dat.name, "Unknown");
  EXPECT_EQ(dat.version, "Unknown");
  // A header that never closes is a file cut short: its titles can't be read.
  try {
    get_clrmamepro_titles(dir / "open.dat", dat);
    ADD_FAILURE() << "read to the end";
  } catch (const DatReadError& error) {
    EXPECT_EQ(error.reason, "the file ends before the header is closed");
    // The last line of the file, where the closing bracket was still awaited.
    EXPECT_EQ(error.line, 3);
  }
}

// --- name and version clean-up ------------------------------------------------------------

TEST(HeaderCleanUp, ReservedNamesAndInvalidCharacters) {
  struct Case {
    std::string name;
    std::string version;
    std::string expected_name;
    std::string expected_version;
  };
  // The reserved names are the device names of Windows, matched as a whole and in lower case:
  // "con" is replaced, "CON" and "com10" are not. The suffix is removed before this check, so "nul
  // (Pellix)" becomes "nul" and then "Unknown". Of the characters file names can't hold, a colon
  // becomes " -", a double quote a single one, and the others a hyphen.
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
    // The name is written in quotes and the version without, so both forms of a value are read.
    // The quotes inside a name stay part of it, as only the outer pair is removed.
    write_file(dir / "reserved.dat", "clrmamepro (\n\tname \"" + c.name + "\"\n\tversion " + c.version + "\n)\n");
    Dat dat = read_header(dir / "reserved.dat");
    EXPECT_EQ(dat.name, c.expected_name);
    EXPECT_EQ(dat.version, c.expected_version);
  }
}

// --- system search names ------------------------------------------------------------------

TEST(SystemSearchName, TagsSuffixesAndConvertedDiscImages) {
  struct Case {
    std::string name;
    std::string url;
    std::string homepage;
    std::string comment;
    std::string author;
    std::string expected;
  };
  // The fields after the name are searched for a known group. A URL with "MAMERedump" gives the
  // MAME tag although it also contains "Redump", so the longer name has to win. Names with a
  // converted image format such as "NKit GCZ" get "(Redump)" with no other field set. The last row
  // shows that upper and lower case matter: "NO-INTRO", "tosec" and "(parent-clone)" change
  // nothing.
  const std::vector<Case> cases = {
      {"Nintendo - Game Boy Advance (Parent-Clone)", "https://www.no-intro.org", "No-Intro", "", "",
       "Nintendo - Game Boy Advance (No-Intro)"},
      {"Nintendo - Nintendo Entertainment System (Headered) (Parent-Clone)", "https://www.no-intro.org", "", "", "",
       "Nintendo - Nintendo Entertainment System (No-Intro)"},
      {"Nintendo - Game Boy (20240812-071503) (Headerless)", "Unknown", "Unknown", "Unknown", "Unknown",
       "Nintendo - Game Boy"},
      // Pellix's own marker is no DAT-file tag: the header reader takes it out (HeaderSystemName).
      {"Nintendo - Game Boy (20240812) (Private) (Pellix)", "", "", "", "", "Nintendo - Game Boy (Pellix)"},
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
  // The fields may be left out; the tag is then still removed, and no group is added.
  EXPECT_EQ(format_system_name("Nintendo - Game Boy (Parent-Clone)", config), "Nintendo - Game Boy");
}

TEST(SystemSearchName, FollowsTheTagListOfTheSettings) {
  Config config = header_config();
  // The list replaces the default tags rather than adding to them: "(Beta Set)" goes even though
  // it isn't at the end, and "(Parent-Clone)" now stays because the list no longer names it.
  config.dat_file_tags = {"Beta Set"};
  EXPECT_EQ(format_system_name("System (Beta Set) (Parent-Clone)", config), "System (Parent-Clone)");
  config.dat_file_tags = {"Parent-Clone"};
  EXPECT_EQ(format_system_name("System (Beta Set) (Parent-Clone)", config), "System (Beta Set)");
}

// --- text that XML cannot hold ------------------------------------------------------------

TEST(CleanedText, HeaderFieldsAndLinesAreCleanedWithAWarning) {
  struct Case {
    std::string label;
    std::string contents;
    std::string name;
    std::string author;
  };
  // The two faults are handled differently: the control character \x01 is dropped, so "Sys\x01tem"
  // becomes "System", while the byte 0xE9, which isn't valid UTF-8 here, is replaced by a visible
  // character.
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
    // Must exist before the header is read, as the warning is printed during that call.
    test_support::PlainConsoleCapture capture;
    const Dat dat = get_dat_header(dir / "header.dat", Dat{}, header_config());
    const std::string console = test_support::squash(capture.text());
    EXPECT_EQ(dat.name, c.name);
    EXPECT_EQ(dat.author, c.author);
    // npos means that nothing unclean was found. Only the Logiqx row has lines to check, because a
    // CLRMamePro header keeps none.
    for (const std::string& line : dat.original_header) EXPECT_EQ(Text::find_unclean_xml(line), std::string::npos);
    EXPECT_NE(console.find("The header of the input DAT held characters that XML files can't hold"), std::string::npos)
        << console;
  }
}

// --- quotes -------------------------------------------------------------------------------

TEST(ReplaceQuotes, RemovesOnePairOfSurroundingQuotes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // A pair needs two separate characters: a single quote mark stays as it is, although it both
  // begins and ends the text, while two in a row give an empty text. Only the outer pair goes, and
  // a line feed between the quotes doesn't prevent that.
  const std::vector<Case> cases = {{"\"Astro Courier\"", "Astro Courier"},
                                   {"\"\"nested\"\"", "\"nested\""},
                                   {"\"open", "\"open"},
                                   {"close\"", "close\""},
                                   {"\"", "\""},
                                   {"\"\"", ""},
                                   {"plain", "plain"},
                                   {"\"a\nb\"", "\"a\nb\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(replace_quotes(c.text), c.expected);
  }
}

// --- the header alone, for the window's DAT list -------------------------------------------

TEST(HeaderSystemName, IsTheLoadersSearchNameAndReadsWiderClrMameProHeaders) {
  struct Case {
    std::string label;
    std::string contents;
    std::string expected;
    // False for files that get_dat_header marks as ended. Some of these still give a name here,
    // because header_system_name accepts more kinds of CLRMamePro header.
    bool loader_reads;  // get_dat_header takes the file
  };
  // In the wider form the first line only has to mention clrmamepro, and fields are read up to a
  // closing bracket or the end of the file: "Out" after the bracket is ignored, and "Open" is
  // taken without one. The strict form that never closes gives "Unknown" instead. In the dated row
  // both the date and "(Pellix)" go, though format_system_name by itself would keep the latter.
  const Case cases[] = {
      {"Logiqx", logiqx_with_header("\t\t<name>Sony - PlayStation</name>\n\t\t<url>http://redump.org/</url>\n"),
       "Sony - PlayStation (Redump)", true},
      {"Logiqx, cleaned up", logiqx_with_header("\t\t<name>A: B (Pellix 2024-01-01 10-00-00)</name>\n"), "A - B", true},
      {"Logiqx that Pellix wrote, of a dated DAT",
       logiqx_with_header("\t\t<name>Nintendo - Game Boy (20240812-071503) (Pellix)</name>\n"), "Nintendo - Game Boy",
       true},
      {"CLRMamePro", "clrmamepro (\n\tname \"Bandai - WonderSwan\"\n\tauthor \"MAME Redump team\"\n)\n",
       "Bandai - WonderSwan (MAME Redump)", true},
      {"wider CLRMamePro", "# clrmamepro export\nclrmamepro (\n\tname \"Wide: Sys (Pellix)\"\n\tauthor \"Redump\"\n)\n",
       "Wide - Sys (Redump)", false},
      {"wider CLRMamePro, reserved name", "# clrmamepro\n\tname \"con\"\n)\n", "Unknown", false},
      // Its tokens open a header, which the loader takes without its fields (and the reading of
      // its titles refuses).
      {"CLRMamePro, never closed", "clrmamepro ( x\n\tname \"Open\"\n", "Unknown", true},
      {"wider CLRMamePro, never closed", "# clrmamepro\n\tname \"Open\"\n", "Open", false},
      {"wider CLRMamePro, what follows the header", "# clrmamepro\n\tname \"In\"\n)\n\tname \"Out\"\n", "In", false},
      {"Logiqx without the header's end", "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>N</name>\n", "",
       false},
      {"neither", "just text\n<?xml version=\"1.0\"?>\n", "", false},
  };
  const Config config = header_config();
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    testing::internal::CaptureStderr();
    const std::string name = header_system_name(dir / "in.dat", config);
    // Reading a name for the list must print nothing, whichever format the file has.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no format message";
    EXPECT_EQ(name, c.expected);
    const Dat dat = read_header(dir / "in.dat");
    EXPECT_EQ(!dat.end, c.loader_reads);
    // Only files the loader accepts can be compared: for the others its search name stays empty
    // even where this function finds one.
    if (c.loader_reads) {
      EXPECT_EQ(dat.search_name, name);
    }
  }
}

TEST(HeaderSystemName, UnreadableFilesSpecialFilesAndHeadersThatAreNotUtf8Raise) {
  TempDir dir;
  // Without a declared encoding, the lone byte 0xE9 can't be converted. The next file repeats this
  // for the wider CLRMamePro form.
  write_file(dir / "latin1.dat", logiqx_with_header("\t\t<name>Caf\xe9</name>\n"));
  write_file(dir / "latin1_clrmamepro.dat", "# clrmamepro\n\tname \"Caf\xe9\"\n)\n");
  const fs::path pipe = dir / "pipe.dat";
  // A pipe without a writer would block a plain open for reading, so the kind of file has to be
  // found out without waiting on it; otherwise this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::string message;  // a part of what()
  };
  // The system's own errors and the two refusals share one form, the message followed by the path
  // in quotes. The directory is given as the path itself, and /dev/zero would never come to an end
  // if it were read.
  const Case cases[] = {
      {dir / "latin1.dat", "the header is not valid UTF-8: '"},
      {dir / "latin1_clrmamepro.dat", "the header is not valid UTF-8: '"},
      {dir / "missing.dat", "No such file or directory: '"},
      {dir.path(), "Is a directory: '"},
      {"/dev/zero", "Not a regular file: '/dev/zero'"},
      {pipe, "Not a regular file: '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      header_system_name(c.path, header_config());
      ADD_FAILURE() << "no error raised";
    } catch (const DatFileError& error) {
      // Only a part is compared, because the path of the temporary directory differs from run to
      // run.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
