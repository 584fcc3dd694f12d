#include "modules/dat/dat_pieces.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.hpp"

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

namespace {

// Pieces may end before each '|'.
std::size_t before_bar(std::string_view text, std::size_t from) { return text.find('|', from); }

struct Cut {
  std::vector<std::string> pieces;
  std::vector<bool> last;
  bool too_long = false;
};

Cut cut(const fs::path& path, std::uintmax_t offset, std::size_t size, std::size_t max_piece = PieceCutter::MAX_PIECE,
        std::size_t max_line = SIZE_MAX) {
  const DatSource source(path);
  PieceCutter cutter(source, offset, size, before_bar, max_piece, max_line);
  Cut result;
  std::string piece;
  bool last = false;
  while (cutter.next(piece, last)) {
    result.pieces.push_back(piece);
    result.last.push_back(last);
  }
  result.too_long = cutter.too_long();
  return result;
}

TEST(PieceCutter, PiecesRunFromTheOffsetToTheEndInOrder) {
  TempDir dir;
  write_file(dir / "in", "head:ab|c|defg|h|ij");
  const Cut pieces = cut(dir / "in", 5, 2);
  EXPECT_EQ(pieces.pieces, (std::vector<std::string>{"ab", "|c", "|defg", "|h", "|ij"}));
  EXPECT_EQ(pieces.last, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(cut(dir / "in", 5, 3).pieces, (std::vector<std::string>{"ab|c", "|defg", "|h|ij"}));
  EXPECT_FALSE(pieces.too_long);
  // A body that holds no place to end a piece after the first bytes is one piece.
  EXPECT_EQ(cut(dir / "in", 5, 100).pieces, std::vector<std::string>{"ab|c|defg|h|ij"});
  // An empty body gives one empty last piece.
  EXPECT_EQ(cut(dir / "in", 19, 2).pieces, std::vector<std::string>{""});
}

TEST(PieceCutter, APlaceFoundOnlyOnceMoreOfTheFileComesIsFound) {
  // The file is read a chunk at a time; a search that meets the end of what has come looks
  // again there once more has come, so the pieces are the same as if it had all come at once.
  TempDir dir;
  std::string text;
  for (int n = 0; n < 40; ++n) text += std::string(30'000, 'x') + "|";
  write_file(dir / "in", text);
  const Cut pieces = cut(dir / "in", 0, 50'000);
  std::string joined;
  for (const std::string& piece : pieces.pieces) joined += piece;
  EXPECT_EQ(joined, text);
  ASSERT_GT(pieces.pieces.size(), 10u);
  for (std::size_t n = 1; n + 1 < pieces.pieces.size(); ++n) EXPECT_EQ(pieces.pieces[n].size(), 60'002u) << n;
}

TEST(PieceCutter, APieceThatGrowsTooLongStopsTheCutting) {
  TempDir dir;
  write_file(dir / "in", "ab|" + std::string(300'000, 'x') + "|c");
  const Cut pieces = cut(dir / "in", 0, 1, 100'000);
  EXPECT_EQ(pieces.pieces, std::vector<std::string>{"ab"});
  EXPECT_TRUE(pieces.too_long);
}

TEST(PieceCutter, ALineLongerThanAPieceMayHoldStopsTheCutting) {
  // Where the reader refuses a long line, the cutter holds no more of it than that: the whole
  // file's reading refuses it without holding it either.
  TempDir dir;
  write_file(dir / "in", "ab|" + std::string(300'000, 'x') + "|c");
  const Cut pieces = cut(dir / "in", 0, 1, PieceCutter::MAX_PIECE, 100'000);
  EXPECT_TRUE(pieces.too_long);
  // Lines of that length or less, whichever line ends end them, are cut as ever.
  std::string lines;
  for (const char* end : {"\n", "\r\n", "\r", "\n"}) lines += std::string(99'999, 'x') + end + "|";
  write_file(dir / "in", lines);
  const Cut cut_lines = cut(dir / "in", 0, 1, PieceCutter::MAX_PIECE, 100'000);
  EXPECT_FALSE(cut_lines.too_long);
  std::string joined;
  for (const std::string& piece : cut_lines.pieces) joined += piece;
  EXPECT_EQ(joined, lines);
}

}  // namespace
