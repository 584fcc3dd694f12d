#pragma once
// How the command line sets up the C library's heap before it runs: huge pages for its main heap,
// and no more heaps for threads than a limit of address space leaves room for.
//
// The C library's malloc keeps the title records in 4 KiB pages, each of which costs a page
// fault on first use; its tunable glibc.malloc.hugetlb=1 has the main heap asked for the
// kernel's transparent huge pages instead, and the library reads it only from the environment
// at start. The library also gives each thread a heap of its own, each holding 64 MiB of address
// space (128 MiB while it is made) whatever the thread puts in it: under a limit of address space
// (`ulimit -v`) the threads would use up the room that the run needs.

#include <cstdint>
#include <optional>
#include <string>

class HeapSetup {
 public:
  // The tunable that asks for huge pages for the main heap, as GLIBC_TUNABLES writes it.
  static constexpr const char* HUGE_PAGES_TUNABLE = "glibc.malloc.hugetlb=1";
  // The address space a heap of a thread holds while it is made.
  static constexpr std::uint64_t THREAD_HEAP_BYTES = std::uint64_t(128) << 20;

  // The value GLIBC_TUNABLES needs for huge pages, given its value now (null: not set): the
  // tunable after what is there; nothing when `current` sets glibc.malloc.hugetlb already (the
  // user's choice, or the program run again).
  static std::optional<std::string> tunables_with_huge_pages(const char* current);
  // Runs the program again, as it was started (`argv`), with the tunable for huge pages added to
  // the environment, when it is not there yet; returns (and the run goes on as it is) when the
  // tunable is there, when the process runs in secure mode (the library then reads no tunables),
  // in a sanitizer's build, or when the program can't be started again.
  static void run_with_huge_pages(char** argv);

  // The most heaps the C library may make (its main heap included) for a process that holds
  // `held_bytes` of a limit of `limit_bytes` of address space: half the room left is kept for
  // the run, the other half may go to heaps of threads. At least 1.
  static std::uint64_t most_heaps(std::uint64_t limit_bytes, std::uint64_t held_bytes);
  // Sets the C library's most heaps (M_ARENA_MAX) to most_heaps() when the process has a limit of
  // address space; leaves the library's own choice otherwise. Call before any thread starts.
  static void fit_to_address_space();
};
