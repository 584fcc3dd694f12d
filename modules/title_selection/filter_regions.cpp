/*
 * Keeps a title as soon as one of its regions is in the effective region order and moves the rest
 * to region_removes. The order is copied into a hash set because only membership counts here, not
 * rank.
 */
#include "modules/title_selection/filter_regions.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "modules/base/console.hpp"
#include "modules/config/system_settings.hpp"

TitleGroups filter_regions(TitleGroups processed_titles, Config& config, Removes& removed_titles) {
  const ProgressLine progress("• Removing titles without specified regions... ");
  const std::vector<std::string> order = effective_region_order(config);
  const std::unordered_set<std::string> wanted(order.begin(), order.end());

  for (auto group = processed_titles.begin(); group != processed_titles.end();) {
    std::erase_if(group->second, [&](const DatNodePtr& title) {
      // For a title that lists no regions any_of is false, so it is removed too.
      const bool kept = std::any_of(title->regions.begin(), title->regions.end(),
                                    [&](const std::string& region) { return wanted.contains(region); });
      if (kept) return false;
      title->exclude_reason = "Region remove";
      removed_titles.region_removes.insert(title);
      return true;
    });
    // Both branches yield a valid next iterator, as erasing invalidates the current one.
    group = group->second.empty() ? processed_titles.erase(group) : std::next(group);
  }

  progress.done("• Removing titles without specified regions... done.");
  return processed_titles;
}
