#pragma once
// What the tests of the DAT readers share: the title element names the loader passes, settings
// for reading headers, the readers' fixtures, a quiet header reading, and views of read titles.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_capture.hpp"
#include "modules/config/config.hpp"
#include "modules/constants.hpp"
#include "modules/dat/dat_header.hpp"
#include "modules/dat/dat_pieces.hpp"
#include "modules/dat/title_data.hpp"
#include "test_support.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLIX_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELLIX_TEST_SANITIZED 1
#endif
#endif

namespace dat_reader_test {

// True where a sanitizer manages memory, so that a limit on the process's memory says nothing of
// what the code under test holds.
inline constexpr bool SANITIZED =
#ifdef PELLIX_TEST_SANITIZED
    true;
#else
    false;
#endif

// What a child of run_within_memory ended with when `body` ran out of memory.
inline constexpr int OUT_OF_MEMORY = 90;

// Runs `body` in a child process whose data may grow by at most `allowance` bytes beyond what
// this process holds, and returns the child's exit status: what `body` returns, OUT_OF_MEMORY
// when it runs out of memory, 91 for any other exception, 128 plus the signal that ended it.
inline int run_within_memory(std::size_t allowance, const std::function<int()>& body) {
  std::size_t held_kib = 0;
  {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmData:")) held_kib = std::stoul(line.substr(7));
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const rlimit limit{held_kib * 1024 + allowance, held_kib * 1024 + allowance};
    int code = 91;
    if (::setrlimit(RLIMIT_DATA, &limit) == 0) {
      try {
        code = body();
      } catch (const std::bad_alloc&) {
        code = OUT_OF_MEMORY;
      } catch (...) {
        code = 91;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes `head`, then `hole` zero bytes that the file system keeps as a hole (no disk is used),
// then `tail`, to `path`.
inline void write_sparse(const std::filesystem::path& path, const std::string& head, std::uintmax_t hole,
                         const std::string& tail) {
  test_support::write_file(path, head);
  std::filesystem::resize_file(path, head.size() + hole);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << tail;
}

// The size of the runs of NUL bytes that the memory tests put in a DAT: a gibibyte, the shape of
// a file made at its full size and only partly downloaded.
inline constexpr std::uintmax_t GIBIBYTE = 1ull << 30;

// Reads the body of `source` from `offset` (in line `first_line`) on piece by piece, cut wherever
// `find_end` lets a piece end after `piece_size` bytes, handing each piece, whether it is the last
// and the line it begins in (lines counted by `line_ends`) to `read`, in order; false once `read`
// refuses one or a piece grows too long.
inline bool read_in_pieces(const DatSource& source, std::uintmax_t offset, long first_line, std::size_t piece_size,
                           const PieceCutter::FindEnd& find_end, PieceCutter::LineEnds line_ends,
                           const std::function<bool(std::string piece, bool last, long line)>& read) {
  PieceCutter cutter(source, offset, piece_size, find_end, PieceCutter::MAX_PIECE, SIZE_MAX, first_line, line_ends);
  std::string piece;
  bool last = false;
  while (cutter.next(piece, last))
    if (!read(std::move(piece), last, cutter.line())) return false;
  return !cutter.too_long();
}

inline const std::vector<std::string> TITLE_TAGS = {"game", "machine"};

// A reading whose warnings a test checks.
struct WarnedReading {
  std::string label;
  std::string body;                  // what the file holds after its header, which ends at line 3
  std::vector<std::string> names;    // of the titles read
  std::vector<std::string> console;  // lines the console holds
  std::string before_root = "";      // a document type, say
};

// Checks that `console` holds each of `lines`, wherever the console wrapped them.
inline void expect_console_lines(const std::string& console, const std::vector<std::string>& lines) {
  const std::string flat = test_support::flat(console);
  for (const std::string& line : lines) EXPECT_NE(flat.find(test_support::flat(line)), std::string::npos) << console;
}

// The replacement character U+FFFD in UTF-8.
inline const std::string FFFD = "\xEF\xBF\xBD";

// The DAT-file tags of the program data that ships with the program (config/internal-config.json),
// so that the tests take out of a search name just what the program does.
inline const std::vector<std::string>& shipped_dat_file_tags() {
  static const std::vector<std::string> tags =
      nlohmann::ordered_json::parse(
          test_support::read_file(test_support::source_dir() / "config" / "internal-config.json"))
          .at("datFileTags")
          .get<std::vector<std::string>>();
  return tags;
}

// Settings for reading headers: the program's own characters, reserved names and DAT-file tags.
inline Config header_config() {
  Config config;
  config.sanitized_characters = SANITIZED_CHARACTERS;
  config.reserved_filenames = RESERVED_FILENAMES;
  config.dat_file_tags = shipped_dat_file_tags();
  return config;
}

inline std::filesystem::path fixture(const std::string& name) { return test_support::fixtures_dir() / "dat" / name; }

// The header of `path`, read with header_config(), whatever it prints; what get_dat_header throws
// passes on.
inline Dat read_header(const std::filesystem::path& path) {
  testing::internal::CaptureStderr();
  try {
    Dat dat = get_dat_header(path, Dat{}, header_config());
    testing::internal::GetCapturedStderr();
    return dat;
  } catch (...) {
    testing::internal::GetCapturedStderr();
    throw;
  }
}

// A small Logiqx file around the given header lines.
inline std::string logiqx_with_header(const std::string& header_lines) {
  return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n" + header_lines +
         "\t</header>\n\t<game name=\"A (USA)\">\n\t\t<rom name=\"a.bin\" size=\"1\" crc=\"01234567\"/>\n"
         "\t</game>\n</datafile>\n";
}

inline std::vector<std::string> names_of(const std::vector<TitleData>& titles) {
  std::vector<std::string> names;
  for (const auto& title : titles) names.push_back(title.name);
  return names;
}

inline const TitleData& title_named(const std::vector<TitleData>& titles, const std::string& name) {
  auto found = std::find_if(titles.begin(), titles.end(), [&](const TitleData& t) { return t.name == name; });
  if (found == titles.end()) throw std::runtime_error("no title " + name);
  return *found;
}

}  // namespace dat_reader_test
