#include "modules/dat/dat_pieces.hpp"

#include <algorithm>
#include <utility>

namespace {

// How far back a search for a piece's end starts again once more of the file has come: a place
// that the text ended too soon to tell lies this close to its end.
constexpr std::size_t LOOK_BACK = 256;

}  // namespace

PieceCutter::PieceCutter(const DatSource& source, std::uintmax_t offset, std::size_t size, FindEnd find_end,
                         std::size_t max_piece, std::size_t max_line, long first_line, LineEnds line_ends)
    : source_(source),
      next_read_(offset),
      size_(std::max<std::size_t>(1, size)),
      find_end_(std::move(find_end)),
      max_piece_(max_piece),
      max_line_(max_line),
      line_ends_(line_ends),
      line_(first_line),
      next_line_(first_line) {}

bool PieceCutter::read_more() {
  // What the pieces handed out took goes first, so the buffer holds about one piece and a chunk.
  buffer_.erase(0, begin_);
  begin_ = 0;
  const std::size_t before = buffer_.size();
  buffer_.resize(before + CHUNK_SIZE);
  const std::size_t count = source_.read(next_read_, buffer_.data() + before, CHUNK_SIZE);
  buffer_.resize(before + count);
  next_read_ += count;
  if (count == 0) return false;
  const std::string_view added = std::string_view(buffer_).substr(before);
  const std::size_t line_end = added.find_last_of("\n\r");
  last_line_ = line_end == std::string_view::npos ? last_line_ + added.size() : added.size() - line_end - 1;
  return true;
}

void PieceCutter::count_lines(std::string_view piece) {
  line_ = next_line_;
  for (std::size_t at = 0; at < piece.size(); ++at) {
    const char c = piece[at];
    if (c == '\n') {
      if (!after_cr_ || line_ends_ == LineEnds::line_feeds) ++next_line_;
      after_cr_ = false;
    } else if (c == '\r') {
      if (line_ends_ == LineEnds::text_lines) ++next_line_;
      after_cr_ = true;
    } else {
      after_cr_ = false;
    }
  }
}

bool PieceCutter::next(std::string& piece, bool& last) {
  if (done_) return false;
  std::size_t searched = 0;  // where the search goes on, from the piece's start
  while (true) {
    const std::string_view rest = std::string_view(buffer_).substr(begin_);
    if (rest.size() > size_) {
      const std::size_t end = find_end_(rest, std::max(size_, searched));
      if (end != std::string_view::npos) {
        piece.assign(rest.substr(0, end));
        count_lines(piece);
        begin_ += end;
        last = false;
        return true;
      }
      searched = rest.size() > LOOK_BACK ? rest.size() - LOOK_BACK : 0;
    }
    if (eof_) {
      piece.assign(rest);
      count_lines(piece);
      buffer_.clear();
      begin_ = 0;
      last = true;
      done_ = true;
      return true;
    }
    if (rest.size() > max_piece_) {
      too_long_ = done_ = true;
      return false;
    }
    if (!read_more()) eof_ = true;
    if (last_line_ > max_line_) {
      too_long_ = done_ = true;
      return false;
    }
  }
}
