/*
 * Checks whole and piecewise reading, atomic replacement, creation under a free name and the
 * removal of stale temporaries, all on real files. Writing goes through a temporary beside the
 * target that takes the target's name at the end. The tests therefore look at two things after a
 * call: the contents under the target's name, and the list of names in the folder, which shows a
 * leftover temporary. Modes, links, locks and process ids are set up with system calls where a
 * case needs them.
 */
#include "modules/base/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/test_support.hpp"

namespace fs = std::filesystem;

using namespace test_support;

namespace {

// The names in `folder`, to show that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  // A directory iterator gives its entries in no fixed order, so the names are sorted before a
  // test compares them. Folders below are listed by name but not entered.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --- reading ---------------------------------------------------------------------------

TEST(FileRead, AFileIsReadWholeWhateverItsSizeAndBytes) {
  TempDir dir;
  std::string big;
  // Builds 5 * 65536 + 17 = 327697 bytes, five full pieces and a short rest. As 131 is odd, each
  // run of 256 steps brings every byte value once.
  for (std::size_t n = 0; big.size() < 5 * 65536 + 17; ++n) big += static_cast<char>((n * 131 + n / 256) % 256);
  struct Case {
    std::string label;
    std::string contents;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"NUL bytes and line ends", std::string("a\0b\r\n\0", 6)},
      {"one piece exactly", std::string(65536, 'p')},
      {"one byte past a piece", std::string(65537, 'q')},
      {"many pieces, every byte value", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path file = dir / "in.bin";
    write_file(file, c.contents);
    EXPECT_EQ(read_whole_file(file), c.contents);
    std::string joined;
    std::size_t pieces = 0;
    read_file_in_pieces(file, [&](std::string_view piece) {
      // An empty file must give no call at all instead of one call with an empty piece.
      EXPECT_FALSE(piece.empty());
      EXPECT_LE(piece.size(), 65536u);
      joined.append(piece);
      ++pieces;
    });
    EXPECT_EQ(joined, c.contents);
    // The size divided by 65536, rounded up: 65537 bytes need at least (65537 + 65535) / 65536 = 2
    // pieces. It is a lower bound because a read may return less than was asked for.
    EXPECT_GE(pieces, (c.contents.size() + 65535) / 65536);
  }
}

TEST(FileRead, AFileThatCannotBeReadIsAnErrorNamingTheStepAndNeverAnEmptyText) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  write_file(dir / "locked.txt", "secret");
  ASSERT_EQ(::chmod((dir / "locked.txt").c_str(), 0), 0);
  struct Case {
    std::string label;
    fs::path path;
    FileReadError::Step step;
    int error;
  };
  // A folder can be opened for reading and fails only at the first read, so its step is `read`,
  // while a missing file already fails at `open`.
  std::vector<Case> cases = {
      {"missing", dir / "missing.txt", FileReadError::Step::open, ENOENT},
      {"below a missing folder", dir / "none" / "in.txt", FileReadError::Step::open, ENOENT},
      {"a folder", dir / "folder", FileReadError::Step::read, EISDIR},
      // Opens, and its first read fails: nothing is mapped at address 0.
      {"a read the system refuses", "/proc/self/mem", FileReadError::Step::read, EIO},
  };
  // A user other than root cannot open a file without read permission.
  if (::geteuid() != 0) cases.push_back({"no read permission", dir / "locked.txt", FileReadError::Step::open, EACCES});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both readers have to report the same step, code and text.
    for (const bool whole : {true, false}) {
      try {
        if (whole) {
          const std::string text = read_whole_file(c.path);
          // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip
          // the remaining cases.
          ADD_FAILURE() << "read " << text.size() << " bytes";
        } else {
          read_file_in_pieces(c.path, [](std::string_view) {});
          ADD_FAILURE() << "read";
        }
      } catch (const FileReadError& error) {
        EXPECT_EQ(error.step(), c.step);
        EXPECT_EQ(error.code().value(), c.error);
        EXPECT_EQ(std::string(error.what()), std::generic_category().message(c.error) + ": '" + c.path.string() + "'");
      }
    }
  }
}

TEST(FileRead, WhatTheTakerRaisesStopsTheReadingAndPassesOn) {
  TempDir dir;
  write_file(dir / "in.bin", std::string(3 * 65536, 'z'));
  std::size_t pieces = 0;
  EXPECT_THROW(read_file_in_pieces(dir / "in.bin",
                                   [&](std::string_view) {
                                     // The file holds three pieces. A count that stops at 2 shows
                                     // that the third was not handed over after the exception.
                                     if (++pieces == 2) throw std::length_error("enough");
                                   }),
               std::length_error);
  EXPECT_EQ(pieces, 2u);
}

TEST(FileIo, ReplacesAFileAndKeepsItsMode) {
  TempDir dir;
  const fs::path target = dir / "out.dat";
  write_file(target, "old");
  // An unusual mode, so that one taken from the temporary or from the defaults for new files would
  // show in the check below.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  write_file_atomically(target, "new contents");
  EXPECT_EQ(read_file(target), "new contents");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.dat"});
}

TEST(FileIo, PiecesGoIntoTheFileOneAfterAnother) {
  struct Case {
    std::string name;
    std::vector<std::string> pieces;
    std::string contents;
  };
  // Without pieces, or with empty ones only, the old file still has to be replaced by an empty
  // one.
  const Case cases[] = {
      {"no pieces", {}, ""},
      {"only empty pieces", {"", ""}, ""},
      {"pieces in order, an empty one among them", {"<a>", "", "b", "</a>\n"}, "<a>b</a>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / "out.dat";
    write_file(target, "old contents");
    // The views point into c.pieces, which outlives the call.
    write_file_atomically(target, std::vector<std::string_view>(c.pieces.begin(), c.pieces.end()));
    EXPECT_EQ(read_file(target), c.contents);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.dat"});
  }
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
    // The path must stand in quotes in the message, so that a user sees which file failed.
    EXPECT_NE(std::string(error.what()).find("'" + occupied.string() + "'"), std::string::npos) << error.what();
  }
  EXPECT_EQ(read_file(occupied / "inside.txt"), "kept");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});

  // Here the temporary itself cannot be created. The missing folder is not made on the way, as the
  // list of names shows.
  EXPECT_THROW(write_file_atomically(dir / "missing" / "out.dat", "x"), std::system_error);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
}

TEST(AtomicFileWriter, ReplacesTheFileOnlyAtCommit) {
  TempDir dir;
  const fs::path target = dir / "list.json";
  write_file(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  {
    AtomicFileWriter writer(target);
    // An empty write between two others must add nothing and end nothing.
    writer.write("{\"a\": ");
    writer.write("");
    writer.write("1}");
    // Until the commit the old file stands, and the new text is in the temporary beside it.
    EXPECT_EQ(read_file(target), "old");
    // The temporary must share the target's folder, because a rename is atomic only within one
    // file system.
    EXPECT_EQ(writer.temporary_path().parent_path(), dir.path());
    EXPECT_EQ(read_file(writer.temporary_path()), "{\"a\": 1}");
    writer.commit();
    // A second commit has to be harmless: the temporary already bears the target's name.
    writer.commit();
  }
  EXPECT_EQ(read_file(target), "{\"a\": 1}");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"list.json"});
}

TEST(AtomicFileWriter, AWriterGivenUpLeavesTheOldFileAndNoTemporary) {
  struct Case {
    std::string name;
    bool existing;
  };
  const Case cases[] = {{"over an old file", true}, {"a new file", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / "list.json";
    if (c.existing) write_file(target, "old");
    {
      AtomicFileWriter writer(target);
      // Never committed: the end of the block destroys the writer, which has to remove its
      // temporary.
      writer.write(std::string(100000, 'x'));
    }
    EXPECT_EQ(names_in(dir.path()), c.existing ? std::vector<std::string>{"list.json"} : std::vector<std::string>{});
    if (c.existing) {
      EXPECT_EQ(read_file(target), "old");
    }
  }
  TempDir dir;
  // A folder that cannot take the temporary is reported by the constructor, before a caller has
  // produced contents.
  EXPECT_THROW(AtomicFileWriter(dir / "missing" / "list.json"), FileError);
}

TEST(FileIo, ANewFileNeverTakesTheNameOfWhatIsThere) {
  struct Case {
    std::string name;
    std::string in_the_way;  // "file", "folder", "link", "dangling link", or "" for nothing
  };
  // The dangling link is the subtle case: a check that follows links finds no file there, although
  // the name is in use.
  const Case cases[] = {
      {"nothing there", ""},        {"a file of another run", "file"},    {"a folder", "folder"},
      {"a link to a file", "link"}, {"a dangling link", "dangling link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / "out.dat";
    if (c.in_the_way == "file" || c.in_the_way == "link") write_file(dir / "other.dat", "another run's");
    // The rename leaves only the target, so the "file" case has no other.dat; the "link" case
    // keeps it as the file its link names.
    if (c.in_the_way == "file") fs::rename(dir / "other.dat", target);
    if (c.in_the_way == "folder") fs::create_directory(target);
    if (c.in_the_way == "link") fs::create_symlink("other.dat", target);
    if (c.in_the_way == "dangling link") fs::create_symlink("missing.dat", target);
    const std::vector<std::string> before = names_in(dir.path());

    // A name in use is an ordinary outcome, given as false and not as an exception, so that a
    // caller can try another name.
    const bool written = write_new_file_atomically(target, {"new ", "contents"});

    EXPECT_EQ(written, c.in_the_way.empty());
    if (c.in_the_way.empty()) {
      EXPECT_EQ(read_file(target), "new contents");
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.dat"});
      continue;
    }
    // What was there stays as it was, and no temporary is left.
    EXPECT_EQ(names_in(dir.path()), before);
    if (c.in_the_way == "file") EXPECT_EQ(read_file(target), "another run's");
    if (c.in_the_way == "link") EXPECT_EQ(read_file(dir / "other.dat"), "another run's");
    if (c.in_the_way == "link" || c.in_the_way == "dangling link") EXPECT_TRUE(fs::is_symlink(target));
    // Writing through the link would have created the file it names.
    if (c.in_the_way == "dangling link") EXPECT_FALSE(fs::exists(dir / "missing.dat"));
    if (c.in_the_way == "folder") EXPECT_TRUE(fs::is_empty(target));
  }
}

TEST(AtomicFileWriter, ANameTakenMeanwhileLeavesTheTemporaryForAnotherName) {
  TempDir dir;
  {
    // The writer starts while the name is still free; whether it gets the name is decided at
    // commit_new.
    AtomicFileWriter writer(dir / "out.dat", LinkRule::keep);
    writer.write("mine");
    // Another run takes the name while this one writes.
    write_file(dir / "out.dat", "theirs");
    // A refusal keeps the temporary with its contents, so the next name can be tried without
    // writing the text again.
    EXPECT_FALSE(writer.commit_new(dir / "out.dat"));
    EXPECT_EQ(read_file(writer.temporary_path()), "mine");
    EXPECT_TRUE(writer.commit_new(dir / "out (2).dat"));
    // Answers true for the name already won and makes no second file: "out (3).dat" is missing
    // from the list below.
    EXPECT_TRUE(writer.commit_new(dir / "out (3).dat")) << "a later call does nothing";
  }
  EXPECT_EQ(read_file(dir / "out.dat"), "theirs");
  EXPECT_EQ(read_file(dir / "out (2).dat"), "mine");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out (2).dat", "out.dat"}));
  {
    // A writer given up after a refused name removes its temporary.
    AtomicFileWriter writer(dir / "out.dat", LinkRule::keep);
    writer.write("lost");
    EXPECT_FALSE(writer.commit_new(dir / "out.dat"));
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out (2).dat", "out.dat"}));
  // A failure other than a name in use is an error that names the path.
  AtomicFileWriter writer(dir / "out.dat", LinkRule::keep);
  try {
    // A missing folder must not look like a name in use, or a caller trying one name after another
    // would go on without end.
    writer.commit_new(dir / "missing" / "out.dat");
    FAIL() << "a name in a missing folder was taken";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("'" + (dir / "missing" / "out.dat").string() + "'"), std::string::npos);
  }
}

TEST(AtomicFileWriter, OfWritersRacingForOneNameExactlyOneGetsIt) {
  TempDir dir;
  constexpr int WRITERS = 8;
  std::vector<std::thread> threads;
  std::atomic<int> winners{0};
  for (int n = 0; n < WRITERS; ++n) {
    // `n` is captured by value, since the loop changes it while the threads run; the folder and
    // the counter are shared by reference.
    threads.emplace_back([&, n] {
      AtomicFileWriter writer(dir / "out.dat", LinkRule::keep);
      writer.write(std::to_string(n));
      // The check for a free name and the taking of it have to be one step. Were they two, several
      // writers could find the name free and all count as winners.
      if (writer.commit_new(dir / "out.dat")) ++winners;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.dat"});
  // Each writer wrote a single digit, so a size of 1 means the contents of one writer and not a
  // mixture.
  EXPECT_EQ(read_file(dir / "out.dat").size(), 1u);
}

TEST(FileIo, WritesThroughSymbolicLinksAndKeepsThem) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it names, in order
    std::string target;        // the file that must receive the contents, relative to the folder
    std::string old_contents;  // empty: the target does not exist yet
  };
  const Case cases[] = {
      {"absolute link to another folder", {{"config/user-config.yaml", "@/store/user.yaml"}}, "store/user.yaml", "old"},
      {"relative link", {{"config/user-config.yaml", "../store/user.yaml"}}, "store/user.yaml", "old"},
      {"chain of links",
       {{"config/user-config.yaml", "middle.yaml"}, {"config/middle.yaml", "../store/user.yaml"}},
       "store/user.yaml",
       "old"},
      {"dangling link gets its target", {{"config/user-config.yaml", "../store/user.yaml"}}, "store/user.yaml", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "store");
    // Without old contents the file is not created, which leaves the link dangling.
    if (!c.old_contents.empty()) write_file(dir / c.target, c.old_contents);
    for (const auto& [link, names] : c.links) {
      // "@/" stands for the test's folder and makes the link absolute. Both characters are cut,
      // because joining a path that begins with a slash would discard the folder before it.
      const fs::path to = names.starts_with("@") ? dir.path() / names.substr(2) : fs::path(names);
      fs::create_symlink(to, dir / link);
    }

    // Only the first link of a chain is given; the writer has to follow the rest to the real file.
    write_file_atomically(dir / c.links.front().first, "new contents");

    EXPECT_EQ(read_file(dir / c.target), "new contents");
    // A rename onto the link's own name would have put a plain file in its place.
    for (const auto& [link, names] : c.links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(read_file(dir / c.links.front().first), "new contents");
    // No temporary file stays behind in either folder.
    EXPECT_EQ(names_in(dir / "store"), std::vector<std::string>{"user.yaml"});
    for (const std::string& name : names_in(dir / "config")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
}

TEST(FileIo, ALoopOfLinksIsAnError) {
  TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  // The links name each other, so following them must end in an error instead of running on.
  EXPECT_THROW(write_file_atomically(dir / "a", "x"), std::system_error);
  EXPECT_TRUE(fs::is_symlink(dir / "a"));
  EXPECT_TRUE(fs::is_symlink(dir / "b"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a", "b"}));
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
      // Compares the whole text, since std::system_error adds the system's reason to a given
      // message by itself and the reason could easily appear twice.
      EXPECT_STREQ(error.what(), (c.reason + ": '" + c.target.string() + "'").c_str());
      EXPECT_EQ(error.code().message(), c.reason);
    }
  }
  // The same text for any file the system refuses.
  const FileError error(std::make_error_code(std::errc::read_only_file_system), "/out/list.dat");
  EXPECT_STREQ(error.what(), "Read-only file system: '/out/list.dat'");
  EXPECT_EQ(error.code(), std::make_error_code(std::errc::read_only_file_system));
}

// A process id that no process has: the system's limit, one past the largest id it gives.
pid_t ended_process() {
  // std::stol stops at the line end that follows the number.
  const std::string limit = read_file("/proc/sys/kernel/pid_max");
  return static_cast<pid_t>(std::stol(limit));
}

// The name of temporary `n` of process `pid`, as write_file_atomically makes it.
std::string temporary(pid_t pid, int n) { return ".pellix-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp"; }

TEST(FileIo, OnlyTheStaleTemporariesOfEndedProcessesAreRemoved) {
  TempDir dir;
  const pid_t ended = ended_process();
  // Signal 0 sends nothing and only asks whether the process exists. The test makes sense only if
  // this id is unused.
  ASSERT_NE(::kill(ended, 0), 0);
  const std::string dead = std::to_string(ended);
  // The kept names below each miss the pattern in one way or belong to a running process. A number
  // written by std::to_string has no leading zero, sign or space, and 99999999999 exceeds a 32-bit
  // int. Process 1 may belong to another user, in which case asking about it fails with EPERM
  // although it runs.
  const std::vector<std::string> removed = {temporary(ended, 0), temporary(ended, 17)};
  // Names that are not exactly the program's, and files of processes that run.
  std::vector<std::string> kept = {temporary(::getpid(), 5),
                                   temporary(1, 3),
                                   temporary(::getppid(), 2),
                                   temporary(ended, 1) + ".bak",
                                   ".pellix-" + dead + ".tmp",
                                   ".pellix-0" + dead + "-1.tmp",
                                   ".pellix-" + dead + "-01.tmp",
                                   "pellix-" + dead + "-1.tmp",
                                   ".pellix-" + dead + "-1.TMP",
                                   ".pellix--" + dead + "-1.tmp",
                                   ".pellix-" + dead + "-1-2.tmp",
                                   ".pellix-" + dead + "-.tmp",
                                   "x" + temporary(ended, 1),
                                   ".pellix-+" + dead + "-1.tmp",
                                   ".pellix-" + dead + " -1.tmp",
                                   ".pellix-" + dead + "-99999999999.tmp",
                                   "report.txt"};
  for (const std::string& name : removed) write_file(dir / name, "left by a killed run");
  for (const std::string& name : kept) write_file(dir / name, "not ours to remove");
  // A folder, a link, a pipe and a file below the folder with a stale name are left.
  fs::create_directory(dir / temporary(ended, 4));
  write_file(dir / "target", "linked");
  fs::create_symlink(dir / "target", dir / temporary(ended, 6));
  // Opening a pipe for reading normally waits for a writer, so a sweep that opened it that way
  // would hang here.
  ASSERT_EQ(::mkfifo((dir / temporary(ended, 9)).c_str(), 0600), 0);
  fs::create_directory(dir / "sub");
  write_file(dir / "sub" / temporary(ended, 8), "below");
  // A file that a process holds locked is being written, whatever its name says (a process of
  // another machine sharing the folder, say).
  write_file(dir / temporary(ended, 7), "being written");
  // An flock lock belongs to the open file, not to the process, so a second open within this same
  // process meets it as well. That lets the test play the part of another process.
  const int locked = ::open((dir / temporary(ended, 7)).c_str(), O_RDONLY);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  kept.insert(kept.end(),
              {temporary(ended, 4), "target", temporary(ended, 6), temporary(ended, 9), "sub", temporary(ended, 7)});

  // Has to run while the lock is held; closing the descriptor gives the lock up.
  remove_stale_temporaries(dir.path());
  ::close(locked);
  // names_in returns sorted names, so the expected list needs the same order.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(dir.path()), kept);
  // The sweep does not go into folders below the given one.
  EXPECT_EQ(names_in(dir / "sub"), std::vector<std::string>{temporary(ended, 8)});
  EXPECT_EQ(read_file(dir / "target"), "linked");
  remove_stale_temporaries(dir / "missing");  // a folder that is gone is no error
}

TEST(FileIo, AWriteRemovesTheStaleTemporariesOfItsFolderOnly) {
  TempDir dir;
  const pid_t ended = ended_process();
  fs::create_directories(dir / "written");
  fs::create_directories(dir / "other");
  write_file(dir / "written" / temporary(ended, 3), "left by a killed run");
  write_file(dir / "other" / temporary(ended, 3), "left by a killed run");
  // A link to the file: the temporary goes beside the file it names, and so does the sweep.
  fs::create_directories(dir / "links");
  write_file(dir / "links" / temporary(ended, 4), "left by a killed run");
  fs::create_symlink(dir / "written" / "out.dat", dir / "links" / "out.dat");
  // The link lies in "links" and its file in "written", so only the temporary in "written" is
  // swept.
  write_file_atomically(dir / "links" / "out.dat", "new");
  EXPECT_EQ(read_file(dir / "written" / "out.dat"), "new");
  EXPECT_EQ(names_in(dir / "written"), std::vector<std::string>{"out.dat"});
  EXPECT_EQ(names_in(dir / "other"), std::vector<std::string>{temporary(ended, 3)});
  // The folder of the link keeps its stale temporary, since nothing was written there.
  EXPECT_EQ(names_in(dir / "links"), (std::vector<std::string>{temporary(ended, 4), "out.dat"}));
}

TEST(FileIo, AbsolutePathsResolveAgainstTheWorkingFolder) {
  TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // The temporary folder may itself lie behind a link, so the expected paths start from its
  // resolved form.
  const std::string cwd = fs::weakly_canonical(dir.path()).string();
  fs::create_directories("real/inner");
  fs::create_directory_symlink("real", "link");
  EXPECT_EQ(absolute_path(""), cwd);
  // Neither "a" nor "b" exists; what is missing is resolved by its text alone.
  EXPECT_EQ(absolute_path("a/b/.."), cwd + "/a");
  // The link is followed before ".." is applied: link/inner is real/inner, and its parent is real.
  // Shortening the text first would give link/x.dat.
  EXPECT_EQ(absolute_path("link/inner/../x.dat"), cwd + "/real/x.dat");
  EXPECT_EQ(absolute_path("real/"), cwd + "/real");
  EXPECT_EQ(absolute_path(cwd + "/missing/y"), cwd + "/missing/y");
  // The working folder belongs to the whole process and must not stay inside a folder that is
  // about to go.
  fs::current_path(before);
}

TEST(FileIo, WriteAllWritesEveryByteOrSaysWhyNot) {
  TempDir dir;
  const fs::path file = dir / "out.bin";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // 3 << 20 is 3145728 bytes. A single write call may take fewer than it was given, so the rest
  // has to be written in further calls.
  const std::string big(3 << 20, 'x');  // more than one write may take into a pipe or a slow disk
  EXPECT_EQ(write_all(fd, "start "), 0);
  EXPECT_EQ(write_all(fd, big), 0);
  // Nothing to write is a success and must not touch the file.
  EXPECT_EQ(write_all(fd, ""), 0);
  ::close(fd);
  EXPECT_EQ(read_file(file), "start " + big);
  // A failure comes back as the errno value, with 0 for success. The descriptor is closed by now,
  // which gives EBADF.
  EXPECT_EQ(write_all(fd, "after close"), EBADF);
}

}  // namespace
