/*
 * Removes titles by language in two ways. The pairwise way first turns the settings into a plan of
 * three orders with their compiled patterns, then marks for each title which entries it has, and
 * compares the marks in the sequence main order, region-derived fallback, implied languages,
 * number of languages. The first of these that separates a pair decides it. The other way uses no
 * pairs: it takes a ready table of the top language per short name and drops the titles that lack
 * it. Tracing only reports a decision and has no part in making it.
 */
#include "modules/title_selection/choose_language.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/regex_cache.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/trace_tools.hpp"

namespace {

using Strings = std::vector<std::string>;

// The concatenation, region by region, of each region's language-filter list (repeats kept).
// A region the program data does not list contributes nothing.
Strings implied_languages(const Config& config, const Strings& regions) {
  Strings languages;
  for (const std::string& region : regions) {
    auto found = config.languages_filter.find(region);
    if (found == config.languages_filter.end()) continue;
    // A repeated language yields the same marks again further down, so it cannot change which
    // entry decides a pair; it only appears twice in the traced order.
    languages.insert(languages.end(), found->second.begin(), found->second.end());
  }
  return languages;
}

// Chooses where each order comes from. For the main order the tests run by precedence: without a
// language table it stays empty, then a system language order with the override marker wins, then
// the system's region order stands in, and last comes the user's own order.
LanguagePlan language_orders(const Config& config) {
  LanguagePlan orders;
  const bool system_regions = has_override_marker(config.system_region_order_user);
  orders.fallback = system_regions ? implied_languages(config, entry_texts(config.system_region_order_user))
                                   : config.region_order_languages_user;
  if (config.languages_filter.empty()) {
    // No main order without the program data's language table.
  } else if (has_override_marker(config.system_language_order_user)) {
    orders.main = entry_texts(config.system_language_order_user);
  } else if (!config.system_language_order_user.empty() && system_regions) {
    orders.main = orders.fallback;  // the languages the system's region order implies
  } else {
    orders.main = config.language_order_user;
  }
  // Only the first code of each region counts, and a code already present is skipped. Lists De,Fr
  // then De then It give the order De, It.
  for (const auto& [region, codes] : config.languages_implied) {
    if (codes.empty()) continue;
    if (std::find(orders.implied.begin(), orders.implied.end(), codes.front()) == orders.implied.end())
      orders.implied.push_back(codes.front());
  }
  return orders;
}

using EntryPatterns = LanguagePlan::EntryPatterns;

// The compiled expressions of one order's entries (null for an invalid one, which no title has).
EntryPatterns entry_patterns(const Strings& order) {
  // Entry i of the result belongs to entry i of the order. An invalid entry therefore keeps its
  // place as null instead of being dropped, which would shift the ones after it. The pointers are
  // borrowed from the shared regex cache, not owned by the plan.
  EntryPatterns patterns;
  patterns.reserve(order.size());
  for (const std::string& entry : order) patterns.push_back(RegexCache::program_data().get(entry));
  return patterns;
}

// For each entry of one order, whether a title has it (found in its languages joined by ",").
using EntryFlags = std::vector<char>;

// The result is as long as the order, so the marks of two titles made from the same order can be
// compared index by index. An empty order gives empty marks, which decide nothing.
EntryFlags entry_flags(const EntryPatterns& order, const std::string& joined) {
  EntryFlags flags(order.size(), 0);
  for (std::size_t i = 0; i < order.size(); ++i) flags[i] = order[i] != nullptr && order[i]->contains(joined) ? 1 : 0;
  return flags;
}

// The language line of a title in the keep and remove lines.
std::string language_line(const DatNode& title) {
  return Font::italic + TieBreak::pad_right("(" + TieBreak::joined_languages(title, ",") + ")", 30) + Font::italic_end +
         " [" + title.short_name + "] " + title.full_name;
}

void trace_pair(const char* code, const std::string& order_text, const DatNode& kept, const DatNode& removed) {
  TraceTools::trace_title(code, {order_text}, TitleSet{});
  TraceTools::trace_title("", {language_line(kept), language_line(removed)}, TitleSet{}, true);
}

// What the main comparison of one pair came to.
enum class MainResult { undecided, ended, first_wins, second_wins };

// Walks the main order from its most preferred entry. With the order En, Fr, a title in En,Fr and
// one in En share the first entry: the first pass stops there with no winner, while the second
// pass goes on to Fr and prefers the title that has it. Entries neither title has are passed over
// in both cases.
MainResult compare_main(const EntryFlags& flags_1, const EntryFlags& flags_2, bool first_time) {
  for (std::size_t i = 0; i < flags_1.size(); ++i) {
    if (flags_1[i] && !flags_2[i]) return MainResult::first_wins;
    if (flags_2[i] && !flags_1[i]) return MainResult::second_wins;
    // An entry both titles have ends the first pass; the second pass looks further down.
    if (flags_1[i] && first_time) return MainResult::ended;
  }
  return MainResult::undecided;
}

// The first entry of an order that exactly one title has decides for that title; 0 when none.
int compare_by_order(const EntryFlags& flags_1, const EntryFlags& flags_2) {
  // Unlike the main comparison in its first pass, an entry that both titles have does not stop the
  // search here. Marks 1,0,1 against 1,1,0 differ first at index 1, so the result is -1 and the
  // second title wins.
  for (std::size_t i = 0; i < flags_1.size(); ++i)
    if (flags_1[i] != flags_2[i]) return flags_1[i] ? 1 : -1;
  return 0;
}

// The main, fallback and implied flags of one title.
struct TitleLanguages {
  EntryFlags main, fallback, implied;
};

}  // namespace

LanguagePlan language_plan(const Config& config) {
  LanguagePlan plan = language_orders(config);
  plan.has_language_table = !config.languages_filter.empty();
  plan.main_patterns = entry_patterns(plan.main);
  // Without the language table the fallback texts may still be filled, but their patterns stay
  // empty, in step with the has_language_table test that guards the fallback comparison.
  if (plan.has_language_table) plan.fallback_patterns = entry_patterns(plan.fallback);
  plan.implied_patterns = entry_patterns(plan.implied);
  return plan;
}

// Convenience form that builds a plan for this one call. The size test comes first so that a group
// with nothing to compare doesn't pay for the plan.
TitleSet& choose_language(TitleSet& title_set, const Config& config, bool report_on_match, bool first_time) {
  if (title_set.size() < 2) return title_set;
  return choose_language(title_set, language_plan(config), report_on_match, first_time);
}

TitleSet& choose_language(TitleSet& title_set, const LanguagePlan& orders, bool report_on_match, bool first_time) {
  if (title_set.size() < 2) return title_set;
  const bool has_language_table = orders.has_language_table;
  const EntryPatterns& main = orders.main_patterns;
  const EntryPatterns& fallback = orders.fallback_patterns;
  const EntryPatterns& implied = orders.implied_patterns;

  // Holds the three sets of marks per title, so the patterns need not be run again for every pair
  // a title is in. The pair test keeps references to two entries at once, so adding the second
  // must not move the first.
  PerTitle<TitleLanguages> cache;
  auto languages_of = [&](const DatNode& title) -> const TitleLanguages& {
    return cache.get(title, [&](const DatNode& t) {
      const std::string joined = TieBreak::joined_languages(t, ",");
      return TitleLanguages{entry_flags(main, joined), entry_flags(fallback, joined), entry_flags(implied, joined)};
    });
  };

  // Common end of the steps that decide by an order. The first code is for a win by title_1, the
  // second for a win by title_2; the trace needs the winner passed first, hence the swapped
  // arguments in the second call.
  auto decided = [&](bool first_wins, const char* first_code, const char* second_code, const Strings& order,
                     const DatNode& title_1, const DatNode& title_2) {
    if (report_on_match) {
      const std::string order_text = Text::join(order, ", ");
      if (first_wins) trace_pair(first_code, order_text, title_1, title_2);
      else trace_pair(second_code, order_text, title_2, title_1);
    }
    return first_wins ? PairVerdict::second_loses : PairVerdict::first_loses;
  };

  return tie_break_pass(title_set, [&](const DatNode& title_1, const DatNode& title_2) {
    const TitleLanguages& languages_1 = languages_of(title_1);
    const TitleLanguages& languages_2 = languages_of(title_2);
    // Pairs from different primary regions, or with a title that lists no languages, skip the main
    // order and go straight to the later steps.
    if (title_1.primary_region == title_2.primary_region && !title_1.languages.empty() && !title_2.languages.empty()) {
      switch (compare_main(languages_1.main, languages_2.main, first_time)) {
        case MainResult::first_wins: return decided(true, "REF0028", "REF0029", orders.main, title_1, title_2);
        case MainResult::second_wins: return decided(false, "REF0028", "REF0029", orders.main, title_1, title_2);
        // A shared preferred language ends the whole pair, not just this step: fallback, implied
        // languages and language count are not consulted either.
        case MainResult::ended: return PairVerdict::none;
        case MainResult::undecided: break;
      }
    }
    // A superset is judged by the main order alone. The steps below must not remove it or let it
    // remove the other title.
    if (title_1.is_superset || title_2.is_superset) return PairVerdict::none;
    if (has_language_table) {
      // The fallback looks at languages drawn from the region order, and it applies even when the
      // primary regions differ.
      if (const int order = compare_by_order(languages_1.fallback, languages_2.fallback); order != 0)
        return decided(order > 0, "REF0097", "REF0098", orders.fallback, title_1, title_2);
    }
    if (const int order = compare_by_order(languages_1.implied, languages_2.implied); order != 0)
      return decided(order > 0, "REF0083", "REF0084", orders.implied, title_1, title_2);
    // Reached when no order separates the two. The longer language list wins, so three languages
    // beat one, and equal counts leave both titles in place.
    if (title_1.languages.size() == title_2.languages.size()) return PairVerdict::none;
    const bool first_wins = title_1.languages.size() > title_2.languages.size();
    if (report_on_match) {
      const DatNode& kept = first_wins ? title_1 : title_2;
      const DatNode& removed = first_wins ? title_2 : title_1;
      TraceTools::trace_title(first_wins ? "REF0081" : "REF0082", {kept.full_name, removed.full_name}, TitleSet{},
                              true);
    }
    return first_wins ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}

// Sorts the titles into kept and removed, prints both lists when tracing, and erases last. A title
// whose short name is not in the table goes into neither list and so stays in the set.
TitleSet& choose_language_top(TitleSet& title_set, const ShortNameTopLanguages& short_name_top_languages,
                              bool report_on_match) {
  if (report_on_match) {
    TraceTools::trace_title("REF0015");
    eprint("Highest language priority per short name:");
    eprint();
    for (const ShortNameTopLanguage& entry : short_name_top_languages)
      eprint("• " + entry.short_name + " | (" + std::to_string(entry.priority) + ") " + entry.top_language,
             PrintOptions{.wrap = false});
  }

  // The keys are views into the titles' own short names and the lists hold plain pointers, so no
  // title may leave the set while this index is in use.
  std::unordered_map<std::string_view, std::vector<const DatNode*>> by_short_name;
  for (const DatNodePtr& title : title_set) by_short_name[title->short_name].push_back(title.get());

  std::vector<const DatNode*> kept;
  std::vector<const DatNode*> removed;
  // Taken once, before anything is removed: in a set of one, the title is kept even if it lacks
  // the top language.
  const bool several = title_set.size() > 1;
  for (const ShortNameTopLanguage& entry : short_name_top_languages) {
    auto titles = by_short_name.find(entry.short_name);
    if (titles == by_short_name.end()) continue;
    for (const DatNode* title : titles->second) {
      // An empty top language means there is nothing to demand, so every title of that short name
      // is kept. Otherwise the search runs over the languages run together, such as EnFr for En
      // and Fr.
      const bool has_top =
          entry.top_language.empty() || TieBreak::found_in(entry.top_language, TieBreak::joined_languages(*title, ""));
      (!has_top && several ? removed : kept).push_back(title);
    }
  }

  if (report_on_match) {
    auto by_short_name = [](const DatNode* a, const DatNode* b) { return a->short_name < b->short_name; };
    std::stable_sort(kept.begin(), kept.end(), by_short_name);
    std::stable_sort(removed.begin(), removed.end(), by_short_name);
    auto languages_text = [](const DatNode& title) {
      return TieBreak::pad_right("(" + TieBreak::joined_languages(title, ",") + ")", 20);
    };
    eprint();
    eprint("Titles that match the highest language priority:");
    eprint();
    for (const DatNode* title : kept)
      eprint("+ Keeping: " + Font::italic + languages_text(*title) + Font::italic_end + " [" + title->short_name +
                 "] " + title->full_name,
             PrintOptions{.wrap = false});
    for (const DatNode* title : removed)
      eprint("- Removing: " + Font::italic + languages_text(*title) + "[" + title->short_name + "] " +
                 Font::italic_end + Font::disabled + title->full_name + Font::end,
             PrintOptions{.wrap = false});
    eprint("", PrintOptions{.pause = true});
  }

  // Erasing waits until here because the report above still reads the removed titles through their
  // pointers.
  for (const DatNode* title : removed) {
    auto found = title_set.find(title);
    if (found != title_set.end()) title_set.erase(found);
  }
  return title_set;
}
