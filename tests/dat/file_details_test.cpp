/*
 * Checks the record that holds the nine texts of one file entry. Values go in through a FileTexts
 * or set(), are changed in place through edit(), and come back by getter, by Key and by name. FULL
 * is the shared starting point, and all_values() flattens a record into one string, so one
 * comparison covers the nine fields and a change that spills into a neighbour shows.
 */
#include "modules/dat/file_details.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Filled by position: name, size, crc, md5, sha1, sha256, type, mia, header. The nine texts all
// differ, so two fields that change places cannot go unseen.
const FileTexts FULL{"Game (USA).bin", "1024", "ABCD1234", "md5", "sha1", "sha256", "rom", "yes", "header.xml"};

// Every value by its name, so that a value read from the wrong place shows which.
std::string all_values(const FileDetails& file) {
  std::string text;
  for (const std::string_view key : FileDetails::KEYS)
    text += std::string(key) + "=" + std::string(file.field(key)) + ";";
  return text;
}

}  // namespace

TEST(FileDetails, EachValueReadsBackByGetterKeyAndName) {
  const FileDetails file(FULL);
  EXPECT_EQ(file.name(), "Game (USA).bin");
  EXPECT_EQ(file.size(), "1024");
  EXPECT_EQ(file.crc(), "ABCD1234");
  EXPECT_EQ(file.md5(), "md5");
  EXPECT_EQ(file.sha1(), "sha1");
  EXPECT_EQ(file.sha256(), "sha256");
  EXPECT_EQ(file.type(), "rom");
  EXPECT_EQ(file.mia(), "yes");
  EXPECT_EQ(file.header(), "header.xml");
  EXPECT_EQ(file.value(FileDetails::SHA1), "sha1");
  EXPECT_EQ(
      all_values(file),
      "name=Game (USA).bin;crc=ABCD1234;header=header.xml;mia=yes;md5=md5;sha1=sha1;sha256=sha256;size=1024;type=rom;");
  EXPECT_EQ(file.field("serial"), "") << "a key of no field";
  EXPECT_FALSE(FileDetails::key_of("serial"));
}

TEST(FileDetails, EveryKeyHasOneNameAndTheCompletionOrderHoldsEachOnce) {
  const FileDetails file(FULL);
  std::string listed;
  for (std::size_t key = 0; key < FileDetails::KEY_COUNT; ++key) {
    const std::string_view name = FileDetails::NAMES[key];
    SCOPED_TRACE(name);
    // NAMES is indexed by the number of the Key, so a name moved in one list but not in the other
    // breaks this round trip.
    EXPECT_EQ(FileDetails::key_of(name), static_cast<FileDetails::Key>(key));
    EXPECT_EQ(file.field(name), file.value(static_cast<FileDetails::Key>(key)));
    EXPECT_EQ(std::count(FileDetails::KEYS.begin(), FileDetails::KEYS.end(), name), 1);
  }
  EXPECT_EQ(FileDetails::KEYS.front(), "name") << "the title record completes the name first";
}

TEST(FileDetails, SettingOneValueLeavesTheOthers) {
  for (std::size_t key = 0; key < FileDetails::KEY_COUNT; ++key) {
    SCOPED_TRACE(key);
    FileDetails file(FULL);
    // With 26 characters this is longer than the texts in FULL, so the value has to grow; the
    // empty text set afterwards covers shrinking.
    file.set(static_cast<FileDetails::Key>(key), "a longer value than before");
    FileTexts expected = FULL;
    // Indexed with the number of the Key, so the pointers must stand in the order of the
    // enumeration: 0 is name, 1 size, 2 crc.
    std::string_view* slot[] = {&expected.name,   &expected.size, &expected.crc, &expected.md5,   &expected.sha1,
                                &expected.sha256, &expected.type, &expected.mia, &expected.header};
    *slot[key] = "a longer value than before";
    EXPECT_EQ(all_values(file), all_values(FileDetails(expected)));
    file.set(static_cast<FileDetails::Key>(key), "");
    *slot[key] = "";
    EXPECT_EQ(all_values(file), all_values(FileDetails(expected)));
  }
}

TEST(FileDetails, AValueMaySetFromTheFilesOwnValues) {
  FileDetails file(FULL);
  // The text passed in comes from the object being changed, so set() must not lose it while it
  // makes the change.
  file.set(FileDetails::MIA, file.name());
  file.set(FileDetails::NAME, file.header().substr(0, 6));
  EXPECT_EQ(file.mia(), "Game (USA).bin");
  EXPECT_EQ(file.name(), "header");
  EXPECT_EQ(file.header(), "header.xml");
}

TEST(FileDetails, EditChangesOneValueInPlace) {
  FileDetails file(FULL);
  // Setting bit 0x20 lower-cases ASCII letters ('A' 0x41 becomes 'a' 0x61) and leaves digits as
  // they are, since '1' 0x31 already has it.
  for (char& c : file.edit(FileDetails::CRC)) c = static_cast<char>(c | 0x20);
  EXPECT_EQ(file.crc(), "abcd1234");
  EXPECT_EQ(file.size(), "1024");
  EXPECT_EQ(file.md5(), "md5");
  EXPECT_TRUE(FileDetails().edit(FileDetails::CRC).empty());
}

TEST(FileDetails, CopiesAreDeepAndEqualityComparesValues) {
  const FileDetails original(FULL);
  FileDetails copy = original;
  EXPECT_EQ(copy, original);
  copy.set(FileDetails::CRC, "00000000");
  EXPECT_EQ(original.crc(), "ABCD1234");
  EXPECT_NE(copy, original);
  copy = original;
  EXPECT_EQ(copy, original);

  // The same texts cut at other places are other values.
  EXPECT_NE(FileDetails(FileTexts{.name = "ab", .size = "c"}), FileDetails(FileTexts{.name = "a", .size = "bc"}));
  // A value set and then emptied must equal one that was never set.
  FileDetails emptied(FileTexts{.name = "a"});
  emptied.set(FileDetails::NAME, "");
  EXPECT_EQ(emptied, FileDetails());
  EXPECT_EQ(all_values(emptied), all_values(FileDetails()));
}
