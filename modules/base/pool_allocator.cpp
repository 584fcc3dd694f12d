#include "modules/base/pool_allocator.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using Pool = PoolAllocator;

constexpr std::size_t PAGE_COUNT = Pool::REGION_SIZE / Pool::PAGE_SIZE;
// The page code of the first page of a run (a large block); the other codes are a class plus
// one, and 0 is a page not handed out.
constexpr unsigned char RUN_CODE = 0xff;
static_assert(Pool::CLASS_COUNT < RUN_CODE);

// A free block: the next free block of its list, and in the first block of a batch in the
// depot, the next batch.
struct FreeBlock {
  FreeBlock* next;
  FreeBlock* next_batch;
};

// The blocks a thread has at hand, by class: freed ones first, then the rest of its current
// span. Constant-initialised and trivially destroyed, so that it serves before any constructor
// has run and after the thread's destructors have.
struct ThreadCache {
  FreeBlock* free[Pool::CLASS_COUNT];
  std::size_t free_count[Pool::CLASS_COUNT];
  char* bump[Pool::CLASS_COUNT];
  char* end[Pool::CLASS_COUNT];
  unsigned char spans_taken[Pool::CLASS_COUNT];
  unsigned char exit_state;
};

// Whether a thread hands its free blocks on when it ends: not yet asked for, asked for, or
// done (the thread is ending, and frees from then on go straight to the depot).
enum ExitState : unsigned char { NOT_ARMED, ARMED, ENDED };

constinit thread_local ThreadCache cache{};

// Batches of freed blocks, by class, for any thread to refill from.
struct Depot {
  std::mutex lock;
  FreeBlock* batches[Pool::CLASS_COUNT]{};
  std::atomic<bool> filled[Pool::CLASS_COUNT]{};
};

constinit Depot depot;

// A run of free pages of the region, by page numbers.
struct FreeRun {
  std::size_t first;
  std::size_t pages;
};

// The free runs in address order, never two adjacent ones.
struct Runs {
  std::mutex lock;
  FreeRun free[Pool::MOST_FREE_RUNS]{};
  std::size_t count = 0;
};

constinit Runs runs;

enum RegionState : int { NOT_RESERVED, RESERVING, RESERVED, UNAVAILABLE };

constinit std::atomic<int> region_state{NOT_RESERVED};
constinit std::atomic<char*> region_base{nullptr};
constinit std::atomic<std::size_t> region_used{0};
// By page of the region: what it was handed out for (see RUN_CODE).
constinit unsigned char page_code[PAGE_COUNT]{};
// By first page of a run handed out: its pages.
constinit std::uint32_t run_pages[PAGE_COUNT]{};

// Reserves the region on first use; null when it can't be had.
char* region() {
  int state = region_state.load(std::memory_order_acquire);
  while (state != RESERVED) {
    if (state == UNAVAILABLE) return nullptr;
    int expected = NOT_RESERVED;
    if (state == NOT_RESERVED && region_state.compare_exchange_strong(expected, RESERVING, std::memory_order_acq_rel)) {
      // Aligned to the huge page size, so that the region can have whole huge pages from its
      // start.
      const std::size_t size = Pool::REGION_SIZE + Pool::HUGE_PAGE_SIZE;
      void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapped == MAP_FAILED) {
        region_state.store(UNAVAILABLE, std::memory_order_release);
        return nullptr;
      }
      const auto address = reinterpret_cast<std::uintptr_t>(mapped);
      char* base = reinterpret_cast<char*>((address + Pool::HUGE_PAGE_SIZE - 1) & ~(Pool::HUGE_PAGE_SIZE - 1));
      madvise(base, Pool::REGION_SIZE, MADV_HUGEPAGE);
      region_base.store(base, std::memory_order_relaxed);
      region_state.store(RESERVED, std::memory_order_release);
      return base;
    }
    state = region_state.load(std::memory_order_acquire);
  }
  return region_base.load(std::memory_order_relaxed);
}

// The first of `pages` new pages at the end of the used part of the region, or none
// (PAGE_COUNT) when the region is used up.
std::size_t new_pages(std::size_t pages) {
  // Added only when they fit, so that a request too large for what is left keeps the rest.
  std::size_t used = region_used.load(std::memory_order_relaxed);
  do {
    if (pages > PAGE_COUNT - used) return PAGE_COUNT;
  } while (!region_used.compare_exchange_weak(used, used + pages, std::memory_order_relaxed));
  return used;
}

// The units of `unit` bytes that hold `size` bytes, at least one; counted without adding first,
// which would overflow for a size near the largest.
std::size_t whole_units(std::size_t size, std::size_t unit) { return size == 0 ? 1 : size / unit + (size % unit != 0); }

std::size_t page_of(const char* base, const void* pointer) {
  return static_cast<std::size_t>(static_cast<const char*>(pointer) - base) / Pool::PAGE_SIZE;
}

// Cuts the first batch (at most batch_blocks) off the thread's list of class `index` and puts
// it in the depot.
void hand_on_batch(std::size_t index) {
  FreeBlock* first = cache.free[index];
  FreeBlock* last = first;
  std::size_t taken = 1;
  for (const std::size_t blocks = Pool::batch_blocks(index); taken < blocks && last->next != nullptr; ++taken)
    last = last->next;
  cache.free[index] = last->next;
  cache.free_count[index] = cache.free_count[index] > taken ? cache.free_count[index] - taken : 0;
  last->next = nullptr;
  std::lock_guard<std::mutex> hold(depot.lock);
  first->next_batch = depot.batches[index];
  depot.batches[index] = first;
  depot.filled[index].store(true, std::memory_order_relaxed);
}

void hand_on_all(std::size_t index) {
  while (cache.free[index] != nullptr) hand_on_batch(index);
}

// Hands every free block of an ending thread on to the depot. Destructors that run after this
// one can still free blocks: those go to the depot as they come.
struct ReturnOnExit {
  bool armed = false;
  ~ReturnOnExit() {
    for (std::size_t index = 0; index < Pool::CLASS_COUNT; ++index) hand_on_all(index);
    cache.exit_state = ENDED;
  }
};

thread_local ReturnOnExit return_on_exit;

// Takes a batch of class `index` from the depot; false when it has none.
bool take_batch(std::size_t index) {
  if (!depot.filled[index].load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> hold(depot.lock);
  FreeBlock* batch = depot.batches[index];
  if (batch == nullptr) return false;
  depot.batches[index] = batch->next_batch;
  if (batch->next_batch == nullptr) depot.filled[index].store(false, std::memory_order_relaxed);
  cache.free[index] = batch;
  cache.free_count[index] = Pool::batch_blocks(index);
  return true;
}

// A run of `pages` pages: the first free run that holds them, else new pages; PAGE_COUNT when
// the region is used up. `runs.lock` is held.
std::size_t take_run(std::size_t pages) {
  for (std::size_t at = 0; at < runs.count; ++at) {
    FreeRun& run = runs.free[at];
    if (run.pages < pages) continue;
    const std::size_t first = run.first;
    run.first += pages;
    run.pages -= pages;
    if (run.pages == 0) {
      std::memmove(runs.free + at, runs.free + at + 1, (runs.count - at - 1) * sizeof(FreeRun));
      --runs.count;
    }
    return first;
  }
  return new_pages(pages);
}

// Gives the thread's class `index` a new span of the region, from the free runs first, so that
// the pages of large blocks freed serve small ones; false when the region is used up or could
// not be had.
bool take_span(std::size_t index) {
  char* base = region();
  if (base == nullptr) return false;
  const std::size_t span = Pool::span_size(index, cache.spans_taken[index]);
  std::size_t first;
  {
    std::lock_guard<std::mutex> hold(runs.lock);
    first = take_run(span / Pool::PAGE_SIZE);
  }
  if (first == PAGE_COUNT) return false;
  std::memset(page_code + first, static_cast<int>(index + 1), span / Pool::PAGE_SIZE);
  if (cache.spans_taken[index] < 255) ++cache.spans_taken[index];
  cache.bump[index] = base + first * Pool::PAGE_SIZE;
  cache.end[index] = cache.bump[index] + span;
  return true;
}

// Makes the thread hand its free blocks on when it ends: a thread that only frees blocks holds
// some too.
void arm_return_on_exit() {
  if (cache.exit_state != NOT_ARMED) return;
  cache.exit_state = ARMED;
  return_on_exit.armed = true;
}

// Refills the thread's class `index`, from the depot first; false when the pool can't.
bool refill(std::size_t index) {
  arm_return_on_exit();
  return take_batch(index) || take_span(index);
}

// What a release does beyond keeping the block: a batch handed on when the thread keeps too many,
// and for a thread that has ended, every block.
void after_release(std::size_t index) {
  arm_return_on_exit();
  if (cache.exit_state == ENDED) hand_on_all(index);
  else if (cache.free_count[index] > Pool::kept_blocks(index)) hand_on_batch(index);
}

void* allocate_small(std::size_t size) noexcept {
  const std::size_t index = Pool::class_of(size);
  for (;;) {
    if (FreeBlock* block = cache.free[index]) {
      cache.free[index] = block->next;
      if (cache.free_count[index] > 0) --cache.free_count[index];
      return block;
    }
    const std::size_t block_bytes = Pool::block_size(index);
    if (static_cast<std::size_t>(cache.end[index] - cache.bump[index]) >= block_bytes) {
      char* block = cache.bump[index];
      cache.bump[index] = block + block_bytes;
      return block;
    }
    if (!refill(index)) return std::malloc(size);
  }
}

// Adds the run of `pages` pages from `first` to the free runs, joined with its neighbours.
// `runs.lock` is held.
void free_run(std::size_t first, std::size_t pages) {
  std::size_t at = 0;
  while (at < runs.count && runs.free[at].first < first) ++at;
  const bool joins_before = at > 0 && runs.free[at - 1].first + runs.free[at - 1].pages == first;
  const bool joins_after = at < runs.count && first + pages == runs.free[at].first;
  if (joins_before && joins_after) {
    runs.free[at - 1].pages += pages + runs.free[at].pages;
    std::memmove(runs.free + at, runs.free + at + 1, (runs.count - at - 1) * sizeof(FreeRun));
    --runs.count;
  } else if (joins_before) {
    runs.free[at - 1].pages += pages;
  } else if (joins_after) {
    runs.free[at].first = first;
    runs.free[at].pages += pages;
  } else {
    if (runs.count == Pool::MOST_FREE_RUNS) {
      // Full: the smallest run is left unused, so that what is lost is the least.
      std::size_t smallest = 0;
      for (std::size_t other = 1; other < runs.count; ++other)
        if (runs.free[other].pages < runs.free[smallest].pages) smallest = other;
      if (runs.free[smallest].pages >= pages) return;
      std::memmove(runs.free + smallest, runs.free + smallest + 1, (runs.count - smallest - 1) * sizeof(FreeRun));
      --runs.count;
      if (smallest < at) --at;
    }
    std::memmove(runs.free + at + 1, runs.free + at, (runs.count - at) * sizeof(FreeRun));
    runs.free[at] = FreeRun{first, pages};
    ++runs.count;
  }
}

// A run for `size` bytes; `fallback` serves a request the region can't.
template <class Fallback>
void* allocate_run(std::size_t size, Fallback fallback) noexcept {
  char* base = region();
  const std::size_t pages = whole_units(size, Pool::PAGE_SIZE);
  if (base == nullptr || pages > UINT32_MAX || pages > PAGE_COUNT) return fallback();
  std::size_t first;
  {
    std::lock_guard<std::mutex> hold(runs.lock);
    first = take_run(pages);
  }
  if (first == PAGE_COUNT) return fallback();
  page_code[first] = RUN_CODE;
  run_pages[first] = static_cast<std::uint32_t>(pages);
  return base + first * Pool::PAGE_SIZE;
}

}  // namespace

void* PoolAllocator::allocate(std::size_t size) noexcept {
  return size <= SMALL_LIMIT ? allocate_small(size) : allocate_run(size, [size] { return std::malloc(size); });
}

void* PoolAllocator::allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  if (alignment <= GRAIN) return allocate(size);
  // aligned_alloc wants a size that is a multiple of the alignment, and may give null for none.
  const auto fallback = [size, alignment]() -> void* {
    const std::size_t whole = whole_units(size, alignment);
    return whole > SIZE_MAX / alignment ? nullptr : std::aligned_alloc(alignment, whole * alignment);
  };
  return alignment <= PAGE_SIZE ? allocate_run(size, fallback) : fallback();
}

void PoolAllocator::release(void* pointer) noexcept {
  if (!holds(pointer)) {
    std::free(pointer);
    return;
  }
  const std::size_t page = page_of(region_base.load(std::memory_order_relaxed), pointer);
  const unsigned char code = page_code[page];
  if (code == RUN_CODE) {
    const std::size_t pages = run_pages[page];
    // Cleared first: the run may be handed out again at once.
    page_code[page] = 0;
    std::lock_guard<std::mutex> hold(runs.lock);
    free_run(page, pages);
    return;
  }
  const std::size_t index = code - 1u;
  auto* block = static_cast<FreeBlock*>(pointer);
  block->next = cache.free[index];
  cache.free[index] = block;
  if (++cache.free_count[index] > kept_blocks(index) || cache.exit_state != ARMED) after_release(index);
}

bool PoolAllocator::holds(const void* pointer) noexcept {
  const char* base = region_base.load(std::memory_order_relaxed);
  const auto* bytes = static_cast<const char*>(pointer);
  return base != nullptr && bytes >= base && bytes < base + REGION_SIZE;
}
