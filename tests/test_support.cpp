/*
 * Shared helpers for the tests: temporary folders, child processes, file comparison and paths
 * fixed at build time. Most of the checks rest on run_command, which forks a program, feeds and
 * drains its pipes and returns its output, status and peak memory. The XML check, the diff and the
 * isolated rerun of a single test are built on it. A tool that is not installed leads to a skip or
 * a plain note, not to a failure.
 */
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "modules/base/file_io.hpp"

namespace fs = std::filesystem;

namespace test_support {

// Looks through PATH in order, as a shell does, and returns an empty path when nothing is found.
// Callers have to test for that, because run_command does no search of its own.
fs::path find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    // Folders usually carry the execute bit too, so access() alone would accept a folder of the
    // same name.
    if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
  }
  return {};
}

// Runs two independent parsers and returns their complaints, empty when neither has one. Parsers
// that are not installed are added to missing, so the caller can tell a passed check from one that
// was not made.
std::string strict_xml_problems(const fs::path& file, std::vector<std::string>& missing) {
  std::string problems;
  // A bare file name has no parent, and changing to an empty path fails, so the current folder
  // takes its place.
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (const fs::path xmllint = find_program("xmllint"); xmllint.empty()) {
    missing.push_back("xmllint");
  } else {
    const CommandResult lint = run_command({xmllint.string(), "--noout", "--nonet", file.string()}, folder);
    // xmllint can print warnings and still end with 0, so any text on standard error counts as a
    // problem.
    if (lint.status != 0 || !lint.err.empty()) problems += "xmllint: " + lint.err + "\n";
  }
  // The system's own interpreter starts at once, where a version manager's stand-in in PATH
  // may take seconds.
  const fs::path python = fs::exists("/usr/bin/python3") ? fs::path("/usr/bin/python3") : find_program("python3");
  if (python.empty()) {
    missing.push_back("python3");
  } else {
    const CommandResult parse = run_command(
        {python.string(), "-c", "import sys, xml.etree.ElementTree as tree; tree.parse(sys.argv[1])", file.string()},
        folder);
    if (parse.status != 0) problems += "ElementTree: " + parse.err + "\n";
  }
  return problems;
}

void expect_strict_xml(const fs::path& file) {
  std::vector<std::string> missing;
  const std::string problems = strict_xml_problems(file, missing);
  // A broken DAT of many megabytes can draw as many messages: the first ones tell what is wrong.
  EXPECT_EQ(problems.substr(0, 4000), "") << file;
  if (missing.empty()) return;
  std::string names;
  for (const std::string& reader : missing) names += (names.empty() ? "" : ", ") + reader;
  // The skip comes after the comparison, so a problem found by the other parser is still reported.
  // It returns from this helper only; the calling test carries on.
  GTEST_SKIP() << "not installed, so " << file.filename() << " was not checked by it: " << names;
}

void expect_same_as_golden(const std::string& actual, const fs::path& golden) {
  // Any value of the variable switches to writing, and nothing is compared in that mode.
  if (std::getenv("PELLIX_UPDATE_GOLDEN")) {
    write_file(golden, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; PELLIX_UPDATE_GOLDEN=1 writes it";
  const std::string expected = read_file(golden);
  if (actual == expected) return;
  ADD_FAILURE() << "differs from " << golden << ":\n" << unified_diff(expected, actual, golden.filename().string());
}

// The status of diff is ignored on purpose: it ends with 1 whenever the files differ, which is the
// expected case here.
std::string unified_diff(const std::string& expected, const std::string& actual, const std::string& label) {
  if (expected == actual) return "";
  const fs::path diff = find_program("diff");
  if (diff.empty()) return "(no diff program to show the difference)\n";
  TempDir dir;
  write_file(dir / "expected", expected);
  write_file(dir / "actual", actual);
  const CommandResult result =
      run_command({diff.string(), "-u", "--label", label, "--label", "actual", "expected", "actual"}, dir.path());
  return result.out;
}

// The process id keeps parallel test programs apart and the counter keeps folders within one
// process apart. The random part helps against leftovers from an earlier process with the same id.
TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("pellix-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                                     std::to_string(device() % 100000));
    // Returns false when the folder already exists, and the next attempt then uses a new name; a
    // folder is never shared.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// The status and the start of the message with which a child that can't be held to its limits
// ends before it runs its program.
constexpr int NOT_STARTED_STATUS = 125;
// The child's program may itself end with 125, so run_command looks for this text as well before
// it reports that nothing was started.
constexpr const char* NOT_STARTED_MARK = "not started: ";

// Ends a forked child that could not be held to its limits, saying why on standard error.
[[noreturn]] void refuse_start(const char* what) {
  const std::string text = std::string(NOT_STARTED_MARK) + what + ": " + std::strerror(errno) + "\n";
  [[maybe_unused]] const ssize_t written = write(2, text.data(), text.size());
  // Leaves without running exit handlers or flushing stream buffers copied from the parent, which
  // would otherwise print the test's pending output twice.
  _exit(NOT_STARTED_STATUS);
}

// In a forked child: holds it to `limits` (only calls that are safe after a fork).
void apply_limits(const ChildLimits& limits) {
  constexpr uid_t UNPRIVILEGED = 65534;
  if (limits.unprivileged && geteuid() == 0) {
    // Groups go first and the user last: once the user id is given up, the process may no longer
    // change its groups.
    if (setgroups(0, nullptr) != 0) refuse_start("setgroups");
    if (setgid(UNPRIVILEGED) != 0) refuse_start("setgid");
    if (setuid(UNPRIVILEGED) != 0) refuse_start("setuid");
  }
  if (limits.processes > 0) {
    // Set after the change of user, since the system counts processes per user. The soft and hard
    // limits are equal, so an unprivileged child cannot raise its own limit again.
    const rlimit limit{limits.processes, limits.processes};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) refuse_start("setrlimit(RLIMIT_NPROC)");
  }
  if (limits.address_space_kib > 0) {
    const rlimit limit{limits.address_space_kib * 1024, limits.address_space_kib * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) refuse_start("setrlimit(RLIMIT_AS)");
  }
}

}  // namespace

// Runs args[0] in working_dir and returns once both its outputs are closed and it has ended. args
// must not be empty, and its first entry must be a path, because execv does not search PATH; a
// relative one is resolved after the change of folder.
CommandResult run_command(const std::vector<std::string>& args, const fs::path& working_dir, const std::string& input,
                          const ChildLimits& limits) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep the write end of its own input pipe, or it would never see the end
    // of its input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (chdir(working_dir.c_str()) != 0) _exit(127);
    // Comes after the pipes are in place, so that a refusal reaches the parent through standard
    // error.
    apply_limits(limits);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.hang_seconds);
  // The parent gives up the child's ends; with its own copies of the write ends open, reading
  // would never reach the end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Feed the input and drain both outputs together so no pipe fills up and blocks the child.
  CommandResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A ready pipe may have room for only part of the input. A blocking write would then wait for
    // a child that is itself waiting for its output to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int count = 0;
    if (out_open) fds[count++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[count++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[count++] = {in_fd, POLLOUT, 0};
    // A wait of -1 has no time limit. It is used when hang_seconds is 0 and again after the kill,
    // so the child is killed only once.
    int wait_ms = -1;
    if (limits.hang_seconds > 0 && !result.hung) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Held at 0 because poll takes a negative time as endless: 250 ms past the deadline would
      // otherwise become -250 and wait for ever.
      wait_ms = static_cast<int>(std::max<long long>(0, left.count()));
    }
    const int ready = poll(fds, count, wait_ms);
    if (ready < 0) break;
    if (ready == 0) {
      // Killed, its pipes close and the loop ends.
      kill(pid, SIGKILL);
      result.hung = true;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        // Continues where the last write stopped: if 65536 of 100000 bytes were taken, the next
        // call offers the remaining 34464.
        ssize_t n = write(in_fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n <= 0) {
        close(fds[i].fd);
        (fds[i].fd == out_pipe[0] ? out_open : err_open) = false;
      } else {
        (fds[i].fd == out_pipe[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peak_kib = usage.ru_maxrss;
  // A child ended by a signal gets 128 plus the signal's number, as in a shell, so a killed one
  // reports 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (result.status == NOT_STARTED_STATUS && result.err.starts_with(NOT_STARTED_MARK)) result.not_started = result.err;
  return result;
}

// Starts this same test program again with a filter for one test, so a crash, a hang or a memory
// limit affects only the child. Disabled tests are included, which lets a test be kept out of
// normal runs and used only this way.
CommandResult run_test_alone(const std::string& name, const ChildLimits& limits) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return run_command({self.string(), "--gtest_filter=" + name, "--gtest_also_run_disabled_tests"},
                     fs::temp_directory_path(), "", limits);
}

void expect_passed_alone(const CommandResult& result) {
  if (!result.not_started.empty()) GTEST_SKIP() << result.not_started;
  ASSERT_FALSE(result.hung) << "the test hung and was killed:\n" << result.out << result.err;
  // GoogleTest ends with 0 for a skipped test too, so the skip is read from the output and passed
  // on.
  if (result.status == 0 && result.out.find("[  SKIPPED ] 1 test") != std::string::npos) {
    GTEST_SKIP() << result.out;
  }
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // A filter that matches no test also ends with 0; asking for the line about one passed test
  // catches a misspelt name.
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out << result.err;
}

unsigned long address_space_kib() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  // The first number in statm is the total size in pages: 2560 pages of 4096 bytes give 10240 KiB.
  return pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) / 1024;
}

fs::path pellix_binary() { return PELLIX_BINARY; }
fs::path gen_dat_binary() { return PELLIX_GEN_DAT_BINARY; }
fs::path fixtures_dir() { return PELLIX_FIXTURES_DIR; }
fs::path source_dir() { return PELLIX_SOURCE_DIR; }

// Returns an empty path when the folder is not there, so a caller can tell that the shared data is
// absent.
fs::path shared_dats_dir() {
  fs::path dir = fs::path(PELLIX_SHARED_DATA_DIR) / "dats";
  std::error_code ignored;
  return fs::is_directory(dir, ignored) ? dir : fs::path();
}

std::string read_file(const fs::path& path) { return read_whole_file(path); }

void write_file(const fs::path& path, const std::string& contents) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Joins lines that the console wrapped, so a test can search for a whole sentence. A newline
// followed by indentation becomes one space: "missing\n   file" turns into "missing file". Colour
// codes and the section bar between the newline and the indentation are dropped with it.
std::string unwrapped(const std::string& console) {
  std::string out;
  out.reserve(console.size());
  for (std::size_t n = 0; n < console.size(); ++n) {
    if (console[n] != '\n') {
      out += console[n];
      continue;
    }
    std::size_t next = n + 1;
    while (console.compare(next, 2, "\x1b[") == 0) {  // colour codes: ESC [ digits ; ... m
      std::size_t end = next + 2;
      while (end < console.size() && (std::isdigit(static_cast<unsigned char>(console[end])) || console[end] == ';'))
        ++end;
      if (end >= console.size() || console[end] != 'm') break;
      next = end + 1;
    }
    if (console.compare(next, 4, "\u2502 ") == 0) next += 4;  // the section bar
    std::size_t spaces = next;
    while (spaces < console.size() && console[spaces] == ' ') ++spaces;
    // Without indentation the newline is real. The position is not moved on, so any colour codes
    // or bar after it are copied as they stand.
    if (spaces == next) {
      out += '\n';
      continue;
    }
    out += ' ';
    // One less than the next character to read, because the loop adds one itself.
    n = spaces - 1;
  }
  return out;
}

// Sets up a separate copy of the program with its internal configuration and returns the path of
// the copied binary, which is what run_command needs as its first argument.
fs::path make_program_folder(const fs::path& dir) {
  fs::create_directories(dir / "config");
  fs::copy_file(pellix_binary(), dir / "pellix", fs::copy_options::overwrite_existing);
  fs::copy_file(source_dir() / "config" / "internal-config.json", dir / "config" / "internal-config.json",
                fs::copy_options::overwrite_existing);
  return dir / "pellix";
}

}  // namespace test_support
