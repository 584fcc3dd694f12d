// Fuzzes the CLRMamePro readers: format detection, the header and the title blocks.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/parse_dat.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = fuzz_support::write_input(data, size, ".dat");
  static const Config config;
  try {
    Dat dat = get_dat_header(path, Dat{}, config);
    // Whatever the detection said, the block reader must cope with the same bytes.
    dat.clrmamepro_category = "Games";
    (void)get_clrmamepro_titles(path, dat);
  } catch (const DatFileError&) {
  } catch (const DatReadError&) {
    // A file cut short inside its header or a block is refused, as a Logiqx one is.
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
