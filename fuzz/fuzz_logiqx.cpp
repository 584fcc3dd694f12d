// Fuzzes the Logiqx readers: format detection and header, the header lines and the streaming
// title reader, which must read every file as the tree reader does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/parse_dat.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_process();
  return 0;
}

namespace {

// Every field of the titles one reading of `path` gives, and its refusal.
std::string reading(const std::filesystem::path& path, bool through_tree) {
  std::string text;
  const TitleSink sink = [&](TitleData&& title) {
    text += title.tag_name + '\x1f' + title.name + '\x1f' + title.description + '\x1f';
    for (const std::string& category : title.categories) text += category + '\x1f';
    for (const auto& [name, value] : title.tag_attribs) text += name + '=' + value + '\x1f';
    for (const FileDetails& file : title.files)
      for (std::string_view key : FileDetails::KEYS) text += *file.field(key) + '\x1f';
    for (const std::string& child : title.unrecognized_children) text += child + '\x1f';
    text += '\n';
  };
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = fuzz_support::write_input(data, size, ".dat");
  static const Config config;
  try {
    const Dat dat = get_dat_header(path, Dat{}, config);
    (void)get_logiqx_header(path);
    if (!dat.end && !dat.is_clrmamepro && reading(path, false) != reading(path, true)) std::abort();
  } catch (const DatFileError&) {
  } catch (const DatReadError&) {
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
