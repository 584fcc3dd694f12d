// The readers through the header their callers include: what every reader of both formats does
// alike, the sample DAT and the real DATs.

#include "modules/dat/parse_dat.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "dat_reader_test_support.hpp"
#include "modules/base/text.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dat_reader_test::FFFD;
using dat_reader_test::fixture;
using dat_reader_test::header_config;
using dat_reader_test::logiqx_with_header;
using dat_reader_test::names_of;
using dat_reader_test::read_header;
using dat_reader_test::TITLE_TAGS;
using test_support::TempDir;
using test_support::write_file;

namespace {

// --- files that cannot be read ------------------------------------------------------------

TEST(DatFormat, MissingFileRaisesWithTheSystemMessage) {
  // A try block is used in place of EXPECT_THROW because the message is checked as well as the
  // type. FAIL() returns from the test without throwing, so the catch below cannot hide it.
  TempDir dir;
  try {
    get_dat_header(dir / "absent.dat", Dat{}, header_config());
    FAIL() << "no error raised";
  } catch (const DatFileError& error) {
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("absent.dat"), std::string::npos);
  }
  // The title readers are called here with no header read before them, so each has to report the
  // missing file by itself.
  EXPECT_THROW(get_logiqx_titles(dir / "absent.dat", TITLE_TAGS), DatFileError);
  EXPECT_THROW(get_clrmamepro_titles(dir / "absent.dat", Dat{}), DatFileError);
  // A directory does exist, so this path gets past any check for a missing file and must still end
  // in the same error type.
  EXPECT_THROW(get_dat_header(dir.path(), Dat{}, header_config()), DatFileError);
}

TEST(DatFormat, SpecialFilesAreNeverRead) {
  // A device may never end and a pipe never answer: the readers refuse them without reading.
  TempDir dir;
  write_file(dir / "plain.dat", logiqx_with_header("\t\t<name>N</name>\n"));
  const fs::path pipe = dir / "pipe.dat";
  // Nothing ever writes to this pipe, so a reader that opened it in the usual blocking way would
  // hang the test instead of failing it. The ASSERT matters because without the pipe the path
  // would merely be a missing one, which the table below expects not to be special.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    bool special;
  };
  // A missing path counts as not special, which leaves it to be reported as a missing file. A
  // directory counts as special, like the device and the pipe.
  const Case cases[] = {
      {dir / "plain.dat", false}, {dir / "missing.dat", false}, {"/dev/zero", true}, {pipe, true}, {dir.path(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(is_special_file(c.path), c.special);
    if (!c.special) continue;
    EXPECT_THROW(get_dat_header(c.path, Dat{}, header_config()), DatFileError);
    EXPECT_THROW(get_clrmamepro_titles(c.path, Dat{}), DatFileError);
    EXPECT_THROW(get_logiqx_titles(c.path, TITLE_TAGS), DatFileError);
  }
}

// --- text that XML cannot hold ------------------------------------------------------------

struct BadTextCase {
  std::string label;
  std::string raw;      // as the DAT file has it
  std::string cleaned;  // as the reader gives it
};

// Two rules are covered. Characters that are validly encoded but barred from XML, such as \x01 or
// U+FFFF, vanish. Bytes that are not valid UTF-8 each become one FFFD, so the surrogate's three
// bytes ED A0 80 give three of them.
const std::vector<BadTextCase>& bad_text_cases() {
  // A hex escape runs on for as long as hex digits follow. The space after \xe9 ends it; without
  // that space the C would be taken as part of the number.
  static const std::vector<BadTextCase> cases = {
      {"C0 control", "Ctl\x01 A (USA)", "Ctl A (USA)"},
      {"escape sequence", "Esc\x1b[31m B (USA)", "Esc[31m B (USA)"},
      {"Latin-1 byte", "Caf\xe9 C (France)", "Caf" + FFFD + " C (France)"},
      {"U+FFFF", "Non\xef\xbf\xbf D (USA)", "Non D (USA)"},
      {"encoded surrogate", "Sur\xed\xa0\x80 E (USA)", "Sur" + FFFD + FFFD + FFFD + " E (USA)"},
  };
  return cases;
}

// Both DATs are built with the same titles in the same order: a clean one, one for each case, then
// "Inner (USA)". One set of checks can then serve both readers.
TEST(CleanedText, EveryTitleIsReadCleanedAndListedInAWarning) {
  std::string logiqx =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>N</name>\n\t</header>\n"
      "\t<game name=\"Clean (USA)\"><rom name=\"c.bin\" crc=\"1\"/></game>\n";
  std::string clrmamepro =
      "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Clean (USA)\"\n"
      "\trom ( name \"c.bin\" crc 1 )\n)\n";
  for (const BadTextCase& c : bad_text_cases()) {
    // The raw text goes into the name, the id, the description and the file name, so a reader that
    // cleans only some of these places fails. It is inserted unescaped, which works as long as no
    // case holds an ampersand, a quote or an angle bracket.
    logiqx += "\t<game name=\"" + c.raw + "\" id=\"" + c.raw + "\">\n\t\t<description>" + c.raw +
              "</description>\n\t\t<rom name=\"" + c.raw + ".bin\" crc=\"2\"/>\n\t</game>\n";
    clrmamepro += "game (\n\tname \"" + c.raw + "\"\n\tdescription \"" + c.raw + "\"\n\trom ( name \"" + c.raw +
                  ".bin\" crc 2 )\n)\n";
  }
  // Only a file and an unrecognised child of this one hold something to clean.
  logiqx +=
      "\t<game name=\"Inner (USA)\"><note>a\x02</note><rom name=\"i\x03.bin\" crc=\"3\"/></game>\n"
      "</datafile>\n";
  clrmamepro += "game (\n\tname \"Inner (USA)\"\n\trom ( name \"i\x03.bin\" crc 3 )\n)\n";

  TempDir dir;
  write_file(dir / "logiqx.dat", logiqx);
  write_file(dir / "clrmamepro.dat", clrmamepro);
  for (const bool is_logiqx : {true, false}) {
    SCOPED_TRACE(is_logiqx ? "Logiqx" : "CLRMamePro");
    // Made anew for each format, so that one reader's warning cannot satisfy the checks on the
    // other's.
    test_support::PlainConsoleCapture capture;
    const std::vector<TitleData> titles = is_logiqx ? get_logiqx_titles(dir / "logiqx.dat", TITLE_TAGS)
                                                    : get_clrmamepro_titles(dir / "clrmamepro.dat", Dat{});
    const std::string console = test_support::squash(capture.text());

    std::vector<std::string> expected = {"Clean (USA)"};
    for (const BadTextCase& c : bad_text_cases()) expected.push_back(c.cleaned);
    expected.push_back("Inner (USA)");
    EXPECT_EQ(names_of(titles), expected) << "no title is lost";
    // The comparison above does not stop the test, so the second condition keeps the index in
    // range if titles were lost. The clean title at index 0 shifts the cases by one: the Latin-1
    // case, n = 2, is titles[3].
    for (std::size_t n = 0; n < bad_text_cases().size() && n + 1 < titles.size(); ++n) {
      const BadTextCase& c = bad_text_cases()[n];
      SCOPED_TRACE(c.label);
      const TitleData& title = titles[n + 1];
      EXPECT_EQ(title.description, c.cleaned);
      ASSERT_EQ(title.files.size(), 1u);
      EXPECT_EQ(title.files[0].name(), c.cleaned + ".bin");
      // Only the Logiqx text was given an id.
      if (is_logiqx) {
        EXPECT_EQ(title.tag_attribs, (TagAttribs{{"id", c.cleaned}}));
      }
      EXPECT_NE(console.find("• " + c.cleaned), std::string::npos) << console;
    }
    EXPECT_EQ(titles.back().files.at(0).name(), "i.bin");
    if (is_logiqx) {
      EXPECT_EQ(titles.back().unrecognized_children, (std::vector<std::string>{"<note>a</note>"}));
    }
    EXPECT_NE(console.find("These titles in the input DAT held characters that XML files can't hold"),
              std::string::npos)
        << console;
    // This title's own name is clean, so it is listed only if cleaning a file name or a child also
    // counts.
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
    // The phrase is a piece of the warning that the test above looks for. If the warning is
    // reworded, change both, or this check will pass whatever is printed.
    EXPECT_EQ(capture.text().find("can't hold"), std::string::npos);
  }
}

// --- the sample DAT shipped for the README ------------------------------------------------

TEST(SampleDat, ReadsAsALogiqxDat) {
  fs::path sample = test_support::source_dir() / "samples" / "Sample - Handheld Console.dat";
  Dat dat = read_header(sample);
  ASSERT_FALSE(dat.end);
  EXPECT_EQ(dat.search_name, "Sample - Handheld Console");
  std::vector<TitleData> titles = get_logiqx_titles(sample, TITLE_TAGS);
  // The count is tied to the sample's contents, so adding or removing a title there means changing
  // it here.
  EXPECT_EQ(titles.size(), 43u);
  // The file count is tested first, so files[0] is never reached for a title without files. A
  // SHA-256 digest is 32 bytes, hence 64 hex digits.
  EXPECT_TRUE(std::all_of(titles.begin(), titles.end(), [](const TitleData& t) {
    return t.files.size() == 1 && t.files[0].sha256().size() == 64 && t.categories.size() == 1;
  }));
}

// --- the real DATs ------------------------------------------------------------------------

TEST(RealDats, EveryTitleIsRead) {
  fs::path dats = test_support::shared_dats_dir();
  if (dats.empty()) GTEST_SKIP() << "the folder of real DATs is absent";
  struct Case {
    std::string file;
    std::size_t titles;
    std::string search_name;
  };
  // The two formats of a DAT share one count and one search name. Replacing a DAT with another
  // edition means updating its row.
  const std::vector<Case> cases = {{"Nintendo - Game Boy Advance.dat", 3692, "Nintendo - Game Boy Advance"},
                                   {"Nintendo - Game Boy Advance (Logiqx).dat", 3692, "Nintendo - Game Boy Advance"},
                                   {"Sony - PlayStation.dat", 13592, "Sony - PlayStation"},
                                   {"Sony - PlayStation (Logiqx).dat", 13592, "Sony - PlayStation"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path path = dats / c.file;
    // Each DAT is optional, so a folder that holds only some of them still has those checked.
    if (!fs::exists(path)) continue;
    Dat dat = read_header(path);
    ASSERT_FALSE(dat.end);
    EXPECT_EQ(dat.search_name, c.search_name);
    std::vector<TitleData> titles =
        dat.is_clrmamepro ? get_clrmamepro_titles(path, dat) : get_logiqx_titles(path, TITLE_TAGS);
    EXPECT_EQ(titles.size(), c.titles);
    // The count alone would not notice titles that were read without their files.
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
  // Equal lengths keep from_xml[i] in range in the loop below.
  ASSERT_EQ(from_text.size(), from_xml.size());
  for (std::size_t i = 0; i < from_text.size(); ++i) {
    SCOPED_TRACE(from_text[i].name);
    // Stops at the first difference, since one title lost or added would put every later pair out
    // of step.
    ASSERT_EQ(from_text[i].name, from_xml[i].name);
    ASSERT_EQ(from_text[i].files.size(), from_xml[i].files.size());
    for (std::size_t f = 0; f < from_text[i].files.size(); ++f) {
      EXPECT_EQ(from_text[i].files[f].name(), from_xml[i].files[f].name());
      EXPECT_EQ(from_text[i].files[f].size(), from_xml[i].files[f].size());
      // Only the CLRMamePro digest is lowered: its letter case may vary, while the Logiqx reader's
      // digest must already be in lower case to match.
      EXPECT_EQ(Text::lower(from_text[i].files[f].sha1()), from_xml[i].files[f].sha1());
    }
  }
}

}  // namespace
