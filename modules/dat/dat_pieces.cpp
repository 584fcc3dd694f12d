#include "modules/dat/dat_pieces.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace fs = std::filesystem;

namespace {

// How far back a search for a piece's end starts again once more of the file has come: a place
// that the text ended too soon to tell lies this close to its end.
constexpr std::size_t LOOK_BACK = 256;

}  // namespace

PieceCutter::PieceCutter(const fs::path& file, std::uintmax_t offset, std::size_t size, FindEnd find_end,
                         std::size_t max_piece, std::size_t max_line)
    : path_(file),
      file_(open_file(file)),
      size_(std::max<std::size_t>(1, size)),
      find_end_(std::move(find_end)),
      max_piece_(max_piece),
      max_line_(max_line) {
  if (offset > 0 && std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0)
    throw DatFileError(std::string(std::strerror(errno ? errno : EIO)) + ": '" + file.string() + "'");
}

bool PieceCutter::read_more() {
  // What the pieces handed out took goes first, so the buffer holds about one piece and a chunk.
  buffer_.erase(0, begin_);
  begin_ = 0;
  const std::size_t before = buffer_.size();
  if (!append_chunk(file_.get(), buffer_, path_)) return false;
  const std::string_view added = std::string_view(buffer_).substr(before);
  const std::size_t line_end = added.find_last_of("\n\r");
  line_ = line_end == std::string_view::npos ? line_ + added.size() : added.size() - line_end - 1;
  return true;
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
        begin_ += end;
        last = false;
        return true;
      }
      searched = rest.size() > LOOK_BACK ? rest.size() - LOOK_BACK : 0;
    }
    if (eof_) {
      piece.assign(rest);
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
    if (line_ > max_line_) {
      too_long_ = done_ = true;
      return false;
    }
  }
}
