// The names of output files: fitting the file system, never hidden, and the names list beside
// its DAT.

#include "modules/output_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/base/text.hpp"

namespace fs = std::filesystem;

TEST(OutputNames, OutputFileNamesFitAndAreNeverHidden) {
  const std::string tail = " (Pellix 2024-03-09 17-05-42) (1,234) (-n).dat";
  const std::string wide = "\xC3\xA9";              // two bytes
  const std::string wider = "\xE9\xA2\xA8";         // three bytes
  const std::string widest = "\xF0\x9F\x8E\xAE";  // four bytes
  const auto repeated = [](const std::string& piece, int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += piece;
    return text;
  };
  struct Case {
    std::string label;
    std::string name;
    std::optional<std::string> version;
    std::size_t limit;
    std::string expected;  // empty: only the checks below
  };
  const std::vector<Case> cases = {
      {"fits as it is", "Nintendo - Game Boy", "20240101", 255, "Nintendo - Game Boy (20240101)" + tail},
      {"no version part", "Nintendo - Game Boy", std::nullopt, 255, "Nintendo - Game Boy" + tail},
      {"leading dots go", ".hidden", "1", 255, "hidden (1)" + tail},
      {"a name of dots only", "..", "..", 255, "Unknown (..)" + tail},
      {"dots inside stay", "a.b..c", "..", 255, "a.b..c (..)" + tail},
      {"separators and controls", "a/b\\c\x01" "d\xC2\x9B" "e", "1/2", 255, "a-b-c-d-e (1-2)" + tail},
      {"long name is cut", std::string(300, 'N'), "1", 255, std::string(255 - 4 - tail.size(), 'N') + " (1)" + tail},
      {"cut leaves no space at the end", std::string(20, 'N') + std::string(10, ' ') + "M", "1", tail.size() + 4 + 25,
       std::string(20, 'N') + " (1)" + tail},
      {"two-byte characters", repeated(wide, 200), "1", 255, ""},
      {"three-byte characters", repeated(wider, 200), "1", 255, ""},
      {"four-byte characters", repeated(widest, 100), "1", 255, ""},
      {"version cut too when the name cannot give enough", std::string(4000, 'N'), std::string(3000, 'V'), 255,
       "N (" + std::string(255 - 1 - 3 - tail.size(), 'V') + ")" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<std::string_view> version =
        c.version ? std::optional<std::string_view>(*c.version) : std::nullopt;
    const std::string name = OutputNames::output_file_name(c.name, version, tail, c.limit);
    if (!c.expected.empty()) {
      EXPECT_EQ(name, c.expected);
    }
    EXPECT_LE(name.size(), c.limit);
    EXPECT_TRUE(name.ends_with(tail)) << name;
    EXPECT_FALSE(name.starts_with(".")) << name;
    EXPECT_EQ(Text::find_unclean_xml(name), std::string::npos) << "cut inside a character: " << name;
  }
  // Every limit from short to long cuts a wide name at a character boundary.
  std::string mixed;
  for (int n = 0; n < 30; ++n) mixed += "a" + wide + wider + widest;
  for (std::size_t limit = tail.size() + 5; limit < tail.size() + mixed.size() + 5; ++limit) {
    SCOPED_TRACE(limit);
    const std::string name = OutputNames::output_file_name(mixed, "1", tail, limit);
    EXPECT_LE(name.size(), limit);
    EXPECT_EQ(Text::find_unclean_xml(name), std::string::npos);
    EXPECT_GE(name.size() + 4, limit) << "cut by more than one character";
  }
}

TEST(OutputNames, NamesListSitsBesideItsDat) {
  EXPECT_EQ(OutputNames::names_list_path("/in/Game List.xml"), fs::path("/in/Game List names.txt"));
  EXPECT_EQ(OutputNames::names_list_path("/in/abc"), fs::path("/in/abc names.txt"));
  EXPECT_EQ(OutputNames::names_list_path("/in/x.dat"), fs::path("/in/x names.txt"));
}
