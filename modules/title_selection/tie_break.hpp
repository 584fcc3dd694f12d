#pragma once
// The pair passes shared by the tie-break steps, and small helpers they have in common.
//
// A tie-break step reduces a working set of competing titles: it walks every unordered pair of
// distinct members once, in creation order (each member paired with every member after it),
// judges only the pairs that check_title_equivalence accepts, and removes the losers.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/base/regex_engine.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"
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

// Runs `step()`, which removes titles from `title_set`, so that it never takes away a whole
// game: every removed title that no remaining title is equivalent to goes back, so a step that
// would remove all the remaining candidates of a game decides nothing for them. Returns the set.
template <class Step>
TitleSet& run_keeping_every_game(TitleSet& title_set, Step&& step);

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

  // True when the program-data expression `expression` (a language code pattern) is found in
  // `text`; it is compiled once (RegexCache::program_data), and an invalid one is found nowhere.
  static bool found_in(const std::string& expression, std::string_view text);

  // The title's languages joined by `separator`.
  static std::string joined_languages(const DatNode& title, std::string_view separator);

  // Puts back into `title_set` every title of `before` (the set as it stood before a step) that
  // has left it and is equivalent to no title still in it.
  static void restore_emptied_games(TitleSet& title_set, const std::vector<DatNodePtr>& before);

  // `text` padded with blanks on the right to `width` code points.
  static std::string pad_right(std::string_view text, std::size_t width);

  // Calls `visit(first, second)` for every pair of `members` (given in creation order) that
  // shares a short name, in the order of the full walk (each member with every later one).
  // Pairs of different short names are never equivalent, so large sets are bucketed.
  template <class Visit>
  static void for_each_short_name_pair(const std::vector<const DatNode*>& members, Visit&& visit);

 private:
  // For each member, the members of its short name (in creation order) and its place there.
  struct ShortNameBuckets {
    std::vector<const std::vector<const DatNode*>*> bucket_of;
    std::vector<std::size_t> place_in_bucket;
    std::unordered_map<std::string_view, std::vector<const DatNode*>> buckets;
  };
  static void fill_buckets(const std::vector<const DatNode*>& members, ShortNameBuckets& buckets);
};

// ---- template definitions ----

template <class Visit>
void TieBreak::for_each_short_name_pair(const std::vector<const DatNode*>& members, Visit&& visit) {
  if (members.size() <= SMALL_PASS) {
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j)
        if (members[i]->short_name == members[j]->short_name) visit(*members[i], *members[j]);
    return;
  }
  ShortNameBuckets buckets;
  fill_buckets(members, buckets);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& mates = *buckets.bucket_of[i];
    for (std::size_t j = buckets.place_in_bucket[i] + 1; j < mates.size(); ++j) visit(*members[i], *mates[j]);
  }
}

template <class Judge>
TitleSet& tie_break_pass(TitleSet& title_set, Judge&& judge, PairFilter filter) {
  if (title_set.size() < 2) return title_set;
  std::vector<const DatNode*> members;
  members.reserve(title_set.size());
  for (const DatNodePtr& title : title_set) members.push_back(title.get());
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
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) judge_pair(*members[i], *members[j]);
  } else {
    TieBreak::for_each_short_name_pair(members, [&](const DatNode& title_1, const DatNode& title_2) {
      // Both are members throughout the pass, so the set-free test gives the same answer.
      if (TitleTools::check_title_equivalence(title_1, title_2)) judge_pair(title_1, title_2);
    });
  }
  // A title that loses two pairs is listed twice; its first erase may free it, so each goes once.
  std::sort(losers.begin(), losers.end());
  losers.erase(std::unique(losers.begin(), losers.end()), losers.end());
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
  std::vector<const DatNode*> members;
  members.reserve(snapshot.size());
  for (const DatNodePtr& title : snapshot) members.push_back(title.get());
  auto remove = [&](const DatNode& title) {
    auto found = title_set.find(&title);
    if (found != title_set.end()) title_set.erase(found);
  };
  // Removals only touch titles of one short name, so bucketing keeps every pair's outcome.
  TieBreak::for_each_short_name_pair(members, [&](const DatNode& title_1, const DatNode& title_2) {
    if (!title_set.contains(&title_1) || !title_set.contains(&title_2)) return;
    if (!TitleTools::check_title_equivalence(title_1, title_2)) return;
    switch (judge(title_1, title_2)) {
      case PairVerdict::first_loses: remove(title_1); break;
      case PairVerdict::second_loses: remove(title_2); break;
      case PairVerdict::both_lose:
        remove(title_1);
        remove(title_2);
        break;
      case PairVerdict::none: break;
    }
  });
  return title_set;
}

template <class Step>
TitleSet& run_keeping_every_game(TitleSet& title_set, Step&& step) {
  // The handles keep every record alive while the step runs, so any of them can go back.
  const std::vector<DatNodePtr> before(title_set.begin(), title_set.end());
  step();
  if (title_set.size() != before.size()) TieBreak::restore_emptied_games(title_set, before);
  return title_set;
}
