#include "modules/base/heap_setup.hpp"

#include <malloc.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// The address space this process holds now, in bytes (0 when it can't be read).
std::uint64_t held_address_space() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

std::optional<std::string> HeapSetup::tunables_with_huge_pages(const char* current) {
  if (current == nullptr || *current == '\0') return std::string(HUGE_PAGES_TUNABLE);
  const std::string_view now(current);
  // Tunables are separated by colons; one already named counts, whatever its value.
  std::size_t start = 0;
  while (start <= now.size()) {
    const std::size_t end = std::min(now.find(':', start), now.size());
    if (now.substr(start, end - start).starts_with("glibc.malloc.hugetlb=")) return std::nullopt;
    start = end + 1;
  }
  return std::string(now) + ":" + HUGE_PAGES_TUNABLE;
}

void HeapSetup::run_with_huge_pages(char** argv) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (argv == nullptr || argv[0] == nullptr || getauxval(AT_SECURE) != 0) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> before = current != nullptr ? std::optional<std::string>(current) : std::nullopt;
  const std::optional<std::string> tunables = tunables_with_huge_pages(current);
  if (!tunables) return;
  if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: the run goes on with the heap as it is, and the environment as it was.
  if (before) {
    setenv("GLIBC_TUNABLES", before->c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
#else
  (void)argv;
#endif
}

std::uint64_t HeapSetup::most_heaps(std::uint64_t limit_bytes, std::uint64_t held_bytes) {
  const std::uint64_t room = limit_bytes > held_bytes ? limit_bytes - held_bytes : 0;
  return 1 + room / 2 / THREAD_HEAP_BYTES;
}

void HeapSetup::fit_to_address_space() {
#if defined(__GLIBC__)
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const std::uint64_t heaps = most_heaps(limit.rlim_cur, held_address_space());
  mallopt(M_ARENA_MAX, static_cast<int>(std::min<std::uint64_t>(heaps, 1024)));
#endif
}
