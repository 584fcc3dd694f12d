// Fuzzes the clone-list loader: the JSON read, the minimum version check and the variant,
// MIA and RetroAchievements records built from it; and the same bytes read as a hash.json.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/clone_lists/update_clone_list_metadata.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/data_files.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = fuzz_support::write_input(data, size, ".json");
  Config config;
  config.user_input.clone_list = path.string();
  config.user_input.mia = path.string();
  config.user_input.metadata = path.string();
  config.user_input.label_mia = true;
  Dat dat;
  dat.search_name = "Fuzz - System";
  try {
    (void)import_clone_list_mia_ra(dat, nullptr, config);
    (void)import_metadata(dat, config);
  } catch (const ExitStatus&) {
  } catch (const ExitPellix&) {
  }
  DigestList list;
  const std::string refusal =
      read_digest_list(std::string(reinterpret_cast<const char*>(data), size), "hash.json", list);
  // A list that may be used has a usable entry, or lists none at all.
  if (refusal.empty() && list.entries.empty() && list.listed > 0) std::abort();
  return 0;
}
