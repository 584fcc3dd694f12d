// The output DAT writer: byte layout (golden files), local names, legacy clones, region split,
// removed-titles DATs, names lists, file names, replacing the input and the statistics it leaves.

#include "modules/output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.hpp"
#include "modules/base/text.hpp"
#include "modules/constants.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/number_texts.hpp"
#include "modules/output_names.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::ConsoleCapture;
using test_support::expect_strict_xml;
using test_support::flat;
using test_support::read_file;
using test_support::TempDir;
using test_support::without_escapes;

namespace {

// The size is text, as a DAT carries it, so that tests can pass an empty, negative or oversized
// one. Empty size and digests are how the tests below describe a ROM that was never dumped.
FileDetails rom(const std::string& name, const std::string& size, const std::string& crc,
                const std::string& sha1 = "") {
  FileDetails file;
  file.set(FileDetails::NAME, name);
  file.set(FileDetails::SIZE, size);
  file.set(FileDetails::CRC, crc);
  file.set(FileDetails::SHA1, sha1);
  file.set(FileDetails::TYPE, "rom");
  return file;
}

// A parent title of region `region` in group `group`, with one ROM.
DatNodePtr make_title(const std::string& name, const std::string& group, const std::string& region = "USA") {
  DatNodePtr title = make_dat_node();
  title->full_name = name;
  title->full_name_original = name;
  title->description = name;
  title->group_name = group;
  title->regions = {region};
  title->primary_region = region;
  title->languages = {"En"};
  title->categories = {"Games"};
  // The size totals expected in the tests below count on these 1,024 bytes for each title whose
  // ROMs they don't replace.
  title->roms = {rom(name + ".bin", "1024", "0a0b0c0d")};
  return title;
}

// Files each title under its own group_name, so that a clone made with its parent's group lands
// beside the parent.
TitleGroups groups_of(const std::vector<DatNodePtr>& titles) {
  TitleGroups groups;
  for (const DatNodePtr& title : titles) groups[title->group_name].insert(title);
  return groups;
}

// Some values need work before they can be written: the header Pellix builds drops "&amp; Pellix"
// from the author, escapes the bare ampersand in the URL and trims the spaces around the
// directive.
Dat writer_dat() {
  Dat dat;
  dat.name = "Test - Writer";
  dat.description = "Test - Writer";
  dat.version = "20240101-000000";
  dat.author = "Fixture maker &amp; Pellix";
  dat.url = "https://example.invalid/?a=1&b=2";
  dat.datafile_tag = "<datafile>";
  dat.dat_manager_directives = {"  <clrmamepro forcenodump=\"required\"></clrmamepro>  "};
  return dat;
}

// Test mode: fixed header date and creator version, fixed file names under tests/comparison.
Config writer_config(const fs::path& out) {
  Config config;
  config.user_input.test = true;
  config.user_input.output_folder_name = out.string();
  // With an output folder named, the DATs go to files even when the tests run with their output
  // redirected.
  config.user_input.user_output_folder = true;
  // A region split makes its DATs from this order, unless a system's order overrides it.
  config.region_order_user = {"USA", "Europe", "Japan"};
  return config;
}

// An empty name gives the folder itself, which is how tests list what was written.
fs::path comparison(const fs::path& out, const std::string& name) { return out / "tests" / "comparison" / name; }

fs::path golden_path(const std::string& name) { return test_support::fixtures_dir() / "output" / name; }

// Expects `actual` to be the golden file `name` of the writer's output.
void expect_golden(const std::string& actual, const std::string& name) {
  test_support::expect_same_as_golden(actual, golden_path(name));
}

// What one call of write_dat leaves to check besides the file: the console text without escape
// sequences, and the counts for that file alone. The totals of the run are in config.stats.
struct Written {
  std::string console;
  OutputCounts counts;
};

// Both texts go into the file name as they stand, so they bring their own leading space and
// brackets. In the name the region comes before the removed-titles text, the reverse of the
// parameter order.
Written write_one(const TitleGroups& groups, Config& config, Dat& dat, const std::string& removes = "",
                  const std::string& region = "") {
  // The capture has to begin before the write, or what the writer prints would go to the real
  // console.
  ConsoleCapture capture;
  Written written;
  written.counts = WriteFiles::write_dat(groups, QuickLookup{}, config, dat, "2024-03-09 17-05-42", removes, region);
  written.console = without_escapes(capture.text());
  return written;
}

// A directory iterator gives entries in no fixed order, so the names are sorted before they are
// compared.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(WriteFiles, MainDatLayout) {
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.label_retro = true;
  // Options and excludes are part of the name even in test mode, hence " (-n) [-AD]" in the paths
  // below.
  config.user_input.user_options = " (-n)";
  config.user_input.excludes = "AD";
  Dat dat = writer_dat();

  DatNodePtr alpha = make_title("Alpha & Omega (USA)", "alpha & omega");
  alpha->description = "Alpha & Omega <Deluxe> \"Gold\"";
  alpha->categories = {"Games", "Demos"};
  // The quote, the angle bracket and the ampersand would each break the start tag if they were
  // written raw in an attribute.
  alpha->tag_attribs = {{"id", "0001"}, {"note", "a\"b<c&d"}};
  alpha->is_retroachievement = true;
  alpha->roms = {rom("b <side>.bin", "2048", "bbbbbbbb", "1111111111111111111111111111111111111111"),
                 rom("a & b.bin", "1024", "aaaaaaaa")};
  DatNodePtr alpha_clone = make_title("Alpha & Omega (Europe)", "alpha & omega", "Europe");
  // Without legacy mode a title with a cloneof is not written. It still counts as a clone and in
  // the original size.
  alpha_clone->cloneof = "Alpha & Omega (USA)";
  DatNodePtr beta = make_title("Beta (Japan)", "beta", "Japan");
  beta->tag_name = "machine";
  beta->description.clear();
  beta->unrecognized_children = {"<video screen=\"raster\"/>",
                                 "<trurip><publisher>Caff&#232; &amp; S&#246;hne</publisher></trurip>"};
  // No size and no digest: written as size 0 with the status nodump, and counted as 0 bytes.
  FileDetails nodump = rom("beta.bin", "", "");
  FileDetails mia = rom("beta (track 2).bin", "4096", "12345678");
  mia.set(FileDetails::MIA, "yes");
  mia.set(FileDetails::HEADER, "No-Intro_Test.xml");
  beta->roms = {nodump, mia};
  // The same record in a second group (as the compilation groups do) is written once.
  TitleGroups groups = groups_of({alpha, alpha_clone, beta});
  // Both groups hold a pointer to one record, so the writer can't take each group's titles as new:
  // beta must add one title and its 4,096 bytes once.
  groups["pellix_compilations_winners"].insert(beta);

  const Written written = write_one(groups, config, dat);
  const fs::path file = comparison(out.path(), "Test - Writer (-n) [-AD].dat");
  // An ASSERT, because without the file the golden comparison has nothing to read; the console
  // text then tells why.
  ASSERT_TRUE(fs::exists(file)) << written.console;
  expect_golden(read_file(file), "main.dat");
  expect_strict_xml(file);
  // write_dat leaves the path it chose in the DAT record, which is how callers learn of a counter
  // in the name.
  EXPECT_EQ(dat.output_filename, file.string());
  EXPECT_EQ(written.counts.final_count, 2);
  EXPECT_EQ(written.counts.clones_count, 1);
  EXPECT_EQ(config.stats.final_count, 2);
  EXPECT_EQ(config.stats.clones_count, 1);
  // Alpha has 2048 + 1024, its clone 1024 and beta's second track 4096, 8,192 in all. The final
  // size leaves out the clone's 1,024 and comes to 7,168.
  EXPECT_EQ(config.stats.original_size, 2048 + 1024 + 1024 + 4096);
  EXPECT_EQ(config.stats.final_size, 2048 + 1024 + 4096);
  // Sizes are worked out at write time: the record keeps its own empty size, so a second DAT
  // with the same record still marks the ROM as a nodump.
  EXPECT_EQ(beta->roms[0].size(), "");
  // The region text gives this second file a name of its own. It has to come after the checks on
  // config.stats, because a further write adds to the run's totals.
  write_one(groups, config, dat, "", " (Japan)");
  const std::string again = read_file(comparison(out.path(), "Test - Writer (Japan) (-n) [-AD].dat"));
  EXPECT_NE(again.find("<rom name=\"beta.bin\" size=\"0\" status=\"nodump\"/>"), std::string::npos);
  // The progress line is printed once at the start and again with "done."; with the escape
  // sequences gone both stand in the text one after the other.
  EXPECT_NE(written.console.find("• Creating DAT file... \n• Creating DAT file... done."), std::string::npos)
      << written.console;
}

TEST(WriteFiles, LegacyClonesWithLocalNames) {
  TempDir out;
  Config config = writer_config(out.path());
  // Legacy mode writes the clones into the DAT with a cloneof naming their parent, so local names
  // must be settled for parent and clone alike before either is written.
  config.user_input.legacy = true;
  config.user_input.local_names = true;
  config.user_input.verbose = true;
  Dat dat = writer_dat();

  // Three titles with one local name: the second and third in sort order are renamed.
  DatNodePtr kaze = make_title("Kaze (Japan)", "kaze", "Japan");
  kaze->local_name = "風";
  kaze->languages = {"Ja"};
  DatNodePtr kaze_alt = make_title("Kaze (Japan) (Alt)", "kaze", "Japan");
  kaze_alt->local_name = "風";
  // Its local name is also its parent's. A title can't be a clone of its own name, so the link is
  // dropped, and the title is then numbered like any other repeat.
  kaze_alt->cloneof = "Kaze (Japan)";
  DatNodePtr kaze_beta = make_title("Kaze (Japan) (Beta)", "kaze", "Japan");
  kaze_beta->local_name = "風";
  DatNodePtr kaze_rev = make_title("Kaze (Japan) (Rev 1)", "kaze", "Japan");
  // This local name is used once, so it stays, and the parent it points to keeps 風 as the first in
  // sort order.
  kaze_rev->local_name = "風 (Rev 1)";
  kaze_rev->cloneof = "Kaze (Japan)";
  // The parent is renamed in this file; its clone must name it as written.
  DatNodePtr yama_asia = make_title("Yama (Asia)", "yama", "Asia");
  yama_asia->local_name = "山";
  yama_asia->regions = {"Japan", "Asia"};
  yama_asia->languages = {"Zh", "Ja"};
  DatNodePtr yama = make_title("Yama (Japan)", "yama", "Japan");
  yama->local_name = "山";
  DatNodePtr yama_rev = make_title("Yama (Japan) (Rev 1)", "yama", "Japan");
  yama_rev->local_name = "山 (Rev 1)";
  yama_rev->cloneof = "Yama (Japan)";
  // A clone whose local name is its parent's written name loses its cloneof.
  DatNodePtr tsuki = make_title("Tsuki (Japan)", "tsuki", "Japan");
  // It has no local name, so it is written under its full name, which is the name the clone below
  // takes as its local name.
  DatNodePtr tsuki_rev = make_title("Tsuki (Japan) (Rev 1)", "tsuki", "Japan");
  tsuki_rev->local_name = "Tsuki (Japan)";
  tsuki_rev->cloneof = "Tsuki (Japan)";
  // A clone whose parent is not in the file keeps its own cloneof; one without languages.
  DatNodePtr orphan = make_title("Umi (Europe)", "umi", "Europe");
  orphan->cloneof = "Umi (USA)";
  orphan->languages.clear();
  orphan->regions = {"Europe", "Australia"};

  const Written written =
      write_one(groups_of({kaze, kaze_alt, kaze_beta, kaze_rev, yama_asia, yama, yama_rev, tsuki, tsuki_rev, orphan}),
                config, dat);
  const fs::path file = comparison(out.path(), "Test - Writer.dat");
  ASSERT_TRUE(fs::exists(file)) << written.console;
  expect_golden(read_file(file), "legacy_local_names.dat");
  expect_strict_xml(file);
  // The renaming changes the records themselves, not just the text of this file, so a later DAT
  // made from the same titles starts from the new names.
  EXPECT_EQ(kaze_alt->local_name, "風 (Dupe 1)");
  EXPECT_EQ(kaze_alt->cloneof, "");
  EXPECT_EQ(kaze_beta->local_name, "風 (Dupe 2)");
  EXPECT_EQ(yama->local_name, "山 (Dupe 1)");
  // Legacy: clones count and are written.
  EXPECT_EQ(written.counts.final_count, 10);
  EXPECT_EQ(written.counts.clones_count, 4);
  const std::string console = written.console;
  // The console shows each renaming as the old name and the new one, with an arrow between them.
  EXPECT_NE(console.find("  風 > 風 (Dupe 1)"), std::string::npos) << console;
  EXPECT_NE(console.find("  風 > 風 (Dupe 2)"), std::string::npos);
  EXPECT_NE(console.find("local name is the same as its parent"), std::string::npos);
}

// A number is free only if no title in the file carries the resulting name, be it a local or a
// full name and wherever that title stands in the order. Two games of one name in a DAT could not
// be told apart.
TEST(WriteFiles, DupeNumbersOfLocalNamesNeverTakeANameInUse) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> titles;  // full name, local name
    std::vector<std::string> written;                         // sorted
  };
  // In the second case B comes before C, yet B must skip "Hi (Dupe 1)" because C already owns it,
  // and takes "Hi (Dupe 2)". So the names in use have to be known before the first number is
  // given. The third case does the same with a title that is written under its full name.
  const std::vector<Case> cases = {
      {"plain repeats",
       {{"A (Japan)", "Hi"}, {"B (Japan)", "Hi"}, {"C (Japan)", "Hi"}},
       {"Hi", "Hi (Dupe 1)", "Hi (Dupe 2)"}},
      {"another title's local name holds the first number",
       {{"A (Japan)", "Hi"}, {"B (Japan)", "Hi"}, {"C (Japan)", "Hi (Dupe 1)"}},
       {"Hi", "Hi (Dupe 1)", "Hi (Dupe 2)"}},
      {"a title without a local name holds the first number",
       {{"A (Japan)", "Hi"}, {"B (Japan)", "Hi"}, {"Hi (Dupe 1)", ""}},
       {"Hi", "Hi (Dupe 1)", "Hi (Dupe 2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.local_names = true;
    Dat dat = writer_dat();
    std::vector<DatNodePtr> titles;
    for (const auto& [full_name, local_name] : c.titles) {
      // The group comes from the full name, so each title is in a group of its own: repeats must
      // be found across groups, not just inside one.
      DatNodePtr title = make_title(full_name, Text::lower(full_name), "Japan");
      title->local_name = local_name;
      titles.push_back(title);
    }
    const Written written = write_one(groups_of(titles), config, dat);
    const std::string text = read_file(dat.output_filename);
    std::vector<std::string> names;
    const std::string start = "<game name=\"";
    // Collects the name of each game from the text: from is the first character after the opening
    // quote, and the next quote ends the name. Searching on from at + 1 moves past the tag just
    // found.
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
      const std::size_t from = at + start.size();
      names.push_back(text.substr(from, text.find('"', from) - from));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.written) << written.console;
  }
}

TEST(WriteFiles, LocalNamesWithLineBreaksTakeOneLineInTheNamesListAndOnTheConsole) {
  // Local names come from metadata as they stand: a line break in one is a space in the names
  // list and a visible escape on the console.
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.local_names = true;
  config.user_input.list_names = true;
  config.user_input.verbose = true;
  Dat dat = writer_dat();
  DatNodePtr first = make_title("Kaze (Japan)", "kaze", "Japan");
  // Both titles get the same name, line break included, so the second must also be numbered: the
  // number goes after the whole name, not after its first line.
  first->local_name = "Kaze\nYama";
  DatNodePtr second = make_title("Kaze (Japan) (Rev 1)", "kaze", "Japan");
  second->local_name = "Kaze\nYama";
  const Written written = write_one(groups_of({first, second}), config, dat);
  // The list holds one name per line, so a raw line break would turn one title into two entries.
  EXPECT_EQ(read_file(comparison(out.path(), "Test - Writer names.txt")), "Kaze Yama\nKaze Yama (Dupe 1)\n");
  // The doubled backslash is one real backslash in the expected text: the console shows the escape
  // as visible characters.
  EXPECT_NE(written.console.find("  Kaze\\x0aYama > Kaze\\x0aYama (Dupe 1)"), std::string::npos) << written.console;
  // In the DAT the line break survives as a character reference. Written raw in an attribute, it
  // would be read back as a space.
  EXPECT_NE(read_file(comparison(out.path(), "Test - Writer.dat")).find("name=\"Kaze&#10;Yama (Dupe 1)\""),
            std::string::npos);
}

TEST(WriteFiles, OriginalHeaderAndDatafileTag) {
  struct Case {
    std::string label;
    std::vector<std::string> header;
    std::string datafile_tag;
    std::string golden;
  };
  // The first case has header lines to keep and a datafile tag with a namespace, which must come
  // through as well. The second turns the option on for an input without header lines, so the
  // writer has nothing to copy.
  const Case cases[] = {
      {"reprocessed Logiqx",
       {"\t\t<name>Test - Writer (Pellix)</name>\n", "\t\t<description>Old &amp; new</description>\n",
        "\t\t<pellix>Created by Pellix 2.4.8</pellix>"},
       "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">",
       "original_header_logiqx.dat"},
      {"CLRMamePro", {}, "<datafile>", "original_header_clrmamepro.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.original_header = true;
    Dat dat = writer_dat();
    // The lines carry their own indent and line feed, but the last of the first case has no line
    // feed, so the writer must close it before it goes on.
    dat.original_header = c.header;
    dat.datafile_tag = c.datafile_tag;
    write_one(groups_of({make_title("Alpha (USA)", "alpha")}), config, dat);
    const fs::path file = comparison(out.path(), "Test - Writer.dat");
    ASSERT_TRUE(fs::exists(file));
    expect_golden(read_file(file), c.golden);
    expect_strict_xml(file);
  }
}

TEST(WriteFiles, OriginalHeaderLinesAreWrittenWellFormed) {
  // The reader takes header lines leniently; what it let through is escaped, and a header that
  // escaping cannot mend gives way to the header Pellix builds.
  const std::string escaped = "characters that XML requires to be escaped";
  const std::string replaced = "isn't well-formed XML";
  struct Case {
    std::string label;
    std::string lines;  // the input's header lines, joined
    std::string datafile_tag;
    std::string written;  // what the output has between "<header>" and the creator marker
    std::string warning;  // empty: none
  };
  // What the writer builds from writer_dat() for one title in test mode: the count (1) in the
  // description, the fixed date, the shortened author, the escaped URL and the trimmed directive.
  // The cases that can't be mended must give exactly this, with nothing left over from the input's
  // lines.
  const std::string built =
      "\t\t<name>Test - Writer (Pellix)</name>\n"
      "\t\t<description>Test - Writer (1) (20240101-000000) (Pellix)</description>\n"
      "\t\t<version>20240101-000000</version>\n\t\t<date>2023-06-17 00-00-00</date>\n"
      "\t\t<author>Fixture maker</author>\n\t\t<homepage>https://github.com/pellix-project/pellix</homepage>\n"
      "\t\t<url>https://example.invalid/?a=1&amp;b=2</url>\n"
      "\t\t<clrmamepro forcenodump=\"required\"></clrmamepro>\n";
  // Escaping touches only what XML refuses. A known entity name becomes its character or its right
  // spelling, an unknown one keeps its text behind an escaped ampersand, and &#0; becomes U+FFFD
  // because no XML character has that number. A ">" may stand in an attribute value, so only "<"
  // and "&" change there. Prefixes are judged together with the datafile tag: p is bound by it and
  // passes, h is bound nowhere and costs the header.
  const std::vector<Case> cases = {
      {"well-formed, over several lines", "\t\t<name>N</name>\n\t\t<comment>a &amp; b &#233;\n\t\t c</comment>",
       "<datafile>", "\t\t<name>N</name>\n\t\t<comment>a &amp; b &#233;\n\t\t c</comment>\n", ""},
      {"a prefix the datafile tag binds", "\t\t<p:note>n</p:note>", "<datafile xmlns:p=\"urn:p\">",
       "\t\t<p:note>n</p:note>\n", ""},
      {"a bare ampersand", "\t\t<url>http://example.invalid/?a=1&b=2</url>", "<datafile>",
       "\t\t<url>http://example.invalid/?a=1&amp;b=2</url>\n", escaped},
      {"the end of a CDATA section in text", "\t\t<description>A ]]> B</description>", "<datafile>",
       "\t\t<description>A ]]&gt; B</description>\n", escaped},
      {"references XML does not know", "\t\t<comment>&eacute; &LT; &unknown; &#0; &#38; &amp; &#x1F600;</comment>",
       "<datafile>", "\t\t<comment>\xC3\xA9 &lt; &amp;unknown; \xEF\xBF\xBD &#38; &amp; &#x1F600;</comment>\n",
       escaped},
      {"angle brackets in text and in a value", "\t\t<comment a=\"<x>&\">1 < 2</comment>", "<datafile>",
       "\t\t<comment a=\"&lt;x>&amp;\">1 &lt; 2</comment>\n", escaped},
      {"comments and CDATA stay as they are",
       "\t\t<!-- a & b < c -->\n\t\t<comment><![CDATA[x & y]]></comment>\n\t\t<url>a&b</url>", "<datafile>",
       "\t\t<!-- a & b < c -->\n\t\t<comment><![CDATA[x & y]]></comment>\n\t\t<url>a&amp;b</url>\n", escaped},
      {"an unclosed tag", "\t\t<comment>open <b>bold</comment>", "<datafile>", built, replaced},
      {"an end tag alone", "\t\t<name>N</name>\n\t\t</description>", "<datafile>", built, replaced},
      {"a prefix bound to nothing", "\t\t<h:note>n</h:note>", "<datafile>", built, replaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.original_header = true;
    Dat dat = writer_dat();
    dat.datafile_tag = c.datafile_tag;
    // Splitting takes the line feeds away, so each line gets its own back; the last one then loses
    // it again, as in the header lines of the test above.
    for (const std::string& line : Text::split(c.lines, "\n")) dat.original_header.push_back(line + "\n");
    dat.original_header.back().pop_back();
    const Written written = write_one(groups_of({make_title("Alpha (USA)", "alpha")}), config, dat);
    const fs::path file = comparison(out.path(), "Test - Writer.dat");
    const std::string text = read_file(file);
    // 10 is the length of the searched text: a tab, the 8 characters of the tag and a line feed.
    const std::size_t start = text.find("\t<header>\n") + 10;
    const std::size_t end = text.find("\t\t<pellix>");
    // With start past end, the unsigned end - start below would wrap round to a huge length.
    ASSERT_LT(start, end) << text;
    EXPECT_EQ(text.substr(start, end - start), c.written);
    // A case without a warning must not mention the header at all, so neither of the two warnings
    // can slip through.
    if (c.warning.empty()) {
      EXPECT_EQ(written.console.find("header"), std::string::npos) << written.console;
    } else {
      EXPECT_NE(flat(written.console).find(c.warning), std::string::npos) << written.console;
    }
    expect_strict_xml(file);
  }

  // Many DATs of one input warn once.
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.original_header = true;
  // Two regions make two DATs from the same header, each of which needs the same escaping.
  config.user_input.output_region_split = true;
  Dat dat = writer_dat();
  dat.original_header = {"\t\t<url>a&b</url>"};
  TitleGroups groups = groups_of({make_title("Alpha (USA)", "alpha"), make_title("Beta (Europe)", "beta", "Europe")});
  Removes removes;
  ConsoleCapture capture;
  // The whole output step, unlike write_one, which makes a single file. The input path is not
  // created here, since without the replace option nothing is written to it.
  WriteFiles::output(groups, QuickLookup{}, ReportData{}, config, dat, removes, out / "input.dat");
  const std::string console = flat(without_escapes(capture.text()));
  EXPECT_EQ(files_in(comparison(out.path(), "")).size(), 2u);
  EXPECT_NE(console.find(escaped), std::string::npos) << console;
  // The first and the last place of the text are the same, so it stands there exactly once.
  EXPECT_EQ(console.find(escaped), console.rfind(escaped)) << console;
}

TEST(WriteFiles, NumberedDatsSortAndWriteNumberedNames) {
  TempDir out;
  Config config = writer_config(out.path());
  Dat dat = writer_dat();
  dat.numbered = true;
  // By full name Alpha would come first; by numbered name Zulu does. The order in the file
  // therefore shows which of the two names was used for sorting.
  DatNodePtr zulu = make_title("Zulu (USA)", "zulu");
  zulu->numbered_name = "0001 - Zulu (USA)";
  DatNodePtr alpha = make_title("Alpha (USA)", "alpha");
  alpha->numbered_name = "0002 - Alpha (USA)";
  write_one(groups_of({alpha, zulu}), config, dat);
  const std::string text = read_file(comparison(out.path(), "Test - Writer.dat"));
  const std::size_t first = text.find("<game name=\"0001 - Zulu (USA)\">");
  const std::size_t second = text.find("<game name=\"0002 - Alpha (USA)\">");
  EXPECT_NE(first, std::string::npos);
  // npos is the largest value, so this would also hold if the second title were missing; the
  // checks around it rule that out.
  EXPECT_LT(first, second);
  EXPECT_NE(second, std::string::npos);
}

TEST(WriteFiles, MiaTitlesAreLeftOutButCountInTheOriginalSize) {
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.no_mia = true;
  Dat dat = writer_dat();
  DatNodePtr kept = make_title("Kept (USA)", "kept");
  // One missing ROM is enough to leave out the whole title, its first ROM of 1,024 bytes included.
  DatNodePtr missing = make_title("Missing Track (USA)", "missing");
  FileDetails track = rom("track 2.bin", "500", "99999999");
  track.set(FileDetails::MIA, "yes");
  missing->roms.push_back(track);
  const Written written = write_one(groups_of({kept, missing}), config, dat);
  const std::string text = read_file(comparison(out.path(), "Test - Writer.dat"));
  EXPECT_EQ(text.find("Missing Track"), std::string::npos);
  EXPECT_EQ(written.counts.final_count, 1);
  // Kept has 1,024 bytes and the missing title 1,024 + 500, so the original size is 2,548. Only
  // the 1,024 of the written title remain in the final size.
  EXPECT_EQ(written.counts.original_size, 1024 + 1024 + 500);
  EXPECT_EQ(written.counts.final_size, 1024);
}

TEST(WriteFiles, NamesLists) {
  struct Case {
    std::string prefix;
    std::string suffix;
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {"https://host/roms/", ".zip", "Kaze & Yama (Japan) [b]/風",
       "https://host/roms/Kaze%20%26%20Yama%20%28Japan%29%20%5Bb%5D/%E9%A2%A8.zip"},
      {"ftp://host/", "", "a-b.c_d~e", "ftp://host/a-b.c_d~e"},
      {"HTTP://host/", "", "A B", "HTTP://host/A B"},
      {"", "", "Plain (USA)", "Plain (USA)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(WriteFiles::list_name_line(c.prefix, c.suffix, c.name), c.line);
  }

  // The list goes beside every DAT, in writing order, with the system's affixes when its
  // options override the user's.
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.list_names = true;
  // Only used while the system's options don't override the user's; here it must lose to the
  // system's prefix.
  config.user_prefix = "user/";
  config.system_user_prefix = "https://sys/";
  config.system_user_suffix = ".7z";
  config.system_exclusions_options = {SettingsEntry::map(OVERRIDE_OPTIONS_KEY, "true")};
  Dat dat = writer_dat();
  // Passed with B before A, so the list's order can only come from the sorting that the DAT gets
  // too.
  write_one(groups_of({make_title("B Title (USA)", "b"), make_title("A Title (USA)", "a")}), config, dat);
  EXPECT_EQ(read_file(comparison(out.path(), "Test - Writer names.txt")),
            "https://sys/A%20Title%20%28USA%29.7z\nhttps://sys/B%20Title%20%28USA%29.7z\n");
  // The system's prefix and suffix are still set, but without the override they are ignored. No
  // user suffix is given, so the line ends with the name.
  config.system_exclusions_options = {SettingsEntry::map(OVERRIDE_OPTIONS_KEY, "false")};
  write_one(groups_of({make_title("Removed (USA)", "r")}), config, dat, " (Removed titles)");
  EXPECT_EQ(read_file(comparison(out.path(), "Test - Writer (Removed titles) names.txt")), "user/Removed (USA)\n");
}

TEST(WriteFiles, FileNamesOutsideTestMode) {
  TempDir out;
  Config config = writer_config(out.path());
  // Outside test mode the name carries version, time stamp and count, and a file that is already
  // there is not overwritten.
  config.user_input.test = false;
  config.user_input.user_options = " (-n)";
  config.user_input.excludes = "AD";
  Dat dat = writer_dat();
  std::vector<DatNodePtr> titles;
  // A thousand titles, so that the count needs its separator in the name and in the header.
  // Numbering from 1000 gives the titles names of equal length.
  for (int n = 0; n < 1000; ++n)
    titles.push_back(make_title("Title " + std::to_string(1000 + n) + " (USA)", "t" + std::to_string(n)));
  ConsoleCapture capture;
  WriteFiles::write_dat(groups_of(titles), QuickLookup{}, config, dat, "2024-03-09 17-05-42", " (Removed titles)",
                        " (USA)");
  // The same name again in the same run gets a counter rather than overwriting the first.
  WriteFiles::write_dat(groups_of(titles), QuickLookup{}, config, dat, "2024-03-09 17-05-42", " (Removed titles)",
                        " (USA)");
  const std::string console = flat(without_escapes(capture.text()));
  const std::string name =
      "Test - Writer (20240101-000000) (Pellix 2024-03-09 17-05-42) (USA) (Removed titles) (1,000) (-n) [-AD]";
  // The counter's file sorts first because a space comes before a full stop.
  EXPECT_EQ(files_in(out.path()), (std::vector<std::string>{name + " (2).dat", name + ".dat"}));
  // The record names the file of the last write, not of the first.
  EXPECT_EQ(dat.output_filename, (out.path() / (name + " (2).dat")).string());
  EXPECT_NE(console.find("was already written in this run"), std::string::npos);
  const std::string text = read_file(out.path() / (name + ".dat"));
  // The description carries the same parts as the file name in another order, with count and
  // options ahead of the version, and "Pellix" without the time stamp, which has its own element.
  EXPECT_NE(text.find("\t\t<description>Test - Writer (1,000) (-n) [-AD] (20240101-000000) (Pellix) (USA) (Removed "
                      "titles)</description>\n"),
            std::string::npos);
  // The header's date is the time stamp passed in, where test mode would write its fixed one.
  EXPECT_NE(text.find("\t\t<date>2024-03-09 17-05-42</date>\n\t\t<author>Fixture maker</author>\n"), std::string::npos);
  EXPECT_NE(text.find("<pellix>Created by Pellix " + PROGRAM_VERSION + "</pellix>"), std::string::npos);
}

TEST(WriteFiles, AFileThisRunDidNotWriteIsNeverReplaced) {
  // Another run in the same second with the same header takes the same names: what it wrote
  // stays, and this run's files take the next counter, each DAT with its own names list.
  struct Case {
    std::string label;
    std::string removes;
    std::string region;
    bool list_names;
    bool names_list_in_the_way;  // only the names list's name is taken, not the DAT's
  };
  // The last case is the one to watch: the DAT's own name is free, but its list's is not, so both
  // move on to the counter.
  const Case cases[] = {
      {"main DAT", "", "", false, false},
      {"region DAT", "", " (USA)", false, false},
      {"removed titles DAT", " (Removed titles)", "", false, false},
      {"DAT and its names list", "", "", true, false},
      {"a names list alone in the way", "", " (USA)", true, true},
  };
  const std::string timestamp = "2024-03-09 17-05-42";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.test = false;
    config.user_input.list_names = c.list_names;
    Dat dat = writer_dat();
    // dat_paths gives a function from a counter's text to a path, so the test can name the files
    // before the writer does. The "1" is the count of the one title written below; any other count
    // would give names that the writer never tries.
    const OutputNames::PathFor paths = OutputNames::dat_paths(config, dat, timestamp, c.removes + c.region, "1");
    const fs::path first = paths("");
    const fs::path second = paths(" (2)");
    const fs::path theirs = c.names_list_in_the_way ? OutputNames::names_list_path(first) : first;
    // Put there behind the writer's back: the config has not claimed this path, so only a look at
    // the disk can show that the name is taken.
    test_support::write_file(theirs, "another run's file\n");

    const Written written = write_one(groups_of({make_title("A (USA)", "a")}), config, dat, c.removes, c.region);

    // The other file must be untouched, not just present.
    EXPECT_EQ(read_file(theirs), "another run's file\n");
    EXPECT_EQ(dat.output_filename, second.string());
    EXPECT_NE(read_file(second).find("<game name=\"A (USA)\">"), std::string::npos);
    // Each DAT goes with a names list of its own name only.
    std::vector<std::string> expected = {theirs.filename().string(), second.filename().string()};
    // The list takes its name from the DAT that was written, counter included, never from the
    // first name tried.
    if (c.list_names) {
      EXPECT_EQ(read_file(OutputNames::names_list_path(second)), "A (USA)\n");
      expected.push_back(OutputNames::names_list_path(second).filename().string());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(out.path()), expected) << "nothing else, and no temporary, is left";
    // The message names the file that was in the way, which is the names list in the last case,
    // and the DAT that is written instead.
    EXPECT_NE(flat(written.console)
                  .find("• A file named \"" + theirs.filename().string() +
                        "\" is already there, and Pellix doesn't replace a file it didn't write. Writing to \"" +
                        second.filename().string() + "\" instead."),
              std::string::npos)
        << written.console;
  }
}

TEST(WriteFiles, AReportThisRunDidNotWriteIsNeverReplaced) {
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.test = false;
  const Dat dat = writer_dat();
  const OutputNames::PathFor paths = OutputNames::report_paths(config, dat, "2024-03-09 17-05-42");
  // The same name that the writer will try first, taken before it runs and not claimed in the
  // config.
  test_support::write_file(paths(""), "another run's report\n");
  Removes removes;
  ConsoleCapture capture;
  // Nothing was removed and nothing is reported, but the report is still written, so its name has
  // to be settled all the same.
  WriteFiles::write_report(ReportData{}, removes, config, dat, "2024-03-09 17-05-42");
  const std::string console = flat(without_escapes(capture.text()));
  EXPECT_EQ(read_file(paths("")), "another run's report\n");
  EXPECT_TRUE(fs::exists(paths(" (2)")));
  EXPECT_NE(console.find("is already there, and Pellix doesn't replace a file it didn't write."), std::string::npos)
      << console;
  // The old report and the new one, and no temporary file.
  EXPECT_EQ(files_in(out.path()).size(), 2u);
}

TEST(WriteFiles, TestModeWritesWhereTheLastRunWrote) {
  // Test mode's names are the same in every run, so that each run's files stand where the last
  // run's stood and can be compared.
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.list_names = true;
  Dat dat = writer_dat();
  const fs::path path = comparison(out.path(), "Test - Writer.dat");
  // Outside test mode these two files would push the new ones to a counter. Here they must be
  // written over in place, the names list as well as the DAT.
  test_support::write_file(path, "the last run's DAT\n");
  test_support::write_file(OutputNames::names_list_path(path), "the last run's names\n");
  write_one(groups_of({make_title("A (USA)", "a")}), config, dat);
  // The plain path without a counter.
  EXPECT_EQ(dat.output_filename, path.string());
  EXPECT_NE(read_file(path).find("<game name=\"A (USA)\">"), std::string::npos);
  EXPECT_EQ(read_file(OutputNames::names_list_path(path)), "A (USA)\n");
}

TEST(WriteFiles, OutsideNamesStayOneComponentInsideTheFolder) {
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.test = false;
  Dat dat = writer_dat();
  // The leading dots go first, which leaves "/../etc/x\y", a control and "z". Each slash, the
  // backslash and the control then become a dash, so no separator is left and the result is one
  // file name. The dots in the middle stay: without a separator beside them they lead nowhere.
  dat.name = "../../etc/x\\y\x01z";
  // Kept as it is, because inside the brackets the two dots can't be a path component.
  dat.version = "..";
  {
    ConsoleCapture quiet;
    WriteFiles::write_dat(groups_of({make_title("A (USA)", "a")}), QuickLookup{}, config, dat, "2024-03-09 17-05-42");
  }
  const std::vector<std::string> files = files_in(out.path());
  ASSERT_EQ(files.size(), 1u);
  // The name part loses its leading dots, so the file is not hidden.
  EXPECT_EQ(files[0], "-..-etc-x-y-z (..) (Pellix 2024-03-09 17-05-42) (1).dat");
  // Checked on the path as well as on the folder's listing: a file that left the folder would not
  // be in the listing.
  EXPECT_EQ(fs::path(dat.output_filename).parent_path(), out.path());
}

TEST(WriteFiles, OverlongNamesAreShortenedForTheDatItsNamesListAndACounter) {
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.test = false;
  config.user_input.list_names = true;
  Dat dat = writer_dat();
  dat.name.clear();
  for (int n = 0; n < 150; ++n) dat.name += "\xE9\xA2\xA8";  // 450 bytes
  {
    ConsoleCapture quiet;
    // The second run meets the name claimed by the first, so it needs " (2)" on top of a name that
    // is already cut to the limit, and the cut has to make room for it.
    for (int run = 0; run < 2; ++run) {
      WriteFiles::write_dat(groups_of({make_title("A (USA)", "a")}), QuickLookup{}, config, dat, "2024-03-09 17-05-42");
    }
  }
  const std::vector<std::string> files = files_in(out.path());
  ASSERT_EQ(files.size(), 4u) << "two DATs and their names lists";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // The list's names are the longer ones, so they are what the DAT's name has to be measured by.
    EXPECT_LE(file.size(), 255u);
    // At least one whole character of the name is left at the front.
    EXPECT_TRUE(file.starts_with("\xE9\xA2\xA8"));
    EXPECT_EQ(Text::find_unclean_xml(file), std::string::npos);
    // Version, time stamp and count come through whole, because the name alone can give up enough
    // bytes.
    EXPECT_NE(file.find(" (20240101-000000) (Pellix 2024-03-09 17-05-42) (1)"), std::string::npos);
  }
  EXPECT_TRUE(fs::path(dat.output_filename).filename().string().ends_with(" (1) (2).dat")) << dat.output_filename;
}

TEST(WriteFiles, ANameThatCannotBeShortenedEnoughIsAnError) {
  // Only the name and version give way; a region name too long for any file name is refused
  // with the system's reason, and nothing is written, not even the names list.
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.list_names = true;
  Dat dat = writer_dat();
  ConsoleCapture capture;
  // The region text is 303 bytes and belongs to the part that is never cut, so no shortening of
  // name or version can help. The system's refusal has to reach the caller as an exception, after
  // it was shown on the console.
  EXPECT_THROW(WriteFiles::write_dat(groups_of({make_title("A (USA)", "a")}), QuickLookup{}, config, dat,
                                     "2024-03-09 17-05-42", "", " (" + std::string(300, 'R') + ")"),
               std::system_error);
  EXPECT_NE(flat(without_escapes(capture.text())).find("• Error: File name too long: '"), std::string::npos);
  // files_in would throw for a folder that doesn't exist, so this also shows that the folder was
  // made before the write failed.
  EXPECT_TRUE(files_in(comparison(out.path(), "")).empty());
}

TEST(WriteFiles, ReplaceWritesOverTheInput) {
  TempDir dir;
  const fs::path input = dir / "in" / "My List.xml";
  test_support::write_file(input, "old contents\n");
  // This folder must lose: with the replace option the input's own folder is used.
  Config config = writer_config(dir / "elsewhere");
  config.user_input.test = false;
  config.user_input.replace = true;
  config.user_input.list_names = true;
  Dat dat = writer_dat();
  TitleGroups groups = groups_of({make_title("A (USA)", "a")});
  Removes removes;
  ConsoleCapture capture;
  // True says that the output went to files, none of it to standard output.
  const bool all_to_files = WriteFiles::output(groups, QuickLookup{}, ReportData{}, config, dat, removes, input);
  capture.text();
  EXPECT_TRUE(all_to_files);
  EXPECT_NE(read_file(input).find("<game name=\"A (USA)\">"), std::string::npos);
  // The list is named after the input file, not after the DAT's header name, which is "Test -
  // Writer".
  EXPECT_EQ(read_file(dir / "in" / "My List names.txt"), "A (USA)\n");
  EXPECT_EQ(dat.output_filename, input.string());
  // output() puts the input's folder into the config, so what comes later in the run finds the
  // files there.
  EXPECT_EQ(config.user_input.output_folder_name, (dir / "in").string());
  // Nothing but the input and its names list: no temporary file is left behind.
  EXPECT_EQ(files_in(dir / "in"), (std::vector<std::string>{"My List names.txt", "My List.xml"}));

  // The input is the one file written over: the names list of an earlier run stays.
  Config again = writer_config(dir / "elsewhere");
  again.user_input = config.user_input;
  {
    ConsoleCapture quiet;
    WriteFiles::output(groups, QuickLookup{}, ReportData{}, again, dat, removes, input);
  }
  EXPECT_EQ(dat.output_filename, input.string());
  EXPECT_EQ(read_file(dir / "in" / "My List names.txt"), "A (USA)\n");
  // The DAT must keep the input's name, so here only the list moves on to a counter, and the two
  // no longer share one name.
  EXPECT_EQ(read_file(dir / "in" / "My List (2) names.txt"), "A (USA)\n");
  EXPECT_EQ(files_in(dir / "in"),
            (std::vector<std::string>{"My List (2) names.txt", "My List names.txt", "My List.xml"}));
}

TEST(WriteFiles, RegionSplitAndRemovedTitles) {
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.output_region_split = true;
  config.user_input.output_remove_dat = true;
  // The system's region order overrides the user's.
  config.system_region_order_user = {SettingsEntry::map(OVERRIDE_KEY, "true"), SettingsEntry::text("Europe"),
                                     SettingsEntry::text("USA"), SettingsEntry::text("Japan")};
  Dat dat = writer_dat();
  DatNodePtr usa = make_title("Alpha (USA)", "alpha");
  DatNodePtr usa_clone = make_title("Alpha (USA) (Rev 1)", "alpha");
  usa_clone->cloneof = "Alpha (USA)";
  DatNodePtr europe = make_title("Beta (Europe)", "beta", "Europe");
  // Its region is in no place of the order, so no DAT takes this title. It still counts in the
  // original size below.
  DatNodePtr unknown = make_title("Gamma", "gamma", "Unknown");
  Removes removes;
  DatNodePtr bios = make_title("Chip (USA)", "chip");
  bios->exclude_reason = "BIOS exclude";
  // Brazil is not in the region order either, so this removed title gets no DAT of its own.
  DatNodePtr brazil = make_title("Delta (Brazil)", "delta", "Brazil");
  brazil->exclude_reason = "Region filter";
  DatNodePtr removed_clone = make_title("Chip (USA) (Rev 1)", "chip");
  removed_clone->exclude_reason = "BIOS exclude";
  removed_clone->cloneof = "Chip (USA)";
  removes.bios_removes = {bios, removed_clone};
  removes.region_removes = {brazil};
  // The same record stands in two of the lists, as a title removed for more than one reason would.
  removes.global_excludes = {bios};
  TitleGroups groups = groups_of({usa, usa_clone, europe, unknown});

  ConsoleCapture capture;
  WriteFiles::output(groups, QuickLookup{}, ReportData{}, config, dat, removes, out / "input.dat");
  const std::string console = without_escapes(capture.text());
  const fs::path folder = comparison(out.path(), "");
  // Japan has no titles and Europe no removed ones, and neither gets an empty DAT.
  EXPECT_EQ(files_in(folder),
            (std::vector<std::string>{"Test - Writer (Europe).dat", "Test - Writer (USA) (Removed titles).dat",
                                      "Test - Writer (USA).dat"}));
  expect_golden(read_file(folder / "Test - Writer (USA).dat"), "region_usa.dat");
  expect_golden(read_file(folder / "Test - Writer (USA) (Removed titles).dat"), "region_usa_removed.dat");
  EXPECT_NE(console.find("• Creating Europe DAT file... "), std::string::npos);
  // Removed titles are announced by region as well, so the progress lines tell the DATs apart.
  EXPECT_NE(console.find("• Creating USA removed titles DAT file... done."), std::string::npos);
  // The clone was turned into a removed title for the removes DAT.
  EXPECT_EQ(usa_clone->cloneof, "");
  EXPECT_EQ(usa_clone->exclude_reason, "Clone of Alpha (USA)");
  // The statistics describe the region DATs, not the removed titles' DAT.
  EXPECT_EQ(config.stats.final_count, 2);
  EXPECT_EQ(config.stats.clones_count, 1);
  // Alpha, its clone, Beta and Gamma come in with 1,024 bytes each. Alpha and Beta are written, so
  // 2,048 remain; Chip and Delta were removed earlier and count in neither.
  EXPECT_EQ(config.stats.original_size, 4 * 1024);
  EXPECT_EQ(config.stats.final_size, 2 * 1024);
}

TEST(WriteFiles, RemovedTitlesDatWithAndWithoutLegacy) {
  // Legacy mode decides where the clone goes: into the main DAT with legacy, and into the removed
  // titles' DAT without it.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.output_remove_dat = true;
    config.user_input.legacy = legacy;
    Dat dat = writer_dat();
    DatNodePtr parent = make_title("Alpha (USA)", "alpha");
    DatNodePtr clone = make_title("Alpha (Europe)", "alpha", "Europe");
    clone->cloneof = "Alpha (USA)";
    // A ROM without size or digest is written as a nodump wherever the clone goes.
    clone->roms.push_back(rom("missing.bin", "", ""));
    DatNodePtr removed = make_title("Chip (USA)", "chip");
    removed->exclude_reason = "BIOS exclude";
    DatNodePtr removed_clone = make_title("Chip (USA) (Rev 1)", "chip");
    removed_clone->exclude_reason = "BIOS exclude";
    removed_clone->cloneof = "Chip (USA)";
    Removes removes;
    // A parent and its clone are both removed here, so the removed titles' DAT has a clone
    // relation of its own to deal with.
    removes.bios_removes = {removed, removed_clone};
    TitleGroups groups = groups_of({parent, clone});

    ConsoleCapture capture;
    WriteFiles::output(groups, QuickLookup{}, ReportData{}, config, dat, removes, out / "input.dat");
    capture.text();
    const fs::path folder = comparison(out.path(), "");
    // Each mode has its own pair of golden files, since moving the clone changes both DATs.
    const std::string suffix = legacy ? "_legacy.dat" : ".dat";
    expect_golden(read_file(folder / "Test - Writer.dat"), "removes_main" + suffix);
    expect_golden(read_file(folder / "Test - Writer (Removed titles).dat"), "removes_removed" + suffix);
    expect_strict_xml(folder / "Test - Writer (Removed titles).dat");
    // Final title count: the main DAT's titles only.
    EXPECT_EQ(config.stats.final_count, legacy ? 2 : 1);
    // The removed titles' DAT is written after the main one, so its path is the one left in the
    // record.
    EXPECT_EQ(dat.output_filename, (folder / "Test - Writer (Removed titles).dat").string());
  }
}

TEST(WriteFiles, StatisticsDescribeTheKeptTitlesWhateverElseIsWritten) {
  struct Case {
    const char* label;
    bool region_split;
    bool removes_dat;
    bool legacy;
    std::int64_t final_count;  // also the file count: the DATs' titles together
    std::int64_t final_size;
  };
  // Three kept titles of 1,024 bytes, one a clone, and one removed title: whatever DATs are
  // written, every kept title counts into the original size and the clone into the clones.
  const Case cases[] = {
      {"one DAT", false, false, false, 2, 2 * 1024},
      {"one DAT and the removed titles' DAT", false, true, false, 2, 2 * 1024},
      {"region DATs", true, false, false, 2, 2 * 1024},
      {"region DATs and the removed titles' DATs", true, true, false, 2, 2 * 1024},
      {"one legacy DAT", false, false, true, 3, 3 * 1024},
      {"one legacy DAT and the removed titles' DAT", false, true, true, 3, 3 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.output_region_split = c.region_split;
    config.user_input.output_remove_dat = c.removes_dat;
    config.user_input.legacy = c.legacy;
    // What the earlier stages counted stays as it was.
    config.stats.original_count = 9;
    config.stats.bios_count = 1;
    Dat dat = writer_dat();
    DatNodePtr usa = make_title("Alpha (USA)", "alpha");
    DatNodePtr usa_clone = make_title("Alpha (USA) (Rev 1)", "alpha");
    usa_clone->cloneof = "Alpha (USA)";
    DatNodePtr europe = make_title("Beta (Europe)", "beta", "Europe");
    DatNodePtr bios = make_title("Chip (USA)", "chip");
    bios->exclude_reason = "BIOS exclude";
    Removes removes;
    removes.bios_removes = {bios};
    TitleGroups groups = groups_of({usa, usa_clone, europe});

    ConsoleCapture capture;
    WriteFiles::output(groups, QuickLookup{}, ReportData{}, config, dat, removes, out / "input.dat");
    capture.text();
    EXPECT_EQ(config.stats.final_count, c.final_count);
    // Counted over all DATs of the kept titles: with a region split, USA and Europe give one title
    // each and together 2.
    EXPECT_EQ(config.stats.file_count, c.final_count);
    EXPECT_EQ(config.stats.clones_count, 1);
    // The removed title's 1,024 bytes are not in here, even when its own DAT is written.
    EXPECT_EQ(config.stats.original_size, 3 * 1024);
    EXPECT_EQ(config.stats.final_size, c.final_size);
    EXPECT_EQ(config.stats.original_count, 9);
    EXPECT_EQ(config.stats.bios_count, 1);
  }
}

TEST(WriteFiles, TextThatXmlCannotHoldIsCleanedAndTheDatReadsBack) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string label;
    // Takes the record by reference and changes it in place, so the title that is written is the
    // spoiled one.
    std::function<void(DatNode&)> spoil;  // puts text that XML cannot hold into one field
    std::string written_name;             // the name the file and the names list then carry
  };
  // A control character is dropped, while a byte that is not UTF-8 is replaced by U+FFFD: "Loc", a
  // control and "al" give "Local", but the lone \xe9 after "Caf" leaves a mark. The first two
  // cases are written under their local names, the others under their full names.
  const std::vector<Case> cases = {
      {"local name with a C0 control",
       [](DatNode& t) {
         // The literal is split because a hex escape takes all hex digits that follow, and "a" is
         // one: written in one piece it would be another character.
         t.local_name =
             "Loc\x01"
             "al";
       },
       "Local"},
      {"local name with a Latin-1 byte", [](DatNode& t) { t.local_name = "Caf\xe9"; }, "Caf" + fffd},
      {"description with NUL", [](DatNode& t) { t.description = std::string("De\0sc", 5); }, "Description (USA)"},
      {"attribute with U+FFFF",
       [](DatNode& t) {
         t.tag_attribs = TagAttribs{{"id", "7\xef\xbf\xbf"}};
       },
       "Attribute (USA)"},
      {"unrecognised child with an escape", [](DatNode& t) { t.unrecognized_children = {"<note>\x1b[1m</note>"}; },
       "Child (USA)"},
      {"category with a control", [](DatNode& t) { t.categories = {"Ga\x02mes"}; }, "Category (USA)"},
      {"ROM name with a control", [](DatNode& t) { t.roms[0].set(FileDetails::NAME, "r\x03.bin"); }, "Rom (USA)"},
      {"attribute name with a control",
       [](DatNode& t) {
         // Split for the same reason: "d" is a hex digit as well.
         t.tag_attribs =
             TagAttribs{{"i\x04"
                         "d",
                         "7"}};
       },
       "Key (USA)"},
      {"element name with a control", [](DatNode& t) { t.tag_name = "ga\x05me"; }, "Element (USA)"},
      {"ROM element name with a control", [](DatNode& t) { t.roms[0].set(FileDetails::TYPE, "r\x06om"); },
       "Type (USA)"},
  };
  TempDir out;
  Config config = writer_config(out.path());
  config.user_input.local_names = true;
  config.user_input.list_names = true;
  Dat dat = writer_dat();
  // Text outside ASCII that XML holds as it is is not cleaned.
  std::vector<DatNodePtr> titles = {make_title("Clean (USA)", "clean"), make_title("Cleań (USA)", "clean 2")};
  // Matched to the cases by position, so a new case needs its name at the same place here. "Local
  // (Japan)" and "Latin (Japan)" never reach the file, since their cases set a local name.
  const char* const plain_names[] = {"Local (Japan)", "Latin (Japan)",  "Description (USA)", "Attribute (USA)",
                                     "Child (USA)",   "Category (USA)", "Rom (USA)",         "Key (USA)",
                                     "Element (USA)", "Type (USA)"};
  for (std::size_t n = 0; n < cases.size(); ++n) {
    titles.push_back(make_title(plain_names[n], "group " + std::to_string(n)));
    cases[n].spoil(*titles.back());
  }
  const Written written = write_one(groups_of(titles), config, dat);
  const fs::path file = comparison(out.path(), "Test - Writer.dat");
  ASSERT_TRUE(fs::exists(file)) << written.console;
  expect_strict_xml(file);
  const std::string text = read_file(file);
  EXPECT_EQ(Text::find_unclean_xml(text), std::string::npos);

  // Read back, every title is there under the name the file gives it.
  ConsoleCapture quiet;
  // The cleaned element name reads "game" again; otherwise the reader, which is asked for these
  // two elements only, would miss that title.
  const std::vector<TitleData> read_back = get_logiqx_titles(file, {"game", "machine"});
  quiet.text();
  std::set<std::string> names;
  for (const TitleData& title : read_back) names.insert(title.name);
  std::set<std::string> expected = {"Clean (USA)", "Cleań (USA)"};
  for (const Case& c : cases) expected.insert(c.written_name);
  // Comparing whole sets finds a lost title as well as one under an unexpected name.
  EXPECT_EQ(names, expected);

  const std::string listed = read_file(comparison(out.path(), "Test - Writer names.txt"));
  const std::string console = test_support::squash(written.console);
  EXPECT_NE(console.find("These titles in the output DAT held characters that XML files can't hold"), std::string::npos)
      << console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The line feed makes sure that the name ends there and is not the start of a longer one.
    EXPECT_NE(listed.find(c.written_name + "\n"), std::string::npos) << listed;
    EXPECT_NE(console.find("• " + c.written_name), std::string::npos) << console;
  }
  // Clean titles must stay out of the warning, or it would not tell which titles were changed.
  EXPECT_EQ(console.find("• Clean (USA)"), std::string::npos) << console;
  EXPECT_EQ(console.find("• Cleań (USA)"), std::string::npos) << console;
}

TEST(WriteFiles, ManyThreadsWriteWhatOneThreadWrites) {
  // On several workers the titles are formatted in chunks: the DAT, the names list, the
  // warnings and the counts must come out as on one thread, cleaned titles in their places.
  struct Case {
    std::string label;
    std::function<void(UserInput&)> options;
  };
  const std::vector<Case> cases = {
      {"default", [](UserInput&) {}},
      {"legacy with local names", [](UserInput& o) { o.legacy = o.local_names = o.verbose = true; }},
      {"MIA titles left out", [](UserInput& o) { o.no_mia = true; }},
  };
  // 40 titles: every 5th a clone of the one before, every 7th with text XML cannot hold, every
  // 9th with a missing ROM.
  const auto make_titles = [] {
    std::vector<DatNodePtr> titles;
    for (int n = 0; n < 40; ++n) {
      const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
      titles.push_back(make_title("Title " + number + " (USA)", "group " + number));
      DatNode& title = *titles.back();
      // Sizes differ from title to title, so a title counted twice or swapped for another would
      // change the totals.
      title.roms[0].set(FileDetails::SIZE, std::to_string(1000 + n));
      if (n % 5 == 4) {
        // The title itself is already the last entry, so its parent is the one before. The clone
        // takes the parent's group too. Title 04 is a clone of 03, whose local name needs
        // cleaning, so the two cases meet.
        title.cloneof = titles[titles.size() - 2]->full_name;
        title.group_name = titles[titles.size() - 2]->group_name;
      }
      if (n % 7 == 3) {
        title.local_name =
            "Loc\x01"
            "al " +
            number;
        title.description = "Desc\x02ription " + number;
      }
      if (n % 9 == 2) title.roms[0].set(FileDetails::MIA, "yes");
    }
    return titles;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string dats[2];
    std::string lists[2];
    std::string consoles[2];
    OutputCounts counts[2];
    for (int many = 0; many < 2; ++many) {
      TempDir out;
      Config config = writer_config(out.path());
      config.user_input.list_names = true;
      c.options(config.user_input);
      // The first round is the measure: one CPU and one worker. The second may use four.
      config.user_input.single_cpu = many == 0;
      config.cpu_count = many == 0 ? 1 : 4;
      // Lets even 40 titles be shared out; a higher minimum could keep them on one worker, and the
      // test would compare a run with itself.
      config.min_items_per_worker = 1;
      Dat dat = writer_dat();
      const Written written = write_one(groups_of(make_titles()), config, dat);
      dats[many] = read_file(comparison(out.path(), "Test - Writer.dat"));
      lists[many] = read_file(comparison(out.path(), "Test - Writer names.txt"));
      consoles[many] = written.console;
      counts[many] = written.counts;
    }
    // Title 10 is one of those with a control in the description (10 % 7 = 3). Finding it cleaned
    // shows that the runs compared below did have something to clean.
    EXPECT_NE(dats[0].find("Description 10"), std::string::npos) << dats[0];
    EXPECT_NE(consoles[0].find("XML files can't hold"), std::string::npos) << consoles[0];
    EXPECT_EQ(dats[1], dats[0]);
    EXPECT_EQ(lists[1], lists[0]);
    // The warnings list the cleaned titles in file order, so they must not depend on which worker
    // was done first.
    EXPECT_EQ(consoles[1], consoles[0]);
    EXPECT_EQ(counts[1].final_count, counts[0].final_count);
    EXPECT_EQ(counts[1].clones_count, counts[0].clones_count);
    EXPECT_EQ(counts[1].original_size, counts[0].original_size);
    EXPECT_EQ(counts[1].final_size, counts[0].final_size);
  }
}

TEST(WriteFiles, WhiteSpaceInNamesSurvivesTheRoundTrip) {
  // A reader turns tab and line feed in an attribute into spaces and drops a carriage return
  // before a line feed anywhere, so the writer gives them as character references.
  const std::vector<std::string> names = {"Tab\there (USA)", "Line\nfeed (USA)", "Carriage\r\nreturn (USA)"};
  TempDir out;
  Config config = writer_config(out.path());
  Dat dat = writer_dat();
  std::vector<DatNodePtr> titles;
  for (const std::string& name : names) {
    // make_title puts the name into the description too, so the white space is tested in element
    // text as well as in attributes.
    titles.push_back(make_title(name, name));
    titles.back()->tag_attribs = {{"note", name}};
  }
  write_one(groups_of(titles), config, dat);
  const fs::path file = comparison(out.path(), "Test - Writer.dat");
  expect_strict_xml(file);
  ConsoleCapture quiet;
  const std::vector<TitleData> read_back = get_logiqx_titles(file, {"game", "machine"});
  quiet.text();
  // Points into read_back, which must stay alive and unchanged while the map is used.
  std::map<std::string, const TitleData*> by_name;
  for (const TitleData& title : read_back) by_name[title.name] = &title;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // An ASSERT, because by_name[name] would add a null pointer for a missing name and the next
    // line would follow it.
    ASSERT_TRUE(by_name.contains(name));
    EXPECT_EQ(by_name[name]->description, name);
    EXPECT_EQ(by_name[name]->tag_attribs, (TagAttribs{{"note", name}}));
  }
}

TEST(WriteFiles, SizeTotalsNeverWrapRoundOrGoNegative) {
  constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string label;
    std::vector<std::string> sizes;  // one title per size
    std::int64_t total;
  };
  // 9 and 9 quintillion make 18, more than the 9.22 a signed 64-bit count can hold, so the sum
  // stops at the largest value. A size that can't be used counts as 0, and is not brought down to
  // the largest: "99999999999999999999" and "7" give 7.
  const Case cases[] = {
      {"small sizes add up", {"1", "2", "1000"}, 1003},
      {"two huge ROMs hold at the largest count", {"9000000000000000000", "9000000000000000000"}, LARGEST},
      {"a negative size is no size", {"-5", "10"}, 10},
      {"a size beyond 64 bits is no size", {"99999999999999999999", "7"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    Dat dat = writer_dat();
    std::vector<DatNodePtr> titles;
    for (std::size_t n = 0; n < c.sizes.size(); ++n) {
      titles.push_back(make_title("Title " + std::to_string(n) + " (USA)", "t" + std::to_string(n)));
      titles.back()->roms[0].set(FileDetails::SIZE, c.sizes[n]);
    }
    const Written written = write_one(groups_of(titles), config, dat);
    EXPECT_EQ(written.counts.original_size, c.total);
    // No title is a clone or left out, so both totals must come out the same.
    EXPECT_EQ(written.counts.final_size, c.total);
    EXPECT_EQ(config.stats.original_size, c.total);
    // A second file adds to the run's totals without wrapping round either.
    write_one(groups_of(titles), config, dat, " (Removed titles)");
    // Called directly, write_dat adds a removed titles' file to the totals as well, so 1003
    // becomes 2006. The comparison with half the largest value keeps the test's own doubling from
    // overflowing.
    EXPECT_EQ(config.stats.original_size, c.total > LARGEST / 2 ? LARGEST : 2 * c.total);
    // A total that had wrapped round would be negative, and its text would start with a minus
    // sign.
    EXPECT_FALSE(friendly_size(config.stats.original_size).starts_with("-"));
  }
}

TEST(WriteFiles, RepeatedAttributesAreWrittenOnce) {
  // A broken DAT read leniently can give a title the same attribute twice, or one of those the
  // writer writes itself; a repeated attribute would make the file ill-formed.
  struct Case {
    std::string label;
    TagAttribs attributes;
    bool legacy_clone;
    // Empty when only the well-formedness of the file is checked.
    std::string start_tag;
  };
  // The first of two equal names wins, and the writer's own name and cloneof win over those from
  // the input. The attributes that are left keep their order.
  const std::vector<Case> cases = {
      {"none repeated",
       {{"id", "1"}, {"status", "verified"}},
       false,
       "<game name=\"Title (USA)\" id=\"1\" status=\"verified\">"},
      {"a repeated id keeps the first",
       {{"id", "1"}, {"status", "a"}, {"id", "2"}},
       false,
       "<game name=\"Title (USA)\" id=\"1\" status=\"a\">"},
      {"the writer's own name", {{"name", "Other"}, {"id", "1"}}, false, "<game name=\"Title (USA)\" id=\"1\">"},
      {"the writer's own cloneof",
       {{"cloneof", "Other"}},
       true,
       "<game name=\"Title (USA)\" cloneof=\"Parent (USA)\">"},
      {"many attributes",
       [] {
         TagAttribs many;
         // The names run from a0 to a19 twice, so each of the 20 comes back with another value: a0
         // has 0 and then 20.
         for (int n = 0; n < 40; ++n) many.emplace_back("a" + std::to_string(n % 20), std::to_string(n));
         return many;
       }(),
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir out;
    Config config = writer_config(out.path());
    config.user_input.legacy = c.legacy_clone;
    Dat dat = writer_dat();
    DatNodePtr title = make_title("Title (USA)", "title");
    title->tag_attribs = c.attributes;
    // The parent is not in the file, and the clone still carries its name.
    if (c.legacy_clone) title->cloneof = "Parent (USA)";
    write_one(groups_of({title}), config, dat);
    const fs::path file = comparison(out.path(), "Test - Writer.dat");
    // A strict parser refuses a start tag that has one attribute twice, so this check covers the
    // last case too.
    expect_strict_xml(file);
    if (!c.start_tag.empty()) {
      // The tab before and the line feed after make sure that the tag matches as a whole, with no
      // further attribute.
      EXPECT_NE(read_file(file).find("\t" + c.start_tag + "\n"), std::string::npos) << read_file(file);
    }
  }
}
