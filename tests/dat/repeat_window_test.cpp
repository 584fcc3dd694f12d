// The repeat window: which titles count as the same, and which ones it drops and lets through.

#include "modules/dat/repeat_window.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

TitleData title(const std::string& name, const std::string& crc = "0000abcd") {
  TitleData data;
  data.name = name;
  data.description = name;
  data.categories = {"Games"};
  data.tag_attribs = {{"id", "0001"}};
  data.unrecognized_children = {"<serial>S-1</serial>"};
  FileDetails file;
  file.set(FileDetails::NAME, name + ".bin");
  file.set(FileDetails::SIZE, "16");
  file.set(FileDetails::CRC, crc);
  data.files = {file};
  return data;
}

TEST(RepeatWindow, SameTitleComparesEveryField) {
  struct Case {
    std::string label;
    std::function<void(TitleData&)> change;
  };
  const std::vector<Case> cases = {
      {"name", [](TitleData& t) { t.name += " "; }},
      {"description", [](TitleData& t) { t.description = "Other"; }},
      {"element", [](TitleData& t) { t.tag_name = "machine"; }},
      {"category", [](TitleData& t) { t.categories.insert("Demos"); }},
      {"attribute value", [](TitleData& t) { t.tag_attribs[0].second = "0002"; }},
      {"other child", [](TitleData& t) { t.unrecognized_children.clear(); }},
      {"a file's digest",
       [](TitleData& t) { t.files[0].set(FileDetails::SHA1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"); }},
      {"a file's name", [](TitleData& t) { t.files[0].set(FileDetails::NAME, "other.bin"); }},
      {"one file more", [](TitleData& t) { t.files.push_back(t.files[0]); }},
  };
  const TitleData base = title("Game (USA)");
  EXPECT_TRUE(base == title("Game (USA)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TitleData other = base;
    c.change(other);
    EXPECT_FALSE(base == other);
    EXPECT_FALSE(other == base);
  }
}

// What the window passes on, in order, once every title has been taken and the window flushed:
// each title's name and files, and the place of the title it repeats, if any.
std::vector<std::string> passed(const std::vector<TitleData>& titles) {
  RepeatWindow window;
  std::vector<std::string> out;
  const auto pass = [&out](TitleData&& t, std::optional<std::size_t> repeat_of) {
    out.push_back(t.name + "/" + std::string(t.files[0].crc()) + (repeat_of ? " = " + std::to_string(*repeat_of) : ""));
  };
  for (TitleData t : titles) window.take(std::move(t), pass);
  window.flush(pass);
  return out;
}

TEST(RepeatWindow, MarksRepeatsOfHeldTitlesAndKeepsTheOrder) {
  const std::vector<TitleData> titles = {
      title("A"), title("A"), title("B"), title("A"), title("A", "11111111"), title("A", "11111111"), title("C")};
  EXPECT_EQ(passed(titles), (std::vector<std::string>{"A/0000abcd", "A/0000abcd = 0", "B/0000abcd", "A/0000abcd = 0",
                                                      "A/11111111", "A/11111111 = 4", "C/0000abcd"}));
}

TEST(RepeatWindow, ARepeatFartherBackThanTheWindowIsNotMarked) {
  // The first title leaves the window when WINDOW others have come after it.
  for (const std::size_t between : {RepeatWindow::WINDOW - 1, RepeatWindow::WINDOW}) {
    SCOPED_TRACE(between);
    std::vector<TitleData> titles = {title("First")};
    for (std::size_t n = 0; n < between; ++n) titles.push_back(title("Other " + std::to_string(n)));
    titles.push_back(title("First"));
    const std::vector<std::string> out = passed(titles);
    ASSERT_EQ(out.size(), titles.size());
    EXPECT_EQ(out.back(), between < RepeatWindow::WINDOW ? "First/0000abcd = 0" : "First/0000abcd");
  }
}

TEST(RepeatWindow, ARepeatOfAMarkedRepeatNamesTheFirstTitle) {
  // The first title has left the window by the third copy, but the second copy, still held,
  // leads back to it.
  std::vector<TitleData> titles = {title("First"), title("First")};
  for (std::size_t n = 0; n + 1 < RepeatWindow::WINDOW; ++n) titles.push_back(title("Other " + std::to_string(n)));
  titles.push_back(title("First"));
  const std::vector<std::string> out = passed(titles);
  ASSERT_EQ(out.size(), titles.size());
  EXPECT_EQ(out[1], "First/0000abcd = 0");
  EXPECT_EQ(out.back(), "First/0000abcd = 0");
}

}  // namespace
