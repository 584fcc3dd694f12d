// Fuzzes the Logiqx readers: format detection and header, the header lines and the streaming
// title reader, which must read every file as the tree reader does, and the reading piece by
// piece, which must read every file whose pieces all read as the whole-file reading does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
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
  std::string text = title.tag_name + '\x1f' + title.name + '\x1f' + title.description + '\x1f';
  for (const std::string& category : title.categories) text += category + '\x1f';
  for (const auto& [name, value] : title.tag_attribs) text += name + '=' + value + '\x1f';
  for (const FileDetails& file : title.files)
    for (std::string_view key : FileDetails::KEYS) text += std::string(file.field(key)) + '\x1f';
  for (const std::string& child : title.unrecognized_children) text += child + '\x1f';
  return text + '\n';
}

// Every field of the titles one reading of `path` gives, and its refusal.
std::string reading(const std::filesystem::path& path, bool through_tree) {
  std::string text;
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  try {
    if (through_tree) {
      read_logiqx_titles_through_tree(path, {"game", "machine"}, sink);
    } else {
      read_logiqx_titles(path, {"game", "machine"}, sink);
    }
  } catch (const DatReadError& error) {
    text += error.what();
  }
  return text;
}

// The titles of `path` read piece by piece, cut wherever a piece may end after `piece_size`
// bytes; nothing when the file has no frame or a piece does not read as a part of the whole.
std::optional<std::string> reading_in_pieces(const std::filesystem::path& path, std::size_t piece_size) {
  const std::vector<std::string> tags{"game", "machine"};
  const DatSource source(path);
  const std::optional<LogiqxFrame> frame = logiqx_frame(source.start(), tags);
  if (!frame) return std::nullopt;
  std::string text;
  const TitleSink sink = [&](TitleData&& title) { text += describe(title); };
  ReadNotes notes;
  PieceCutter cutter(source, frame->prefix.size(), piece_size,
                     [&](std::string_view body, std::size_t from) { return logiqx_piece_end(body, from, tags); });
  std::string piece;
  bool last = false;
  while (cutter.next(piece, last))
    if (!read_logiqx_piece(*frame, piece, last, 0, tags, sink, notes)) return std::nullopt;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = fuzz_support::write_input(data, size, ".dat");
  static const Config config;
  try {
    const Dat dat = get_dat_header(path, Dat{}, config);
    (void)get_logiqx_header(path);
    if (dat.end || dat.is_clrmamepro) return 0;
    const std::string whole = reading(path, false);
    if (whole != reading(path, true)) std::abort();
    const std::optional<std::string> pieces = reading_in_pieces(path, 1 + size % 64);
    if (pieces && *pieces != whole) std::abort();
  } catch (const DatFileError&) {
  } catch (const DatReadError&) {
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
