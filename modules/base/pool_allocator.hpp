#pragma once
// The command line's own allocator. The title records of a large DAT come to tens of megabytes
// in many small blocks, built by every worker thread at once. The C library gives each thread a
// heap of its own: each heap ends in a part-used page and keeps freed blocks that no other
// thread can use, and where pages are costly to fault in, huge pages for all of them cost ten
// megabytes. This pool serves every thread from one region of huge pages instead.
//
// Blocks of up to SMALL_LIMIT bytes come in size classes, steps of GRAIN bytes up to
// STEP_LIMIT, then four steps to each doubling. A thread takes them from spans of pages of its
// own, one class to a span, and keeps the blocks it frees for its next requests of the same
// class, whichever thread took them first; beyond kept_blocks of them it hands a batch on to a
// depot, which every thread refills from before it takes new pages. Larger requests are runs of
// whole pages, shared by all threads under one lock, and a freed run joins its free neighbours;
// a new span comes from the free runs too, before new pages. Requests the region can't serve
// (used up, or never had) go to malloc, and release tells the two apart by address.

#include <cstddef>

class PoolAllocator {
 public:
  static constexpr std::size_t GRAIN = 16;
  static constexpr std::size_t STEP_LIMIT = 1024;
  static constexpr std::size_t SMALL_LIMIT = 16 * 1024;
  static constexpr std::size_t STEP_CLASSES = STEP_LIMIT / GRAIN;
  // Four classes to each doubling from STEP_LIMIT to SMALL_LIMIT.
  static constexpr std::size_t CLASS_COUNT = STEP_CLASSES + 4 * 4;
  static constexpr std::size_t PAGE_SIZE = 4096;
  static constexpr std::size_t HUGE_PAGE_SIZE = 2 * 1024 * 1024;
  // Address space only; what is never used takes no memory.
  static constexpr std::size_t REGION_SIZE = std::size_t(32) << 30;
  // A thread's spans of a class start at one page, then take two, or up to this many pages.
  static constexpr std::size_t MOST_SPAN_PAGES = 4;
  // The bytes of free blocks of one class a thread hands on at a time.
  static constexpr std::size_t BATCH_BYTES = 16 * 1024;
  // The free runs of pages the pool keeps track of; beyond them, the smallest is left unused.
  static constexpr std::size_t MOST_FREE_RUNS = 16384;

  // The class of a request of `size` bytes, at most SMALL_LIMIT.
  static constexpr std::size_t class_of(std::size_t size) {
    if (size <= STEP_LIMIT) return size == 0 ? 0 : (size - 1) / GRAIN;
    const std::size_t before = size - 1;
    std::size_t width = 0;
    while ((before >> width) != 0) ++width;
    return STEP_CLASSES + (width - 11) * 4 + ((before >> (width - 3)) & 3);
  }
  // The bytes of each block of class `index`.
  static constexpr std::size_t block_size(std::size_t index) {
    if (index < STEP_CLASSES) return (index + 1) * GRAIN;
    const std::size_t width = (index - STEP_CLASSES) / 4 + 11;
    return ((index - STEP_CLASSES) % 4 + 5) << (width - 3);
  }
  // The bytes of a thread's span of class `index` after `taken` earlier ones, whole pages: a
  // class a thread uses little costs it a page, one it uses much gets spans of two pages, or
  // of up to MOST_SPAN_PAGES where two would leave more than a 32nd unused after their last
  // block. Every thread's current span of each class is part-used, so the smaller the spans, the
  // less of them waits unused at any time.
  static constexpr std::size_t span_size(std::size_t index, std::size_t taken) {
    const std::size_t block = block_size(index);
    if (block > 2048) return (block + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
    if (taken == 0) return PAGE_SIZE;
    std::size_t best = 2;
    for (std::size_t pages = 2; pages <= MOST_SPAN_PAGES; ++pages) {
      const std::size_t unused = pages * PAGE_SIZE % block;
      if (32 * unused <= pages * PAGE_SIZE) return pages * PAGE_SIZE;
      if (unused * best < best * PAGE_SIZE % block * pages) best = pages;
    }
    return best * PAGE_SIZE;
  }
  // The blocks of a batch handed on to the depot, for class `index`.
  static constexpr std::size_t batch_blocks(std::size_t index) {
    const std::size_t blocks = BATCH_BYTES / block_size(index);
    return blocks == 0 ? 1 : blocks;
  }
  // The free blocks of class `index` a thread keeps before it hands a batch on.
  static constexpr std::size_t kept_blocks(std::size_t index) { return 2 * batch_blocks(index); }

  // A block of at least `size` bytes aligned to 16, or null when there is no memory.
  static void* allocate(std::size_t size) noexcept;
  // The same aligned to `alignment` (a power of two): blocks of a class are aligned to 16, runs
  // to PAGE_SIZE, so a request for more than 16 is a run; one for more than PAGE_SIZE, or one
  // the region can't serve, goes to aligned_alloc.
  static void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept;
  // Gives back a block from allocate or allocate_aligned (or from malloc); `pointer` is not null.
  static void release(void* pointer) noexcept;
  // True when `pointer` lies in the pool's region.
  static bool holds(const void* pointer) noexcept;
};
