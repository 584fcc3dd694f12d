/*
 * Checks the starting values of a Dat, then runs debug_view on a filled one with scripted commands
 * and inspects both what it writes to stderr and how far it reads its input.
 */
#include "modules/dat/dat.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(Dat, StartsWithTheInitialValues) {
  Dat dat;
  for (const std::string* field :
       {&dat.name, &dat.description, &dat.version, &dat.author, &dat.homepage, &dat.url, &dat.comment})
    EXPECT_EQ(*field, "Unknown");
  EXPECT_TRUE(dat.original_header.empty());
  EXPECT_TRUE(dat.dat_manager_directives.empty());
  EXPECT_EQ(dat.datafile_tag, "");
  EXPECT_EQ(dat.search_name, "");
  EXPECT_EQ(dat.pellix, "");
  // The sum of the three flags is false only when each of them is false.
  EXPECT_FALSE(dat.numbered || dat.is_clrmamepro || dat.end);
}

TEST(DatDebugView, ListsFieldsInNameOrderAndExpandsThem) {
  Dat dat;
  dat.name = "Nintendo - Game Boy";
  dat.original_header = {"\t\t<name>Nintendo - Game Boy</name>\n",
                         "\t\t<description>A description long enough "
                         "to push the listed value over eighty "
                         "characters</description>"};
  // In turn: a known key prints its value, an unknown one is reported, an empty line lists the
  // fields again, and q ends the reading before the last line.
  std::istringstream commands("name\nbogus\n\nq\nnever read\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(debug_view(dat, commands), "");
  std::string shown = testing::internal::GetCapturedStderr();

  EXPECT_NE(shown.find("  ○ Dat object"), std::string::npos);
  std::size_t author = shown.find("  ├ .author:");
  std::size_t version = shown.find("  └ .version:");
  // A missing entry gives npos, the largest size_t, so without this stop the check that .url comes
  // before .version could pass with no .version listed.
  ASSERT_NE(author, std::string::npos);
  ASSERT_NE(version, std::string::npos);
  EXPECT_LT(author, shown.find("  ├ .clrmamepro_category:"));
  EXPECT_LT(shown.find("  ├ .url:"), version);
  EXPECT_NE(shown.find("(...) list"), std::string::npos) << "a long value shows its type instead";
  EXPECT_NE(shown.find("\x1b[90mNone"), std::string::npos) << "an empty value is a grey None";
  EXPECT_NE(shown.find("Unknown key \"bogus\"."), std::string::npos);
  EXPECT_NE(shown.find("\x1b[0m\x1b[0m\n\x1b[0mNintendo - Game Boy\x1b[0m\n"), std::string::npos)
      << "an empty line, then the value";
  // Listed once at the start and once for the empty line.
  std::size_t first = shown.find("  ○ Dat object");
  EXPECT_NE(shown.find("  ○ Dat object", first + 1), std::string::npos);
  // Peeking leaves the stream as it is; 'n' is the start of "never read", the line after q.
  EXPECT_EQ(commands.peek() == 'n', true) << "reading stops at q";
}

}  // namespace
