/*
 * Picks the winners among compilations and the individual titles that compete with them. Each
 * compilation is turned into virtual titles per contained game, the candidates for every game run
 * through a chain of comparisons on deep copies, and games that surviving compilations share are
 * joined into clusters. Within a cluster the winners are picked by their groupings, in mode "o"
 * through a search for a small covering combination. Stage carries the settings, the effective
 * orders and the link from a copy to its source through these steps. Winners and discards then
 * enter the title groups under two keys of their own; parents are assigned last because that needs
 * both sets complete.
 */
#include "modules/title_selection/choose_compilation.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/title_selection/choose_1g1r.hpp"
#include "modules/title_selection/choose_good.hpp"
#include "modules/title_selection/choose_language.hpp"
#include "modules/title_selection/choose_priority.hpp"
#include "modules/title_selection/choose_region.hpp"
#include "modules/title_selection/choose_retroachievements.hpp"
#include "modules/title_selection/choose_superset.hpp"
#include "modules/title_selection/tie_break.hpp"
#include "modules/titletools.hpp"
#include "modules/trace_tools.hpp"

namespace {

// Winners and discards sit in the returned groups under this key and the next, so code that walks
// the groups meets them too unless it skips them, as FullNameIndex does.
const std::string WINNERS_KEY = "pellix_compilations_winners";
const std::string DISCARDS_KEY = "pellix_compilations_discards";

using Titles = std::vector<DatNodePtr>;
using Strings = std::vector<std::string>;

// The combination search gives up after this many steps and keeps what it found; without that a
// cluster of many compilations would take exponential time.
constexpr std::size_t SEARCH_BUDGET = 200000;

bool is_compilation(const DatNode& title) { return !title.contains_titles.empty(); }

// The games keep the order of contains_titles, and that order counts: Grouping compares the lists
// element by element, so [a, b] and [b, a] are two groupings. Lower case lets individual_titles
// use the names as group keys.
Strings games_lower(const DatNode& title) {
  Strings games;
  games.reserve(title.contains_titles.size());
  for (const auto& [game, contained] : title.contains_titles) games.push_back(Text::lower(game));
  return games;
}

bool holds(const Strings& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A title's games and primary region; the games of an individual title are its group name.
struct Grouping {
  Strings games;
  std::string region;

  // The order of the two members matters: games are compared first, then the region. The sorted
  // groupings in group_winners, and so the indexes of the combination search and its final
  // tie-break, rest on it.
  friend auto operator<=>(const Grouping&, const Grouping&) = default;
};

// An individual title counts as a grouping of one game, so both kinds can be counted and compared
// alike: a title of group a for USA gives ([a], USA), a compilation of A and B gives ([a, b],
// USA).
Grouping grouping_of(const DatNode& title) {
  if (is_compilation(title)) return {games_lower(title), title.primary_region};
  return {{title.group_name}, title.primary_region};
}

std::string grouping_text(const Grouping& grouping) {
  return "(" + TraceTools::list_text(grouping.games) + ", '" + grouping.region + "')";
}

std::string combination_text(const std::vector<Grouping>& groupings, const std::vector<std::size_t>& combination) {
  std::string text = "(";
  for (std::size_t i = 0; i < combination.size(); ++i)
    text += (i == 0 ? "" : ", ") + grouping_text(groupings[combination[i]]);
  return text + ")";
}

// Both maps hold the same games with the same places, whatever their order.
bool same_contents(const DatNode& title_1, const DatNode& title_2) {
  // With equal sizes, finding each game of the first map in the second also rules out extra games
  // there.
  if (title_1.contains_titles.size() != title_2.contains_titles.size()) return false;
  for (const auto& [game, contained] : title_1.contains_titles) {
    auto found = title_2.contains_titles->find(game);
    if (found == title_2.contains_titles->end() || !(found->second == contained)) return false;
  }
  return true;
}

// Every game of `smaller` is one of `larger`'s (keys as written), and `larger` has more.
bool contained_in(const DatNode& smaller, const DatNode& larger) {
  // The size test makes the relation one-way, so two equal compilations fail it in both directions
  // and go on to same_contents. The region must match too: [A, B] for USA leaves against [A, B, C]
  // for USA but stays against the same three games for Europe.
  if (smaller.contains_titles.size() >= larger.contains_titles.size()) return false;
  if (smaller.primary_region != larger.primary_region) return false;
  return std::all_of(smaller.contains_titles->begin(), smaller.contains_titles->end(),
                     [&](const auto& entry) { return larger.contains_titles->contains(entry.first); });
}

// Holds the settings by reference, so they must outlive the stage, while plan is fixed at
// construction.
struct Stage {
  Stage(Config& config_in, bool numbered)
      : config(config_in), options(config_in.user_input), is_numbered(numbered), plan(selection_plan(config_in)) {}

  Config& config;
  const UserInput& options;
  bool is_numbered;
  SelectionPlan plan;  // the effective orders, made once for the stage
  // The record each copy stands for: a compilation for a virtual title or its copies, an
  // individual title for itself and its copies. Keyed by address, so an entry is always
  // assigned over: a freed copy's address can come back for a new one.
  std::unordered_map<const DatNode*, DatNodePtr> source_of;

  bool tracing(const TitleSet& titles) const {
    return !options.trace.empty() && TraceTools::trace_enable(titles, options.trace);
  }
  bool tracing(const Titles& titles) const {
    return !options.trace.empty() && TraceTools::trace_enable(titles, options.trace);
  }
};

// The comparison pool's individual titles: the parents of each game's group that belong there.
TitleSet individual_titles(const TitleSet& compilations, const TitleGroups& all_titles) {
  // A set, since two compilations that hold the same game reach the same parent twice. The cloneof
  // test relies on the ordinary choice having run on these groups first; titles it has not yet
  // marked as clones would enter the pool as well.
  TitleSet individuals;
  for (const DatNodePtr& compilation : compilations) {
    for (const std::string& game : games_lower(*compilation)) {
      auto group = all_titles.find(game);
      // A game without a group has no individual rival. In a group that is found, a title also
      // needs the game as its own group_name, so one that was placed there from another group
      // stays out.
      if (group == all_titles.end()) continue;
      for (const DatNodePtr& title : group->second)
        if (title->cloneof.empty() && title->group_name == game) individuals.insert(title);
    }
  }
  return individuals;
}

// Per name in consideration, in order of first mention: the virtual titles of the compilations
// that hold the game, then the individual titles of that short name.
InsertionOrderedMap<std::string, TitleSet> per_game_sets(const TitleSet& compilations, const TitleSet& individuals,
                                                         Stage& stage) {
  InsertionOrderedMap<std::string, TitleSet> holders;
  for (const DatNodePtr& compilation : compilations)
    for (const std::string& game : games_lower(*compilation)) holders[game].insert(compilation);
  std::unordered_map<std::string, Titles> individuals_by_name;
  for (const DatNodePtr& title : individuals) {
    // This only enters the name. An individual title whose short name no compilation holds still
    // needs a set of its own, or it could not survive.
    holders[title->short_name];
    individuals_by_name[title->short_name].push_back(title);
  }

  InsertionOrderedMap<std::string, TitleSet> sets;
  for (const auto& [name, holding] : holders) {
    TitleGroups compare_groups;
    TitleSet& group = compare_groups[name];
    // One compilation at a time, so each new virtual title is known to come from it.
    for (const DatNodePtr& compilation : holding) {
      // Whatever the group holds after the conversion but not in this snapshot came from this
      // compilation; that is how a virtual title gets its entry in source_of. survivors_of reads
      // the entry with at() and would throw if it were missing.
      const TitleSet before = group;
      TitleTools::convert_to_virtual_titles(TitleSet{compilation}, compare_groups, name, stage.config);
      for (const DatNodePtr& made : group)
        if (!before.contains(made)) stage.source_of.insert_or_assign(made.get(), compilation);
    }
    TitleSet set = std::move(group);
    for (const DatNodePtr& title : individuals_by_name[name]) {
      stage.source_of.insert_or_assign(title.get(), title);
      set.insert(title);
    }
    sets.insert(name, std::move(set));
  }
  return sets;
}

void trace_set(bool report, const char* code, const TitleSet& titles) {
  if (report) TraceTools::trace_title(code, {}, titles);
}

// A compilation equivalent to an individual title leaves: the individual title is kept.
void drop_compilations_against_individuals(TitleSet& working, bool report) {
  // The pairs run over a snapshot and the losers are only marked, so every pair is compared even
  // when one of its titles has already lost to another.
  const Titles members(working.begin(), working.end());
  TitleSet marked;
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      const DatNode& first = *members[i];
      const DatNode& second = *members[j];
      if (!TitleTools::check_title_equivalence(first, second)) continue;
      if (is_compilation(first) == is_compilation(second)) continue;
      const bool first_goes = is_compilation(first);
      marked.insert(first_goes ? members[i] : members[j]);
      if (report) {
        TraceTools::trace_title(
            first_goes ? "REF0075" : "REF0093",
            {first_goes ? second.full_name : first.full_name, first_goes ? first.full_name : second.full_name},
            TitleSet{}, true);
      }
    }
  }
  for (const DatNodePtr& title : marked) working.erase(title);
}

// Pairs of compilations: one whose games the other holds with more leaves; equal ones go through
// the parent choice in compilation mode, and a title it makes a clone leaves.
void compare_compilation_pairs(TitleSet& working, const Stage& stage, bool report) {
  // The loops walk this snapshot, so erasing from working does not disturb them. A title that has
  // been removed is still compared and can still send others away; the removed set makes a second
  // removal of the same title do nothing.
  const Titles members(working.begin(), working.end());
  TitleSet removed;
  const auto remove = [&](const DatNodePtr& title) {
    if (removed.insert(title).second) working.erase(title);
  };
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      const DatNodePtr& first = members[i];
      const DatNodePtr& second = members[j];
      if (!is_compilation(*first) || !is_compilation(*second)) continue;
      if (contained_in(*first, *second)) {
        remove(first);
        if (report) TraceTools::trace_title("REF0090", {second->full_name, first->full_name}, TitleSet{}, true);
      } else if (contained_in(*second, *first)) {
        remove(second);
        if (report) TraceTools::trace_title("REF0091", {first->full_name, second->full_name}, TitleSet{}, true);
      } else if (same_contents(*first, *second)) {
        // The choice works per short name, so both titles borrow a common one for the call and get
        // their own back before the next pair or a later step reads it. The call marks a loser by
        // setting cloneof on the record itself, which is why the temporary set need not be kept.
        // When neither is marked, both stay.
        const std::string short_1 = first->short_name;
        const std::string short_2 = second->short_name;
        first->short_name = "compilation";
        second->short_name = "compilation";
        PotentialParents none;
        choose_1g1r(stage.config, stage.plan, stage.is_numbered, none, false, true, TitleSet{first, second});
        first->short_name = short_1;
        second->short_name = short_2;
        if (!first->cloneof.empty()) remove(first);
        if (!second->cloneof.empty()) remove(second);
      }
    }
  }
  trace_set(report, "REF0128", working);
}

// The comparison chain of one name on a deep copy of its per-game set.
TitleSet survivors_of(const std::string& name, const TitleSet& per_game, Stage& stage) {
  // The steps below overwrite regions, languages, names and cloneof, and an individual title
  // arrives here as the record the title groups hold. The chain therefore runs on copies and
  // leaves the originals as they were.
  TitleSet working;
  for (const DatNodePtr& title : per_game) {
    DatNodePtr copy = title->deep_copy();
    // The copy takes over the source of the title it was made from, not that title itself, so a
    // single lookup leads from a copy of a virtual title to the real compilation.
    stage.source_of.insert_or_assign(copy.get(), stage.source_of.at(title.get()));
    working.insert(std::move(copy));
  }
  // Worked out once, so the trace goes on through the whole chain even after the title that
  // matched has left.
  const bool report = stage.tracing(working);
  if (report) {
    eprint("Comparing titles with " + name + " short name", PrintOptions{.level = "subheading"});
    TraceTools::trace_title("REF0067", {name}, working);
  }
  const Config& config = stage.config;
  const std::string& mode = stage.options.compilations;
  // Most of the choices ask for this first, since a lone title has no rival left to be compared
  // with.
  const auto many = [&working] { return working.size() > 1; };

  if (stage.options.retroachievements) {
    choose_retroachievements(working, report);
    trace_set(report, "REF0139", working);
  }
  if (many()) {
    choose_good(working, config);
    trace_set(report, "REF0092", working);
  }
  if (mode == "i" && many()) {
    const bool has_individual =
        std::any_of(working.begin(), working.end(), [](const DatNodePtr& title) { return !is_compilation(*title); });
    // Mode "i" lets individual titles win outright, but only where there is one: a game found on
    // compilations alone keeps them all for the steps below.
    if (has_individual) {
      for (auto it = working.begin(); it != working.end();) it = is_compilation(**it) ? working.erase(it) : ++it;
    }
    trace_set(report, "REF0126", working);
  }
  if (many()) {
    choose_superset(working, config, report);
    trace_set(report, "REF0127", working);
  }
  if (many()) {
    // One region for all, so that the language step compares across regions.
    for (const DatNodePtr& title : working) title->primary_region = "compilation";
    choose_language(working, stage.plan.language, report, true);
    trace_set(report, "REF0068", working);
  }
  // Back to the languages and region the title stands with now: the `*_original` fields would
  // undo the region and language choices made since the title was read.
  for (const DatNodePtr& title : working) {
    // This runs for a lone survivor too. If the language step cut three titles down to one, that
    // title still carries the region "compilation", and group_winners would build its grouping and
    // its required pair from that placeholder.
    const DatNode& source = *stage.source_of.at(title.get());
    title->languages = source.languages;
    title->primary_region = source.primary_region;
  }
  if (many()) {
    choose_priority(working, config, report);
    trace_set(report, "REF0080", working);
  }
  if (many()) {
    choose_region(working, stage.plan.region_order, true, report);
    trace_set(report, "REF0069", working);
  }
  // Virtual titles carry their compilation's name from here on; the source's current name keeps
  // any Dupe rename it was given.
  for (const DatNodePtr& title : working) title->full_name = stage.source_of.at(title.get())->full_name;
  trace_set(report, "REF0070", working);
  // Mode "o" passes this over because there group_winners weighs compilations against individual
  // titles by whole combinations; dropping a compilation here would judge it on a single game. The
  // language step after it runs a second time, now with each title in its real region.
  if (mode != "o" && many()) drop_compilations_against_individuals(working, report);
  if (many()) choose_language(working, stage.plan.language, report, false);
  if (many()) compare_compilation_pairs(working, stage, report);
  return working;
}

// Names that belong together because compilations share games, as sorted clusters in sorted
// order.
std::vector<Strings> clusters_of(const InsertionOrderedMap<std::string, TitleSet>& survivors, const std::string& mode) {
  // A union-find table: a name points towards the root that stands for its cluster, and a root
  // points to itself. Take compilations [a, b] and [b, c]: the first points b to a, the second
  // looks up b, gets a and points c to a, which gives the one cluster {a, b, c}.
  std::unordered_map<std::string, std::string> parent;
  const std::function<std::string(const std::string&)> find = [&](const std::string& name) -> std::string {
    auto found = parent.find(name);
    // An unseen name becomes its own root at its first lookup, so a compilation with a single game
    // is registered as well.
    if (found == parent.end()) {
      parent.emplace(name, name);
      return name;
    }
    if (found->second == name) return name;
    std::string root = find(found->second);
    // Pointing the name straight at the root shortens later lookups.
    parent[name] = root;
    return root;
  };
  const auto join = [&](const Strings& names) {
    if (names.empty()) return;
    const std::string first = find(names.front());
    for (std::size_t i = 1; i < names.size(); ++i) {
      const std::string root = find(names[i]);
      if (root != first) parent[root] = first;
    }
  };
  for (const auto& [name, titles] : survivors) {
    for (const DatNodePtr& title : titles) {
      // In mode "o" an individual title enters no name of its own; its name is in a cluster only
      // when a surviving compilation holds it.
      if (is_compilation(*title)) {
        join(games_lower(*title));
      } else if (mode != "o") {
        join({title->short_name});
      }
    }
  }
  std::map<std::string, std::set<std::string>> by_root;
  // Every name looked up here is already in the table, so find reassigns entries but adds none and
  // the loop stays valid. The ordered containers keep hash order out of the result.
  for (const auto& [name, ignored] : parent) by_root[find(name)].insert(name);
  std::set<Strings> clusters;
  for (const auto& [root, names] : by_root) clusters.insert(Strings(names.begin(), names.end()));
  return {clusters.begin(), clusters.end()};
}

// The superset rule: a compilation whose other games the rest of its related group covers leaves
// when an individual superset stands for one of its games.
std::unordered_set<std::string> superset_removals(const std::vector<Titles>& related) {
  // Full names are collected instead of erasing at once, so each compilation is judged against its
  // whole group, whatever the order. The caller then drops these names from every related group.
  std::unordered_set<std::string> removals;
  for (const Titles& group : related) {
    for (const DatNodePtr& superset : group) {
      if (is_compilation(*superset) || !superset->is_superset) continue;
      for (const DatNodePtr& compilation : group) {
        if (!is_compilation(*compilation)) continue;
        // The game the superset stands for is taken out of the list, and only the others need
        // another holder. A compilation with no other game has nothing left to check: 0 equals 0,
        // and it leaves.
        Strings others = games_lower(*compilation);
        auto own = std::find(others.begin(), others.end(), superset->short_name);
        if (own == others.end()) continue;
        others.erase(own);
        std::size_t count = 0;
        for (const std::string& game : others) {
          for (const DatNodePtr& title : group) {
            if (title->full_name == compilation->full_name || title->full_name == superset->full_name) continue;
            if (is_compilation(*title) ? holds(games_lower(*title), game) : title->short_name == game) ++count;
          }
        }
        if (count == others.size()) removals.insert(compilation->full_name);
      }
    }
  }
  return removals;
}

// The combination search over one related group's groupings (sorted, distinct): the candidates
// of the fewest groupings that cover every required pair, and then every candidate with their
// smallest game count. Stops after SEARCH_BUDGET steps with what it has.
class CombinationSearch {
 public:
  CombinationSearch(const std::vector<Grouping>& groupings,
                    const std::vector<std::pair<std::string, std::string>>& required, std::size_t largest_size)
      : groupings_(groupings), largest_(largest_size), words_((required.size() + 63) / 64) {
    // Each distinct pair gets the next free bit, since size() is read before the pair goes in; a
    // repeated pair adds none. The word count is rounded up: 64 pairs fit in one word, 65 take
    // two.
    std::map<std::pair<std::string, std::string>, std::size_t> bit_of;
    for (const auto& pair : required) bit_of.emplace(pair, bit_of.size());
    full_.assign(words_, 0);
    for (std::size_t bit = 0; bit < bit_of.size(); ++bit) set_bit(full_, bit);
    for (const Grouping& grouping : groupings_) {
      Bits covered(words_, 0);
      for (const std::string& game : grouping.games) {
        // Game and region must both match, so ([a, b], Europe) does nothing for the required pair
        // (a, USA).
        auto found = bit_of.find({game, grouping.region});
        if (found != bit_of.end()) set_bit(covered, found->second);
      }
      covers_.push_back(std::move(covered));
    }
    // What the groupings from each index on can still cover, for pruning.
    reach_.assign(groupings_.size() + 1, Bits(words_, 0));
    // Filled from the back, with one entry more than there are groupings; the last one is empty
    // and answers for an index past the end. With covers {a}, {b}, {a, c} the entries are {a, b,
    // c}, {a, b, c}, {a, c} and {}.
    for (std::size_t i = groupings_.size(); i-- > 0;) reach_[i] = united(reach_[i + 1], covers_[i]);
  }

  // Per size, the candidates met while looking for the smallest size; then the final candidates.
  std::map<std::size_t, std::vector<std::vector<std::size_t>>> by_size;
  std::vector<std::vector<std::size_t>> candidates;
  // Is 0 after a run that found no covering combination.
  std::size_t smallest_size = 0;

  void run() {
    // If all groupings together miss a pair, no combination can cover it. The candidates stay
    // empty, and group_winners then keeps every grouping.
    if (groupings_.empty() || !contains(reach_[0], full_)) return;
    std::size_t best_count = SIZE_MAX;
    std::vector<std::size_t> chosen;
    // Sizes grow from 1 and the loop ends after the first size with a hit, so that size is the
    // smallest. The size itself is searched to its end, budget allowing, because a later
    // combination of equal size may hold fewer games.
    for (std::size_t size = 1; size <= largest_ && best_count == SIZE_MAX && !out_of_budget(); ++size) {
      smallest_size = size;
      find_size(0, size, chosen, Bits(words_, 0), 0, best_count);
    }
    if (best_count == SIZE_MAX) {
      smallest_size = 0;
      return;
    }
    // The game count is fixed from here on, and find_count reads it from this member. Both
    // searches draw on one step counter: if the first used up the budget, find_count returns at
    // once and the combinations already found are the result.
    best_count_ = best_count;
    // Every candidate of any size with the best game count (at least smallest_size groupings).
    for (const auto& [size, found] : by_size)
      for (const auto& combination : found)
        if (count_of(combination) == best_count_) candidates.push_back(combination);
    std::set<std::vector<std::size_t>> seen(candidates.begin(), candidates.end());
    find_count(0, chosen, Bits(words_, 0), 0, seen);
    std::sort(candidates.begin(), candidates.end());
  }

  std::size_t count_of(const std::vector<std::size_t>& combination) const {
    std::size_t count = 0;
    for (std::size_t index : combination) count += groupings_[index].games.size();
    return count;
  }

 private:
  using Bits = std::vector<std::uint64_t>;

  static void set_bit(Bits& bits, std::size_t bit) { bits[bit / 64] |= std::uint64_t{1} << (bit % 64); }
  static Bits united(const Bits& a, const Bits& b) {
    Bits out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] | b[i];
    return out;
  }
  static bool contains(const Bits& outer, const Bits& inner) {
    for (std::size_t i = 0; i < outer.size(); ++i)
      if ((outer[i] & inner[i]) != inner[i]) return false;
    return true;
  }
  bool out_of_budget() { return steps_ >= SEARCH_BUDGET; }

  void find_size(std::size_t from, std::size_t size, std::vector<std::size_t>& chosen, const Bits& covered,
                 std::size_t count, std::size_t& best_count) {
    if (++steps_ > SEARCH_BUDGET) return;
    if (chosen.size() == size) {
      if (!contains(covered, full_)) return;
      by_size[size].push_back(chosen);
      best_count = std::min(best_count, count);
      return;
    }
    // When the covered pairs and everything from this index on still leave a gap, no deeper call
    // can close it.
    if (!contains(united(covered, reach_[from]), full_)) return;
    // Ends where too few groupings are left to fill the size: with 5 groupings and 2 still to
    // choose, i goes up to 3. Indexes only rise along a combination, so each one comes up once and
    // in sorted order.
    for (std::size_t i = from; i + (size - chosen.size()) <= groupings_.size(); ++i) {
      chosen.push_back(i);
      find_size(i + 1, size, chosen, united(covered, covers_[i]), count + groupings_[i].games.size(), best_count);
      chosen.pop_back();
      if (out_of_budget()) return;
    }
  }

  // Larger candidates whose game count is still the best one.
  void find_count(std::size_t from, std::vector<std::size_t>& chosen, const Bits& covered, std::size_t count,
                  std::set<std::vector<std::size_t>>& seen) {
    if (++steps_ > SEARCH_BUDGET) return;
    // The smallest size is left out because find_size has listed it already. Say games a to d are
    // required in one region and the groupings are [a], [a, b], [b], [c, d]: the smallest hit is
    // indexes {1, 3} with 4 games, and {0, 2, 3}, also with 4 games, is added here.
    if (count == best_count_ && chosen.size() > smallest_size && contains(covered, full_)) {
      if (seen.insert(chosen).second) candidates.push_back(chosen);
    }
    // A grouping holds at least one game, so once the best count is reached anything more would
    // exceed it.
    if (chosen.size() >= largest_ || count >= best_count_) return;
    if (!contains(united(covered, reach_[from]), full_)) return;
    for (std::size_t i = from; i < groupings_.size(); ++i) {
      const std::size_t next = count + groupings_[i].games.size();
      // This skips rather than stops: the groupings are sorted by their games' names, not by
      // length, so a later one may still fit.
      if (next > best_count_) continue;
      chosen.push_back(i);
      find_count(i + 1, chosen, united(covered, covers_[i]), next, seen);
      chosen.pop_back();
      if (out_of_budget()) return;
    }
  }

  const std::vector<Grouping>& groupings_;
  std::size_t largest_;
  std::size_t words_;
  Bits full_;
  std::vector<Bits> covers_;
  std::vector<Bits> reach_;
  std::size_t steps_ = 0;
  std::size_t best_count_ = 0;
};

// The longest grouping of a combination, in games.
std::size_t longest(const std::vector<Grouping>& groupings, const std::vector<std::size_t>& combination) {
  std::size_t most = 0;
  for (std::size_t index : combination) most = std::max(most, groupings[index].games.size());
  return most;
}

// The first record of the title groups with a full name, found through an index built once.
class FullNameIndex {
 public:
  // Entries keep the address of a group's set beside the record, so the sets must stay in place
  // while the index is used. choose_compilation therefore adds its winners key before building the
  // index and its discards key after the last take_out.
  explicit FullNameIndex(TitleGroups& all_titles) {
    for (auto& [key, titles] : all_titles) {
      if (key == WINNERS_KEY || key == DISCARDS_KEY) continue;
      for (const DatNodePtr& title : titles) places_[title->full_name].push_back({&titles, title});
    }
  }

  // Takes the first record named `full_name` out of its group; false when there is none.
  bool take_out(const std::string& full_name) {
    auto found = places_.find(full_name);
    if (found == places_.end()) return false;
    auto& places = found->second;
    while (!places.empty()) {
      // The entry is copied out before the erase destroys it, and it is used up either way. If the
      // record has already left its group, the next one of that name is tried.
      auto [group, title] = places.front();
      places.erase(places.begin());
      if (group->erase(title) > 0) return true;
    }
    return false;
  }

 private:
  std::unordered_map<std::string, std::vector<std::pair<TitleSet*, DatNodePtr>>> places_;
};

void trace_candidate(const std::vector<Grouping>& groupings, const std::vector<std::size_t>& candidate,
                     std::size_t count, std::size_t smallest_size) {
  TraceTools::trace_title("REF0125");
  Strings games;
  for (std::size_t index : candidate)
    for (const std::string& game : groupings[index].games) games.push_back(game);
  eprint("Candidate: " + combination_text(groupings, candidate), PrintOptions{.wrap = false});
  eprint(
      "Number of titles including dupes: " + std::to_string(count) + " (based on " + TraceTools::list_text(games) + ")",
      PrintOptions{.wrap = false});
  eprint("Candidate length: " + std::to_string(candidate.size()), PrintOptions{.wrap = false});
  eprint("Least possible elements in potential candidate: " + std::to_string(smallest_size),
         PrintOptions{.wrap = false});
  if (candidate.size() == smallest_size) {
    eprint("Good candidate, goes to next stage", PrintOptions{.wrap = false, .level = "success", .pause = true});
  } else {
    eprint("Bad candidate, doesn't go to next stage", PrintOptions{.wrap = false, .level = "error", .pause = true});
  }
}

// The winners of a related group of more than one title: the titles whose groupings make the
// ideal combination.
Titles group_winners(const Titles& group, const std::string& key,
                     const InsertionOrderedMap<std::string, TitleSet>& survivors, const Stage& stage) {
  const bool report = stage.tracing(group);
  std::set<std::string> contention;
  for (const DatNodePtr& title : group) {
    if (is_compilation(*title)) {
      for (const std::string& game : games_lower(*title)) contention.insert(game);
    } else {
      contention.insert(title->short_name);
    }
  }
  std::vector<std::pair<std::string, std::string>> required;
  for (const std::string& game : contention) {
    // The region a game has to be won in is that of the first title left in its set. A game
    // without survivors asks for nothing.
    auto found = survivors.find(game);
    if (found != survivors.end() && !found->second.empty())
      required.emplace_back(game, (*found->second.begin())->primary_region);
  }
  // Titles with equal games and region collapse into one grouping, so the search weighs each
  // choice once; the titles are matched back to their groupings at the end.
  std::set<Grouping> distinct;
  for (const DatNodePtr& title : group) distinct.insert(grouping_of(*title));
  const std::vector<Grouping> groupings(distinct.begin(), distinct.end());

  if (report) {
    TraceTools::trace_title("REF0071", {key});
    eprint("Titles in contention:\n", PrintOptions{.wrap = false});
    for (const DatNodePtr& title : group)
      eprint("• [" + title->short_name + "] " + title->full_name, PrintOptions{.wrap = false});
    TraceTools::trace_title("REF0120");
    eprint(TraceTools::list_text(Strings(contention.begin(), contention.end())),
           PrintOptions{.wrap = false, .pause = true});
    TraceTools::trace_title("REF0121");
    std::string pairs;
    for (const auto& [game, region] : required)
      pairs += (pairs.empty() ? "" : ", ") + ("('" + game + "', '" + region + "')");
    eprint("[" + pairs + "]", PrintOptions{.wrap = false, .pause = true});
  }

  // The search decides only in mode "o"; elsewhere every grouping stays.
  std::vector<std::vector<std::size_t>> candidates;
  std::size_t smallest_size = 0;
  // The size limit is one below the number of games: with 4 games in contention, at most 3
  // groupings are combined. When nothing within that limit covers every pair, the fallback below
  // applies.
  if (stage.options.compilations == "o" && contention.size() > 1) {
    CombinationSearch search(groupings, required, contention.size() - 1);
    search.run();
    if (report) {
      for (const auto& [size, found] : search.by_size) {
        TraceTools::trace_title("REF0122", {std::to_string(size)});
        for (const auto& combination : found)
          eprint(combination_text(groupings, combination), PrintOptions{.wrap = false});
      }
    }
    candidates = std::move(search.candidates);
    smallest_size = search.smallest_size;
  }
  // All groupings together become the only candidate. smallest_size has to equal its length:
  // otherwise no candidate would pass the size test below, best_count would stay at SIZE_MAX and
  // the final pick would read from an empty list.
  if (candidates.empty()) {
    std::vector<std::size_t> all(groupings.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    candidates.push_back(std::move(all));
    smallest_size = groupings.size();
  }

  const auto count_of = [&](const std::vector<std::size_t>& combination) {
    std::size_t count = 0;
    for (std::size_t index : combination) count += groupings[index].games.size();
    return count;
  };
  std::size_t best_count = SIZE_MAX;
  for (const auto& candidate : candidates)
    if (candidate.size() == smallest_size) best_count = std::min(best_count, count_of(candidate));
  std::vector<std::vector<std::size_t>> stage_1;
  for (const auto& candidate : candidates)
    if (count_of(candidate) == best_count) stage_1.push_back(candidate);
  // Among equal game counts the combination with the longest single grouping goes on. For games a
  // to d, [a, b] with [c, d] and [a, b, c] with [d] both count 4, but their longest groupings have
  // 2 and 3 games, so the second pair is kept.
  std::size_t most = 0;
  for (const auto& candidate : stage_1) most = std::max(most, longest(groupings, candidate));
  std::vector<std::vector<std::size_t>> stage_2;
  for (const auto& candidate : stage_1)
    if (longest(groupings, candidate) == most) stage_2.push_back(candidate);
  // The groupings are sorted and each combination lists them in that order, so the smallest list
  // of indexes is the smallest sorted combination.
  const std::vector<std::size_t> ideal = *std::min_element(stage_2.begin(), stage_2.end());

  if (report) {
    TraceTools::trace_title("REF0124");
    std::string listed;
    for (const auto& candidate : candidates)
      listed += (listed.empty() ? "" : ", ") + combination_text(groupings, candidate);
    eprint("[" + listed + "]", PrintOptions{.wrap = false, .pause = true});
    for (const auto& candidate : candidates) trace_candidate(groupings, candidate, count_of(candidate), smallest_size);
    const auto list = [&](const std::vector<std::vector<std::size_t>>& found) {
      std::string text;
      for (const auto& candidate : found) text += (text.empty() ? "" : ", ") + combination_text(groupings, candidate);
      return "[" + text + "]";
    };
    TraceTools::trace_title("REF0123");
    eprint("Stage 1 candidates (least number of duplicate titles):\t" + list(stage_1), PrintOptions{.wrap = false});
    eprint("Stage 2 candidates (longest grouping of titles):\t" + list(stage_2),
           PrintOptions{.wrap = false, .pause = true});
  }

  // Winning is decided by grouping, so every title of the group with a chosen grouping wins,
  // including two compilations with the same games and region.
  std::set<Grouping> chosen;
  for (std::size_t index : ideal) chosen.insert(groupings[index]);
  Titles winners;
  for (const DatNodePtr& title : group)
    if (chosen.contains(grouping_of(*title))) winners.push_back(title);

  if (report) {
    Strings texts;
    for (std::size_t index : ideal) texts.push_back(grouping_text(groupings[index]));
    TraceTools::trace_title("REF0072", texts, winners);
  }
  return winners;
}

Titles sorted_by_full_name(const TitleSet& titles) {
  Titles sorted(titles.begin(), titles.end());
  // The stable sort leaves titles of equal name in the order of the set.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const DatNodePtr& a, const DatNodePtr& b) { return a->full_name < b->full_name; });
  return sorted;
}

// The lower-cased games of each record, worked out once.
class GamesCache {
 public:
  // Keyed by address, so the cache holds only while the records live and their contained games
  // stay the same. assign_parents changes nothing but cloneof, which keeps it valid there.
  const Strings& of(const DatNode& title) {
    auto found = games_.find(&title);
    if (found == games_.end()) found = games_.emplace(&title, games_lower(title)).first;
    return found->second;
  }

 private:
  std::unordered_map<const DatNode*, Strings> games_;
};

// True when `winner` covers `discard`, so it can stand as its parent.
bool covers(const DatNode& winner, const DatNode& discard, GamesCache& games) {
  // An individual title is represented by its short name, which is looked up among the other
  // side's games. Two compilations need only one game in common, so [a, b] can be the parent of
  // [b, c]. Two individual titles have to be equivalent.
  const bool winner_compilation = is_compilation(winner);
  const bool discard_compilation = is_compilation(discard);
  if (winner_compilation && !discard_compilation) return holds(games.of(winner), discard.short_name);
  if (winner_compilation && discard_compilation) {
    // This reference stays good while the loop adds the winner's games to the cache, because
    // growing an unordered_map does not move its elements.
    const Strings& discard_games = games.of(discard);
    for (const std::string& game : games.of(winner))
      if (holds(discard_games, game)) return true;
    return false;
  }
  if (!discard_compilation) return TitleTools::check_title_equivalence(winner, discard);
  return holds(games.of(discard), winner.short_name);
}

// Gives each discard the name of the first winner that covers it, and hands its clones over.
void assign_parents(TitleGroups& all_titles, const TitleSet& winners, const TitleSet& discards, bool is_numbered) {
  // Lists the clones under each parent name as they stand before any discard gets a parent. A
  // record held by several groups is listed once, thanks to indexed.
  std::unordered_map<std::string, std::vector<DatNode*>> clones_of;
  std::unordered_set<const DatNode*> indexed;
  for (auto& [key, titles] : all_titles)
    for (const DatNodePtr& title : titles)
      if (!title->cloneof.empty() && indexed.insert(title.get()).second)
        clones_of[title->cloneof].push_back(title.get());

  // Both lists are walked by full name, so of several covering winners the one that sorts first
  // becomes the parent: with "A" and "B" both covering a discard, it becomes a clone of "A".
  const Titles sorted_winners = sorted_by_full_name(winners);
  GamesCache games;
  for (const DatNodePtr& discard : sorted_by_full_name(discards)) {
    for (const DatNodePtr& winner : sorted_winners) {
      // Tested on every turn, so it ends the loop after the first match and also leaves alone a
      // discard that arrives with a parent.
      if (!discard->cloneof.empty()) break;
      if (!covers(*winner, *discard, games)) continue;
      const std::string& new_parent = written_name(*winner, is_numbered);
      discard->cloneof = new_parent;
      // Without the hand-over these clones would name a title that has just become a clone itself.
      // Their cloneof is tested again because the index dates from before the loop, and a clone
      // may have been given another parent since.
      auto clones = clones_of.find(written_name(*discard, is_numbered));
      if (clones == clones_of.end()) continue;
      for (DatNode* clone : clones->second)
        if (clone->cloneof == written_name(*discard, is_numbered)) clone->cloneof = new_parent;
    }
  }
}

void trace_assignments(const TitleSet& winners, const TitleSet& discards, const Stage& stage) {
  const Titles sorted_discards = sorted_by_full_name(discards);
  for (const DatNodePtr& winner : sorted_by_full_name(winners)) {
    if (!stage.tracing(TitleSet{winner})) continue;
    TraceTools::trace_title("REF0073");
    eprint("+ [1G1R title]\t" + Font::b + winner->full_name + Font::be, PrintOptions{.wrap = false});
    // Children are found by the parent name written on the discards, so a clone handed over from a
    // discard is listed only when it is a discard too.
    const std::string& name = written_name(*winner, stage.is_numbered);
    for (std::size_t i = 0; i < sorted_discards.size(); ++i) {
      if (sorted_discards[i]->cloneof != name) continue;
      const char* branch = i + 1 == sorted_discards.size() ? "└" : "├";
      eprint(std::string(branch) + " [clone]\t" + Font::b + sorted_discards[i]->full_name + Font::be,
             PrintOptions{.wrap = false, .level = "disabled"});
    }
    eprint("", PrintOptions{.pause = true});
  }
}

}  // namespace

TitleGroups choose_compilation(const TitleSet& compilations, TitleGroups all_titles, Config& config, bool is_numbered) {
  // Without compilations the groups go back untouched, and neither of the two keys is added.
  if (compilations.empty()) return all_titles;
  Stage stage(config, is_numbered);
  const std::string& mode = stage.options.compilations;

  // In mode "k" no individual title enters the pool, so compilations compete only with each other
  // and no individual title can become a discard.
  const TitleSet individuals = mode == "k" ? TitleSet{} : individual_titles(compilations, all_titles);
  // The pool holds the caller's own records, while the survivors are copies. Discards are drawn
  // from it, so a parent given to an individual title also shows in the group that still holds it.
  TitleSet pool = compilations;
  pool.insert(individuals.begin(), individuals.end());
  if (stage.tracing(pool)) eprint("Stage: Compilations", PrintOptions{.level = "heading"});

  const InsertionOrderedMap<std::string, TitleSet> per_game = per_game_sets(compilations, individuals, stage);
  InsertionOrderedMap<std::string, TitleSet> survivors;
  for (const auto& [name, titles] : per_game) survivors.insert(name, survivors_of(name, titles, stage));

  const std::vector<Strings> clusters = clusters_of(survivors, mode);
  std::vector<Titles> related;
  related.reserve(clusters.size());
  for (const Strings& cluster : clusters) {
    Titles group;
    // A compilation of a and b can survive under both names, as a separate copy each time. The
    // first copy met stands for it, and surviving under one name is enough to stay in the running.
    std::unordered_set<std::string> names;
    for (const std::string& name : cluster) {
      auto found = survivors.find(name);
      if (found == survivors.end()) continue;
      for (const DatNodePtr& title : found->second)
        if (names.insert(title->full_name).second) group.push_back(title);
    }
    // Added even when it is empty, so that related[i] and clusters[i] stay in step; the loop below
    // uses the cluster's names as the group's title in the trace.
    related.push_back(std::move(group));
  }
  const std::unordered_set<std::string> removals = superset_removals(related);
  for (Titles& group : related)
    std::erase_if(group, [&](const DatNodePtr& title) { return removals.contains(title->full_name); });

  if (!all_titles.contains(WINNERS_KEY)) all_titles.insert(WINNERS_KEY, TitleSet{});
  FullNameIndex index(all_titles);
  std::unordered_set<std::string> winner_names;
  for (const DatNodePtr& title : all_titles.at(WINNERS_KEY)) winner_names.insert(title->full_name);
  for (std::size_t i = 0; i < related.size(); ++i) {
    const Titles& group = related[i];
    // A title with no rival left in its cluster wins without going through group_winners.
    if (group.size() == 1) {
      const DatNodePtr& title = group.front();
      if (winner_names.contains(title->full_name)) continue;
      // The winner is a deep copy, so its original has to leave its group, or the title would
      // appear in the result twice.
      index.take_out(title->full_name);
      all_titles.at(WINNERS_KEY).insert(title);
      winner_names.insert(title->full_name);
      continue;
    }
    if (group.empty()) continue;
    for (const DatNodePtr& winner : group_winners(group, Text::join(clusters[i], ", "), survivors, stage)) {
      if (!is_compilation(*winner)) index.take_out(winner->full_name);
      all_titles.at(WINNERS_KEY).insert(winner);
      winner_names.insert(winner->full_name);
    }
  }

  // Matched by full name because the winners are copies whose addresses differ from those in the
  // pool. It works since survivors_of gave each copy the current name of its source; under a
  // virtual title's name a winning compilation would land here as well.
  TitleSet discards;
  for (const DatNodePtr& title : pool)
    if (!winner_names.contains(title->full_name)) discards.insert(title);
  // The map gets its own set, but both sets point to the same records, so the parents assigned
  // next through discards show under this key too.
  all_titles.insert_or_assign(DISCARDS_KEY, discards);
  assign_parents(all_titles, all_titles.at(WINNERS_KEY), discards, is_numbered);
  trace_assignments(all_titles.at(WINNERS_KEY), discards, stage);
  return all_titles;
}
