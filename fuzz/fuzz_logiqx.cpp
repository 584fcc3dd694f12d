// Fuzzes the Logiqx readers: format detection and header, the header lines and the streaming
// title reader.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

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
    const Dat dat = get_dat_header(path, Dat{}, config);
    (void)get_logiqx_header(path);
    if (!dat.end && !dat.is_clrmamepro) (void)get_logiqx_titles(path, {"game", "machine"});
  } catch (const DatFileError&) {
  } catch (const DatReadError&) {
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
