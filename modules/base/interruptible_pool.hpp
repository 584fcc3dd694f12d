#pragma once
// A pool of worker threads for the heavy per-item stages (building title records, choosing one
// title per group).
//
// map() hands the items out in chunks; every chunk runs on its own copy of the work function
// (and so of everything the function holds by value, such as a Config), and every item is moved
// into the pool, so a worker never touches the caller's objects. Copies are made with the types'
// copy constructors: a std::shared_ptr copies the pointer, not the record, so a caller that hands
// over shared records (title records) makes deep copies of them first. Results come back in the
// order of the items, whatever the number of threads, so output never depends on scheduling.
// A Ctrl+C ends the process as the default signal action does; nothing here intercepts it. The
// pool keeps the name the design gives it (its workers are never interrupted one by one).
//
// Every way the work can fail ends as an exception in the caller, after every worker has
// stopped: a work function or a take that raises, memory that runs out. A thread that can't be
// started (the system's limit of processes, no room for its stack or its first memory) is no
// failure of the work: a map goes on with the threads it has, down to the calling thread alone,
// and says so once (SharedThreads::say_threads_short); the results are the same. The threads are made
// here, not by oneTBB (2021.8, Debian 12), whose task_group and parallel_pipeline would do the
// rest of this unit's work, because oneTBB ends the process when it can't start a worker thread:
// its worker that starts the next one raises std::runtime_error ("pthread_create has failed")
// from a function that may not raise, and std::terminate follows. Measured with a
// parallel_pipeline of 16 tokens on 8 processors: run as an unprivileged user under `ulimit -u`
// of 4, 6 and 8, 15 of 15 runs ended with SIGABRT; under `ulimit -v 100000`, with work that
// keeps what it makes, 6 of 23 runs ended with SIGABRT instead of std::bad_alloc. A thread made
// here that can't be started is an exception in the caller, and no task waits for it.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// Raised when a worker thread can't be started: the system refused it (its limit of processes,
// or no room for the thread's stack), or the thread found no memory to prepare in.
class ThreadNotStarted : public std::system_error {
 public:
  explicit ThreadNotStarted(std::error_code code) : std::system_error(code, "can't start a worker thread") {}
};

// The worker threads that every pool of the process shares. A thread is made when a task finds
// none free and is kept until the process ends, waiting for the next task: each stage's pool
// would otherwise make and end threads of its own, and each thread costs its making, its stack's
// first pages and its ending. A task finds a thread whenever none is free, so a task that waits
// for tasks it started never waits for a thread that waits for it.
class SharedThreads {
 public:
  // Runs `task` on a free shared thread, made when none is free, and then `done`, once the
  // thread counts as free again (so that a task posted after `done` finds it). Neither may raise.
  // Raises ThreadNotStarted when no thread is free and none can be made (std::bad_alloc when
  // memory runs out otherwise); the task is then not queued, and neither function is ever called.
  static void post(std::function<void()> task, std::function<void()> done = {});
  // The number of shared threads made so far.
  static std::size_t count();
  // The stack each shared thread gets: sixteen times what the work needs (every real DAT and
  // the generated 20,000-title one ran through on 64 KiB, with each option set of the output
  // comparison); a sanitizer's build keeps the system's own size, its frames being much larger.
  static constexpr std::size_t STACK_BYTES = 1024 * 1024;
  // Prints, at level "warning", the line that says a worker thread was refused for `why` and
  // the work goes on with `running` of them (none: in the calling thread alone); only the first
  // time in the process, so that a run says it once.
  static void say_threads_short(const ThreadNotStarted& why, std::size_t running);
  // Runs `prepare` now in the calling thread and, from now on, in every shared thread as it
  // starts, before the thread counts as made; `prepare` may not raise. It is for what a thread
  // makes on first use in a way that can't fail cleanly when memory runs out: a thread_local
  // object with a destructor (the C library ends the process when it finds no memory to note the
  // destructor) or libxml2's state of a thread (it recurses without end when it finds none). Made
  // before the first task, while the thread has just got its stack, the failure shows as
  // std::bad_alloc from post() instead: a thread that finds no room to start in is not made.
  static void prepare_each_thread(void (*prepare)());
  // Registers `tidy` to run in every shared thread, and in the caller, on each tidy_threads();
  // it drops what a thread keeps of the work done (a thread_local memo of a DAT's values), may
  // not raise, and touches only what its thread owns.
  static void tidy_each_thread(void (*tidy)());
  // Runs every registered tidying now in the calling thread and has every shared thread run
  // them once: an idle thread at once, a busy one when its task has returned. Returns once as
  // many threads have tidied as were idle at the call (a busy one may count for an idle one that
  // is still at it). Nothing a later task finds depends on it but the memory.
  static void tidy_threads();

 private:
  // What a thread tells the one that made it once it has started.
  struct Start {
    SharedThreads* threads = nullptr;
    bool told = false;
    bool prepared = false;
  };

  SharedThreads() = default;
  ~SharedThreads();
  static SharedThreads& instance();
  // Makes a thread of STACK_BYTES that runs run(start); raises ThreadNotStarted when refused.
  static pthread_t start_thread(Start& start);
  static void* thread_main(void* start);
  void run(Start& start);
  // Runs every preparation in this thread; false, with none run, when memory is short.
  bool prepare_thread();
  // Runs every tidying in this thread; `lock` holds mutex_ before and after.
  void run_tidyings(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable started_;  // a thread made has told how it started
  std::vector<void (*)()> preparations_;
  std::vector<void (*)()> tidyings_;
  std::uint64_t tidy_round_ = 0;  // tidy_threads() calls so far
  std::size_t tidied_ = 0;        // threads that have tidied in this round
  std::condition_variable tidied_changed_;
  struct Task {
    std::function<void()> work;
    std::function<void()> done;
  };
  std::vector<Task> tasks_;  // waiting for a thread, taken from the back
  std::size_t idle_ = 0;     // threads that look at tasks_ before they wait
  bool stopping_ = false;
  std::vector<pthread_t> threads_;
};

// Tasks run on the shared threads that a caller waits for together.
class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  // Waits for the tasks still running (an exception of one of them is dropped).
  ~TaskGroup() { join(); }

  // Runs `task` on a shared thread. Raises what SharedThreads::post raises (ThreadNotStarted
  // when no thread can be had), and the task then never runs; the tasks run before go on.
  void run(std::function<void()> task);
  // Returns once every task run so far has returned; then raises the first exception that a
  // task raised, if any did (once).
  void wait();
  // The number of tasks started so far.
  std::size_t started() const;

 private:
  // Returns once every task run so far has returned.
  void join();

  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::size_t running_ = 0;
  std::size_t started_ = 0;
  std::exception_ptr error_;
};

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

// A map over items that arrive one at a time, worked on while they still arrive (the title
// records are built while the DAT is read). add() collects items into batches of `batch_size`
// and hands each full batch to the worker threads, which start as the items come: none below
// 2 x `items_per_worker` items, then one per `items_per_worker` items, at most `max_workers`
// (the calling thread, which adds the items, comes on top). When more than 2 x `max_workers`
// batches wait for a thread, add() runs one in the calling thread, so that items that come
// faster than the threads take them never pile up.
// finish() hands out the rest, works along with the threads, and returns the results in the
// order of the items, whatever the number of threads; with no thread started (few items), it
// runs every item in the calling thread. Given a `take` function, the map passes the results
// to it instead, in the order of the items, each as soon as every result before it has gone:
// from the thread that finished the batch that completes the run of finished results, so that
// what `take` does with a result happens while the result is still in that processor's caches,
// and never from two threads at once. Each batch runs on its own copy of `func`, and each
// item is passed to it as an rvalue. Given `most_held` as well, add() holds the caller back while
// more than that many batches are handed out whose results have not gone to `take` (running
// the batches that wait for a thread meanwhile), so that a batch that takes long holds no more
// than that many results back. When a work function or `take` raises (part way through a batch
// too), no further batch starts, no result goes to `take` after it, and the first exception is
// raised again by the next add() or by finish(); when add() or finish() fails itself (no
// memory), the map stops the same way. A worker thread that can't be started is no failure: no
// more are tried, and with none started add() runs each batch in the calling thread as it
// fills. Destroying an unfinished map drops the batches not started and waits for the running
// ones.
template <class Func, class Item>
class StreamingMap {
 public:
  using Result = std::invoke_result_t<Func&, Item&&>;

  StreamingMap(Func func, std::size_t max_workers, std::size_t items_per_worker, std::size_t batch_size,
               std::function<void(Result&&)> take = {}, std::size_t most_held = 0)
      : func_(std::move(func)),
        max_workers_(max_workers),
        items_per_worker_(std::max<std::size_t>(1, items_per_worker)),
        batch_size_(std::max<std::size_t>(1, batch_size)),
        most_held_(take ? most_held : 0),
        take_(std::move(take)) {}
  StreamingMap(const StreamingMap&) = delete;
  StreamingMap& operator=(const StreamingMap&) = delete;
  ~StreamingMap() { stop(); }

  // Adds the next item. Raises the first exception of a work function or of `take`, if any has
  // raised, or its own failure.
  void add(Item item);
  // The number of items added so far.
  std::size_t size() const { return added_; }
  // The number of worker threads started so far (still counted once finish() has waited for them).
  std::size_t workers_started() const { return started_; }
  // Waits for every item and returns the results in item order (none when they went to
  // `take`). `progress`, when given, is called first with the number of items already done, then
  // with 1 for each item done later, never by two threads at once. Call once.
  std::vector<Result> finish(const std::function<void(std::size_t)>& progress = {});

 private:
  struct Batch {
    std::vector<Item> items;
    std::vector<Result> results;
    bool finished = false;  // guarded by mutex_
  };

  void hand_out(std::vector<Item> items);
  void start_workers();
  // Runs batches until none is left to take (or, with `wait`, until the map is closed).
  void work(bool wait);
  // Runs the next batch that waits; false when none waits (or a work function has raised).
  bool work_one(bool wait);
  // True when more batches wait for a thread than add() lets wait.
  bool behind();
  // Waits while more than most_held_ batches handed out have results not yet taken, running
  // the batches that wait for a thread meanwhile.
  void hold_back();
  void run(Batch& batch);
  // The batch whose results go to take_ next, when it is finished and nothing has failed; else
  // null.
  Batch* next_to_take();
  // Passes the results of the finished batches that come next in order to take_.
  void pass_on();
  // Keeps `error` unless an earlier one is kept, and stops every batch from starting.
  void fail(std::exception_ptr error);
  void stop();

  Func func_;
  const std::size_t max_workers_;
  const std::size_t items_per_worker_;
  const std::size_t batch_size_;
  const std::size_t most_held_;  // 0: no bound
  std::size_t added_ = 0;
  std::size_t started_ = 0;
  bool threads_short_ = false;  // a worker thread could not be started: no more are tried
  std::vector<Item> pending_;

  std::mutex mutex_;  // guards batches_, next_batch_, closed_, failed_ and error_
  std::condition_variable ready_;
  std::condition_variable taken_;  // a batch's results have gone to take_, or a function raised
  std::vector<std::unique_ptr<Batch>> batches_;
  std::size_t next_batch_ = 0;
  bool closed_ = false;
  bool failed_ = false;
  std::exception_ptr error_;

  std::mutex progress_mutex_;  // guards progress_ and done_
  std::function<void(std::size_t)> progress_;
  std::size_t done_ = 0;

  std::function<void(Result&&)> take_;
  std::mutex take_mutex_;                   // held while results go to take_
  std::atomic<std::size_t> next_taken_{0};  // the first batch whose results have not gone to take_

  // Declared last, so that the workers are waited for before what they use goes.
  TaskGroup workers_;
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

template <class Func, class Item>
void StreamingMap<Func, Item>::add(Item item) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (error_) std::rethrow_exception(error_);
  }
  try {
    pending_.push_back(std::move(item));
    ++added_;
    if (pending_.size() >= batch_size_) {
      hand_out(std::move(pending_));
      pending_.clear();
    }
    start_workers();
  } catch (...) {
    fail(std::current_exception());
    throw;
  }
  if ((started_ > 0 && behind()) || (threads_short_ && started_ == 0)) work_one(false);
  if (most_held_ > 0) hold_back();
}

template <class Func, class Item>
void StreamingMap<Func, Item>::hold_back() {
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto free_to_go = [this] { return failed_ || batches_.size() - next_taken_.load() <= most_held_; };
      if (free_to_go()) return;
      // With every batch handed out running on a thread, one of them passes results on.
      if (next_batch_ >= batches_.size()) {
        taken_.wait(lock, [&] { return free_to_go() || next_batch_ < batches_.size(); });
        continue;
      }
    }
    work_one(false);
  }
}

template <class Func, class Item>
bool StreamingMap<Func, Item>::behind() {
  std::lock_guard<std::mutex> guard(mutex_);
  return batches_.size() - next_batch_ > 2 * max_workers_;
}

template <class Func, class Item>
void StreamingMap<Func, Item>::hand_out(std::vector<Item> items) {
  auto batch = std::make_unique<Batch>();
  batch->items = std::move(items);
  {
    std::lock_guard<std::mutex> guard(mutex_);
    batches_.push_back(std::move(batch));
  }
  ready_.notify_one();
}

template <class Func, class Item>
void StreamingMap<Func, Item>::start_workers() {
  if (max_workers_ == 0 || threads_short_ || added_ < 2 * items_per_worker_) return;
  const std::size_t wanted = std::min(max_workers_, added_ / items_per_worker_);
  while (started_ < wanted) {
    try {
      workers_.run([this] { work(true); });
    } catch (const ThreadNotStarted& refused) {
      threads_short_ = true;
      SharedThreads::say_threads_short(refused, started_);
      return;
    }
    ++started_;
  }
}

template <class Func, class Item>
void StreamingMap<Func, Item>::work(bool wait) {
  while (work_one(wait)) {
  }
}

template <class Func, class Item>
bool StreamingMap<Func, Item>::work_one(bool wait) {
  Batch* batch = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) ready_.wait(lock, [this] { return failed_ || closed_ || next_batch_ < batches_.size(); });
    if (failed_ || next_batch_ >= batches_.size()) return false;
    batch = batches_[next_batch_++].get();
  }
  try {
    run(*batch);
    if (take_) pass_on();
  } catch (...) {
    fail(std::current_exception());
    return false;
  }
  return true;
}

template <class Func, class Item>
void StreamingMap<Func, Item>::fail(std::exception_ptr error) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!error_) error_ = std::move(error);
    failed_ = true;
  }
  ready_.notify_all();
  taken_.notify_all();
}

template <class Func, class Item>
void StreamingMap<Func, Item>::run(Batch& batch) {
  Func local = func_;
  batch.results.reserve(batch.items.size());
  for (Item& item : batch.items) {
    batch.results.push_back(std::invoke(local, std::move(item)));
    std::lock_guard<std::mutex> guard(progress_mutex_);
    ++done_;
    if (progress_) progress_(1);
  }
  // The items are spent: their storage goes now, not when the whole map is finished.
  batch.items = std::vector<Item>();
  std::lock_guard<std::mutex> guard(mutex_);
  batch.finished = true;
}

template <class Func, class Item>
auto StreamingMap<Func, Item>::next_to_take() -> Batch* {
  std::lock_guard<std::mutex> guard(mutex_);
  // After a failure the next batch may be one whose results went to take_ in part.
  if (failed_) return nullptr;
  const std::size_t next = next_taken_.load();
  return next < batches_.size() && batches_[next]->finished ? batches_[next].get() : nullptr;
}

template <class Func, class Item>
void StreamingMap<Func, Item>::pass_on() {
  while (true) {
    {
      // A thread that finds another one passing results on goes back to work: that one takes
      // what is finished in order, this thread's batch among it.
      std::unique_lock<std::mutex> taking(take_mutex_, std::try_to_lock);
      if (!taking.owns_lock()) return;
      while (Batch* batch = next_to_take()) {
        try {
          for (Result& result : batch->results) take_(std::move(result));
        } catch (...) {
          // Told before the lock goes, so that no thread passes the rest of this batch on.
          fail(std::current_exception());
          throw;
        }
        batch->results = std::vector<Result>();
        next_taken_.fetch_add(1);
        if (most_held_ > 0) {
          // Through the lock, so that a caller that has just found too many held waits already.
          { std::lock_guard<std::mutex> guard(mutex_); }
          taken_.notify_all();
        }
      }
    }
    // A batch that finished after the last look but before the lock was let go found it taken,
    // and its thread left it: look again.
    if (next_to_take() == nullptr) return;
  }
}

template <class Func, class Item>
auto StreamingMap<Func, Item>::finish(const std::function<void(std::size_t)>& progress) -> std::vector<Result> {
  try {
    if (!pending_.empty()) hand_out(std::move(pending_));
    pending_.clear();
    std::lock_guard<std::mutex> guard(progress_mutex_);
    progress_ = progress;
    if (progress_) progress_(done_);
  } catch (...) {
    fail(std::current_exception());
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
  work(false);
  workers_.wait();
  if (error_) std::rethrow_exception(error_);
  if (take_) {
    pass_on();
    batches_.clear();
    return {};
  }

  std::vector<Result> results;
  results.reserve(added_);
  for (const std::unique_ptr<Batch>& batch : batches_)
    for (Result& result : batch->results) results.push_back(std::move(result));
  batches_.clear();
  return results;
}

template <class Func, class Item>
void StreamingMap<Func, Item>::stop() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    failed_ = true;
  }
  ready_.notify_all();
  // The workers are waited for as workers_ goes, before anything they use.
}
