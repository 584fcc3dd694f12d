/*
 * Supports the tie-break passes with set lookups, text helpers, the grouping that confines pairing
 * to one short name, and the repair that returns titles whose game a step has wiped out.
 */
#include "modules/title_selection/tie_break.hpp"

#include <algorithm>
#include <unordered_map>

#include "modules/base/text.hpp"
#include "modules/regex_cache.hpp"

bool TieBreak::has_member(const TitleSet& title_set, const DatNode& title) {
  return title_set.find(&title) != title_set.end();
}

std::string TieBreak::joined_languages(const DatNode& title, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < title.languages.size(); ++i) {
    if (i > 0) joined += separator;
    joined += title.languages.get()[i];
  }
  return joined;
}

bool TieBreak::found_in(const std::string& expression, std::string_view text) {
  const Pattern* pattern = RegexCache::program_data().get(expression);
  return pattern != nullptr && pattern->contains(text);
}

std::string TieBreak::pad_right(std::string_view text, std::size_t width) {
  std::string padded(text);
  // Counts code points, not bytes: "é" padded to width 3 gets two blanks although it takes two
  // bytes in UTF-8.
  const std::size_t length = Text::length(text);
  if (length < width) padded.append(width - length, ' ');
  return padded;
}

void TieBreak::restore_emptied_games(TitleSet& title_set, const std::vector<DatNodePtr>& before) {
  // The keys are views into the records' short names, so the records must stay alive and unrenamed
  // while the map is used.
  std::unordered_map<std::string_view, std::vector<const DatNode*>> remaining;
  for (const DatNodePtr& title : title_set) remaining[title->short_name].push_back(title.get());
  std::vector<DatNodePtr> emptied;
  for (const DatNodePtr& title : before) {
    if (title_set.contains(title)) continue;
    auto mates = remaining.find(title->short_name);
    const bool game_left =
        mates != remaining.end() && std::any_of(mates->second.begin(), mates->second.end(), [&](const DatNode* mate) {
          return TitleTools::check_title_equivalence(*title, *mate);
        });
    if (!game_left) emptied.push_back(title);
  }
  // Inserted only after the loop, so a restored title never counts as remaining: two equivalent
  // titles that both left come back together.
  title_set.insert(emptied.begin(), emptied.end());
}

void TieBreak::fill_buckets(const std::vector<const DatNode*>& members, ShortNameBuckets& buckets) {
  for (const DatNode* title : members) buckets.buckets[title->short_name].push_back(title);
  buckets.bucket_of.reserve(members.size());
  buckets.place_in_bucket.reserve(members.size());
  std::unordered_map<std::string_view, std::size_t> seen;
  for (const DatNode* title : members) {
    buckets.bucket_of.push_back(&buckets.buckets.at(title->short_name));
    // For the short names A, B, A the places are 0, 0, 1, so the first A starts pairing at place 1
    // and meets just the later A.
    buckets.place_in_bucket.push_back(seen[title->short_name]++);
  }
}
