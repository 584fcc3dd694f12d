#pragma once
// How the command line sets up the C library's heap before it runs: no more heaps for threads
// than a limit of address space leaves room for.
//
// The C library gives each thread a heap of its own, each holding 64 MiB of address
// space (128 MiB while it is made) whatever the thread puts in it: under a limit of address space
// (`ulimit -v`) the threads would use up the room that the run needs.

#include <cstdint>

class HeapSetup {
 public:
  // The address space a heap of a thread holds while it is made.
  static constexpr std::uint64_t THREAD_HEAP_BYTES = std::uint64_t(128) << 20;

  // The most heaps the C library may make (its main heap included) for a process that holds
  // `held_bytes` of a limit of `limit_bytes` of address space: half the room left is kept for
  // the run, the other half may go to heaps of threads. At least 1.
  static std::uint64_t most_heaps(std::uint64_t limit_bytes, std::uint64_t held_bytes);
  // Sets the C library's most heaps (M_ARENA_MAX) to most_heaps() when the process has a limit of
  // address space; leaves the library's own choice otherwise. Call before any thread starts.
  static void fit_to_address_space();
};
