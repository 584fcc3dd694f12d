/*
 * Checks how clrmamepro DATs are turned into titles, against a fixture and small DATs that the
 * tests write to a temporary directory. The path or text goes through the reader, and what comes
 * back is compared as names, as short text lines from title_text, or as full text from describe.
 * Warnings are read from a capture of standard error, and a refusal is caught as DatReadError with
 * its reason and line. The later tests read the same file whole and in pieces and ask for the same
 * text from both, so the two ways of reading are held to one result.
 */
#include "modules/dat/clrmamepro_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "dat_reader_test_support.hpp"
#include "modules/base/text.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/logiqx_reader.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using dat_reader_test::fixture;
using dat_reader_test::names_of;
using dat_reader_test::TITLE_TAGS;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// A title as "name: file size crc, file size crc".
std::string title_text(const TitleData& title) {
  // A title without files gives just "name:". A file that lacks a size or crc leaves an empty
  // word, not a placeholder, which is why expected texts such as "T: t 1 " end in a space.
  std::string text = title.name + ":";
  for (std::size_t n = 0; n < title.files.size(); ++n) {
    const FileDetails& file = title.files[n];
    // The separator depends on the index, so the first file follows the colon after one space and
    // later ones follow a comma. The std::string around the name makes the + a string
    // concatenation, since two character pointers can't be added.
    text += (n == 0 ? " " : ", ") + std::string(file.name()) + " " + std::string(file.size()) + " " +
            std::string(file.crc());
  }
  return text;
}

// The fixture is read once and its titles are checked by position, so a title added to or moved
// within the fixture shifts the indexes used below.
TEST(ClrMameProTitles, BlocksFilesAndEdgeCases) {
  Dat dat;
  // The category comes in through the Dat argument, not from the fixture's own header.
  // CategoryOnlyFromTheHeader reads the same fixture with an empty Dat and gets no category, so
  // the value checked here can have come from this line alone.
  dat.clrmamepro_category = "Games";
  std::vector<TitleData> titles = get_clrmamepro_titles(fixture("titles_clrmamepro.dat"), dat);
  EXPECT_EQ(names_of(titles),
            (std::vector<std::string>{"Glimmer Quest - The Lost Lantern (USA)", "Harbor_Tycoon_(Germany)",
                                      "Jigsaw Parade (Europe) (Sample)", "Jigsaw Parade (Europe) (Sample)"}))
      << "the resource block is passed over, a block without files is dropped, same names stay";

  // The first title also shows the tag name "game" taken from the block's opening word, and one
  // category although the title's block is not what supplied it.
  const TitleData& quest = titles[0];
  EXPECT_EQ(quest.description, "Glimmer Quest - The Lost Lantern (USA)");
  EXPECT_EQ(quest.categories, (std::set<std::string>{"Games"}));
  EXPECT_EQ(quest.tag_name, "game");
  ASSERT_EQ(quest.files.size(), 1u);
  FileDetails rom;
  // This name holds the words "name", "size", "crc" and "game" on purpose. A reader that looked
  // for key words without minding the quotes would end the name early or take "crc" as the size.
  rom.set(FileDetails::NAME, "Glimmer Quest - name of the size crc game (USA).pks");
  rom.set(FileDetails::SIZE, "1048576");
  rom.set(FileDetails::CRC, "1A2B3C4D");
  rom.set(FileDetails::MD5, "00112233445566778899AABBCCDDEEFF");
  rom.set(FileDetails::SHA1, "00112233445566778899AABBCCDDEEFF00112233");
  rom.set(FileDetails::TYPE, "rom");
  EXPECT_EQ(quest.files[0], rom) << "key words inside a quoted name are part of the name; quoted size unquoted";

  // Three files are asserted before they are indexed. The first has a name and size alone, the
  // second is a disk with two digests, and the third has a value that runs into the character
  // after it.
  const TitleData& harbor = titles[1];
  ASSERT_EQ(harbor.files.size(), 3u) << "files need no digest in this format";
  EXPECT_EQ(harbor.files[0].name(), "harbor.pks");
  EXPECT_EQ(harbor.files[0].size(), "262144");
  // A digest that the DAT doesn't give reads as an empty string, and the file is kept all the
  // same.
  EXPECT_EQ(harbor.files[0].crc(), "");
  EXPECT_EQ(harbor.files[1].type(), "disk");
  EXPECT_EQ(harbor.files[1].sha1(), "AB12");
  EXPECT_EQ(harbor.files[1].sha256(), "CD34");
  EXPECT_EQ(harbor.files[2].crc(), "") << "a value must be followed by white space";
  EXPECT_EQ(harbor.files[2].size(), "1");
}

// Each case supplies the lines of a second title, and the list of file names kept decides both
// whether that title should exist and what it should hold.
TEST(ClrMameProTitles, AFileWithoutANameIsNoFile) {
  // As in a Logiqx DAT, a file needs a name; a title left without a file is dropped. (No digest
  // is needed in this format.)
  struct Case {
    std::string label;
    std::string lines;               // the title's lines after its name
    std::vector<std::string> files;  // the names of the files kept; none drops the title
  };
  // In the fourth case the ")" after the carriage return closes the file, and the ")" that the
  // test adds after the case's lines closes the title. In the third, the bare name ends at the
  // carriage return, so "b.bin" and what follows it don't become part of "a".
  const Case cases[] = {
      {"no name", "\trom ( size 5 crc 00000005 )\n", {}},
      {"an empty quoted name", "\trom ( name \"\" size 5 crc 00000005 )\n", {}},
      // A lone carriage return ends the line, and the bare name with it; the file's ")" on the
      // next line takes that line into the file.
      {"a name cut by a lone carriage return", "\trom ( name a\rb.bin size 5 crc 00000005 )\n", {"a"}},
      {"a name cut by a lone carriage return and a closing line", "\trom ( name a\r)\n", {"a"}},
      {"a disk without a name", "\tdisk ( sha1 0000000000000000000000000000000000000001 )\n", {}},
      {"one file without a name beside one with",
       "\trom ( size 5 crc 00000005 )\n\trom ( name b.bin size 6 )\n",
       {"b.bin"}},
      {"a name and a size", "\trom ( name c.bin size 7 )\n", {"c.bin"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A complete title, "Named (USA)", stands before the one under test. It must survive in each
    // case, so a dropped second title can be told from a reading that failed altogether. The
    // case's lines go in after the second title's name, and the last ")" closes its block.
    write_file(dir / "in.dat",
               "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Named (USA)\"\n\trom ( name a.bin "
               "size 1 crc 00000001 )\n)\n\ngame (\n\tname \"Test (USA)\"\n" +
                   c.lines + ")\n");
    const std::vector<TitleData> titles = get_clrmamepro_titles(dir / "in.dat", Dat{});
    ASSERT_FALSE(titles.empty());
    // One title means that the second was dropped, two that it was kept. This has to be an
    // assertion that stops the test, because titles[1] is read just below.
    ASSERT_EQ(titles.size(), c.files.empty() ? 1u : 2u);
    if (c.files.empty()) continue;
    std::vector<std::string> names;
    for (const FileDetails& file : titles[1].files) names.emplace_back(file.name());
    EXPECT_EQ(names, c.files);
  }
}

// Reads each case's body after a header of three lines and checks the titles and the console.
void expect_warned_readings(const std::vector<dat_reader_test::WarnedReading>& cases) {
  // The directory serves the whole run of cases, and in.dat is written afresh for each one, so no
  // text of an earlier case is left in it.
  TempDir dir;
  for (const dat_reader_test::WarnedReading& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", "clrmamepro (\n\tname \"N\"\n)\n" + c.body);
    // The capture starts before the reading and lives for one case. Calling text() below ends it
    // and puts standard error back, so the warnings of one case can't show up in the next.
    test_support::PlainConsoleCapture capture;
    EXPECT_EQ(names_of(get_clrmamepro_titles(dir / "in.dat", Dat{})), c.names);
    dat_reader_test::expect_console_lines(capture.text(), c.console);
  }
}

TEST(ClrMameProTitles, ATitleBlockLeftOutIsCountedAndNamedByLine) {
  // A title block without a name or a file with a name is no title: a warning counts those left
  // out and names the first ten by the line their block begins at.
  std::string many;
  for (int n = 0; n < 12; ++n) many += "game (\n\tname \"Bare " + std::to_string(n) + "\"\n)\n";
  const std::vector<dat_reader_test::WarnedReading> cases = {
      {"a block without a name and one without a file",
       "game ( rom ( name a size 1 ) )\ngame (\n\tname \"B (USA)\"\n\trom ( size 1 crc 1 )\n)\ngame ( name C rom ( name c "
       ") )\n",
       {"C"},
       {"• 2 titles of the input DAT weren't read: a title needs a name and a file with a name.",
        "  • line 4: a game block without a name", "  • line 5: \"B (USA)\", which has no file with a name"}},
      {"more than ten",
       many,
       {},
       {"• 12 titles of the input DAT weren't read", "  • line 31: \"Bare 9\"", "  • ... and 2 more"}},
  };
  expect_warned_readings(cases);
}

TEST(ClrMameProTitles, WhatIsNoTitleBlockIsCountedAndNamedByLine) {
  // A misspelt or misshapen title block is no title: the warning names where each part passed
  // over begins, so that a title lost to a typing slip is found.
  const std::string game = "game (\n\tname \"A (USA)\"\n\trom ( name a size 1 )\n)\n";
  // This is the singular wording, for cases that pass over one part. The case with two parts
  // spells out its own plural line.
  const std::string head =
      "• 1 part of the input DAT is no title and was passed over: a title is a \"game\" or \"set\" block.";
  const std::vector<dat_reader_test::WarnedReading> cases = {
      {"a misspelt block word",
       "gaem (\n\tname \"B (USA)\"\n\trom ( name b size 1 )\n)\n" + game,
       {"A (USA)"},
       {head, "  • line 4: a \"gaem\" block"}},
      {"a name between the word and its ( takes what the ( holds with it",
       "game \"B (USA)\" (\n\tname \"B (USA)\"\n\trom ( name b size 1 )\n)\n" + game,
       {"A (USA)"},
       {head, "  • line 4: \"game\" outside any block"}},
      {"a run of stray words is one part",
       game + "stray words \"and a text\"\n" + game,
       {"A (USA)", "A (USA)"},
       {head, "  • line 8: \"stray\" outside any block"}},
      {"a quoted text and a lone ) outside any block, each after a title",
       game + "\"loose\"\n" + game + ")\n" + game,
       {"A (USA)", "A (USA)", "A (USA)"},
       {"• 2 parts of the input DAT are no titles and were passed over", "  • line 8: a quoted text outside any block",
        "  • line 13: a \")\" outside any block"}},
      {"a long word is cut",
       std::string(50, 'w') + " ( x )\n" + game,
       {"A (USA)"},
       {head, "  • line 4: a \"" + std::string(40, 'w') + "...\" block"}},
  };
  expect_warned_readings(cases);
}

// What counts is whether a block is still open when the text ends, not whether the last line looks
// complete: stray words at the end pass, while a title that lacks just its ")" is refused.
TEST(ClrMameProTitles, AFileCutShortIsRefused) {
  // A block whose ")" never comes means the file lost its end; the titles before it are not the DAT.
  const std::string header = "clrmamepro (\n\tname \"N\"\n)\n\n";
  const std::string game = "game (\n\tname \"A (USA)\"\n\trom ( name a.bin size 1 crc 00000001 )\n)\n\n";
  struct Case {
    std::string label;
    std::string contents;
    std::string reason;  // empty: read to the end
    // The line the text ends on, not the one where the open block begins, which the reason names
    // instead. It isn't looked at when the reason is empty.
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
    // Cases without a reason must give the one title and no exception. A DatReadError thrown here
    // isn't caught in the loop and fails the test.
    if (c.reason.empty()) {
      EXPECT_EQ(names_of(get_clrmamepro_titles(dir / "in.dat", Dat{})), std::vector<std::string>{"A (USA)"});
      continue;
    }
    try {
      // The result is dropped because the call is expected to throw. If it returns, the next line
      // records a failure, since otherwise a file that was wrongly accepted would pass unnoticed.
      get_clrmamepro_titles(dir / "in.dat", Dat{});
      ADD_FAILURE() << "read to the end";
    } catch (const DatReadError& error) {
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(error.line, c.line);
    }
  }
}

// Titles are compared as title_text lines, in file order, so a file that ends up in the wrong
// title shows as well as one that is lost.
TEST(ClrMameProTitles, BlocksAreReadAsTheirTokensMakeThemWhateverTheLines) {
  // The format is made of tokens: a block written on one line, a name and a file on one line,
  // and a file whose ")" stands on a later line are read as the blocks they are. Lines that
  // hold one entry each, as real DATs write them, read as before, oddities included.
  const std::string header = "clrmamepro (\n\tname \"N\"\n)\n\n";
  // This plain title stands next to many of the odd blocks. Reading it whole shows that the reader
  // found the right end of the odd block and didn't take in, or skip, what comes after it.
  const std::string game = "game (\n\tname \"Z (USA)\"\n\trom ( name z.bin size 9 crc 00000009 )\n)\n";
  struct Case {
    std::string label;
    std::string body;
    std::vector<std::string> titles;  // "name: file size crc, ..." of each title read
  };
  // In "a value written against the closing parenthesis", the text "1234)" is not taken as a crc,
  // so the crc stays empty while the name and size before it are kept: "T: t 1 " with a space at
  // the end. The last two cases show an open file or block ended by the start of the next one.
  const std::vector<Case> cases = {
      {"a block on one line before another",
       "game ( name \"R (USA)\" rom ( name r.bin size 3 crc 00000003 ) )\n" + game,
       {"R (USA): r.bin 3 00000003", "Z (USA): z.bin 9 00000009"}},
      {"a block on one line as the last block",
       game + "game ( name \"R (USA)\" rom ( name r.bin size 3 crc 00000003 ) )\n",
       {"Z (USA): z.bin 9 00000009", "R (USA): r.bin 3 00000003"}},
      {"two blocks on one line",
       "game ( name A rom ( name a size 1 crc 1 ) ) game ( name B rom ( name b size 2 crc 2 ) )\n",
       {"A: a 1 1", "B: b 2 2"}},
      {"a name and a file on one line",
       "game (\n\tname \"Q (USA)\" rom ( name q.bin size 3 crc 00000004 )\n)\n" + game,
       {"Q (USA): q.bin 3 00000004", "Z (USA): z.bin 9 00000009"}},
      {"a block that closes on the line of its last file",
       "game (\n\tname \"Q (USA)\"\n\trom ( name q.bin size 3 crc 00000004 ) )\n" + game,
       {"Q (USA): q.bin 3 00000004", "Z (USA): z.bin 9 00000009"}},
      {"a file whose ) stands on the next line",
       "game (\n\tname \"P (USA)\"\n\trom ( name p.bin size 3\n\tcrc 00000005 )\n)\n" + game,
       {"P (USA): p.bin 3 00000005", "Z (USA): z.bin 9 00000009"}},
      {"a file over three lines and a file after its )",
       "game (\n\tname \"P (USA)\"\n\trom ( name p.bin\n\n\tsize 3\n\tcrc 00000005 ) rom ( name s size 4 crc 6 )\n)\n",
       {"P (USA): p.bin 3 00000005, s 4 6"}},
      {"a resource block on one line",
       "resource ( name bios rom ( name bios.bin size 1 crc 00000001 ) )\n" + game,
       {"Z (USA): z.bin 9 00000009"}},
      // As before:
      {"a value written against the closing parenthesis",
       "game (\n\tname T\n\trom ( name t size 1 crc 1234)\n)\n" + game,
       {"T: t 1 ", "Z (USA): z.bin 9 00000009"}},
      {"a bare name of several words",
       "game (\n\tname Harbor Tycoon (Germany)\n\trom ( name h size 1 )\n)\n",
       {"Harbor Tycoon (Germany): h 1 "}},
      // A ")" on a line of its own closes the file it follows; a block that the next title leaves
      // open ends there, and a file that the next file leaves open ends there.
      {"a file closed on the next line, its block by the next title",
       "game (\n\tname O\n\trom ( name o size 5\n)\n" + game,
       {"O: o 5 ", "Z (USA): z.bin 9 00000009"}},
      {"a file left open before another file",
       "game (\n\tname O\n\trom ( name o size 5\n\trom ( name p size 6 )\n)\n",
       {"O: o 5 , p 6 "}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", header + c.body);
    std::vector<std::string> titles;
    for (const TitleData& title : get_clrmamepro_titles(dir / "in.dat", Dat{})) titles.push_back(title_text(title));
    EXPECT_EQ(titles, c.titles);
  }
}

// The run of NUL bytes holds no line end, so it counts as a single huge line. The reader has to
// give up at its line length limit instead of gathering the whole line in memory.
TEST(ClrMameProTitles, ARunOfNulBytesAfterTheTitlesIsRefusedWithoutHoldingIt) {
  // Fifty titles and a gibibyte of NUL bytes with a line feed after them: the shape of a DAT
  // made at its full size and only partly downloaded.
  if (dat_reader_test::SANITIZED) GTEST_SKIP() << "a sanitizer's own memory counts against the limit";
  std::string titles;
  for (int n = 0; n < 50; ++n)
    titles += "game (\n\tname \"T" + std::to_string(n) + " (USA)\"\n\trom ( name t size 1 crc 1 )\n)\n";
  TempDir dir;
  dat_reader_test::write_sparse(dir / "in.dat", "clrmamepro (\n\tname \"N\"\n)\n" + titles, dat_reader_test::GIBIBYTE,
                                "\n");
  // The limit is 64 MiB against a gibibyte of NUL bytes, so a reader that held the long line would
  // run out. The lambda reports through its number: 0 for the expected refusal, 1 for a refusal
  // with other details, 2 for no refusal.
  const int status = dat_reader_test::run_within_memory(64 << 20, [&] {
    std::size_t read = 0;
    try {
      // The sink form hands over titles one by one, and here they are just counted. The count must
      // be 50 although the file is refused in the end, so a caller with a sink can receive titles
      // before the exception comes.
      read_clrmamepro_titles(dir / "in.dat", Dat{}, [&](TitleData&&) { ++read; });
    } catch (const DatReadError& error) {
      return read == 50 && error.line == 204 && error.reason == "a line is longer than 10,000,000 bytes" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(ClrMameProTitles, CategoryOnlyFromTheHeader) {
  // The same fixture as in the first test, but with a Dat that has no category set.
  std::vector<TitleData> titles = get_clrmamepro_titles(fixture("titles_clrmamepro.dat"), Dat{});
  ASSERT_FALSE(titles.empty());
  EXPECT_TRUE(titles[0].categories.empty());
}

// One title is written in both formats with the same name and size and no digest, so the differing
// counts come from the rules of the formats and not from the data.
TEST(ClrMameProTitles, SizeOnlyTitleIsKeptWhereLogiqxDropsIt) {
  TempDir dir;
  write_file(dir / "size_only.dat",
             "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Kite Rally (USA)\"\n"
             "\trom ( name \"Kite Rally (USA).pks\" size 131072 )\n)\n");
  write_file(dir / "size_only.xml",
             "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>N</name></header>\n"
             "<game name=\"Kite Rally (USA)\"><rom name=\"Kite Rally (USA).pks\" "
             "size=\"131072\"/></game>\n</datafile>\n");
  EXPECT_EQ(get_clrmamepro_titles(dir / "size_only.dat", Dat{}).size(), 1u);
  EXPECT_EQ(get_logiqx_titles(dir / "size_only.xml", TITLE_TAGS).size(), 0u);
}

// The fixture's own reading serves as the expected value, so this test needs no change when the
// fixture gains titles.
TEST(ClrMameProTitles, CrLfLineEnds) {
  std::string lf = read_file(fixture("titles_clrmamepro.dat"));
  TempDir dir;
  write_file(dir / "crlf.dat", Text::replace_all(lf, "\n", "\r\n"));
  std::vector<TitleData> from_lf = get_clrmamepro_titles(fixture("titles_clrmamepro.dat"), Dat{});
  std::vector<TitleData> from_crlf = get_clrmamepro_titles(dir / "crlf.dat", Dat{});
  // The sizes must agree before the loop, which indexes both lists by the length of the first.
  ASSERT_EQ(from_crlf.size(), from_lf.size());
  for (std::size_t i = 0; i < from_lf.size(); ++i) {
    EXPECT_EQ(from_crlf[i].name, from_lf[i].name);
    EXPECT_EQ(from_crlf[i].files, from_lf[i].files);
  }
}

// --- pieces -------------------------------------------------------------------------------

// Every field of a title, one per line, for comparing two readings.
std::string describe(const TitleData& title) {
  // The categories come from a std::set and so in sorted order, which keeps the text the same for
  // equal titles.
  std::string text = "name=" + title.name + "\ndescription=" + title.description + "\n";
  for (const std::string& category : title.categories) text += "category=" + category + "\n";
  for (const FileDetails& file : title.files) {
    text += "file";
    // Going through KEYS puts each key in the text even when its value is empty, so a value that
    // moved from one field to another changes the text.
    for (std::string_view key : FileDetails::KEYS) text += " " + std::string(key) + "=" + std::string(file.field(key));
    text += "\n";
  }
  return text;
}

// The titles, the console and the refusal of the reading of `path` as a whole.
std::string reading(const fs::path& path, const Dat& dat) {
  // Titles are added as the sink receives them, so those read before a refusal stay in the text,
  // followed by the "refused" line and then the console.
  std::string text;
  // The capture has to be in place before the reading starts, or warnings would go to the real
  // standard error and be missing from the comparison.
  test_support::PlainConsoleCapture capture;
  try {
    read_clrmamepro_titles(path, dat, [&](TitleData&& title) { text += describe(title); });
  } catch (const DatReadError& error) {
    text += std::string("refused: ") + error.what() + "\n";
  }
  return text + "console: " + capture.text();
}

// The same read piece by piece, cut wherever a piece may end after `piece_size` bytes; nothing
// when the file holds no body or a piece does not read as a part of the whole file would.
std::optional<std::string> reading_in_pieces(const fs::path& path, const Dat& dat, std::size_t piece_size) {
  const DatSource source(path);
  // The body carries the offset and line number at which the titles begin. Both are passed on
  // below, so that the pieces start after the header yet count lines from the top of the file.
  const std::optional<ClrMameProBody> body = clrmamepro_body(source);
  if (!body) return std::nullopt;
  std::string text;
  test_support::PlainConsoleCapture capture;
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  // One set of notes is shared by the pieces. What they leave out is added up there and reported
  // once at the end; separate notes would give a warning for each piece, unlike the whole reading.
  ReadNotes notes;
  const bool whole =
      dat_reader_test::read_in_pieces(source, body->offset, body->line, piece_size, clrmamepro_piece_end,
                                      PieceCutter::LineEnds::text_lines, [&](std::string piece, bool, long line) {
                                        // The piece is moved into the reader along with the line
                                        // it begins at, which is what lets its notes name lines of
                                        // the file and not of the piece.
                                        return read_clrmamepro_piece(std::move(piece), line, dat, sink, notes);
                                      });
  // Titles may already have reached the sink when a piece fails. They are thrown away here with
  // the text, and the notes are not printed, so a caller sees either a full result or nothing.
  if (!whole) return std::nullopt;
  notes.warn();
  return text + "console: " + capture.text();
}

TEST(ClrMameProTitles, EveryLayoutOfTheSameTokensGivesTheSameHeaderAndTitles) {
  // White space, line ends among it, only separates tokens, and a parenthesis stands for itself:
  // each layout below holds the tokens of one DAT, and each gives its header and its titles.
  const std::vector<std::string> titles = {"A (USA): a.bin 1 00000001", "B (USA): b.bin 2 00000002, c.bin 3 00000003"};
  struct Case {
    std::string label;
    std::string contents;
    std::vector<std::string> console = {};  // lines the console holds; none when empty
  };
  const std::vector<Case> cases = {
      {"one entry a line, as real DATs write it",
       "clrmamepro (\n\tname \"N\"\n\tdescription \"D\"\n)\n\ngame (\n\tname \"A (USA)\"\n\trom ( name a.bin size 1 crc "
       "00000001 )\n)\n\ngame (\n\tname \"B (USA)\"\n\trom ( name b.bin size 2 crc 00000002 )\n\trom ( name c.bin "
       "size 3 crc 00000003 )\n)\n"},
      {"game( and rom( without a space",
       "clrmamepro(\n\tname \"N\"\n\tdescription \"D\"\n)\ngame(\n\tname \"A (USA)\"\n\trom( name a.bin size 1 crc "
       "00000001 )\n)\ngame(\n\tname \"B (USA)\"\n\trom( name b.bin size 2 crc 00000002 )\n\trom(name c.bin size 3 "
       "crc 00000003 )\n)\n"},
      {"a tab before (",
       "clrmamepro\t(\n\tname \"N\"\n\tdescription \"D\"\n)\ngame\t(\n\tname \"A (USA)\"\n\trom\t( name a.bin size 1 "
       "crc 00000001 )\n)\ngame\t(\n\tname \"B (USA)\"\n\trom\t( name b.bin size 2 crc 00000002 )\n\trom\t( name "
       "c.bin size 3 crc 00000003 )\n)\n"},
      {"a file whose ) stands on a line of its own",
       "clrmamepro (\n\tname \"N\"\n\tdescription \"D\"\n)\ngame (\n\tname \"A (USA)\"\n\trom (\n\t\tname a.bin\n\t\tsize "
       "1\n\t\tcrc 00000001\n\t)\n)\ngame (\n\tname \"B (USA)\"\n\trom ( name b.bin size 2 crc 00000002\n\t)\n\trom ( "
       "name c.bin size 3 crc 00000003\n)\n)\n"},
      {"a header closed on its last entry's line",
       "clrmamepro (\n\tname \"N\"\n\tdescription \"D\" )\ngame (\n\tname \"A (USA)\"\n\trom ( name a.bin size 1 crc "
       "00000001 ) )\ngame (\n\tname \"B (USA)\"\n\trom ( name b.bin size 2 crc 00000002 )\n\trom ( name c.bin size 3 "
       "crc 00000003 ) )\n"},
      {"a header on one line",
       "clrmamepro ( name \"N\" description \"D\" )\ngame (\n\tname \"A (USA)\"\n\trom ( name a.bin size 1 crc "
       "00000001 )\n)\ngame (\n\tname \"B (USA)\"\n\trom ( name b.bin size 2 crc 00000002 )\n\trom ( name c.bin size 3 "
       "crc 00000003 )\n)\n"},
      {"a header and the first title on one line",
       "clrmamepro ( name \"N\" description \"D\" ) game ( name \"A (USA)\" rom ( name a.bin size 1 crc 00000001 ) "
       ")\ngame (\n\tname \"B (USA)\"\n\trom ( name b.bin size 2 crc 00000002 )\n\trom ( name c.bin size 3 crc "
       "00000003 )\n)\n"},
      {"the whole file on one line",
       "clrmamepro ( name \"N\" description \"D\" ) game ( name \"A (USA)\" rom ( name a.bin size 1 crc 00000001 ) ) "
       "game ( name \"B (USA)\" rom ( name b.bin size 2 crc 00000002 ) rom ( name c.bin size 3 crc 00000003 ) )"},
      {"every token on a line of its own",
       "clrmamepro\n(\nname\n\"N\"\ndescription\n\"D\"\n)\ngame\n(\nname\n\"A (USA)\"\nrom\n(\nname\na.bin\nsize\n1\ncrc\n"
       "00000001\n)\n)\ngame\n(\nname\n\"B (USA)\"\nrom\n(\nname\nb.bin\nsize\n2\ncrc\n00000002\n)\nrom\n(\nname\nc.bin\n"
       "size\n3\ncrc\n00000003\n)\n)\n"},
      // A quoted text closes at a '"' that white space follows: a ")" against it would stay in it.
      {"parentheses glued to the words around them",
       "clrmamepro(name \"N\" description \"D\" )game(name \"A (USA)\" rom(name a.bin size 1 crc 00000001 ))game(name "
       "\"B (USA)\" rom(name b.bin size 2 crc 00000002 )rom(name c.bin size 3 crc 00000003 ))\n"},
      {"CRLF and lone CR line ends",
       "clrmamepro (\r\n\tname \"N\"\r\n\tdescription \"D\"\r)\r\ngame (\r\tname \"A (USA)\"\r\n\trom ( name a.bin size "
       "1 crc 00000001 )\r\n)\r\ngame (\r\n\tname \"B (USA)\"\r\trom ( name b.bin size 2 crc 00000002 )\r\n\trom ( "
       "name c.bin size 3 crc 00000003 )\r\n)\r\n"},
      {"blocks that other blocks and stray tokens stand between",
       "clrmamepro (\n\tname \"N\"\n\tdescription \"D\"\n\tforcemerging full\n\tx ( y z )\n)\nemulator ( name e )\n"
       "game (\n\tname \"A (USA)\"\n\tyear 1999 manufacturer ( a b )\n\trom ( name a.bin size 1 crc 00000001 flags ( "
       "x ) )\n)\n) stray\nresource ( name r rom ( name r.bin size 9 crc 9 ) )\ngame (\n\tname \"B (USA)\"\n\trom ( name "
       "b.bin size 2 crc 00000002 )\n\trom ( name c.bin size 3 crc 00000003 )\n)\n",
       {"• 3 parts of the input DAT are no titles and were passed over: a title is a \"game\" or \"set\" block.",
        "  • line 7: a \"emulator\" block", "  • line 13: a \")\" outside any block",
        "  • line 14: a \"resource\" block"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    // The header is read first and its Dat is passed to the title reader, so each layout is tried
    // on both steps.
    const Dat dat = dat_reader_test::read_header(dir / "in.dat");
    EXPECT_TRUE(dat.is_clrmamepro);
    EXPECT_FALSE(dat.end);
    EXPECT_EQ(dat.name, "N");
    EXPECT_EQ(dat.description, "D");
    std::vector<std::string> read;
    test_support::PlainConsoleCapture capture;
    for (const TitleData& title : get_clrmamepro_titles(dir / "in.dat", dat)) read.push_back(title_text(title));
    EXPECT_EQ(read, titles);
    if (c.console.empty()) {
      EXPECT_EQ(capture.text(), "") << "nothing left out";
    } else {
      dat_reader_test::expect_console_lines(capture.text(), c.console);
    }
    // The pieces a threaded run reads give the same titles, or leave the file to the whole reading.
    for (const std::size_t piece_size : {1, 40}) {
      // A size of 1 lets a piece end at the first place allowed, and 40 asks for somewhat longer
      // ones. A layout that can't be read in pieces gives nothing and is passed over, as this test
      // demands equal results but not that each layout can be cut.
      const std::optional<std::string> pieces = reading_in_pieces(dir / "in.dat", dat, piece_size);
      if (pieces) {
        EXPECT_EQ(*pieces, reading(dir / "in.dat", dat));
      }
    }
  }
}

TEST(ClrMameProPieces, APieceEndsAfterALineThatClosesABlock) {
  // The text holds a plain closing line, an empty line, a closing line with blanks and CR LF
  // around its ")", and a line ")x" that merely starts like one. Its length is 37 bytes.
  const std::string body = "game (\n\tname x\n)\n\n  ) \t\r\ngame (\n)x\n)\n";
  // The result is the offset just past the closing line's line feed: the ")" is at 15, its line
  // feed at 16, and the piece ends at 17.
  EXPECT_EQ(clrmamepro_piece_end(body, 0), body.find("\n\n") + 1);
  // Starting at 17, the search passes the empty line and accepts "  ) \t\r\n", so the piece ends
  // at 25, where the second block begins. The find starts from 1 to skip the "game (" at offset 0.
  EXPECT_EQ(clrmamepro_piece_end(body, body.find("\n\n") + 1), body.find("game (", 1));
  // ")x" closes nothing; the last ")" and its line end close the body.
  EXPECT_EQ(clrmamepro_piece_end(body, body.find("game (", 1)), body.size());
  // A line that the text cuts off is too soon to tell.
  EXPECT_EQ(clrmamepro_piece_end("x\n)", 0), std::string::npos);
  // A carriage return at the very end may be the first half of a CR LF whose line feed hasn't been
  // read yet. Ending the piece here could part the two and leave the line feed to the next piece.
  EXPECT_EQ(clrmamepro_piece_end("x\n) \r", 0), std::string::npos);
}

// The whole reading is the expected value, so these cases say nothing about which titles are
// right; they hold the pieces to the same titles, order and warnings.
TEST(ClrMameProPieces, PiecesCutAnywhereReadAsTheWholeFile) {
  const std::string header = "clrmamepro (\n\tname \"N\"\n\tcategory \"Games\"\n)\n";
  const std::string game = "game (\n\tname \"A (USA)\"\n\trom ( name a.bin size 1 crc 00000001 )\n)\n";
  const std::string fixture_text = read_file(fixture("titles_clrmamepro.dat"));
  struct Case {
    std::string label;
    std::string contents;
    bool in_pieces;  // every cut reads in pieces
  };
  // In "a title block inside another block" the resource block has no ")" of its own, so the first
  // closing line after it is the inner title's. A piece may end there, and the result must not
  // change. The cases marked false lack a closed header or end inside an open block, and for those
  // the piecewise reading must give nothing.
  const std::vector<Case> cases = {
      {"the fixture", fixture_text, true},
      {"CR LF line ends", Text::replace_all(fixture_text, "\n", "\r\n"), true},
      {"lone CR line ends", Text::replace_all(fixture_text, "\n", "\r"), true},
      {"blanks around the closing lines", header + Text::replace_all(game + game, "\n)\n", "\n \t) \n") + game, true},
      {"a title block inside another block",
       header + "resource (\n\tname bios\n" + game + "game (\n\tname \"B (USA)\"\n\trom ( name b size 1 )\n)\n", true},
      {"a stray closing line", header + game + ")\n)\n" + game, true},
      {"a misspelt title block and a name before the (",
       header + game + "gaem (\n\tname \"B (USA)\"\n\trom ( name b size 1 )\n)\n" + game +
           "game \"C (USA)\" (\n\tname \"C (USA)\"\n\trom ( name c size 1 )\n)\n" + game,
       true},
      {"bytes cleaned in titles and between them",
       header + Text::replace_all(game, "A (USA)", "A\x01 (USA)") + "stray \x02\n" + game, true},
      {"cut inside a title", header + game + "game (\n\tname \"B (USA)\"\n\trom ( name b.bin si", false},
      {"cut inside another block", header + game + game + "resource (\n\tname \"bios\"\n", false},
      {"blocks and entries on one line, and a file over two lines",
       header + "game ( name \"B (USA)\" rom ( name b size 1 crc 2 ) )\n" + game +
           "game (\n\tname \"C (USA)\" rom ( name c size 1\n\tcrc 3 )\n)\n" + game,
       true},
      {"a header that never closes", "clrmamepro (\n\tname \"N\"\n\tversion 1\n", false},
      {"no header", game + game, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.contents);
    Dat dat;
    dat.clrmamepro_category = "Games";
    // The whole reading is done once, before the piece sizes are tried. Its capture has ended by
    // then, so it and the captures of the piecewise readings follow one another and don't nest.
    const std::string whole = reading(dir / "in.dat", dat);
    // From the shortest pieces allowed up to a size larger than the bodies written out above,
    // which are then read as one piece.
    for (const std::size_t piece_size : {1, 30, 1000000}) {
      SCOPED_TRACE(piece_size);
      const std::optional<std::string> pieces = reading_in_pieces(dir / "in.dat", dat, piece_size);
      // The answer must be the same for each piece size. A file cut short has to be turned down
      // even when its body is read as a single piece.
      EXPECT_EQ(pieces.has_value(), c.in_pieces);
      if (pieces) {
        // The text includes the console, so a wrong line number in a warning, or a warning printed
        // twice, fails here just as a lost title does.
        EXPECT_EQ(*pieces, whole);
      }
    }
  }
}

}  // namespace
