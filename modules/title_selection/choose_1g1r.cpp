#include "modules/title_selection/choose_1g1r.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/regex_cache.hpp"
#include "modules/title_selection/choose_date.hpp"
#include "modules/title_selection/choose_good.hpp"
#include "modules/title_selection/choose_highest_string.hpp"
#include "modules/title_selection/choose_language.hpp"
#include "modules/title_selection/choose_made_in.hpp"
#include "modules/title_selection/choose_priority.hpp"
#include "modules/title_selection/choose_region.hpp"
#include "modules/title_selection/choose_retroachievements.hpp"
#include "modules/title_selection/choose_string.hpp"
#include "modules/title_selection/choose_superset.hpp"
#include "modules/title_selection/choose_version_revision.hpp"
#include "modules/title_selection/choose_video_standard.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/titletools.hpp"
#include "modules/trace_tools.hpp"

namespace {

// The version kinds of the version block of the chain, in the order they are compared.
constexpr std::string_view VERSION_KINDS[] = {"version", "revision", "firmware",    "beta", "alpha",
                                              "proto",   "sega",     "playstation", "nec",  "benesse"};

using Titles = std::vector<DatNodePtr>;

bool is_usa_europe_japan(std::string_view region) { return region == "USA" || region == "Europe" || region == "Japan"; }

bool has_region(const DatNode& title, const std::string& region) {
  return std::find(title.regions.begin(), title.regions.end(), region) != title.regions.end();
}

// Search `pattern` in `text`, with a non-empty match required (as a pattern's matched text).
bool holds_match(const Pattern& pattern, std::string_view text) {
  const auto found = pattern.search(text);
  return found && found->end() > found->start();
}

// The size up to which a set of titles is searched through rather than indexed by name.
constexpr std::size_t SMALL_SET = 24;

// The titles grouped by short name, the groups in the order of their first member.
std::vector<Titles> by_short_name(const Titles& titles) {
  if (titles.size() == 1) return {titles};
  std::vector<Titles> groups;
  if (titles.size() <= SMALL_SET) {
    for (const DatNodePtr& title : titles) {
      auto found = std::find_if(groups.begin(), groups.end(),
                                [&](const Titles& group) { return group.front()->short_name == title->short_name; });
      if (found == groups.end()) groups.emplace_back(1, title);
      else found->push_back(title);
    }
    return groups;
  }
  std::unordered_map<std::string_view, std::size_t> place;
  for (const DatNodePtr& title : titles) {
    auto [found, added] = place.try_emplace(title->short_name, groups.size());
    if (added) groups.emplace_back();
    groups[found->second].push_back(title);
  }
  return groups;
}

// Calls visit(i, j) for every pair i < j of `snapshot` whose two titles share a short name, in
// the order of a walk through all pairs. Only such pairs can be equivalent, and a removal
// decided for one pair only affects pairs of the same short name, so this visits exactly the
// pairs a full walk would compare, in the same order.
template <class Visit>
void same_short_name_pairs(const Titles& snapshot, Visit&& visit) {
  const std::size_t count = snapshot.size();
  // Most sets are a few titles, which a walk through all pairs compares sooner than a table
  // of their names is made.
  if (count <= SMALL_SET) {
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t j = i + 1; j < count; ++j)
        if (snapshot[i]->short_name == snapshot[j]->short_name) visit(i, j);
    return;
  }
  std::unordered_map<std::string_view, std::size_t> bucket_of_name;
  std::vector<std::vector<std::size_t>> buckets;
  std::vector<std::size_t> bucket(count), place(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto [found, added] = bucket_of_name.try_emplace(snapshot[i]->short_name, buckets.size());
    if (added) buckets.emplace_back();
    bucket[i] = found->second;
    place[i] = buckets[found->second].size();
    buckets[found->second].push_back(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::vector<std::size_t>& mates = buckets[bucket[i]];
    for (std::size_t k = place[i] + 1; k < mates.size(); ++k) visit(i, mates[k]);
  }
}

// A keep or remove line that names the pattern that decided: its text in single quotes in bold
// subheading colour, then the full name (grey on the remove line).
std::string pattern_line(const Pattern& pattern, const DatNode& title, bool removed) {
  return Font::subheading_bold + "'" + pattern.expression() + "'" + Font::end + " " +
         (removed ? Font::disabled : std::string()) + title.full_name;
}

void trace_keep_remove(std::string_view code, const std::string& kept, const std::string& removed) {
  TraceTools::trace_title(code, {kept, removed}, TitleSet{}, true);
}

// The tag matches of titles' full names (see TagMatches), each worked out on first use: the
// steps of one choice ask again and again about the same titles. Without lists there are none.
class TagMatchCache {
 public:
  explicit TagMatchCache(const CompiledTitleLists* lists) : lists_(lists) {}

  const CompiledTitleLists* lists() const { return lists_; }

  // The matches of `title`'s full name as it stands; without lists, matches that rule nothing out.
  const TagMatches& of(const DatNode& title) {
    static const TagMatches UNFILTERED;
    if (lists_ == nullptr) return UNFILTERED;
    auto [place, added] = entries_.try_emplace(&title);
    // Told by the name too: a record made where an earlier one was has an entry already.
    if (added || place->second.name != title.full_name) {
      place->second.name = title.full_name;
      place->second.matches = TitleTools::tag_matches(title.full_name, *lists_);
    }
    return place->second.matches;
  }

 private:
  struct Entry {
    std::string name;
    TagMatches matches;
  };
  const CompiledTitleLists* lists_;
  std::unordered_map<const DatNode*, Entry> entries_;
};

// Everything one call works out before choosing: the switches and the effective orders.
struct Selection {
  const Config& config;
  const Regex& regex;
  const UserInput& options;
  bool report = false;
  bool is_compilations = false;
  const SelectionPlan& plan;          // the effective orders and edition patterns
  mutable TagMatchCache tag_matches;  // of the titles of this choice

  Selection(const Config& config_in, const SelectionPlan& plan_in, bool is_compilations_in)
      : config(config_in),
        regex(*config_in.regex),
        options(config_in.user_input),
        is_compilations(is_compilations_in),
        plan(plan_in),
        tag_matches(plan_in.title_lists.get()) {}

  void trace(std::string_view code, const TitleSet& titles) const {
    if (report) TraceTools::trace_title(code, {}, titles);
  }
};

// Applies each edition entry through choose_string: a "regex" entry as a case-sensitive pattern
// searched in the full name, a "string" entry as a whole tag, any other kind not at all.
void choose_editions(const std::vector<TagRule>& rules, TitleSet& titles, bool report, bool keep_with,
                     TagMatchCache& cache) {
  // An entry that no title carries decides nothing, so only those some title may carry run: most
  // of the long lists' entries are found in no title of a group. The tags tell for text entries,
  // and for the expressions of which every match is one tag.
  std::unordered_set<std::string> held;
  for (const DatNodePtr& title : titles) TitleTools::add_held_texts(title->tags, held);
  const bool filtered = cache.lists() != nullptr;
  std::vector<const TagMatches*> matches;
  if (filtered)
    for (const DatNodePtr& title : titles) matches.push_back(&cache.of(*title));
  for (const TagRule& rule : rules) {
    if (rule.kind == "string") {
      if (held.contains(rule.text)) choose_string(std::string_view(rule.text), titles, report, keep_with);
    } else if (rule.kind == "regex") {
      const Pattern* pattern = RegexCache::program_data().get(rule.text);
      if (pattern == nullptr) continue;
      if (!filtered ||
          std::any_of(matches.begin(), matches.end(), [&](const TagMatches* m) { return m->may_contain(pattern); }))
        choose_string(*pattern, titles, report, keep_with);
    }
  }
}

// The production, good-dump and retail flags of one title, worked out once.
struct DumpFlags {
  bool bad = false;
  bool preproduction = false;
  bool pirate = false;
};

DumpFlags dump_flags(const DatNode& title, const Regex& regex) {
  DumpFlags flags;
  flags.bad = regex.bad && regex.bad->contains(title.full_name);
  flags.pirate = regex.pirate && regex.pirate->contains(title.full_name);
  flags.preproduction = std::any_of(regex.preproduction.begin(), regex.preproduction.end(),
                                    [&](const PatternPtr& p) { return p && p->contains(title.full_name); });
  return flags;
}

// The titles of one short name that its top language is taken from: the clean dumps; failing
// those, the preproduction ones, then the pirate ones, then the bad dumps.
Titles top_language_candidates(const Titles& titles, const Regex& regex) {
  // A title alone is picked whatever its flags: a title that is not clean holds one of the
  // three, which picks it.
  if (titles.size() == 1) return titles;
  std::vector<DumpFlags> flags;
  flags.reserve(titles.size());
  for (const DatNodePtr& title : titles) flags.push_back(dump_flags(*title, regex));
  const auto pick = [&](auto&& test) {
    Titles picked;
    for (std::size_t i = 0; i < titles.size(); ++i)
      if (test(flags[i])) picked.push_back(titles[i]);
    return picked;
  };
  Titles candidates = pick([](const DumpFlags& f) { return !f.bad && !f.preproduction && !f.pirate; });
  if (candidates.empty()) candidates = pick([](const DumpFlags& f) { return f.preproduction; });
  if (candidates.empty()) candidates = pick([](const DumpFlags& f) { return f.pirate; });
  if (candidates.empty()) candidates = pick([](const DumpFlags& f) { return f.bad; });
  return candidates;
}

// The top-language triple of one short name, from its own titles.
ShortNameTopLanguage top_language(const Titles& titles, const Selection& selection) {
  const Titles candidates = top_language_candidates(titles, selection.regex);

  ShortNameTopLanguage triple;
  triple.short_name = titles.front()->short_name;
  if (candidates.empty()) return triple;
  int best = candidates.front()->language_priority;
  for (const DatNodePtr& title : candidates) best = std::min(best, title->language_priority);
  triple.priority = best;

  Titles best_candidates;
  for (const DatNodePtr& title : candidates)
    if (title->language_priority == best) best_candidates.push_back(title);
  std::stable_sort(best_candidates.begin(), best_candidates.end(),
                   [](const DatNodePtr& a, const DatNodePtr& b) { return a->region_priority < b->region_priority; });
  for (const DatNodePtr& title : best_candidates) {
    const std::string joined = TieBreak::joined_languages(*title, "");
    for (const std::string& entry : selection.plan.language_order) {
      const Pattern* pattern = RegexCache::program_data().get(entry);
      if (pattern && pattern->contains(joined)) {
        triple.top_language = entry;
        return triple;
      }
    }
  }
  return triple;
}

// The per-region chain of tie-breaks on one working set of more than one title. Each step runs
// only while more than one title is left, and never takes away the last titles of a game.
void run_chain(TitleSet& titles, const Selection& s) {
  const Regex& regex = s.regex;
  const UserInput& options = s.options;
  const bool report = s.report;
  const auto more = [&] { return titles.size() > 1; };
  const auto step = [&](auto&& run) {
    if (more()) run_keeping_every_game(titles, run);
  };

  if (options.retroachievements) step([&] { choose_retroachievements(titles, report); });
  step([&] { choose_good(titles, s.config); });
  s.trace("REF0003", titles);
  step([&] { choose_language(titles, s.plan.language, report, true); });
  s.trace("REF0005", titles);
  step([&] { choose_superset(titles, s.config, report); });
  s.trace("REF0076", titles);
  step([&] { choose_priority(titles, s.config, report); });
  s.trace("REF0002", titles);
  step([&] { choose_editions(s.config.tags_modern_editions, titles, report, options.modern, s.tag_matches); });
  s.trace("REF0004", titles);
  step([&] { choose_string(regex.unlicensed, titles, report, false); });
  step([&] { choose_string(regex.aftermarket, titles, report, false); });
  s.trace("REF0060", titles);
  step([&] { choose_string(regex.sega32x, titles, report, true); });
  step([&] { choose_string(regex.fmtowns_marty, titles, report, true); });
  s.trace("REF0006", titles);
  if (more()) {
    step([&] { choose_editions(s.config.tags_budget_editions, titles, report, !options.oldest, s.tag_matches); });
    s.trace("REF0133", titles);
  }
  for (std::string_view kind : VERSION_KINDS) step([&] { choose_version_revision(titles, kind, s.config, report); });
  s.trace("REF0007", titles);
  if (more()) {
    step([&] {
      for (const std::string& standard : s.plan.video_order)
        choose_video_standard(Text::lower(standard), titles, s.config, report);
    });
    s.trace("REF0096", titles);
  }
  if (more()) {
    step([&] { choose_language(titles, s.plan.language, report, false); });
    s.trace("REF0043", titles);
  }
  if (more()) {
    step([&] { choose_region(titles, s.plan.region_order, false, report); });
    s.trace("REF0008", titles);
  }
  for (const PatternPtr* keep_without :
       {&regex.alt, &regex.oem, &regex.not_for_resale, &regex.covermount, &regex.rerelease})
    step([&] { choose_string(*keep_without, titles, report, false); });
  step([&] { choose_string(regex.edc, titles, report, true); });
  s.trace("REF0010", titles);
  if (more()) {
    step([&] {
      choose_editions(s.config.tags_promote_editions, titles, report, true, s.tag_matches);
      choose_editions(s.config.tags_demote_editions, titles, report, false, s.tag_matches);
    });
    s.trace("REF0011", titles);
  }
  if (more()) {
    step([&] { choose_date(titles, s.config, report); });
    s.trace("REF0009", titles);
  }
  step([&] { choose_version_revision(titles, "build", s.config, report); });
  if (more() && regex.madein) {
    step([&] { choose_made_in(*regex.madein, titles, report); });
    s.trace("REF0012", titles);
  }
  if (more()) {
    step([&] { choose_version_revision(titles, "alt", s.config, report); });
    s.trace("REF0061", titles);
  }
  if (!s.is_compilations) step([&] { choose_highest_string(titles, report); });
  s.trace("REF0059", titles);
}

void erase_member(TitleSet& titles, const DatNode& title) {
  auto found = titles.find(&title);
  if (found != titles.end()) titles.erase(found);
}

// Cross-region step: the smaller region priority wins an equivalent pair (supersets left out
// unless the user prefers regions), except that USA, Europe and Japan do not beat World.
void choose_region_priority(TitleSet& winners, const Selection& s) {
  const Titles snapshot(winners.begin(), winners.end());
  same_short_name_pairs(snapshot, [&](std::size_t i, std::size_t j) {
    const DatNode& a = *snapshot[i];
    const DatNode& b = *snapshot[j];
    if (!winners.contains(&a) || !winners.contains(&b)) return;
    if (!TitleTools::check_title_equivalence(a, b)) return;
    if (!s.options.region_bias && (a.is_superset || b.is_superset)) return;
    if (a.region_priority == b.region_priority) return;
    const DatNode& better = a.region_priority < b.region_priority ? a : b;
    const DatNode& worse = &better == &a ? b : a;
    if (is_usa_europe_japan(better.primary_region) && worse.primary_region == "World") return;
    erase_member(winners, worse);
  });
}

// Cross-region step: of an equivalent pair with exactly one superset, the superset stays.
void choose_supersets_over_rest(TitleSet& winners) {
  const Titles snapshot(winners.begin(), winners.end());
  same_short_name_pairs(snapshot, [&](std::size_t i, std::size_t j) {
    const DatNode& a = *snapshot[i];
    const DatNode& b = *snapshot[j];
    if (a.is_superset == b.is_superset) return;
    if (!winners.contains(&a) || !winners.contains(&b)) return;
    if (!TitleTools::check_title_equivalence(a, b)) return;
    erase_member(winners, a.is_superset ? b : a);
  });
}

// Cross-region step: of two supersets (equivalent or not), the smaller clone-list priority stays.
void choose_superset_priority(TitleSet& winners, const Selection& s) {
  Titles supersets;
  for (const DatNodePtr& title : winners)
    if (title->is_superset) supersets.push_back(title);
  for (std::size_t i = 0; i < supersets.size(); ++i) {
    for (std::size_t j = i + 1; j < supersets.size(); ++j) {
      const DatNode& a = *supersets[i];
      const DatNode& b = *supersets[j];
      if (a.clonelist_priority == b.clonelist_priority) continue;
      if (!winners.contains(&a) || !winners.contains(&b)) continue;
      const bool first_stays = a.clonelist_priority < b.clonelist_priority;
      const DatNode& kept = first_stays ? a : b;
      const DatNode& removed = first_stays ? b : a;
      erase_member(winners, removed);
      if (s.report) trace_keep_remove(first_stays ? "REF0106" : "REF0107", kept.full_name, removed.full_name);
    }
  }
}

// Cross-region step: for each region, the first language pass decides each equivalent pair
// that both hold the region; the losers leave after all regions.
void choose_language_per_region(TitleSet& winners, const Selection& s) {
  const Titles snapshot(winners.begin(), winners.end());
  std::unordered_set<std::string> losers;
  const auto compare = [&](const DatNodePtr& a, const DatNodePtr& b) {
    TitleSet pair{a, b};
    choose_language(pair, s.plan.language, s.report, true);
    if (pair.size() == 1) losers.insert(pair.contains(a) ? b->full_name : a->full_name);
  };
  if (s.report) {
    // Traced, every region that both titles hold shows its own comparison.
    for (const std::string& region : s.plan.region_order) {
      same_short_name_pairs(snapshot, [&](std::size_t i, std::size_t j) {
        if (!has_region(*snapshot[i], region) || !has_region(*snapshot[j], region)) return;
        if (TitleTools::check_title_equivalence(*snapshot[i], *snapshot[j])) compare(snapshot[i], snapshot[j]);
      });
    }
  } else {
    // The comparison of a pair does not depend on the region, so one comparison stands for all
    // the regions that both titles hold.
    same_short_name_pairs(snapshot, [&](std::size_t i, std::size_t j) {
      const DatNode& a = *snapshot[i];
      const DatNode& b = *snapshot[j];
      if (!TitleTools::check_title_equivalence(a, b)) return;
      const bool share_region =
          std::any_of(s.plan.region_order.begin(), s.plan.region_order.end(),
                      [&](const std::string& region) { return has_region(a, region) && has_region(b, region); });
      if (share_region) compare(snapshot[i], snapshot[j]);
    });
  }
  if (losers.empty()) return;
  for (auto it = winners.begin(); it != winners.end();) {
    if (losers.contains((*it)->full_name)) {
      it = winners.erase(it);
    } else {
      ++it;
    }
  }
}

// Cross-region step: when a USA, Europe or Japan title meets a World title, the edition
// preferences run on the whole set. A second run changes nothing (every pair an entry could
// decide has lost its loser), so the sequence runs once; the trace still follows every pair.
void choose_world_editions(TitleSet& winners, const Selection& s) {
  const auto run_editions = [&] {
    choose_editions(s.config.tags_modern_editions, winners, s.report, s.options.modern, s.tag_matches);
    choose_editions(s.config.tags_promote_editions, winners, s.report, true, s.tag_matches);
    choose_editions(s.config.tags_demote_editions, winners, s.report, false, s.tag_matches);
  };
  const auto meet = [](const DatNode& a, const DatNode& b) {
    return (is_usa_europe_japan(a.primary_region) && b.primary_region == "World") ||
           (is_usa_europe_japan(b.primary_region) && a.primary_region == "World");
  };
  if (!s.report) {
    const bool any_usa_europe_japan = std::any_of(
        winners.begin(), winners.end(), [](const DatNodePtr& t) { return is_usa_europe_japan(t->primary_region); });
    const bool any_world =
        std::any_of(winners.begin(), winners.end(), [](const DatNodePtr& t) { return t->primary_region == "World"; });
    if (any_usa_europe_japan && any_world && winners.size() > 1) run_editions();
    return;
  }
  const Titles snapshot(winners.begin(), winners.end());
  bool ran = false;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    for (std::size_t j = i + 1; j < snapshot.size(); ++j) {
      if (!meet(*snapshot[i], *snapshot[j])) continue;
      if (!winners.contains(snapshot[i].get()) || !winners.contains(snapshot[j].get())) continue;
      if (winners.size() <= 1) continue;
      if (!ran) run_editions();
      ran = true;
      s.trace("REF0140", winners);
    }
  }
}

// Cross-region step: per short name, the supersets of the smallest clone-list priority in the
// first region of the order that any of them holds take the place of the equivalent titles.
void choose_superset_pick(TitleSet& winners, const Selection& s) {
  Titles supersets;
  for (const DatNodePtr& title : winners)
    if (title->is_superset) supersets.push_back(title);
  if (supersets.empty()) return;

  TitleSet result;
  for (const Titles& named : by_short_name(supersets)) {
    int top = named.front()->clonelist_priority;
    for (const DatNodePtr& title : named) top = std::min(top, title->clonelist_priority);
    if (s.report) TraceTools::trace_title("REF0016", {std::to_string(top), named.front()->short_name}, named);
    Titles best;
    for (const DatNodePtr& title : named)
      if (title->clonelist_priority == top) best.push_back(title);
    for (const std::string& region : s.plan.region_order) {
      bool found = false;
      for (const DatNodePtr& title : best) {
        if (has_region(*title, region)) {
          result.insert(title);
          found = true;
        }
      }
      if (found) break;
    }
    s.trace("REF0079", result);

    for (auto it = winners.begin(); it != winners.end();) {
      if ((*it)->is_superset) {
        it = winners.erase(it);
      } else {
        ++it;
      }
    }
    std::unordered_map<std::string_view, Titles> result_by_name;
    for (const DatNodePtr& superset : result) result_by_name[superset->short_name].push_back(superset);
    TitleSet dropped;
    const Titles snapshot(winners.begin(), winners.end());
    for (const DatNodePtr& title : snapshot) {
      auto mates = result_by_name.find(title->short_name);
      if (mates == result_by_name.end()) continue;
      for (const DatNodePtr& superset : mates->second) {
        if (!winners.contains(title.get()) || !TitleTools::check_title_equivalence(*title, *superset)) continue;
        if (s.options.region_bias && title->region_priority < superset->region_priority) {
          dropped.insert(superset);
          if (s.report) trace_keep_remove("REF0086", title->full_name, superset->full_name);
        } else {
          erase_member(winners, *title);
          if (s.report)
            trace_keep_remove(s.options.region_bias ? "REF0088" : "REF0087", superset->full_name, title->full_name);
        }
      }
    }
    for (const DatNodePtr& superset : dropped) result.erase(superset);
    winners.insert(result.begin(), result.end());
  }
  s.trace("REF0017", result);
}

// The tie-break of last resort: of winners that are still equivalent to each other (compilation
// mode skips the highest-name step, and a superset pick can keep several), the lowest full name
// by code points stays, so that no winner becomes another winner's clone.
void keep_lowest_name_per_game(TitleSet& winners) {
  tie_break_pass(winners, [](const DatNode& title_1, const DatNode& title_2) {
    if (title_1.full_name == title_2.full_name) return PairVerdict::none;
    return title_1.full_name < title_2.full_name ? PairVerdict::second_loses : PairVerdict::first_loses;
  });
}

// production_retail, with the tag matches taken from `cache`. Patterns that are not of the
// program data's lists take a cache without lists, which rules nothing out.
TitleSet& retail_pass(TitleSet& titles, const PatternTuple& patterns, bool report_on_match, TagMatchCache& cache) {
  if (titles.size() < 2 || patterns.empty()) return titles;
  const Titles snapshot(titles.begin(), titles.end());
  // Which patterns each title holds, worked out once per title on first use.
  std::vector<std::vector<char>> holds(snapshot.size());
  std::vector<char> known(snapshot.size(), 0);
  const auto holds_of = [&](std::size_t i) -> const std::vector<char>& {
    if (!known[i]) {
      const std::string& name = snapshot[i]->full_name;
      const TagMatches& matches = cache.of(*snapshot[i]);
      holds[i].reserve(patterns.size());
      for (const PatternPtr& pattern : patterns)
        holds[i].push_back(pattern && matches.may_contain(pattern) && holds_match(*pattern, name) ? 1 : 0);
      known[i] = 1;
    }
    return holds[i];
  };
  same_short_name_pairs(snapshot, [&](std::size_t i, std::size_t j) {
    const DatNode& a = *snapshot[i];
    const DatNode& b = *snapshot[j];
    if (!TitleTools::check_title_equivalence(a, b)) return;
    const std::vector<char>& in_a = holds_of(i);
    const std::vector<char>& in_b = holds_of(j);
    const Pattern* flag_a = nullptr;
    const Pattern* flag_b = nullptr;
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      if (in_a[k] && in_b[k]) break;
      if (in_a[k] && flag_a == nullptr) flag_a = patterns[k].get();
      if (in_b[k] && flag_b == nullptr) flag_b = patterns[k].get();
    }
    if ((flag_a == nullptr) == (flag_b == nullptr)) return;
    const bool first_goes = flag_a != nullptr;
    const DatNode& removed = first_goes ? a : b;
    const DatNode& kept = first_goes ? b : a;
    if (!titles.contains(&removed)) return;
    erase_member(titles, removed);
    if (report_on_match) {
      const Pattern& pattern = first_goes ? *flag_a : *flag_b;
      trace_keep_remove(first_goes ? "REF0117" : "REF0118", pattern_line(pattern, kept, false),
                        pattern_line(pattern, removed, true));
    }
  });
  return titles;
}

// The cross-region stage on the winners of every split.
void cross_region(TitleSet& winners, const Selection& s, const std::vector<Titles>& short_names,
                  const std::string& group_name) {
  if (s.report) {
    eprint("Region: All [" + group_name + "]", PrintOptions{.level = "subheading"});
    s.trace("REF0013", winners);
  }
  if (winners.size() <= 1) return;
  const Regex& regex = s.regex;
  // No step takes away the last titles of a game.
  const auto step = [&](auto&& run) { run_keeping_every_game(winners, run); };
  const CompiledTitleLists* lists = s.plan.title_lists.get();

  if (s.options.retroachievements) step([&] { choose_retroachievements(winners, s.report); });
  if (!s.options.region_bias) {
    // Worked out only here: the winners of most groups are one title by now, and the triples
    // depend on the group's own titles alone.
    ShortNameTopLanguages top_languages;
    for (const Titles& named : short_names) top_languages.insert(top_language(named, s));
    step([&] { choose_language_top(winners, top_languages, s.report); });
  }

  TagMatchCache unfiltered(nullptr);
  step([&] { retail_pass(winners, regex.preproduction, s.report, s.tag_matches); });
  step([&] { retail_pass(winners, PatternTuple{regex.bad}, s.report, unfiltered); });
  step([&] { retail_pass(winners, PatternTuple{regex.pirate}, s.report, unfiltered); });
  if (!s.options.modern)
    step([&] { retail_pass(winners, TitleTools::modern_edition_patterns(*lists), s.report, s.tag_matches); });
  if (s.options.demote_unl) step([&] { retail_pass(winners, regex.unl_group, s.report, s.tag_matches); });
  s.trace("REF0119", winners);

  step([&] { choose_region_priority(winners, s); });
  s.trace("REF0014", winners);
  if (winners.size() > 1) {
    step([&] { choose_supersets_over_rest(winners); });
    s.trace("REF0103", winners);
  }
  if (winners.size() > 1) step([&] { choose_superset_priority(winners, s); });
  if (winners.size() > 1) {
    step([&] { choose_language_per_region(winners, s); });
    s.trace("REF0104", winners);
  }
  step([&] { choose_world_editions(winners, s); });
  if (winners.size() > 1) {
    step([&] { choose_region(winners, s.plan.region_order, false, s.report); });
    s.trace("REF0102", winners);
  }
  if (winners.size() > 1) {
    step([&] { choose_language(winners, s.plan.language, s.report, true); });
    s.trace("REF0101", winners);
  }
  step([&] { choose_superset_pick(winners, s); });
  keep_lowest_name_per_game(winners);
}

// Prints the clone report of a traced group: each winner with its clones.
void print_clone_report(const TitleSet& winners,
                        const std::unordered_map<const DatNode*, std::vector<std::string>>& clones, bool any_clone) {
  if (any_clone) TraceTools::trace_title("REF0019");
  Titles ordered(winners.begin(), winners.end());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const DatNodePtr& a, const DatNodePtr& b) { return a->full_name < b->full_name; });
  for (const DatNodePtr& winner : ordered) {
    eprint("+ [1G1R title]\t" + Font::b + winner->full_name + Font::be, PrintOptions{.wrap = false});
    auto found = clones.find(winner.get());
    if (found != clones.end()) {
      std::vector<std::string> names = found->second;
      std::sort(names.begin(), names.end());
      for (std::size_t i = 0; i < names.size(); ++i) {
        const char* branch = i + 1 == names.size() ? "└" : "├";
        eprint(std::string(branch) + " [clone]\t" + Font::b + names[i] + Font::be,
               PrintOptions{.wrap = false, .level = "disabled"});
      }
    }
    eprint("", PrintOptions{.pause = true});
  }
}

}  // namespace

TitleSet& production_retail(TitleSet& titles, const PatternTuple& patterns, bool report_on_match,
                            const CompiledTitleLists* lists) {
  TagMatchCache cache(lists);
  return retail_pass(titles, patterns, report_on_match, cache);
}

SelectionPlan selection_plan(const Config& config) {
  SelectionPlan plan;
  if (!config.languages_filter.empty()) {
    std::vector<std::string> storage;
    plan.language_order = effective_language_order(config, storage);
  } else {
    plan.language_order = config.region_order_languages_user;
  }
  plan.region_order = effective_region_order(config);
  plan.video_order = effective_video_order(config);
  plan.title_lists = TitleTools::compiled_lists(config);
  plan.language = language_plan(config);
  return plan;
}

TitleGroups choose_1g1r(const Config& config, bool is_numbered, PotentialParents& potential_parents,
                        bool is_superset_titles, bool is_compilations, const TitleSet& title_set) {
  if (title_set.empty()) return {};
  return choose_1g1r(config, selection_plan(config), is_numbered, potential_parents, is_superset_titles,
                     is_compilations, title_set);
}

TitleGroups choose_1g1r(const Config& config, const SelectionPlan& plan, bool is_numbered,
                        PotentialParents& potential_parents, bool is_superset_titles, bool is_compilations,
                        const TitleSet& title_set) {
  TitleGroups result;
  if (title_set.empty()) return result;
  const std::string& group_name = (*title_set.begin())->group_name;
  Selection s(config, plan, is_compilations);
  s.report = !s.options.trace.empty() && TraceTools::trace_enable(title_set, s.options.trace);
  // A lone title has no other to be weighed against or to make its clone: it stays as it is.
  if (title_set.size() == 1 && !s.report) {
    result.insert(group_name, title_set);
    return result;
  }
  if (s.report) {
    const char* stage = is_superset_titles ? "Stage: Superset parent selection"
                        : is_compilations  ? "Stage: Compilation parent selection"
                                           : "Stage: Parent selection";
    eprint(stage, PrintOptions{.level = "heading"});
    eprint("Group: " + group_name);
  }

  const Titles members(title_set.begin(), title_set.end());
  const std::vector<Titles> short_names = by_short_name(members);

  // Per-region stage: every split of one region and short name goes through the chain. Most
  // regions of the order hold no title of the group, which its few primary regions tell.
  std::vector<std::string_view> primary_regions;
  for (const DatNodePtr& title : members)
    if (std::find(primary_regions.begin(), primary_regions.end(), title->primary_region) == primary_regions.end())
      primary_regions.push_back(title->primary_region);
  TitleSet winners;
  for (const std::string& region : s.plan.region_order) {
    if (std::none_of(primary_regions.begin(), primary_regions.end(),
                     [&region](std::string_view primary) { return primary.find(region) != std::string_view::npos; }))
      continue;
    Titles in_region;
    for (const DatNodePtr& title : members)
      if (title->primary_region.find(region) != std::string::npos) in_region.push_back(title);
    for (const Titles& split : by_short_name(in_region)) {
      auto heading = [&] {
        return "Region: " + region + " | Group: " + group_name + " | Short name: " + split.front()->short_name;
      };
      if (split.size() == 1) {
        if (s.report) {
          eprint(heading(), PrintOptions{.wrap = false, .level = "subheading"});
          TraceTools::trace_title("REF0074", {}, split);
        }
        winners.insert(split.front());
        continue;
      }
      if (s.report) {
        eprint(heading(), PrintOptions{.level = "subheading"});
        TraceTools::trace_title("REF0001", {}, split);
      }
      TitleSet working(split.begin(), split.end());
      run_chain(working, s);
      winners.insert(working.begin(), working.end());
    }
  }

  cross_region(winners, s, short_names, group_name);

  // Clone assignment: every other equivalent title of the group points to its winner.
  std::unordered_map<std::string_view, const Titles*> named_titles;
  for (const Titles& named : short_names) named_titles.emplace(named.front()->short_name, &named);
  std::unordered_map<const DatNode*, std::vector<std::string>> clone_report;
  std::unordered_set<std::string> reported;
  bool any_clone = false;
  for (const DatNodePtr& winner : winners) {
    auto mates = named_titles.find(winner->short_name);
    if (mates == named_titles.end()) continue;
    for (const DatNodePtr& title : *mates->second) {
      if (title->full_name == winner->full_name || !TitleTools::check_title_equivalence(*winner, *title)) continue;
      if (is_superset_titles) {
        TitleSet& candidates = potential_parents[title->full_name];
        const bool listed = std::any_of(candidates.begin(), candidates.end(),
                                        [&](const DatNodePtr& c) { return c->full_name == winner->full_name; });
        if (!listed) candidates.insert(winner);
      } else {
        title->cloneof = written_name(*winner, is_numbered);
      }
      if (s.report && reported.insert(title->full_name).second) {
        clone_report[winner.get()].push_back(title->full_name);
        any_clone = true;
      }
    }
  }
  if (s.report) print_clone_report(winners, clone_report, any_clone);

  result.insert(group_name, title_set);
  return result;
}
