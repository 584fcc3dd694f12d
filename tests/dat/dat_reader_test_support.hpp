#pragma once
// What the tests of the DAT readers share: the title element names the loader passes, settings
// for reading headers, the readers' fixtures, a quiet header reading, and views of read titles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/constants.hpp"
#include "modules/dat/dat_header.hpp"
#include "modules/dat/dat_pieces.hpp"
#include "modules/dat/title_data.hpp"
#include "test_support.hpp"

namespace dat_reader_test {

// Reads the body of `path` from `offset` on piece by piece, cut wherever `find_end` lets a piece
// end after `piece_size` bytes, handing each piece and whether it is the last to `read`, in order;
// false once `read` refuses one or a piece grows too long.
inline bool read_in_pieces(const std::filesystem::path& path, std::uintmax_t offset, std::size_t piece_size,
                           const PieceCutter::FindEnd& find_end,
                           const std::function<bool(std::string piece, bool last)>& read) {
  PieceCutter cutter(path, offset, piece_size, find_end);
  std::string piece;
  bool last = false;
  while (cutter.next(piece, last))
    if (!read(std::move(piece), last)) return false;
  return !cutter.too_long();
}

inline const std::vector<std::string> TITLE_TAGS = {"game", "machine"};

// The replacement character U+FFFD in UTF-8.
inline const std::string FFFD = "\xEF\xBF\xBD";

inline Config header_config() {
  Config config;
  config.sanitized_characters = SANITIZED_CHARACTERS;
  config.reserved_filenames = RESERVED_FILENAMES;
  config.dat_file_tags = {"Parent-Clone", "Retool",  "Headered", "Headerless",  "Decrypted",
                          "Encrypted",    "Private", "Digital",  "Aftermarket", R"(\d{8}-\d{6})"};
  return config;
}

inline std::filesystem::path fixture(const std::string& name) { return test_support::fixtures_dir() / "dat" / name; }

// The header of `path`, read with header_config(), whatever it prints.
inline Dat read_header(const std::filesystem::path& path) {
  testing::internal::CaptureStderr();
  Dat dat = get_dat_header(path, Dat{}, header_config());
  testing::internal::GetCapturedStderr();
  return dat;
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
