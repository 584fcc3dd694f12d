// Taking titles in: the reading of a DAT piece by piece on worker threads against the reading of
// the whole file, title by title, on one thread.

#include "modules/loading/title_intake.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "console_capture.hpp"
#include "dat/dat_reader_test_support.hpp"
#include "dat/mixed_forms.hpp"
#include "modules/constants.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/parse_dat.hpp"
#include "test_support.hpp"
#include "title_test_config.hpp"

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

namespace {

// A settings record for `threads` threads whose pool starts for the fewest titles, so that
// small files are cut into pieces of a title or two.
Config intake_config(int threads) {
  Config config = title_test::make_config();
  config.reserved_filenames = RESERVED_FILENAMES;
  config.cpu_count = threads;
  config.min_items_per_worker = 1;
  config.user_input.single_cpu = threads == 1;
  config.region_order_user = config.region_order_default;
  return config;
}

// What an intake took in: every group with its records' names, then the counts, the renames
// and the console.
struct Taken {
  bool in_pieces = false;
  std::string text;
};

// The groups with their records' names, then the duplicates and the renames.
std::string groups_text(const TitleGroups& groups, std::int64_t duplicates, const DupeRenames& renames) {
  std::string text;
  for (const auto& [key, titles] : groups) {
    text += key + ":";
    for (const DatNodePtr& title : titles) text += " [" + title->full_name + " / " + title->numbered_name.get() + "]";
    text += "\n";
  }
  text += fmt::format("duplicates {}\n", duplicates);
  for (const auto& [from, to] : renames) text += "renamed " + from + " -> " + to + "\n";
  return text;
}

Taken take_in(const fs::path& path, int threads) {
  Config config = intake_config(threads);
  const Dat dat = dat_reader_test::read_header(path);
  Taken taken;
  test_support::PlainConsoleCapture capture;
  TitleIntake intake(config, dat);
  const DatSource source(path);
  taken.in_pieces = intake.read_in_pieces(source);
  if (!taken.in_pieces) {
    const TitleSink sink = [&intake](TitleData&& title) { intake.add(std::move(title)); };
    if (dat.is_clrmamepro) {
      read_clrmamepro_titles(source, dat, sink);
    } else {
      read_logiqx_titles(source, logiqx_title_tags(), sink);
    }
  }
  Dat finished = dat;
  finished.numbered = may_be_numbered(dat) && intake.all_numbered();
  std::int64_t duplicates = 0;
  DupeRenames renames;
  const TitleGroups groups = intake.groups(finished, MetadataMap(), duplicates, renames);
  taken.text = groups_text(groups, duplicates, renames);
  taken.text += fmt::format("count {} numbered {}\n", intake.count(), finished.numbered);
  taken.text += "console: " + capture.text();
  return taken;
}

// The raw titles of `path`, as its reader delivers them.
std::vector<TitleData> read_titles(const fs::path& path, const Dat& dat) {
  std::vector<TitleData> titles;
  const TitleSink sink = [&titles](TitleData&& title) { titles.push_back(std::move(title)); };
  test_support::PlainConsoleCapture capture;
  if (dat.is_clrmamepro) {
    read_clrmamepro_titles(path, dat, sink);
  } else {
    read_logiqx_titles(path, logiqx_title_tags(), sink);
  }
  return titles;
}

// A Logiqx DAT and its CLRMamePro twin of `count` titles that share few names: some are
// duplicates of an earlier title, some get Dupe numbers, some hold bytes to clean. `url` goes
// into the header (a No-Intro one makes the loader look for number prefixes); `number` gives a
// title its prefix.
std::pair<std::string, std::string> dats(int count, const std::string& url, const std::function<bool(int)>& number) {
  std::string logiqx = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Pieces</name>\n\t\t<url>" +
                       url + "</url>\n\t</header>\n";
  std::string clrmamepro = "clrmamepro (\n\tname \"Test - Pieces\"\n\turl \"" + url + "\"\n)\n\n";
  for (int n = 0; n < count; ++n) {
    std::string name = fmt::format("Title {}{} ({})", n % 37, n % 11 == 0 ? "\x01" : "", n % 2 ? "USA" : "Europe");
    if (number(n)) name = fmt::format("{:04} - {}", n % 37, name);
    const std::string crc = fmt::format("{:08x}", (n / 37) % 5);
    logiqx += "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n\t\t<rom name=\"t.bin\" " +
              "size=\"16\" crc=\"" + crc + "\"/>\n\t</game>\n";
    clrmamepro += "game (\n\tname \"" + name + "\"\n\tdescription \"" + name + "\"\n\trom ( name t.bin size 16 crc " +
                  crc + " )\n)\n\n";
  }
  return {logiqx + "</datafile>\n", clrmamepro};
}

TEST(TitleIntake, PiecesGiveWhatTheWholeFileGives) {
  struct Case {
    std::string label;
    std::string url;
    std::function<bool(int)> number;
  };
  const std::vector<Case> cases = {
      {"no number prefixes to look for", "https://example.org", [](int) { return false; }},
      {"every title numbered", "https://www.no-intro.org", [](int) { return true; }},
      {"the first title unnumbered", "https://www.no-intro.org", [](int n) { return n > 0; }},
      {"a title in the middle unnumbered", "https://www.no-intro.org", [](int n) { return n != 300; }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [logiqx, clrmamepro] = dats(800, c.url, c.number);
    for (const auto& [file, text] : {std::pair{"in.dat", logiqx}, std::pair{"in.txt", clrmamepro}}) {
      SCOPED_TRACE(file);
      write_file(dir / file, text);
      const Taken whole = take_in(dir / file, 1);
      EXPECT_FALSE(whole.in_pieces);
      EXPECT_NE(whole.text.find("renamed"), std::string::npos);
      EXPECT_NE(whole.text.find("These titles in the input DAT held characters"), std::string::npos);
      for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const Taken pieces = take_in(dir / file, threads);
        EXPECT_TRUE(pieces.in_pieces);
        EXPECT_EQ(pieces.text, whole.text);
      }
    }
  }
}

TEST(TitleIntake, DatsOfMixedFormsGiveEveryTitleThreadedAsOnOneThread) {
  // Thousands of titles, each laid out in a form chosen at random among those the readers take:
  // every title is read, in order, with its files, and a run on threads (reading the body in
  // pieces where its layout lets it) takes in what a run on one thread does.
  constexpr std::size_t COUNT = 3000;
  struct Case {
    std::string label;
    mixed_forms::Dat dat;
    bool in_pieces;  // the threaded run reads the body in pieces
  };
  const std::vector<Case> cases = {
      {"CLRMamePro", mixed_forms::clrmamepro(COUNT, 1), false},
      {"CLRMamePro, each file closed on its own line", mixed_forms::clrmamepro(COUNT, 2, false), true},
      {"Logiqx", mixed_forms::logiqx(COUNT, 3), true},
      {"Logiqx, another draw", mixed_forms::logiqx(COUNT, 4), true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(dir / "in.dat", c.dat.text);
    const Dat dat = dat_reader_test::read_header(dir / "in.dat");
    EXPECT_EQ(dat.name, "Test - Mixed");
    const std::vector<TitleData> titles = read_titles(dir / "in.dat", dat);
    ASSERT_EQ(titles.size(), c.dat.titles.size());
    for (std::size_t n = 0; n < titles.size(); ++n) {
      const mixed_forms::Title& expected = c.dat.titles[n];
      SCOPED_TRACE(expected.name);
      EXPECT_EQ(titles[n].name, expected.name);
      ASSERT_EQ(titles[n].files.size(), expected.files.size());
      for (std::size_t f = 0; f < expected.files.size(); ++f) {
        EXPECT_EQ(titles[n].files[f].name(), expected.files[f].name);
        EXPECT_EQ(titles[n].files[f].size(), expected.files[f].size);
        EXPECT_EQ(titles[n].files[f].crc(), expected.files[f].crc);
      }
    }
    const Taken whole = take_in(dir / "in.dat", 1);
    EXPECT_NE(whole.text.find(fmt::format("count {} ", COUNT)), std::string::npos);
    EXPECT_EQ(whole.text.find("weren't read"), std::string::npos) << "nothing left out";
    const Taken threaded = take_in(dir / "in.dat", 4);
    EXPECT_EQ(threaded.in_pieces, c.in_pieces);
    EXPECT_EQ(threaded.text, whole.text);
  }
}

TEST(TitleIntake, RepeatedTitlesGroupAsWhenEveryRecordIsBuilt) {
  // Titles repeated at once, a few titles on and farther than the window looks, among titles
  // that share names with other files (Dupe numbers), some of them in the next line, and
  // repeats of those. Then names that begin with "(": such a name and its Dupe form fall in
  // different groups, so a record of the other group can take the Dupe name that a renamed
  // title holds, and a later repeat of that title is not a duplicate.
  std::vector<std::pair<std::string, std::string>> entries;  // name, crc
  for (int n = 0; n < 400; ++n) {
    entries.emplace_back(fmt::format("Title {} ({})", n % 23, n % 2 ? "USA" : "Europe"),
                         fmt::format("{:08x}", (n / 23) % 3));
    if (n % 7 == 0) entries.emplace_back(entries.back().first, "0000ffff");
    if (n % 3 == 0) entries.push_back(entries.back());
    if (n % 5 == 0 && entries.size() > 4) entries.push_back(entries[entries.size() - 4]);
    if (n % 17 == 0 && entries.size() > 30) entries.push_back(entries[entries.size() - 30]);
    if (n % 19 == 0) {
      const std::string name = fmt::format("(Extra {})", n);
      entries.emplace_back(name, "00000000");
      entries.emplace_back(name, "00000001");
      entries.emplace_back(name + " (Dupe 1)", "00000002");
      for (int filler = 0; filler < n % 10; ++filler) entries.emplace_back(fmt::format("Filler {} {}", n, filler), "0");
      entries.emplace_back(name, "00000001");
    }
  }
  struct Case {
    std::string label;
    std::string url;
    std::function<bool(std::size_t)> number;  // the entry gets a number prefix
  };
  const std::vector<Case> cases = {
      {"no number prefixes to look for", "https://example.org", [](std::size_t) { return false; }},
      {"every title numbered", "https://www.no-intro.org", [](std::size_t) { return true; }},
      {"a title in the middle unnumbered", "https://www.no-intro.org", [](std::size_t n) { return n != 300; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string logiqx = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Repeats</name>\n\t\t<url>" +
                         c.url + "</url>\n\t</header>\n";
    std::string clrmamepro = "clrmamepro (\n\tname \"Test - Repeats\"\n\turl \"" + c.url + "\"\n)\n\n";
    bool all_numbered = true;
    for (std::size_t n = 0; n < entries.size(); ++n) {
      const std::string name = (c.number(n) ? "0001 - " : "") + entries[n].first;
      all_numbered = all_numbered && c.number(n);
      const std::string& crc = entries[n].second;
      logiqx +=
          "\t<game name=\"" + name + "\">\n\t\t<rom name=\"t.bin\" size=\"16\" crc=\"" + crc + "\"/>\n\t</game>\n";
      clrmamepro += "game (\n\tname \"" + name + "\"\n\trom ( name t.bin size 16 crc " + crc + " )\n)\n\n";
    }
    TempDir dir;
    for (const auto& [file, text] : {std::pair{"in.dat", logiqx + "</datafile>\n"}, std::pair{"in.txt", clrmamepro}}) {
      SCOPED_TRACE(file);
      write_file(dir / file, text);
      Dat dat = dat_reader_test::read_header(dir / file);
      dat.numbered = may_be_numbered(dat) && all_numbered;
      Config config = intake_config(1);
      std::vector<DatNodePtr> records;
      const RecordBuilder build(config, dat, MetadataMap(), false);
      for (TitleData& title : read_titles(dir / file, dat)) records.push_back(build(std::move(title)));
      ASSERT_EQ(records.size(), entries.size());
      std::int64_t duplicates = 0;
      DupeRenames renames;
      const TitleGroups groups = group_titles(std::move(records), duplicates, renames);
      const std::string every = groups_text(groups, duplicates, renames);
      // The repeat that is kept (names that keep their number prefix all fall in one group).
      if (dat.numbered || !c.number(0)) {
        EXPECT_NE(every.find("renamed (Extra 19) -> (Extra 19) (Dupe 2)"), std::string::npos);
      }
      for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        const Taken taken = take_in(dir / file, threads);
        EXPECT_EQ(taken.in_pieces, threads > 1);
        EXPECT_EQ(taken.text.substr(0, every.size()), every);
        EXPECT_NE(taken.text.find(fmt::format("count {} numbered {}", entries.size(), dat.numbered)),
                  std::string::npos);
      }
    }
  }
}

TEST(TitleIntake, AFileWhosePiecesDoNotReadAloneIsReadWhole) {
  // A title in a comment: a cut there leaves a piece that does not close. Nothing of the pieces
  // is kept, and the whole file's reading gives the titles.
  TempDir dir;
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Test - Comment</name></header>\n<!--\n";
  for (int n = 0; n < 50; ++n)
    text += fmt::format("<game name=\"Old {0} (USA)\"><rom name=\"o\" size=\"1\" crc=\"{0:08x}\"/></game>\n", n);
  text += "-->\n";
  for (int n = 0; n < 50; ++n)
    text += fmt::format("<game name=\"New {0} (USA)\"><rom name=\"n\" size=\"1\" crc=\"{0:08x}\"/></game>\n", n);
  write_file(dir / "in.dat", text + "</datafile>\n");
  const Taken whole = take_in(dir / "in.dat", 1);
  const Taken pooled = take_in(dir / "in.dat", 8);
  EXPECT_FALSE(pooled.in_pieces);
  EXPECT_EQ(pooled.text, whole.text);
  EXPECT_NE(whole.text.find("count 50 "), std::string::npos);
}

// Run alone by the test below, as the limit of address space it sets would stay.
TEST(TitleIntake, DISABLED_PiecesInLittleMemory) {
  TempDir dir;
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Test - Memory</name>\n\t</header>\n";
  // Records that take several times the room below, which a run that can't start its worker
  // threads reads on the calling thread.
  for (int n = 0; n < 200000; ++n) {
    const std::string name = fmt::format("Title {} ({})", n, n % 2 ? "USA" : "Europe");
    text += fmt::format(
        "\t<game name=\"{0}\">\n\t\t<description>{0}</description>\n\t\t<rom name=\"{0}.bin\" "
        "size=\"{1}\" crc=\"{1:08x}\"/>\n\t</game>\n",
        name, n);
  }
  write_file(dir / "in.dat", text + "</datafile>\n");
  text = std::string();
  Config config = intake_config(8);
  const Dat dat = dat_reader_test::read_header(dir / "in.dat");
  test_support::PlainConsoleCapture capture;
  std::string raised;
  {
    TitleIntake intake(config, dat);
    // Far less room than the records of 200,000 titles take.
    const rlimit little{(test_support::address_space_kib() + 24 * 1024) * 1024, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &little), 0) << std::strerror(errno);
    try {
      const DatSource source(dir / "in.dat");
      intake.read_in_pieces(source);
    } catch (const std::bad_alloc&) {
      raised = "out of memory";
    } catch (const std::system_error& error) {
      raised = error.what();
    }
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &unlimited);
  }
  EXPECT_NE(raised, "") << "the pieces gave way to the whole reading";
}

}  // namespace

TEST(TitleIntake, MemoryThatRunsOutInThePiecesIsRaisedNotReadWhole) {
  if (test_support::SHADOW_MEMORY) GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for a limit";
  test_support::expect_passed_alone(
      test_support::run_test_alone("TitleIntake.DISABLED_PiecesInLittleMemory", {.hang_seconds = 120}));
}
