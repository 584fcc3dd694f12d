// Fuzzes the CLRMamePro readers: format detection, the header and the title blocks, and the
// reading piece by piece, which must read every file whose pieces all read as the whole-file
// reading does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat_pieces.hpp"
#include "modules/dat/parse_dat.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_process();
  return 0;
}

namespace {

// One title's every field.
std::string describe(const TitleData& title) {
  std::string text = title.name + '\x1f' + title.description + '\x1f';
  for (const std::string& category : title.categories) text += category + '\x1f';
  for (const FileDetails& file : title.files)
    for (std::string_view key : FileDetails::KEYS) text += std::string(file.field(key)) + '\x1f';
  return text + '\n';
}

// The titles of `path` read piece by piece, cut wherever a piece may end after `piece_size`
// bytes; nothing when the file has no body or a piece does not read as a part of the whole.
std::optional<std::string> reading_in_pieces(const std::filesystem::path& path, const Dat& dat,
                                             std::size_t piece_size) {
  const DatSource source(path);
  const std::optional<ClrMameProBody> body = clrmamepro_body(source);
  if (!body) return std::nullopt;
  std::string text;
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  ReadNotes notes;
  PieceCutter cutter(source, body->offset, piece_size, clrmamepro_piece_end, PieceCutter::MAX_PIECE, SIZE_MAX,
                     body->line);
  std::string piece;
  bool last = false;
  while (cutter.next(piece, last))
    if (!read_clrmamepro_piece(std::move(piece), cutter.line(), dat, sink, notes)) return std::nullopt;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = fuzz_support::write_input(data, size, ".dat");
  static const Config config;
  try {
    Dat dat = get_dat_header(path, Dat{}, config);
    // Whatever the detection said, the block reader must cope with the same bytes.
    dat.clrmamepro_category = "Games";
    std::string whole;
    try {
      for (const TitleData& title : get_clrmamepro_titles(path, dat)) whole += describe(title);
    } catch (const DatReadError&) {
      whole = "refused";
    }
    const std::optional<std::string> pieces = reading_in_pieces(path, dat, 1 + size % 64);
    if (pieces && *pieces != whole) std::abort();
  } catch (const DatFileError&) {
  } catch (const DatReadError&) {
    // A file cut short inside its header or a block is refused, as a Logiqx one is.
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
