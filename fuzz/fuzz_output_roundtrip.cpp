// Fuzzes the output writer's round trip: a DAT is read (either format), its titles are written
// as a Logiqx DAT, and the written DAT must be well-formed XML (namespaces included) from which
// the Logiqx reader reads the same titles.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/output.hpp"
#include "modules/quick_lookup.hpp"

namespace {

// A title record that carries what the reader gave, as the writer writes it.
DatNodePtr record_of(const TitleData& title) {
  DatNodePtr record = make_dat_node();
  record->full_name = title.name;
  record->full_name_original = title.name;
  record->numbered_name = title.name;
  record->group_name = "all";
  record->description = title.description;
  record->categories = std::vector<std::string>(title.categories.begin(), title.categories.end());
  record->tag_name = title.tag_name;
  record->tag_attribs = title.tag_attribs;
  record->unrecognized_children = title.unrecognized_children;
  record->roms = title.files;
  return record;
}

// True when the Logiqx reader keeps a title written with these files: one has a name and a
// digest. (CLRMamePro titles with sizes alone are kept by their reader, not by this one.)
bool logiqx_keeps(const TitleData& title) {
  for (const FileDetails& file : title.files) {
    const bool digest = !file.crc().empty() || !file.md5().empty() || !file.sha1().empty() || !file.sha256().empty();
    if (!file.name().empty() && digest) return true;
  }
  return false;
}

// True when the file is well-formed XML, its namespaces included.
bool well_formed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return is_well_formed_xml(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = fuzz_support::write_input(data, size, ".dat");
  static const Config reading;
  try {
    Dat dat = get_dat_header(path, Dat{}, reading);
    if (dat.end) return 0;
    const std::vector<TitleData> titles =
        dat.is_clrmamepro ? get_clrmamepro_titles(path, dat) : get_logiqx_titles(path, {"game", "machine"});
    if (titles.empty()) return 0;

    // The writer keeps the first title of each full name.
    TitleGroups groups;
    std::set<std::string> names;
    std::set<std::string> expected;
    for (const TitleData& title : titles) {
      groups["all"].insert(record_of(title));
      if (names.insert(title.name).second && logiqx_keeps(title)) expected.insert(title.name);
    }

    Config writing;
    writing.user_input.test = true;
    writing.user_input.user_output_folder = true;
    writing.user_input.output_folder_name = (path.parent_path() / "out").string();
    WriteFiles::write_dat(groups, QuickLookup{}, writing, dat, "2024-01-01 00-00-00");
    const std::filesystem::path written = dat.output_filename;
    if (!well_formed(written)) std::abort();

    std::set<std::string> read_back;
    try {
      for (const TitleData& title : get_logiqx_titles(written, {"game", "machine"})) read_back.insert(title.name);
    } catch (const DatReadError&) {
      // What Pellix wrote must always read to its end.
      std::abort();
    }
    if (read_back != expected) std::abort();
  } catch (const DatFileError&) {
  } catch (const DatReadError&) {
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
