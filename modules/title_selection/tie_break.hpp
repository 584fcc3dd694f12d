#pragma once
// The pair passes shared by the tie-break steps, and small helpers they have in common.
//
// A tie-break step reduces a working set of competing titles: it walks every unordered pair of
// distinct members once, in creation order (each member paired with every member after it),
// judges only the pairs that check_title_equivalence accepts, and removes the losers.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/regex_engine.hpp"
#include "modules/titletools.hpp"

// The verdict on one pair (first, second) of a tie-break pass.
enum class PairVerdict { none, first_loses, second_loses, both_lose };

// Which pairs a pass judges: only equivalent ones, or every pair.
enum class PairFilter { equivalent, all };

// Walks every unordered pair (first, second) of `title_set` once in creation order, calls
// `judge(first, second)` (two const DatNode&, returning a PairVerdict) on each pair that
// `filter` admits, collects the losers and removes them all after the pass, so every pair is
// judged on the same membership. Returns the set.
template <class Judge>
TitleSet& tie_break_pass(TitleSet& title_set, Judge&& judge, PairFilter filter = PairFilter::equivalent);

// Walks the pairs of a snapshot of `title_set` taken at the start, in creation order, calls
// `judge` on each pair that is equivalent with both titles still in the set, and removes each
// loser at once (so later pairs with it are skipped). Returns the set.
template <class Judge>
TitleSet& tie_break_snapshot_pass(TitleSet& title_set, Judge&& judge);

// A value worked out once per title within one step (keyed by record identity).
template <class Value>
class PerTitle {
 public:
  // The value for `title`, computed by `compute(title)` on first use.
  template <class Compute>
  const Value& get(const DatNode& title, Compute&& compute) {
    auto found = values_.find(&title);
    if (found == values_.end()) found = values_.emplace(&title, compute(title)).first;
    return found->second;
  }

 private:
  std::unordered_map<const DatNode*, Value> values_;
};

class TieBreak {
 public:
  // Up to this many members a pass walks all pairs; larger sets are bucketed by short name.
  static constexpr std::size_t SMALL_PASS = 24;

  // True when `title` is in `title_set` (by identity).
  static bool has_member(const TitleSet& title_set, const DatNode& title);

  // The compiled form of the case-sensitive expression `expression`, compiled once per thread
  // and text; null when the expression is invalid (such an entry is then found nowhere).
  static const Pattern* cached_pattern(const std::string& expression);
  // True when the expression `expression` is found in `text` (an invalid one is found nowhere).
  static bool found_in(const std::string& expression, std::string_view text);

  // The title's languages joined by `separator`.
  static std::string joined_languages(const DatNode& title, std::string_view separator);

  // True when a system settings list holds the override marker with the value "true".
  static bool has_true_marker(const SettingsEntries& entries);
  // The text entries of a system settings list, in order (the override markers left out).
  static std::vector<std::string> non_marker_entries(const SettingsEntries& entries);

  // `text` padded with blanks on the right to `width` code points.
  static std::string pad_right(std::string_view text, std::size_t width);

  // The members of `title_set` grouped by short name: for each member (in creation order) the
  // list of members of its short name, in creation order, and its place in that list.
  struct ShortNameBuckets {
    std::vector<const DatNode*> members;
    std::vector<const std::vector<const DatNode*>*> bucket_of;
    std::vector<std::size_t> place_in_bucket;
    std::unordered_map<std::string_view, std::vector<const DatNode*>> buckets;
  };
  static void fill_buckets(const TitleSet& title_set, ShortNameBuckets& buckets);
};

// ---- template definitions ----

template <class Judge>
TitleSet& tie_break_pass(TitleSet& title_set, Judge&& judge, PairFilter filter) {
  if (title_set.size() < 2) return title_set;
  std::vector<const DatNode*> losers;
  auto judge_pair = [&](const DatNode& title_1, const DatNode& title_2) {
    switch (judge(title_1, title_2)) {
      case PairVerdict::first_loses: losers.push_back(&title_1); break;
      case PairVerdict::second_loses: losers.push_back(&title_2); break;
      case PairVerdict::both_lose:
        losers.push_back(&title_1);
        losers.push_back(&title_2);
        break;
      case PairVerdict::none: break;
    }
  };
  if (filter == PairFilter::all) {
    for (auto first = title_set.begin(); first != title_set.end(); ++first)
      for (auto second = std::next(first); second != title_set.end(); ++second) judge_pair(**first, **second);
  } else if (title_set.size() <= TieBreak::SMALL_PASS) {
    for (auto first = title_set.begin(); first != title_set.end(); ++first) {
      for (auto second = std::next(first); second != title_set.end(); ++second) {
        // Both are members throughout the pass, so the set-free test gives the same answer.
        if (TitleTools::check_title_equivalence(**first, **second)) judge_pair(**first, **second);
      }
    }
  } else {
    // Equivalent titles share a short name, so only pairs inside one short name can be judged.
    // Walking each member's later bucket mates visits those pairs in the full walk's order.
    TieBreak::ShortNameBuckets buckets;
    TieBreak::fill_buckets(title_set, buckets);
    for (std::size_t i = 0; i < buckets.members.size(); ++i) {
      const auto& mates = *buckets.bucket_of[i];
      for (std::size_t j = buckets.place_in_bucket[i] + 1; j < mates.size(); ++j) {
        if (TitleTools::check_title_equivalence(*buckets.members[i], *mates[j]))
          judge_pair(*buckets.members[i], *mates[j]);
      }
    }
  }
  for (const DatNode* loser : losers) {
    auto found = title_set.find(loser);
    if (found != title_set.end()) title_set.erase(found);
  }
  return title_set;
}

template <class Judge>
TitleSet& tie_break_snapshot_pass(TitleSet& title_set, Judge&& judge) {
  if (title_set.size() < 2) return title_set;
  // The snapshot holds the handles, so removed records stay alive until the walk ends.
  const std::vector<DatNodePtr> snapshot(title_set.begin(), title_set.end());
  auto remove = [&](const DatNode& title) {
    auto found = title_set.find(&title);
    if (found != title_set.end()) title_set.erase(found);
  };
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const DatNode& title_1 = *snapshot[i];
    for (std::size_t j = i + 1; j < snapshot.size(); ++j) {
      const DatNode& title_2 = *snapshot[j];
      if (title_1.short_name != title_2.short_name) continue;
      if (!title_set.contains(&title_1) || !title_set.contains(&title_2)) continue;
      if (!TitleTools::check_title_equivalence(title_1, title_2)) continue;
      switch (judge(title_1, title_2)) {
        case PairVerdict::first_loses: remove(title_1); break;
        case PairVerdict::second_loses: remove(title_2); break;
        case PairVerdict::both_lose:
          remove(title_1);
          remove(title_2);
          break;
        case PairVerdict::none: break;
      }
    }
  }
  return title_set;
}
