/*
 * Sizes the pool and its chunks by integer division, with zero divisors and zero results raised to
 * 1.
 */
#include "modules/base/interruptible_pool.hpp"

#include <thread>

InterruptiblePool::InterruptiblePool(std::size_t workers, bool single_cpu)
    : workers_(single_cpu ? 1 : (workers == 0 ? processor_count() : workers)) {}

std::size_t InterruptiblePool::processor_count() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

std::size_t InterruptiblePool::chunk_size(std::size_t item_count, std::size_t workers) {
  if (workers == 0) workers = 1;
  return std::max<std::size_t>(1, item_count / workers);
}

std::size_t InterruptiblePool::workers_for(std::size_t item_count, int cpu_count, std::size_t min_items) {
  // Raised to 1 before the cast: a negative count would become a huge std::size_t, and std::clamp
  // needs an upper bound of at least 1.
  const std::size_t processors = static_cast<std::size_t>(std::max(1, cpu_count));
  return std::clamp<std::size_t>(item_count / std::max<std::size_t>(1, min_items), 1, processors);
}

std::size_t InterruptiblePool::balanced_chunk_size(std::size_t item_count, std::size_t workers) {
  if (workers == 0) workers = 1;
  // 1,000 items on 4 workers give 1,000 / 32 = 31, so map() makes 33 chunks, the last of 8 items.
  return std::max<std::size_t>(1, item_count / (workers * CHUNKS_PER_WORKER));
}
