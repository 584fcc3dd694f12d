#include "modules/title_selection/choose_video_standard.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "modules/base/text.hpp"
#include "modules/regex_table.hpp"
#include "modules/title_selection/choose_string.hpp"
#include "modules/title_selection/tie_break.hpp"

namespace {

// The pattern lists of the table that name video standards.
constexpr std::array<std::string_view, 5> VIDEO_STANDARDS = {"mpal", "ntsc", "pal", "pal_60hz", "secam"};
constexpr unsigned NTSC = 1U << 1;
constexpr unsigned PAL = 1U << 2;
constexpr unsigned PAL_60HZ = 1U << 3;

// Which standards' lists match the title's full name, one bit each in VIDEO_STANDARDS order.
unsigned video_tags(const DatNode& title, const Config& config) {
  unsigned tags = 0;
  const auto found = [&](const PatternPtr& pattern) { return pattern && pattern->contains(title.full_name); };
  for (std::size_t n = 0; n < VIDEO_STANDARDS.size(); ++n) {
    // Read in place: a copy of the list would count every pattern's holders up and down.
    const PatternTuple* members = config.regex->tuple(VIDEO_STANDARDS[n]);
    const bool any = members != nullptr ? std::any_of(members->begin(), members->end(), found)
                                        : found(config.regex->pattern(VIDEO_STANDARDS[n]));
    if (any) tags |= 1U << n;
  }
  return tags;
}

// The standard that an untagged title stands for beside a twin with the video tags `twin`. The
// names tag the release that differs from the usual one: beside a PAL twin the untagged title
// is the NTSC release, beside an NTSC twin the PAL release. Beside any other twin (PAL 60Hz,
// SECAM, MPAL, NTSC-PAL) the names do not tell what it is, and it stands for none.
std::string_view untagged_standard(unsigned twin) {
  if ((twin & PAL) != 0 && (twin & (NTSC | PAL_60HZ)) == 0) return "ntsc";
  if ((twin & NTSC) != 0 && (twin & PAL) == 0) return "pal";
  return {};
}

}  // namespace

TitleSet& choose_video_standard(std::string_view standard, TitleSet& title_set, const Config& config,
                                bool report_on_match) {
  std::string name = Text::replace_all(standard, " ", "_");
  // Only the five standards have lists; any other entry (even one that names another pattern of
  // the table) is skipped rather than matched against an unrelated pattern.
  if (std::find(VIDEO_STANDARDS.begin(), VIDEO_STANDARDS.end(), name) == VIDEO_STANDARDS.end()) return title_set;
  PerTitle<unsigned> tags;
  auto tags_of = [&](const DatNode& title) -> unsigned {
    return tags.get(title, [&](const DatNode& t) { return video_tags(t, config); });
  };
  for (const PatternPtr& pattern : config.regex->patterns(name)) {
    if (!pattern || title_set.size() < 2) continue;
    const std::string shown = "'" + pattern->expression() + "'";
    PerTitle<bool> matches;
    auto holds = [&](const DatNode& title, const DatNode& twin) {
      if (tags_of(title) == 0) return untagged_standard(tags_of(twin)) == name;
      return matches.get(title, [&](const DatNode& t) { return pattern->contains(t.full_name); });
    };
    tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
      return string_verdict(holds(title_1, title_2), holds(title_2, title_1), title_1, title_2, shown, report_on_match,
                            true);
    });
  }
  return title_set;
}
