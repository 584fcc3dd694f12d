/*
 * Settles pairs by where the titles were released. A pair first passes the optional World
 * exemption, then takes one of two routes: a compilation against an individual title goes by the
 * stored region priority, and two of a kind go by the user's region order. Both routes end in one
 * helper that traces the result and names the loser.
 */
#include "modules/title_selection/choose_region.hpp"

#include <algorithm>
#include <string>

#include "modules/base/text.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

namespace {

bool has_region(const DatNode& title, const std::string& region) {
  return std::find(title.regions.begin(), title.regions.end(), region) != title.regions.end();
}

bool has_usa_europe_japan(const DatNode& title) {
  return has_region(title, "USA") || has_region(title, "Europe") || has_region(title, "Japan");
}

// A World title against one released in USA, Europe or Japan.
bool world_against_major_region(const DatNode& title_1, const DatNode& title_2) {
  // Checked both ways round, since either title of a pair may be the World one. World is matched
  // against the primary region, the major regions against the full region list.
  return (title_1.primary_region == "World" && has_usa_europe_japan(title_2)) ||
         (title_2.primary_region == "World" && has_usa_europe_japan(title_1));
}

std::string priority_line(const DatNode& title) {
  return "(" + std::to_string(title.region_priority) + ") " + title.full_name;
}

std::string regions_line(const DatNode& title) {
  return "(" + Text::join(title.regions, ", ") + ") " + title.full_name;
}

// The line function sets what the trace shows before each name, so that it is the value that
// decided: the priority number or the region list.
PairVerdict decide(bool first_wins, const char* first_code, const char* second_code, const DatNode& title_1,
                   const DatNode& title_2, bool report_on_match, std::string (*line)(const DatNode&)) {
  if (report_on_match) {
    const DatNode& kept = first_wins ? title_1 : title_2;
    const DatNode& removed = first_wins ? title_2 : title_1;
    TraceTools::trace_title(first_wins ? first_code : second_code, {line(kept), line(removed)}, TitleSet{}, true);
  }
  return first_wins ? PairVerdict::second_loses : PairVerdict::first_loses;
}

}  // namespace

TitleSet& choose_region(TitleSet& title_set, const std::vector<std::string>& user_region_order,
                        bool world_is_usa_europe_japan, bool report_on_match) {
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    // Comes before both routes, so an exempt pair keeps both titles whatever their priorities or
    // the region order say.
    if (world_is_usa_europe_japan && world_against_major_region(title_1, title_2)) return PairVerdict::none;
    const bool compilation_1 = !title_1.contains_titles.empty();
    const bool compilation_2 = !title_2.contains_titles.empty();
    if (compilation_1 != compilation_2) {
      // Equal priorities end the pair here; it does not go on to the region order.
      if (title_1.region_priority == title_2.region_priority) return PairVerdict::none;
      return decide(title_1.region_priority < title_2.region_priority, "REF0094", "REF0095", title_1, title_2,
                    report_on_match, priority_line);
    }
    // A region that both or neither have is passed over. With the order USA, Europe, Japan, a
    // title for USA and Europe beats one for USA and Japan: USA is shared, and Europe is only in
    // the first. Regions outside the order never decide.
    for (const std::string& region : user_region_order) {
      const bool in_1 = has_region(title_1, region);
      const bool in_2 = has_region(title_2, region);
      if (in_1 != in_2) return decide(in_1, "REF0030", "REF0031", title_1, title_2, report_on_match, regions_line);
    }
    return PairVerdict::none;
  });
}
