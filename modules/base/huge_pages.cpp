#include "modules/base/huge_pages.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace {

// The size of the regular files directly in `folder`, counted until it reaches `enough`.
std::uintmax_t folder_size(const std::filesystem::path& folder, std::uintmax_t enough) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  std::uintmax_t total = 0;
  std::size_t read = 0;
  for (; !error && entries != std::filesystem::directory_iterator() && total < enough; entries.increment(error)) {
    if (++read > HugePages::FOLDER_ENTRIES_READ) break;
    std::error_code entry_error;
    if (entries->is_regular_file(entry_error)) {
      const std::uintmax_t size = entries->file_size(entry_error);
      if (!entry_error) total += size;
    }
  }
  return total;
}

bool names_the_setting(const char* tunables) {
  return tunables != nullptr && std::string_view(tunables).find("glibc.malloc.hugetlb") != std::string_view::npos;
}

// The kernel's transparent huge page mode, as its file reads ("always [madvise] never"); empty
// when it can't be read. The file is closed again before any restart.
std::string kernel_mode() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<std::string> HugePages::restart_tunables(const char* current, std::string_view kernel_mode, bool secure) {
  // "always" gives huge pages without asking and "never" refuses them: only "madvise" needs it.
  if (secure || kernel_mode.find("[madvise]") == std::string_view::npos) return std::nullopt;
  // A value that already names the setting, whatever it sets it to, was chosen by the user or
  // by the restart itself: starting again would never end.
  if (names_the_setting(current)) return std::nullopt;
  std::string tunables = current == nullptr ? std::string() : std::string(current);
  for (const std::string_view setting : {TUNABLE, GROWTH_TUNABLE}) {
    const std::string_view name = setting.substr(0, setting.find('='));
    if (setting != TUNABLE && tunables.find(name) != std::string::npos) continue;
    if (!tunables.empty()) tunables += ':';
    tunables += setting;
  }
  return tunables;
}

bool HugePages::large_input(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return false;
  if (std::filesystem::is_regular_file(status)) {
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size >= LARGE_INPUT;
  }
  return std::filesystem::is_directory(status) && folder_size(path, LARGE_INPUT) >= LARGE_INPUT;
}

bool HugePages::restart_possible() {
#if defined(__linux__) && defined(__GLIBC__)
  // Valgrind's tools preload their own library and would not follow the restart: the run would
  // go on outside them.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::string_view(preload).find("vgpreload") != std::string_view::npos) return false;
  return getauxval(AT_SECURE) == 0 && !names_the_setting(std::getenv("GLIBC_TUNABLES"));
#else
  return false;
#endif
}

void HugePages::grow_heaps_in_large_steps() {
#if defined(__linux__) && defined(__GLIBC__)
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const std::string_view name = GROWTH_TUNABLE.substr(0, GROWTH_TUNABLE.find('='));
  if (tunables != nullptr && std::string_view(tunables).find(name) != std::string_view::npos) return;
  mallopt(M_TOP_PAD, static_cast<int>(HEAP_GROWTH));
#endif
}

void HugePages::restart_with_huge_pages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  if (!restart_possible()) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> tunables = restart_tunables(current, kernel_mode(), false);
  if (!tunables) return;
  const std::optional<std::string> saved = current == nullptr ? std::nullopt : std::optional<std::string>(current);
  if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  if (saved) setenv("GLIBC_TUNABLES", saved->c_str(), 1);
  else unsetenv("GLIBC_TUNABLES");
#else
  (void)argv;
#endif
}
