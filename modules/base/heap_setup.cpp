#include "modules/base/heap_setup.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace {

// The address space this process holds now, in bytes (0 when it can't be read).
std::uint64_t held_address_space() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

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
