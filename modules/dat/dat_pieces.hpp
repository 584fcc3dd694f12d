#pragma once
// A DAT's body cut into pieces that each read on their own, so that worker threads can read
// them at once: the bytes from a place where the format lets a piece end to the next such place.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "modules/dat/dat_source.hpp"
#include "modules/dat/xml_stream_internal.hpp"

// Cuts the bytes of a file from `offset` on into pieces of at least `size` bytes. Each piece but
// the last ends at the first place at or after `size` bytes that `find_end` gives; the last runs
// to the end of the file. Counts the lines, so that each piece knows where it begins. Raises
// DatFileError when the file cannot be read.
class PieceCutter {
 public:
  // The first place at or after `from` in `text` where a piece may end, or npos when `text`
  // holds none or ends too soon to tell.
  using FindEnd = std::function<std::size_t(std::string_view text, std::size_t from)>;

  // No piece grows beyond this: a body without a place to end one is read whole instead.
  static constexpr std::size_t MAX_PIECE = 64 * 1024 * 1024;

  // How lines are counted: by their line feeds, as an XML reader counts them, or as TextLines
  // does, where a lone carriage return ends a line too.
  enum class LineEnds { line_feeds, text_lines };

  // The pieces of `source` from `offset` on, which lies in line `first_line`. `max_piece`: the
  // longest piece it cuts (tests lower it). `max_line`: the longest line a piece may hold, in a
  // format whose reader refuses a longer one (TextLines' line ends).
  PieceCutter(const DatSource& source, std::uintmax_t offset, std::size_t size, FindEnd find_end,
              std::size_t max_piece = MAX_PIECE, std::size_t max_line = SIZE_MAX, long first_line = 1,
              LineEnds line_ends = LineEnds::text_lines);

  // The next piece in `piece`, `last` telling whether it runs to the end of the file. False when
  // no piece is left, or when a piece would grow beyond the longest or hold a line longer than the
  // longest (too_long() then tells).
  bool next(std::string& piece, bool& last);
  // The line in which the piece next() gave last begins.
  long line() const { return line_; }
  // True when next() stopped at a piece longer than the longest it cuts, or at a line longer than
  // the longest a piece may hold.
  bool too_long() const { return too_long_; }

 private:
  // Reads the next chunk of the file onto the buffer and counts the line it ends in; false at the
  // end of the file.
  bool read_more();

  // Counts the lines that `piece`, the next piece handed out, ends.
  void count_lines(std::string_view piece);

  const DatSource& source_;
  std::uintmax_t next_read_;  // where the next chunk is read from
  std::size_t size_;
  FindEnd find_end_;
  std::size_t max_piece_;
  std::size_t max_line_;
  LineEnds line_ends_;
  long line_;                  // where the piece handed out last begins
  long next_line_;             // where the next piece begins
  bool after_cr_ = false;      // the piece handed out last ends in a carriage return
  std::size_t last_line_ = 0;  // the bytes of the buffer's last line so far
  std::string buffer_;
  std::size_t begin_ = 0;  // where the next piece begins in buffer_
  bool eof_ = false;
  bool done_ = false;
  bool too_long_ = false;
};
