#include "modules/title_selection/choose_video_standard.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "modules/base/text.hpp"
#include "modules/regex_table.hpp"
#include "modules/title_selection/choose_string.hpp"

namespace {

// The pattern lists of the table that name video standards.
constexpr std::array<std::string_view, 5> VIDEO_STANDARDS = {"mpal", "ntsc", "pal", "pal_60hz", "secam"};

}  // namespace

TitleSet& choose_video_standard(std::string_view standard, TitleSet& title_set, const Config& config,
                                bool report_on_match) {
  std::string name = Text::replace_all(standard, " ", "_");
  // Only the five standards have lists; any other entry (even one that names another pattern of
  // the table) is skipped rather than matched against an unrelated pattern.
  if (std::find(VIDEO_STANDARDS.begin(), VIDEO_STANDARDS.end(), name) == VIDEO_STANDARDS.end()) return title_set;
  for (const PatternPtr& pattern : config.regex->patterns(name))
    choose_string(pattern, title_set, report_on_match, true);
  return title_set;
}
