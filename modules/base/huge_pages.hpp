#pragma once
// Huge pages for the heap. A large DAT's title records take tens of megabytes in many small
// allocations, and each 4 KB page of them costs a page fault on its first use. Where the kernel
// gives transparent huge pages only to memory that asks for them ("madvise" mode), the C library
// asks for them only when its setting says so at start-up; the command line then starts itself
// again with that setting, when its input is large enough for the restart to pay.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class HugePages {
 public:
  // The C library's setting that makes its heap ask the kernel for huge pages.
  static constexpr std::string_view TUNABLE = "glibc.malloc.hugetlb=1";
  // And the one that makes each new heap of a worker thread usable whole (64 MiB, the most a
  // thread's heap holds) at once. A thread's heap is otherwise made usable as it grows, a page
  // at a time after its first top_pad bytes: each step a change of the memory map, which stops
  // every thread's page faults while it lasts. Only address space is taken: pages still come on
  // first use.
  static constexpr std::string_view GROWTH_TUNABLE = "glibc.malloc.top_pad=67108864";
  static constexpr std::size_t HEAP_GROWTH = 64 * 1024 * 1024;

  // The value of GLIBC_TUNABLES to start again with (the settings above added, the growth one
  // unless the value names it already), or none when a restart would gain nothing:
  // `current` is the variable's value (null when unset), `kernel_mode` the text of the kernel's
  // transparent_hugepage/enabled file (empty when unreadable), `secure` true for a program that
  // runs with raised rights (whose loader does not read the variable).
  static std::optional<std::string> restart_tunables(const char* current, std::string_view kernel_mode, bool secure);

  // Inputs from this size on gain more from huge pages than a restart costs.
  static constexpr std::uintmax_t LARGE_INPUT = 256 * 1024;
  // Folder entries read at most when sizing a folder, so that a huge folder costs no time.
  static constexpr std::size_t FOLDER_ENTRIES_READ = 10000;

  // True when `path` names a regular file of LARGE_INPUT bytes or more, or a folder whose
  // regular files (not those of its subfolders) come to that much.
  static bool large_input(const std::string& path);

  // False when a restart could not be useful or would not be followed: off Linux, for a program
  // that runs with raised rights, under valgrind, or when GLIBC_TUNABLES already names the
  // setting. Cheap: a caller asks before it sizes the input.
  static bool restart_possible();

  // Sets the growth of GROWTH_TUNABLE for the heaps made from now on, unless GLIBC_TUNABLES names
  // a growth of its own (as after a restart). Does nothing off Linux.
  static void grow_heaps_in_large_steps();

  // Starts the running program again, with the same arguments and the setting above added to
  // its environment, when restart_tunables asks for it; returns only when it does not, or when
  // the restart fails (the environment then as it was). Does nothing but return off Linux.
  static void restart_with_huge_pages(char** argv);
};
