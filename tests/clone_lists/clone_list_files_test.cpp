// One system's clone list, MIA, RetroAchievements and metadata files read from the window's
// folders, their entries' titles found, and the titles marked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clone_lists/clone_list_test_support.hpp"
#include "modules/clone_lists/clone_list.hpp"
#include "modules/clone_lists/mias.hpp"
#include "modules/clone_lists/retroachievements.hpp"
#include "modules/config/config.hpp"
#include "modules/data_files.hpp"
#include "test_support.hpp"

using namespace clone_list_test;
using test_support::fixtures_dir;

// Gives each test fresh settings that point at the fixture folders, and a small set of titles in a
// lookup. The tests import the files, run the marking over `lookup`, and read the marks back
// through the title members, which point to the same titles.
class CloneListFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = (fixtures_dir() / "clone_lists").string();
    // A reference, so the settings below land in `config` itself.
    UserInput& input = config.user_input;
    input.user_clone_list_location = folder + "/clonelists";
    input.user_metadata_location = folder + "/metadata";
    input.user_mia_location = folder + "/mias";
    input.user_ra_location = folder + "/retroachievements";
    input.label_mia = true;
    input.label_retro = true;
    // Nothing else is set in `dat`, so this name is what ties the import to one system's files.
    dat.search_name = "Acme - Pocket Star (MAME Redump)";

    // This title and `garden_japan` are the ones with a 40-digit value in their first file, and
    // both are expected to get the RetroAchievements mark.
    comet_usa =
        title("Comet Chaser (USA)", "comet chaser", "Comet Chaser",
              {rom("Comet Chaser (USA) (Track 1).bin", "11aa22bb", "", "3f2e1d0c9b8a79685746352413021f0e1d2c3b4a")});
    // Two files, so that a test can tell a mark on one file from a mark on the whole title.
    comet_europe = title("Comet Chaser (Europe)", "comet chaser", "Comet Chaser",
                         {rom("Comet Chaser (Europe) (Track 1).bin", "33cc44dd"),
                          rom("Comet Chaser (Europe) (Track 2).bin", "5d1a3b7c")});
    kometenjagd =
        title("Kometenjagd (Germany)", "kometenjagd", "Kometenjagd", {rom("Kometenjagd (Germany).bin", "66ee77ff")});
    garden_japan =
        title("Star Garden (Japan)", "star garden", "Star Garden",
              {rom("Star Garden (Japan) (Track 1).bin", "8899aabb", "", "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678"),
               rom("Star Garden (Japan) (Track 3).bin", "0e9f8a7b")});
    garden_deluxe = title("Star Garden Deluxe (USA)", "star garden deluxe", "Star Garden Deluxe",
                          {rom("Star Garden Deluxe (USA).bin", "ccddeeff")});
    demo_one = title("Pocket Star Demo Disc 1 (USA)", "pocket star demo disc 1", "Pocket Star Demo Disc 1");
    demo_two = title("Pocket Star Demo Disc 2 (Europe)", "pocket star demo disc 2", "Pocket Star Demo Disc 2");
    demo_extra =
        title("Pocket Star Demo Disc Extra (USA)", "pocket star demo disc extra", "Pocket Star Demo Disc Extra");
    // Comes last, as the lookup is built from the finished titles.
    lookup = build_quick_lookup(
        groups_of({comet_usa, comet_europe, kometenjagd, garden_japan, garden_deluxe, demo_one, demo_two, demo_extra}));
  }

  Config config;
  Dat dat;
  DatNodePtr comet_usa, comet_europe, kometenjagd, garden_japan, garden_deluxe, demo_one, demo_two, demo_extra;
  QuickLookup lookup;
};

TEST_F(CloneListFilesTest, LoadedEntriesFindAndMarkTheirTitles) {
  CloneList clone_list = import_clone_list_mia_ra(dat, nullptr, config);
  EXPECT_EQ(clone_list.min_pellix_version, "2.4");
  // Asserted rather than expected, because the checks below index into these lists and would read
  // past the end of shorter ones.
  ASSERT_EQ(clone_list.variants.size(), 3u);
  ASSERT_EQ(clone_list.mias.size(), 2u);
  ASSERT_EQ(clone_list.retroachievements.size(), 2u);  // the CHD file's entry appended

  // Every entry of the variants groups names the titles its name type finds.
  VariantTitleFinder finder(lookup);
  // One list of names per entry, in file order: group by group, with a group's titles before its
  // supersets. The expected lists rely on that order.
  std::vector<std::vector<std::string>> found;
  for (const CloneListJson& group : clone_list.variants) {
    for (const char* array : {"titles", "supersets"}) {
      const CloneListJson* entries = CloneListData::member(group, array);
      // A group need not have both arrays; a lacking one adds nothing to `found`, whereas an entry
      // that finds no title adds an empty list.
      if (entries == nullptr) continue;
      for (const CloneListJson& entry : *entries)
        found.push_back(
            names_of(finder.find(*CloneListData::text(entry, "searchTerm"), CloneListData::name_type(entry))));
    }
  }
  const std::vector<std::vector<std::string>> expected = {
      {"Comet Chaser (USA)", "Comet Chaser (Europe)"},
      {"Kometenjagd (Germany)"},
      {},  // a full name given as a region-free name finds nothing
      {"Star Garden Deluxe (USA)"},
      {"Pocket Star Demo Disc 1 (USA)", "Pocket Star Demo Disc 2 (Europe)"},
  };
  EXPECT_EQ(found, expected);
  // The second entry of the first group carries the priority, and the third group an "ignore"
  // member; both must survive the import.
  EXPECT_EQ(CloneListData::integer(clone_list.variants[0]["titles"][1], "priority"), 2);
  EXPECT_TRUE(CloneListData::has(clone_list.variants[2], "ignore"));

  // Keeps whatever the marking prints out of the test's own output; the captured text is thrown
  // away.
  testing::internal::CaptureStderr();
  mias(lookup, config, clone_list);
  retroachievements(lookup, config, clone_list);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(comet_europe->is_mia);
  // The second track alone is marked, and that is enough to mark the whole title.
  EXPECT_EQ(comet_europe->roms[1].mia(), "yes");
  EXPECT_EQ(comet_europe->roms[0].mia(), "");
  EXPECT_TRUE(garden_japan->is_mia);
  EXPECT_FALSE(comet_usa->is_mia);
  EXPECT_TRUE(comet_usa->is_retroachievement);
  EXPECT_TRUE(garden_japan->is_retroachievement);
  // The European title shares its group with the marked USA one, so a mark must not spread from
  // one title to its relatives.
  EXPECT_FALSE(comet_europe->is_retroachievement);
  EXPECT_FALSE(garden_deluxe->is_retroachievement);

  const MetadataMap metadata = import_metadata(dat, config);
  ASSERT_EQ(metadata.size(), 3u);
  EXPECT_EQ(metadata.at("Star Garden (Japan)").local_name, "スターガーデン");
}

TEST_F(CloneListFilesTest, ListsThatTheOptionsDoNotAskForAreNotRead) {
  // SetUp turned both options on, so they are turned off before the import reads them.
  config.user_input.label_mia = false;
  config.user_input.label_retro = false;
  const CloneList clone_list = import_clone_list_mia_ra(dat, nullptr, config);
  // The variants don't depend on the two options and are still read in full.
  EXPECT_EQ(clone_list.variants.size(), 3u);
  EXPECT_TRUE(clone_list.mias.empty());
  EXPECT_TRUE(clone_list.retroachievements.empty());
}
