/*
 * Splits pairs by whether a search text is found in one title but not in the other, and keeps
 * either the one that has it or the one that lacks it. The pattern form searches the full name and
 * the plain text form searches the tags; both hand their two findings to one shared verdict
 * function, so they trace and decide alike.
 */
#include "modules/title_selection/choose_string.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

namespace {

// A keep or remove line: the search text in bold subheading colour, then the full name (grey on
// the remove line, whose colour the bold text's reset has ended).
std::string string_line(std::string_view shown, const DatNode& title, bool removed) {
  return Font::subheading_bold + std::string(shown) + Font::end + " " + (removed ? Font::disabled : std::string()) +
         title.full_name;
}

}  // namespace

PairVerdict string_verdict(bool first_match, bool second_match, const DatNode& title_1, const DatNode& title_2,
                           std::string_view shown, bool report_on_match, bool choose_title_with_string) {
  // With the text in both or in neither there is nothing to tell them apart, so both stay.
  if (first_match == second_match) return PairVerdict::none;
  // The first title stays when having the text and wanting the text agree. If only the second has
  // it and titles with it are unwanted, both sides are false and the first stays.
  const bool first_stays = first_match == choose_title_with_string;
  if (report_on_match) {
    // The code tells which title held the text and which kind was wanted, not directly which title
    // stayed.
    const char* code = first_match ? (choose_title_with_string ? "REF0032" : "REF0033")
                                   : (choose_title_with_string ? "REF0034" : "REF0035");
    const DatNode& kept = first_stays ? title_1 : title_2;
    const DatNode& removed = first_stays ? title_2 : title_1;
    TraceTools::trace_title(code, {string_line(shown, kept, false), string_line(shown, removed, true)}, TitleSet{},
                            true);
  }
  return first_stays ? PairVerdict::second_loses : PairVerdict::first_loses;
}

TitleSet& choose_string(const Pattern& search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string) {
  if (title_set.size() < 2) return title_set;
  const std::string shown = "'" + search_string.expression() + "'";
  // Remembers the search result per title, so the pattern need not run again for each pair the
  // title is in.
  PerTitle<bool> holds;
  auto holds_pattern = [&](const DatNode& title) {
    return holds.get(title, [&](const DatNode& t) { return search_string.contains(t.full_name); });
  };
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    const bool in_1 = holds_pattern(title_1);
    const bool in_2 = holds_pattern(title_2);
    return string_verdict(in_1, in_2, title_1, title_2, shown, report_on_match, choose_title_with_string);
  });
}

// A null pattern stands for no search at all: the set comes back unchanged, and the reference form
// below this check can rely on a real pattern.
TitleSet& choose_string(const PatternPtr& search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string) {
  if (!search_string) return title_set;
  return choose_string(*search_string, title_set, report_on_match, choose_title_with_string);
}

TitleSet& choose_string(std::string_view search_string, TitleSet& title_set, bool report_on_match,
                        bool choose_title_with_string) {
  // No tag is empty, so an empty text decides nothing.
  if (title_set.size() < 2 || search_string.empty()) return title_set;
  // One matching tag is enough, and a title without tags never matches. The tags are searched
  // afresh for each pair, with no per-title store as in the pattern form.
  auto has_tag = [&](const DatNode& title) {
    return std::any_of(title.tags.begin(), title.tags.end(),
                       [&](const std::string& tag) { return TitleTools::tag_holds(tag, search_string); });
  };
  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    const bool in_1 = has_tag(title_1);
    const bool in_2 = has_tag(title_2);
    return string_verdict(in_1, in_2, title_1, title_2, search_string, report_on_match, choose_title_with_string);
  });
}
