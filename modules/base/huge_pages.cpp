#include "modules/base/huge_pages.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#endif

std::optional<std::string> HugePages::restart_tunables(const char* current, std::string_view kernel_mode, bool secure) {
  // "always" gives huge pages without asking and "never" refuses them: only "madvise" needs it.
  if (secure || kernel_mode.find("[madvise]") == std::string_view::npos) return std::nullopt;
  const std::string_view tunables = current == nullptr ? std::string_view() : std::string_view(current);
  // A value that already names the setting, whatever it sets it to, was chosen by the user or
  // by the restart itself: starting again would never end.
  if (tunables.find("glibc.malloc.hugetlb") != std::string_view::npos) return std::nullopt;
  if (tunables.empty()) return std::string(TUNABLE);
  return std::string(tunables) + ":" + std::string(TUNABLE);
}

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

}  // namespace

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

void HugePages::restart_with_huge_pages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string kernel_mode((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> tunables = restart_tunables(current, kernel_mode, getauxval(AT_SECURE) != 0);
  if (!tunables) return;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return;
  self[length] = '\0';
  const std::optional<std::string> saved = current == nullptr ? std::nullopt : std::optional<std::string>(current);
  if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) return;
  execv(self, argv);
  if (saved) setenv("GLIBC_TUNABLES", saved->c_str(), 1);
  else unsetenv("GLIBC_TUNABLES");
#else
  (void)argv;
#endif
}
