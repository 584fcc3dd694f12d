#include "modules/title_selection/choose_1g1r_orchestrator.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/progress_bar.hpp"
#include "modules/title_selection/choose_1g1r.hpp"
#include "modules/title_selection/choose_compilation.hpp"
#include "modules/trace_tools.hpp"

namespace {

constexpr const char* SELECTING = "• Selecting 1G1R titles";

// The groups taken out of the ordinary selection.
struct SetAside {
  // Group key to deep copies of every record of a group that holds a superset.
  TitleGroups superset_groups;
  // Every title with contained games, the records themselves.
  TitleSet compilations;
};

SetAside set_aside(TitleGroups& processed_titles) {
  SetAside aside;
  std::vector<std::pair<std::string, DatNodePtr>> compilation_places;
  for (const auto& [key, titles] : processed_titles) {
    const bool has_superset =
        std::any_of(titles.begin(), titles.end(), [](const DatNodePtr& title) { return title->is_superset; });
    if (has_superset) {
      // Copied here, in map order, so creation order never depends on anything but the input.
      TitleSet copies;
      for (const DatNodePtr& title : titles) copies.insert(title->deep_copy());
      aside.superset_groups.insert(key, std::move(copies));
    }
    for (const DatNodePtr& title : titles) {
      if (title->contains_titles.empty()) continue;
      aside.compilations.insert(title);
      compilation_places.emplace_back(key, title);
    }
  }
  for (const auto& [key, copies] : aside.superset_groups) processed_titles.erase(key);
  for (const auto& [key, title] : compilation_places) {
    auto group = processed_titles.find(key);
    if (group == processed_titles.end()) continue;
    group->second.erase(title);
    if (group->second.empty()) processed_titles.erase(group);
  }
  return aside;
}

// Gives the records of `titles` new sequence numbers in their order, taking each out of the set
// while its number changes.
void renumber_in_order(TitleSet& titles) {
  TitleSet renumbered;
  while (!titles.empty()) {
    auto node = titles.extract(titles.begin());
    node.value()->renew_sequence();
    renumbered.insert(renumbered.end(), std::move(node));
  }
  titles = std::move(renumbered);
}

// The records that more than one group holds (a clone list can put one title in several).
std::vector<const DatNode*> records_in_several_groups(const TitleGroups& groups) {
  std::vector<const DatNode*> held;
  for (const auto& [key, titles] : groups)
    for (const DatNodePtr& title : titles) held.push_back(title.get());
  std::sort(held.begin(), held.end());
  std::vector<const DatNode*> shared;
  for (std::size_t i = 1; i < held.size(); ++i)
    if (held[i] == held[i - 1] && (shared.empty() || shared.back() != held[i])) shared.push_back(held[i]);
  return shared;
}

// The choice on every ordinary group, in map order, in place. Serially the records are changed
// in place. On the pool, so are the records of a group that only it holds; a group holding a
// record that another group holds too is replaced by deep copies that the choice was made on,
// so that no two workers change one record. The results come back in input order whatever the
// thread count.
void choose_ordinary(TitleGroups& processed_titles, Config& config, bool is_numbered, ProgressBar* bar) {
  const std::size_t workers =
      InterruptiblePool::workers_for(processed_titles.size(), config.cpu_count, config.min_items_per_worker);
  const SelectionPlan plan = selection_plan(config);
  if (config.user_input.single_cpu || workers == 1) {
    for (auto& [key, titles] : processed_titles) {
      PotentialParents unused;
      choose_1g1r(config, plan, is_numbered, unused, false, false, titles);
      if (bar != nullptr) bar->advance();
    }
    return;
  }

  struct Item {
    TitleSet titles;
    bool copy = false;
  };
  const std::vector<const DatNode*> shared = records_in_several_groups(processed_titles);
  const auto holds_shared = [&shared](const TitleSet& titles) {
    return std::any_of(titles.begin(), titles.end(), [&shared](const DatNodePtr& title) {
      return std::binary_search(shared.begin(), shared.end(), title.get());
    });
  };
  std::vector<Item> items;
  std::vector<bool> copied;
  items.reserve(processed_titles.size());
  copied.reserve(processed_titles.size());
  for (auto& [key, titles] : processed_titles) {
    const bool copy = !shared.empty() && holds_shared(titles);
    copied.push_back(copy);
    items.push_back({std::move(titles), copy});
  }
  const InterruptiblePool pool(workers, false);
  // The workers read one shared copy of the settings; choose_1g1r does not change them. A
  // worker copies a shared group's records itself, in the group's order, so the copies keep
  // that order; the originals are let go there too (a record that another holder still shares
  // stays alive).
  auto shared_config = std::make_shared<const Config>(config);
  const auto choose = [shared_config, &plan, is_numbered](Item&& item) {
    TitleSet titles;
    if (item.copy) {
      for (const DatNodePtr& title : item.titles) titles.insert(titles.end(), title->deep_copy());
      item.titles.clear();
    } else {
      titles = std::move(item.titles);
    }
    PotentialParents unused;
    choose_1g1r(*shared_config, plan, is_numbered, unused, false, false, titles);
    return titles;
  };
  std::function<void()> progress;
  if (bar != nullptr) progress = [bar] { bar->advance(); };
  const std::size_t count = items.size();
  std::vector<TitleSet> results =
      pool.map(choose, std::move(items), InterruptiblePool::balanced_chunk_size(count, workers), progress);
  // Creation order must follow the groups' order, not the workers' timing: numbered here, group
  // after group, the copies compare as if they had been made one by one in this thread.
  auto result = results.begin();
  auto copy = copied.begin();
  for (auto& [key, titles] : processed_titles) {
    titles = std::move(*result++);
    if (*copy++) renumber_in_order(titles);
  }
}

// The parent among several candidates: of the supersets, the one with the highest clone-list
// priority number (then the highest name); without supersets, the smallest priority number
// (then the smallest name).
const DatNode& resolve_candidates(const TitleSet& candidates, bool is_numbered) {
  std::vector<const DatNode*> ordered;
  ordered.reserve(candidates.size());
  for (const DatNodePtr& candidate : candidates) ordered.push_back(candidate.get());
  const auto key = [is_numbered](const DatNode* title) {
    return std::tie(title->clonelist_priority, written_name(*title, is_numbered));
  };
  const bool any_superset =
      std::any_of(ordered.begin(), ordered.end(), [](const DatNode* title) { return title->is_superset; });
  if (any_superset) {
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const DatNode* a, const DatNode* b) { return key(a) > key(b); });
    return **std::find_if(ordered.begin(), ordered.end(), [](const DatNode* title) { return title->is_superset; });
  }
  return **std::min_element(ordered.begin(), ordered.end(),
                            [&](const DatNode* a, const DatNode* b) { return key(a) < key(b); });
}

// Gives each title of a superset group that collected candidates its parent.
void resolve_superset_parents(TitleSet& titles, const PotentialParents& potential_parents, bool is_numbered) {
  for (const DatNodePtr& title : titles) {
    auto found = potential_parents.find(title->full_name);
    if (found == potential_parents.end() || found->second.empty()) continue;
    const TitleSet& candidates = found->second;
    const DatNode& parent = candidates.size() == 1 ? **candidates.begin() : resolve_candidates(candidates, is_numbered);
    title->cloneof = written_name(parent, is_numbered);
  }
}

// A clone's name to its parent's name, for every clone of the superset groups, and where each
// chain of such links ends.
class CloneChains {
 public:
  // Notes that the title named `name` is a clone of `parent`.
  void add(const std::string& name, const std::string& parent) { parents_.insert_or_assign(name, parent); }
  bool empty() const { return parents_.empty(); }

  // The end of the chain that starts at `name`: the first name on it that is no clone; `name`
  // itself when it is no clone. A chain that comes back on itself ends at its lowest name (by
  // code points), which stops being a clone.
  const std::string& final_parent(const std::string& name) {
    if (!parents_.contains(name)) return name;
    auto known = ends_.find(name);
    if (known != ends_.end()) return known->second;
    std::vector<std::string> path;
    std::unordered_map<std::string, std::size_t> on_path;
    std::string at = name;
    std::string end;
    while (true) {
      if (auto done = ends_.find(at); done != ends_.end()) {
        end = done->second;
        break;
      }
      auto link = parents_.find(at);
      if (link == parents_.end()) {
        end = at;
        break;
      }
      if (auto seen = on_path.find(at); seen != on_path.end()) {
        end = *std::min_element(path.begin() + static_cast<std::ptrdiff_t>(seen->second), path.end());
        break;
      }
      on_path.emplace(at, path.size());
      path.push_back(at);
      at = link->second;
    }
    for (const std::string& step : path) ends_.insert_or_assign(step, end);
    return ends_.at(name);
  }

 private:
  std::unordered_map<std::string, std::string> parents_;
  std::unordered_map<std::string, std::string> ends_;
};

// Re-points every clone whose parent is itself a clone of a superset group to the end of that
// chain, at any depth, so that no clone names a clone. The links are the clones of the superset
// groups (their copies of a title all carry the parent chosen for its name); a cycle is broken
// at its lowest name, which becomes a parent.
void repoint_superset_clones(TitleGroups& groups, const std::vector<std::string>& superset_keys, const Config& config,
                             bool is_numbered) {
  CloneChains chains;
  for (const std::string& key : superset_keys) {
    for (const DatNodePtr& title : groups.at(key))
      if (!title->cloneof.empty()) chains.add(written_name(*title, is_numbered), title->cloneof);
  }
  if (chains.empty()) return;
  const std::string& trace = config.user_input.trace;
  for (auto& [key, titles] : groups) {
    const bool report = !trace.empty() && TraceTools::trace_enable(titles, trace);
    for (const DatNodePtr& title : titles) {
      if (title->cloneof.empty()) continue;
      const std::string& end = chains.final_parent(title->cloneof);
      if (end == title->cloneof) continue;
      const std::string old_clone = title->cloneof;
      title->cloneof = end == written_name(*title, is_numbered) ? std::string() : end;
      if (report) {
        TraceTools::trace_title("REF0114");
        eprint("\n• " + title->full_name, PrintOptions{.wrap = false});
        eprint("  New clone: " + title->cloneof, PrintOptions{.wrap = false});
        eprint("  Old clone: " + old_clone, PrintOptions{.wrap = false, .level = "disabled"});
        eprint("", PrintOptions{.pause = true});
      }
    }
  }
}

}  // namespace

TitleGroups choose_1g1r_orchestrator(TitleGroups processed_titles, const QuickLookup&, Config& config,
                                     bool is_numbered) {
  SetAside aside = set_aside(processed_titles);

  std::optional<ProgressBar> bar;
  std::optional<ProgressLine> progress;
  if (!config.user_input.single_cpu && ProgressBar::stderr_is_terminal()) {
    bar.emplace(processed_titles.size() + aside.superset_groups.size() + aside.compilations.size(), SELECTING, 20);
  } else {
    progress.emplace(std::string(SELECTING) + "...");
  }

  choose_ordinary(processed_titles, config, is_numbered, bar ? &*bar : nullptr);

  PotentialParents potential_parents;
  const SelectionPlan plan = selection_plan(config);
  for (auto& [key, titles] : aside.superset_groups)
    choose_1g1r(config, plan, is_numbered, potential_parents, true, false, titles);
  if (bar) bar->advance(aside.superset_groups.size());

  // The ordinary groups keep their places; the superset groups follow them.
  TitleGroups groups = std::move(processed_titles);
  const std::vector<std::string> superset_keys = aside.superset_groups.keys();
  for (auto& [key, titles] : aside.superset_groups) {
    resolve_superset_parents(titles, potential_parents, is_numbered);
    groups.insert_or_assign(key, std::move(titles));
  }
  // Only the superset groups make clones of clones: without them there is nothing to re-point.
  if (!superset_keys.empty()) repoint_superset_clones(groups, superset_keys, config, is_numbered);
  aside.superset_groups.clear();

  groups = choose_compilation(aside.compilations, std::move(groups), config, is_numbered);
  const std::string done = std::string(SELECTING) + "... done.";
  if (bar) {
    bar->advance(aside.compilations.size());
    bar->close();
    // In place of the bar's closing line.
    eprint(done, PrintOptions{.overwrite = true});
  } else {
    progress->done(done);
  }
  return groups;
}
