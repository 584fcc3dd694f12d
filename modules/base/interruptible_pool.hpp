#pragma once
// A pool of worker threads for the heavy per-item stages (building title records, choosing one
// title per group): a map over a vector of items, on the shared threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "modules/base/shared_threads.hpp"
#include "modules/base/task_group.hpp"

// map() hands the items out in chunks; every chunk runs on its own copy of the work function
// (and so of everything the function holds by value, such as a Config), and every item is moved
// into the pool, so a worker never touches the caller's objects. Copies are made with the types'
// copy constructors: a std::shared_ptr copies the pointer, not the record, so a caller that hands
// over shared records (title records) makes deep copies of them first. Results come back in the
// order of the items, whatever the number of threads, so output never depends on scheduling.
// Every way the work can fail ends as an exception in the caller, after every worker has
// stopped: a work function that raises, memory that runs out. A thread that can't be started is
// no failure of the work: a map goes on with the threads it has, down to the calling thread
// alone, and says so once (SharedThreads::say_threads_short); the results are the same.
// A Ctrl+C ends the process as the default signal action does; nothing here intercepts it. The
// pool keeps the name the design gives it (its workers are never interrupted one by one).
class InterruptiblePool {
 public:
  // A pool of `workers` threads (0: the processor count). With `single_cpu`, or with one
  // worker, every map runs in the calling thread, item by item in order.
  explicit InterruptiblePool(std::size_t workers = 0, bool single_cpu = false);

  // True when maps run in the calling thread.
  bool runs_inline() const { return workers_ <= 1; }

  // The number of processors of the machine (at least 1).
  static std::size_t processor_count();
  // The chunk size the stages use: the item count divided by the worker count, rounded down,
  // and at least 1 (10 items on 4 workers give 2; 3 items on 8 workers give 1).
  static std::size_t chunk_size(std::size_t item_count, std::size_t workers);
  // A smaller chunk size for uneven work or a busy machine: about CHUNKS_PER_WORKER chunks per
  // worker (at least 1 item each), so a worker that is slowed down or meets heavy items holds up
  // only a small share of the items while the others take the rest.
  static std::size_t balanced_chunk_size(std::size_t item_count, std::size_t workers);
  static constexpr std::size_t CHUNKS_PER_WORKER = 8;
  // The workers worth starting for a stage of `item_count` items on `cpu_count` processors: one
  // per `min_items` items (at least 1 item), at least 1 worker and at most `cpu_count` (3,000
  // items on 8 processors by 256 give 8; 300 give 1, and the stage runs in the calling thread).
  static std::size_t workers_for(std::size_t item_count, int cpu_count, std::size_t min_items);

  // Applies `func` to every item and returns the results in the order of the items. Items go
  // out in chunks of `chunksize` (0: chunk_size(items, workers)); each chunk runs on a fresh copy
  // of `func`, and each item is passed to it as an rvalue of the pool's own copy. `progress`,
  // when given, is called once per finished item, never by two threads at once. When a work
  // function or `progress` raises, no further chunk starts, the running ones finish, and the
  // first exception is raised again here once every worker has stopped. Workers that can't be
  // started leave the chunks to those that did, or to the calling thread when none did.
  template <class Func, class Item>
  auto map(const Func& func, std::vector<Item> items, std::size_t chunksize = 0,
           const std::function<void()>& progress = {}) const -> std::vector<std::invoke_result_t<Func&, Item&&>>;

 private:
  std::size_t workers_;
};

template <class Func, class Item>
auto InterruptiblePool::map(const Func& func, std::vector<Item> items, std::size_t chunksize,
                            const std::function<void()>& progress) const
    -> std::vector<std::invoke_result_t<Func&, Item&&>> {
  using Result = std::invoke_result_t<Func&, Item&&>;
  static_assert(!std::is_void_v<Result>, "InterruptiblePool::map needs a work function that returns a value");

  const std::size_t count = items.size();
  if (count == 0) return {};
  if (chunksize == 0) chunksize = chunk_size(count, workers_);
  const std::size_t chunk_count = (count + chunksize - 1) / chunksize;

  std::vector<std::optional<Result>> slots(count);
  std::mutex progress_lock;
  const auto run_chunk = [&](std::size_t chunk) {
    Func local = func;
    const std::size_t first = chunk * chunksize;
    const std::size_t last = std::min(count, first + chunksize);
    for (std::size_t n = first; n < last; ++n) {
      slots[n].emplace(std::invoke(local, std::move(items[n])));
      if (progress) {
        std::lock_guard<std::mutex> guard(progress_lock);
        progress();
      }
    }
  };

  if (runs_inline() || chunk_count == 1) {
    for (std::size_t chunk = 0; chunk < chunk_count; ++chunk) run_chunk(chunk);
  } else {
    std::atomic<std::size_t> next_chunk{0};
    std::atomic<bool> failed{false};
    std::mutex error_lock;
    std::exception_ptr error;
    const auto worker = [&] {
      try {
        while (!failed.load()) {
          const std::size_t chunk = next_chunk.fetch_add(1);
          if (chunk >= chunk_count) break;
          run_chunk(chunk);
        }
      } catch (...) {
        std::lock_guard<std::mutex> guard(error_lock);
        if (!error) error = std::current_exception();
        failed.store(true);
      }
    };
    {
      TaskGroup tasks;
      const std::size_t thread_count = std::min(workers_, chunk_count);
      std::size_t started = 0;
      try {
        for (; started < thread_count; ++started) tasks.run(worker);
      } catch (const ThreadNotStarted& refused) {
        SharedThreads::say_threads_short(refused, started);
        if (started == 0) worker();
      } catch (...) {
        failed.store(true);
        throw;  // the tasks already started are waited for on the way out
      }
    }
    if (error) std::rethrow_exception(error);
  }

  std::vector<Result> results;
  results.reserve(count);
  for (std::optional<Result>& slot : slots) results.push_back(std::move(*slot));
  return results;
}
