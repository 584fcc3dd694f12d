// Fuzzes the settings-file reader on both schemas, including the upgrade of old files.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/config/read_write_config.hpp"

namespace {

const Config& program_data() {
  static const Config config = [] {
    Config c;
    c.languages = {{"English", "En"}, {"French", "Fr"}, {"German", "De"}, {"Japanese", "Ja"}};
    c.region_order_default = {"USA", "Europe", "Japan", "World", "Germany", "France"};
    c.video_order_default = {"MPAL", "NTSC", "PAL", "PAL 60Hz", "SECAM"};
    return c;
  }();
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the schema, the rest is the file.
  const SettingsSchema schema = data[0] & 1 ? SettingsSchema::system : SettingsSchema::user;
  const auto& path = fuzz_support::write_input(data + 1, size - 1, ".yaml");
  try {
    (void)read_config(schema, path, program_data());
  } catch (const SettingsFileError&) {
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  return 0;
}
