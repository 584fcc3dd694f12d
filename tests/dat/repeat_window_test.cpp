// The repeat window: which titles count as the same, and which ones it drops and lets through.

#include "modules/dat/repeat_window.hpp"

#include <gtest/gtest.h>

#include <functional>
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
  file.name = name + ".bin";
  file.size = "16";
  file.crc = crc;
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
      {"a file's digest", [](TitleData& t) { t.files[0].sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709"; }},
      {"a file's name", [](TitleData& t) { t.files[0].name = "other.bin"; }},
      {"one file more", [](TitleData& t) { t.files.push_back(t.files[0]); }},
  };
  const TitleData base = title("Game (USA)");
  EXPECT_TRUE(same_title(base, title("Game (USA)")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TitleData other = base;
    c.change(other);
    EXPECT_FALSE(same_title(base, other));
    EXPECT_FALSE(same_title(other, base));
  }
}

// The names the window lets through, in order, once every title has been taken and the window
// flushed.
std::vector<std::string> passed(const std::vector<TitleData>& titles, std::size_t& repeats) {
  RepeatWindow window;
  std::vector<std::string> names;
  const auto pass = [&names](TitleData&& t) { names.push_back(t.name + "/" + t.files[0].crc); };
  for (TitleData t : titles) window.take(std::move(t), pass);
  window.flush(pass);
  repeats = window.repeats();
  return names;
}

TEST(RepeatWindow, DropsRepeatsOfHeldTitlesAndKeepsTheOrder) {
  std::vector<TitleData> titles = {
      title("A"), title("A"), title("B"), title("A"), title("A", "11111111"), title("A", "11111111"), title("C")};
  std::size_t repeats = 0;
  EXPECT_EQ(passed(titles, repeats),
            (std::vector<std::string>{"A/0000abcd", "B/0000abcd", "A/11111111", "C/0000abcd"}));
  EXPECT_EQ(repeats, 3u);
}

TEST(RepeatWindow, ARepeatFartherBackThanTheWindowPasses) {
  // The first title leaves the window when WINDOW others have come after it: a repeat one title
  // sooner is dropped, and one at that point is let through for the grouping to drop.
  for (const std::size_t between : {RepeatWindow::WINDOW - 1, RepeatWindow::WINDOW}) {
    SCOPED_TRACE(between);
    std::vector<TitleData> titles = {title("First")};
    for (std::size_t n = 0; n < between; ++n) titles.push_back(title("Other " + std::to_string(n)));
    titles.push_back(title("First"));
    std::size_t repeats = 0;
    const std::vector<std::string> names = passed(titles, repeats);
    const bool dropped = between < RepeatWindow::WINDOW;
    EXPECT_EQ(repeats, dropped ? 1u : 0u);
    ASSERT_EQ(names.size(), titles.size() - repeats);
    EXPECT_EQ(names.front(), "First/0000abcd");
    EXPECT_EQ(names.back(), dropped ? "Other " + std::to_string(between - 1) + "/0000abcd" : "First/0000abcd");
  }
}

}  // namespace
