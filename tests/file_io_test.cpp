/*
 * Exercises the atomic file write: a successful write replaces the contents and keeps the
 * permission bits, and a failed one throws a std::system_error that holds the system's reason and
 * the quoted path. Each test works in its own TempDir. The first two compare the folder's whole
 * listing from names_in with the expected names, so a leftover temporary shows up as an extra
 * entry.
 */
#include "modules/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/test_support.hpp"

namespace fs = std::filesystem;

using namespace test_support;

namespace {

// The names in `folder`, to show that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so sorting makes the list comparable with ==.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileIo, ReplacesAFileAndKeepsItsMode) {
  TempDir dir;
  const fs::path target = dir / "out.dat";
  write_file(target, "old");
  // The mode is set explicitly so that the process umask cannot decide what the test starts from.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  write_file_atomically(target, "new contents");
  EXPECT_EQ(read_file(target), "new contents");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  // st_mode also carries the file type; the mask 07777 keeps just the permission and special bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.dat"});
}

TEST(FileIo, AFailedWriteNamesThePathAndLeavesNothingBehind) {
  TempDir dir;
  // A folder where the file should go: the rename fails after the temporary was written.
  const fs::path occupied = dir / "taken";
  fs::create_directory(occupied);
  write_file(occupied / "inside.txt", "kept");
  try {
    write_file_atomically(occupied, "lost");
    FAIL() << "writing over a folder succeeded";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find("'" + occupied.string() + "'"), std::string::npos) << error.what();
  }
  EXPECT_EQ(read_file(occupied / "inside.txt"), "kept");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});

  // With the parent folder absent the write must throw, and it must not create "missing" on the
  // way.
  EXPECT_THROW(write_file_atomically(dir / "missing" / "out.dat", "x"), std::system_error);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
}

TEST(FileIo, ErrorTextsNameTheSystemsReasonOnce) {
  TempDir dir;
  write_file(dir / "plain", "a file, not a folder");
  fs::create_directory(dir / "folder");
  struct Case {
    std::string label;
    fs::path target;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a file in the way of a folder", dir / "plain" / "out.dat", "Not a directory"},
      {"a missing folder", dir / "missing" / "out.dat", "No such file or directory"},
      {"a folder in the way of the file", dir / "folder", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      write_file_atomically(c.target, "x");
      FAIL() << "the write succeeded";
    } catch (const std::system_error& error) {
      // Comparing the whole text, not a part of it, is what catches a reason that appears twice.
      EXPECT_STREQ(error.what(), (c.reason + ": '" + c.target.string() + "'").c_str());
      EXPECT_EQ(error.code().message(), c.reason);
    }
  }
  // The same text for any file the system refuses.
  const FileError error(std::make_error_code(std::errc::read_only_file_system), "/out/list.dat");
  EXPECT_STREQ(error.what(), "Read-only file system: '/out/list.dat'");
  EXPECT_EQ(error.code(), std::make_error_code(std::errc::read_only_file_system));
}

}  // namespace
