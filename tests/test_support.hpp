#pragma once
// Helpers shared by the tests: temporary folders, file reading and writing, running the built
// program, the folder of real DATs (which may be absent), and the checks of golden files and of
// written XML.

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// How many times a wall limit of the bounded-work checks stretches in this build: the sanitized
// debug build runs some thirty times slower than the optimised one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int SLOWDOWN = 40;
#else
inline constexpr int SLOWDOWN = 1;
#endif

// True in a build whose sanitizer keeps shadow memory, which takes terabytes of address space:
// no limit of the address space leaves it room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SHADOW_MEMORY = true;
#else
inline constexpr bool SHADOW_MEMORY = false;
#endif

// True in a build whose sanitizer starts a thread of its own as the process ends (LeakSanitizer
// does), which a limit of processes refuses: the sanitizer then ends the process with a signal.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool THREAD_AT_EXIT = true;
#else
inline constexpr bool THREAD_AT_EXIT = false;
#endif

// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// What a finished command left behind.
struct CommandResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  long peak_kib = 0;  // the most memory the command held at once (its peak resident size), in KiB
  bool hung = false;  // it outlasted its ChildLimits::hang_seconds and was killed
  // Why the command could not be started as ChildLimits asked (it never ran then), or empty.
  std::string not_started;
};

// What a command is held to: limits set before its program starts, and how long it may run
// before it counts as hung (a guard against a hang, which would hold up the whole suite, not a
// check of speed).
struct ChildLimits {
  unsigned long address_space_kib = 0;  // RLIMIT_AS; 0 leaves it as it is
  unsigned long processes = 0;          // RLIMIT_NPROC, which threads count against; 0 leaves it
  // Runs it as the unprivileged user 65534 when this process runs as root, for whom the limit
  // of processes does not bind; it can then write only where that user may.
  bool unprivileged = false;
  int hang_seconds = 0;  // 0: waited for however long it takes
};

// Runs `args` (args[0] is the program) in `working_dir`, feeding `input` on standard input.
CommandResult run_command(const std::vector<std::string>& args, const std::filesystem::path& working_dir,
                          const std::string& input = "", const ChildLimits& limits = {});

// Runs the test `name` of this test program alone in a process of its own, held to `limits`:
// for a test that sets limits of its own, which would stay with any test after it, or that
// needs a process with no threads made yet. A DISABLED_ test runs too.
CommandResult run_test_alone(const std::string& name, const ChildLimits& limits = {});
// Expects the run of run_test_alone to have passed its one test, and fails the calling test
// with its output otherwise; marks the calling test skipped when the run could not be started
// as asked or its test skipped itself.
void expect_passed_alone(const CommandResult& result);

// The address space this process holds now, in KiB.
unsigned long address_space_kib();

// The built pellix binary.
std::filesystem::path pellix_binary();
// The built generator of synthetic DATs (bench/gen_dat.cpp).
std::filesystem::path gen_dat_binary();
// The source tree's fixtures folder (tests/fixtures).
std::filesystem::path fixtures_dir();
// The source tree's root.
std::filesystem::path source_dir();
// The folder of real DATs, or an empty path when it is absent.
std::filesystem::path shared_dats_dir();

// The bytes of the file at `path` (read_whole_file); raises FileReadError when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& contents);

// The first executable named `name` in the folders of PATH, or an empty path.
std::filesystem::path find_program(const std::string& name);

// What namespace-aware XML readers find wrong with the file `file`, empty when they accept it:
// xmllint's messages (any message counts: xmllint reports namespace errors with status 0) and
// those of Python's ElementTree. A reader that is not installed is named in `missing` instead.
std::string strict_xml_problems(const std::filesystem::path& file, std::vector<std::string>& missing);
// Expects the file `file` to be XML that every strict reader accepts (strict_xml_problems), and
// fails the test with their messages otherwise. A reader that is not installed marks the test
// skipped, with a message naming it, so that a check not done never passes as done.
void expect_strict_xml(const std::filesystem::path& file);

// Expects `actual` to equal the golden file `golden` byte for byte, and fails the test with a
// unified diff from the golden file to `actual` otherwise. With PELLIX_UPDATE_GOLDEN set in the
// environment it writes `actual` to the golden file instead.
void expect_same_as_golden(const std::string& actual, const std::filesystem::path& golden);
// A unified diff from `expected` to `actual` (diff -u), named `label`; empty when they are equal.
std::string unified_diff(const std::string& expected, const std::string& actual, const std::string& label);

// Console text with the line breaks that the printer's wrapping put in (a line break, any colour
// codes and the indentation of the next line) turned back into single spaces, so that a long
// message can be found whole.
std::string unwrapped(const std::string& console);

// A program folder in `dir`: a copy of the pellix binary and config/internal-config.json, so a
// test can run the program with settings files of its own.
std::filesystem::path make_program_folder(const std::filesystem::path& dir);

}  // namespace test_support
