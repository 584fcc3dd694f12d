#include "modules/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tests/test_support.hpp"

namespace fs = std::filesystem;

using namespace test_support;

namespace {

// The names in `folder`, to show that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileIo, ReplacesAFileAndKeepsItsMode) {
  TempDir dir;
  const fs::path target = dir / "out.dat";
  write_file(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  write_file_atomically(target, "new contents");
  EXPECT_EQ(read_file(target), "new contents");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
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

  EXPECT_THROW(write_file_atomically(dir / "missing" / "out.dat", "x"), std::system_error);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
}

}  // namespace
