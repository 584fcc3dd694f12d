#include "modules/dat/clrmamepro_reader.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dat_reader_test_support.hpp"
#include "modules/base/text.hpp"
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
      {"one file without a name beside one with",
       "\trom ( size 5 crc 00000005 )\n\trom ( name b.bin size 6 )\n",
       {"b.bin"}},
      {"a name and a size", "\trom ( name c.bin size 7 )\n", {"c.bin"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat",
               "clrmamepro (\n\tname \"N\"\n)\n\ngame (\n\tname \"Named (USA)\"\n\trom ( name a.bin "
               "size 1 crc 00000001 )\n)\n\ngame (\n\tname \"Test (USA)\"\n" +
                   c.lines + ")\n");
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

}  // namespace
