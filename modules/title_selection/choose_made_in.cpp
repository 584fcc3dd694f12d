/*
 * Weighs the "Made in" tags of two titles against their primary regions. The tag is cut out of the
 * full name with the given pattern, brought to the spelling of region names and stored per title.
 * Each title is then tested as a possible winner on its own, which is how a pair can end with no
 * loser, one or two.
 */
#include "modules/title_selection/choose_made_in.hpp"

#include <string>

#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

namespace {

// The title's "Made in" tag with its full stops deleted and "EU" read as "Europe"; empty text
// when the name has no such tag.
std::string made_in_text(const Pattern& pattern, const DatNode& title) {
  std::string text = pattern2string(pattern, title.full_name);
  if (text.empty()) return text;
  // The inner call runs first, and the order matters: "E.U." must lose its stops to become "EU"
  // before it can turn into "Europe". In the same way "U.S.A." comes to match the region USA.
  return Text::replace_all(Text::replace_all(text, ".", ""), "EU", "Europe");
}

}  // namespace

TitleSet& choose_made_in(const Pattern& pattern, TitleSet& title_set, bool report_on_match) {
  if (title_set.size() < 2) return title_set;
  const std::string shown = "('" + pattern.expression() + "') ";
  PerTitle<std::string> made_in;
  auto made_in_of = [&](const DatNode& title) -> const std::string& {
    return made_in.get(title, [&](const DatNode& t) { return made_in_text(pattern, t); });
  };
  auto trace = [&](const char* code, const DatNode& kept, const DatNode& removed) {
    TraceTools::trace_title(code, {shown + kept.full_name, shown + removed.full_name}, TitleSet{}, true);
  };

  // The filter at the end of this call widens the pass to pairs that are not equivalent.
  return tie_break_pass(
      title_set,
      [&](const DatNode& title_1, const DatNode& title_2) {
        const std::string& text_1 = made_in_of(title_1);
        const std::string& text_2 = made_in_of(title_2);
        if (text_1.empty() || text_2.empty()) return PairVerdict::none;
        // Both tests are always made, so two titles made in their own, different regions both lose.
        const bool second_loses = text_1.find(title_1.primary_region) != std::string::npos &&
                                  text_2.find(title_1.primary_region) == std::string::npos;
        // Mirror image of the test above. A title tagged with its own region does not win if the
        // other's tag names that region too.
        const bool first_loses = text_2.find(title_2.primary_region) != std::string::npos &&
                                 text_1.find(title_2.primary_region) == std::string::npos;
        if (report_on_match) {
          if (second_loses) trace("REF0036", title_1, title_2);
          if (first_loses) trace("REF0037", title_2, title_1);
        }
        // Must be tested before the single cases, or a double loss would be reported as a loss of
        // the first title only.
        if (first_loses && second_loses) return PairVerdict::both_lose;
        if (first_loses) return PairVerdict::first_loses;
        if (second_loses) return PairVerdict::second_loses;
        return PairVerdict::none;
      },
      PairFilter::all);
}
