#include "modules/dat/dupe_walks.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

// --- the table of numbers by name --------------------------------------------------------

// The names of the numbers a test puts in a table: number n is names[n].
struct NameAt {
  const std::deque<std::string>* names;
  std::string_view operator()(std::uint32_t at) const { return (*names)[at]; }
};

// Every name a hash into the table's last slot, so that each probe runs into the others and
// wraps round to the first slot.
struct LastSlot {
  std::size_t operator()(std::string_view) const { return static_cast<std::size_t>(-1); }
};

// A hash that gives few homes: names of one length share one.
struct ByLength {
  std::size_t operator()(std::string_view name) const { return name.size(); }
};

template <class Hash>
using Table = NumberByName<NameAt, Hash>;
constexpr std::uint32_t NONE = NumberByName<NameAt>::NONE;

// Adds names "title 0" ... "title <count - 1>" one by one and checks after each that every name
// added so far is found with its number, the slots a power of two, at least twice the names.
template <class Hash>
void fill_and_check_each_step(std::size_t count) {
  std::deque<std::string> names;
  Table<Hash> table{NameAt{&names}};
  std::size_t growths = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    names.push_back("title " + std::to_string(n));
    const std::size_t slots_before = table.slot_count();
    ASSERT_EQ(table.find(names.back()), NONE) << names.back() << " before it is added";
    table.insert(n);
    if (table.slot_count() != slots_before) ++growths;
    ASSERT_EQ(table.size(), n + 1u);
    ASSERT_GE(table.slot_count(), 2 * table.size());
    ASSERT_EQ(table.slot_count() & (table.slot_count() - 1), 0u) << table.slot_count();
    for (std::uint32_t held = 0; held <= n; ++held)
      ASSERT_EQ(table.find(names[held]), held) << names[held] << " after adding " << names.back();
  }
  EXPECT_GE(growths, 3u) << "the table grew from its first size at least twice";
  for (const std::string_view absent : {"title", "title -1", "", "Title 0"}) EXPECT_EQ(table.find(absent), NONE);
}

TEST(NumberByName, GrowingKeepsEveryNumberUnderItsName) { fill_and_check_each_step<std::hash<std::string_view>>(600); }

TEST(NumberByName, CollidingNamesAreFoundPastEachOtherAndRoundTheEnd) {
  fill_and_check_each_step<LastSlot>(300);
  fill_and_check_each_step<ByLength>(300);
}

TEST(NumberByName, AnEmptyTableFindsNothingAndReserveMakesRoomAhead) {
  std::deque<std::string> names;
  Table<std::hash<std::string_view>> table{NameAt{&names}};
  EXPECT_EQ(table.find("anything"), NONE);
  EXPECT_EQ(table.slot_count(), 0u);
  table.reserve(1000);
  const std::size_t reserved = table.slot_count();
  EXPECT_GE(reserved, 2000u);
  for (std::uint32_t n = 0; n < 1000; ++n) {
    names.push_back(std::to_string(n));
    table.insert(n);
  }
  EXPECT_EQ(table.slot_count(), reserved) << "no growth within the room reserved";
  EXPECT_EQ(table.find("999"), 999u);
  EXPECT_EQ(table.find("1000"), NONE);
}

// --- the walks ---------------------------------------------------------------------------

// A record named `name` with one file of CRC `crc`; its four names are the same text.
DatNodePtr record(const std::string& name, const std::string& crc) {
  DatNodePtr made = make_dat_node();
  made->full_name = name;
  made->description = name;
  made->short_name = name;
  made->region_free_name = name;
  FileDetails rom;
  rom.set(FileDetails::NAME, "x.bin");
  rom.set(FileDetails::CRC, crc);
  made->roms = {rom};
  return made;
}

using Placed = DupeWalks::Placed;

TEST(DupeWalks, EachRecordIsAddedRenamedOrDroppedByWhatItMeets) {
  // Two groups, told apart by their addresses. Each row is placed in turn, into the walks of all
  // rows before it.
  const TitleSet group_x;
  const TitleSet group_y;
  struct Case {
    std::string name;
    std::string crc;
    const TitleSet* group;
    Placed placed;
    std::string full_name;  // after place()
  };
  const Case cases[] = {
      {"X", "f1", &group_x, Placed::own_name, "X"},
      {"X", "f1", &group_x, Placed::duplicate, "X"},
      {"X", "f1", &group_y, Placed::own_name, "X"},
      {"X", "f2", &group_x, Placed::renamed, "X (Dupe 1)"},
      {"X", "f2", &group_x, Placed::walked_to_same, "X"},
      {"X", "f3", &group_x, Placed::renamed, "X (Dupe 2)"},
      {"X", "f3", &group_y, Placed::renamed, "X (Dupe 3)"},  // group x holds Dupe 1 and 2
      // Meets X (Dupe 1) and X (Dupe 2); group y holds X (Dupe 3).
      {"X (Dupe 1)", "f9", &group_x, Placed::renamed, "X (Dupe 4)"},
      {"Y", "f2", &group_x, Placed::own_name, "Y"},
  };
  DupeWalks walks(4);
  DupeRenames renames;
  std::vector<DatNodePtr> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.crc);
    DatNodePtr made = record(c.name, c.crc);
    EXPECT_EQ(walks.place(*made, c.group, renames), c.placed);
    EXPECT_EQ(made->full_name, c.full_name);
    kept.push_back(std::move(made));
  }
  EXPECT_EQ(renames,
            (DupeRenames{
                {"X", "X (Dupe 1)"}, {"X", "X (Dupe 3)"}, {"X (Dupe 1)", "X (Dupe 2)"}, {"X (Dupe 2)", "X (Dupe 4)"}}));
}

TEST(DupeWalks, ARenamedRecordTakesTheNumberInAllItsNames) {
  DupeWalks walks(2);
  DupeRenames renames;
  const TitleSet group;
  DatNodePtr first = record("Game (USA)", "01");
  DatNodePtr second = record("Game (USA)", "02");
  second->short_name = "Game";
  second->region_free_name = "Game (Dupe 4)";
  EXPECT_EQ(walks.place(*first, &group, renames), Placed::own_name);
  EXPECT_EQ(walks.place(*second, &group, renames), Placed::renamed);
  EXPECT_EQ(second->full_name, "Game (USA) (Dupe 1)");
  EXPECT_EQ(second->description, "Game (USA) (Dupe 1)");
  EXPECT_EQ(second->short_name, "Game (Dupe 1)");
  EXPECT_EQ(second->region_free_name, "Game (Dupe 4) (Dupe 1)") << "a name without a Dupe tag keeps the other ones";
  EXPECT_EQ(first->full_name, "Game (USA)") << "a record met stays as it is";
}

TEST(DupeWalks, ManyNamesAndManyOfOneNameAreAllFoundAgain) {
  // More names than the first table holds, then each again with its files: every one must be
  // found as a duplicate, so a name lost as the table grew shows as a record added twice. Then
  // titles of one name, each with files of its own, take the numbers in order.
  constexpr int NAMES = 2000;
  constexpr int SAME = 300;
  DupeWalks walks(1);
  DupeRenames renames;
  const TitleSet group;
  std::vector<DatNodePtr> kept;
  for (int n = 0; n < NAMES; ++n) {
    kept.push_back(record("Title " + std::to_string(n), std::to_string(n)));
    ASSERT_EQ(walks.place(*kept.back(), &group, renames), Placed::own_name) << n;
  }
  for (int n = 0; n < NAMES; ++n) {
    DatNodePtr again = record("Title " + std::to_string(n), std::to_string(n));
    ASSERT_EQ(walks.place(*again, &group, renames), Placed::duplicate) << n;
  }
  for (int n = 1; n <= SAME; ++n) {
    kept.push_back(record("Title 0", "other " + std::to_string(n)));
    ASSERT_EQ(walks.place(*kept.back(), &group, renames), Placed::renamed) << n;
    ASSERT_EQ(kept.back()->full_name, "Title 0 (Dupe " + std::to_string(n) + ")");
  }
  EXPECT_EQ(renames.size(), static_cast<std::size_t>(SAME));
}

}  // namespace
