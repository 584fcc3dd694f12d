#pragma once
// A DAT's body cut into pieces that each read on their own, so that worker threads can read
// them at once: the bytes from a place where the format lets a piece end to the next such place.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "modules/dat/xml_stream_internal.hpp"

// Cuts the bytes of a file from `offset` on into pieces of at least `size` bytes. Each piece but
// the last ends at the first place at or after `size` bytes that `find_end` gives; the last runs
// to the end of the file. Raises DatFileError when the file cannot be read.
class PieceCutter {
 public:
  // The first place at or after `from` in `text` where a piece may end, or npos when `text`
  // holds none or ends too soon to tell.
  using FindEnd = std::function<std::size_t(std::string_view text, std::size_t from)>;

  // No piece grows beyond this: a body without a place to end one is read whole instead.
  static constexpr std::size_t MAX_PIECE = 64 * 1024 * 1024;

  // `max_piece`: the longest piece it cuts (tests lower it). `max_line`: the longest line a piece
  // may hold, in a format whose reader refuses a longer one (TextLines' line ends).
  PieceCutter(const std::filesystem::path& file, std::uintmax_t offset, std::size_t size, FindEnd find_end,
              std::size_t max_piece = MAX_PIECE, std::size_t max_line = SIZE_MAX);

  // The next piece in `piece`, `last` telling whether it runs to the end of the file. False when
  // no piece is left, or when a piece would grow beyond the longest or hold a line longer than the
  // longest (too_long() then tells).
  bool next(std::string& piece, bool& last);
  // True when next() stopped at a piece longer than the longest it cuts, or at a line longer than
  // the longest a piece may hold.
  bool too_long() const { return too_long_; }

 private:
  // Reads the next chunk of the file onto the buffer and counts the line it ends in; false at the
  // end of the file.
  bool read_more();

  std::filesystem::path path_;
  File file_;
  std::size_t size_;
  FindEnd find_end_;
  std::size_t max_piece_;
  std::size_t max_line_;
  std::size_t line_ = 0;  // the bytes of the buffer's last line so far
  std::string buffer_;
  std::size_t begin_ = 0;  // where the next piece begins in buffer_
  bool eof_ = false;
  bool done_ = false;
  bool too_long_ = false;
};
