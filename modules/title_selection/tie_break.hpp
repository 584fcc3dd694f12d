#pragma once
// The pair pass shared by the tie-break steps, and small helpers they have in common.
//
// A tie-break step reduces a working set of competing titles: it walks every unordered pair of
// distinct members once, in creation order (each member paired with every member after it),
// judges only the pairs that check_title_equivalence accepts, and removes the losers.

#include <string>
#include <string_view>
#include <iterator>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/regex_engine.hpp"
#include "modules/titletools.hpp"

// The verdict on one pair (first, second) of a tie-break pass.
enum class PairVerdict { none, first_loses, second_loses };

// Walks every unordered pair (first, second) of `title_set` once in creation order, calls
// `judge(first, second)` on each pair that is equivalent within the set, collects the losers
// and removes them all after the pass, so every pair is judged on the same membership. Returns
// the set.
template <class Judge>
TitleSet& tie_break_pass(TitleSet& title_set, Judge&& judge);

class TieBreak {
 public:
  // True when `title` is in `title_set` (by identity).
  static bool has_member(const TitleSet& title_set, const DatNode& title);

  // The compiled form of the case-sensitive expression `expression`, compiled once per thread
  // and text; null when the expression is invalid (such an entry is then found nowhere).
  static const Pattern* cached_pattern(const std::string& expression);

  // The title's languages joined by `separator`.
  static std::string joined_languages(const DatNode& title, std::string_view separator);

  // True when a system settings list holds the override marker with the value "true".
  static bool has_true_marker(const SettingsEntries& entries);
  // The text entries of a system settings list, in order (the override markers left out).
  static std::vector<std::string> non_marker_entries(const SettingsEntries& entries);
};

// ---- template definitions ----

template <class Judge>
TitleSet& tie_break_pass(TitleSet& title_set, Judge&& judge) {
  std::vector<const DatNode*> losers;
  for (auto first = title_set.begin(); first != title_set.end(); ++first) {
    const DatNode& title_1 = **first;
    for (auto second = std::next(first); second != title_set.end(); ++second) {
      const DatNode& title_2 = **second;
      // Both are members throughout the pass, so the set-free test gives the same answer.
      if (title_1.short_name != title_2.short_name) continue;
      if (!TitleTools::check_title_equivalence(title_1, title_2)) continue;
      switch (judge(title_1, title_2)) {
        case PairVerdict::first_loses: losers.push_back(&title_1); break;
        case PairVerdict::second_loses: losers.push_back(&title_2); break;
        case PairVerdict::none: break;
      }
    }
  }
  for (const DatNode* loser : losers) {
    auto found = title_set.find(loser);
    if (found != title_set.end()) title_set.erase(found);
  }
  return title_set;
}
