/*
 * Checks that the region filter keeps a title when at least one of its regions is in the order in
 * force, and moves the rest to region_removes with a reason. Each case builds records from names,
 * groups them, runs filter_regions and compares what is left. Unlike the language filter, it
 * compares exact names and does not spare titles without a tag.
 */
#include "modules/title_selection/filter_regions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_stage_test_support.hpp"
#include "modules/constants.hpp"

namespace {

using namespace filter_stage_test;

SettingsEntries system_order(const char* marker, const Strings& regions) {
  // The marker goes in first, followed by the regions in the given order; its text decides whether
  // the list replaces the user's order.
  SettingsEntries entries = {SettingsEntry::map(OVERRIDE_KEY, marker)};
  for (const std::string& region : regions) entries.push_back(SettingsEntry::text(region));
  return entries;
}

TEST(FilterRegions, KeepsTitlesWithOneWantedRegion) {
  struct Case {
    std::string label;
    Strings user_order;
    SettingsEntries system;
    Strings kept;
  };
  const Strings names = {"Star Rally (USA, Europe)", "Star Rally (Japan)", "Mystery Title", "Moon Base (Germany)",
                         "Racer (Export)"};
  // "germany" differs in case and "Euro" is only a prefix, so that row keeps nothing and all five
  // titles are removed.
  const Case cases[] = {
      {"one of two regions is enough", {"Europe"}, {}, {"Star Rally (USA, Europe)"}},
      {"no region tag: Unknown must be listed", {"Japan", "Unknown"}, {}, {"Star Rally (Japan)", "Mystery Title"}},
      {"exact names only", {"germany", "Euro"}, {}, {}},
      {"the system order replaces the user's",
       {"USA", "Europe", "Germany"},
       system_order("true", {"Japan"}),
       {"Star Rally (Japan)"}},
      {"a system order marked false is ignored",
       {"Germany"},
       system_order("false", {"Japan"}),
       {"Moon Base (Germany)"}},
      {"Export titles are World titles", {"World"}, {}, {"Racer (Export)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config config = make_config();
    config.region_order_user = c.user_order;
    config.system_region_order_user = c.system;
    std::vector<DatNodePtr> records;
    TitleGroups groups;
    for (const std::string& name : names) {
      records.push_back(title(config, name));
      // Both Star Rally titles share a group, so the five titles make four groups, and a row can
      // empty a group or only thin it out.
      groups[records.back()->group_name].insert(records.back());
    }
    Removes removes;
    ConsoleCapture capture;
    groups = filter_regions(std::move(groups), config, removes);
    const std::string console = capture.text();

    EXPECT_EQ(all_names(groups), c.kept);
    EXPECT_EQ(removes.region_removes.size(), names.size() - c.kept.size());
    for (const DatNodePtr& record : removes.region_removes) EXPECT_EQ(record->exclude_reason, "Region remove");
    // Every group left holds a title.
    for (const auto& [key, members] : groups) EXPECT_FALSE(members.empty()) << key;
    EXPECT_TRUE(holds(console, "• Removing titles without specified regions... done."));
  }
}

TEST(FilterRegions, DeletesEmptyGroupsLeftByEarlierStagesAndPrintsNoTrace) {
  Config config = make_config();
  // The trace text names the very group that loses a title, so silence below means that this stage
  // reports nothing, not that nothing matched.
  config.user_input.trace = "star rally";
  const DatNodePtr kept = title(config, "Star Rally (USA)");
  const DatNodePtr dropped = title(config, "Star Rally (Korea)");
  TitleGroups groups = groups_of({kept, dropped});
  // Creates a group with no titles, as an earlier stage can leave behind; unlike the exclusion
  // stage, this one has to delete it.
  groups["clone list group that found nothing"];
  Removes removes;
  ConsoleCapture capture;
  groups = filter_regions(std::move(groups), config, removes);
  const std::string console = capture.text();

  EXPECT_EQ(groups.keys(), Strings{"star rally"});
  EXPECT_EQ(names_of(removes.region_removes), Strings{"Star Rally (Korea)"});
  EXPECT_FALSE(holds(console, "REF0"));
  EXPECT_FALSE(holds(console, "Stage"));
}

}  // namespace
