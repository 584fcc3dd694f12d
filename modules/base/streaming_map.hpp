#pragma once
// A map over items that arrive one at a time, on the shared threads, worked on while the items
// still arrive.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "modules/base/shared_threads.hpp"
#include "modules/base/task_group.hpp"

// A map over items that arrive one at a time, worked on while they still arrive (the title
// records are built while the DAT is read), on the shared threads. Results come in the order of
// the items, whatever the number of threads; each batch runs on its own copy of `func`, and each
// item is passed to it as an rvalue. When a work function or `take` raises (part way through a
// batch too), no further batch starts, no result goes to `take` after it, and the first
// exception is raised again by the next add() or by finish(); when add() or finish() fails
// itself (no memory), the map stops the same way. A worker thread that can't be started is no
// failure: no more are tried, and with none started each batch runs in the calling thread as it
// fills. Destroying an unfinished map drops the batches not started and waits for the running
// ones.
template <class Func, class Item>
class StreamingMap {
 public:
  using Result = std::invoke_result_t<Func&, Item&&>;

  // Items are worked on in batches of `batch_size`, by worker threads that start as the items
  // come: none below 2 x `items_per_worker` items, then one per `items_per_worker` items, at most
  // `max_workers` (the calling thread, which adds the items, comes on top). Given `take`, the
  // results go to it instead of finish(), in the order of the items, each as soon as every result
  // before it has gone, never from two threads at once; given `most_held` as well, add() holds
  // the caller back while more than that many batches are handed out whose results have not gone
  // to `take`.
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

  // Adds the next item, and hands its batch to the worker threads once the batch is full. When
  // more than 2 x `max_workers` batches wait for a thread, it runs one in the calling thread
  // first; with `most_held`, it runs the batches that wait meanwhile. Raises the first exception
  // of a work function or of `take`, if any has raised, or its own failure.
  void add(Item item);
  // The number of items added so far.
  std::size_t size() const { return added_; }
  // The number of worker threads started so far (still counted once finish() has waited for them).
  std::size_t workers_started() const { return started_; }
  // Hands out the rest, works along with the threads (alone when none started: few items),
  // waits for every item and returns the results in item order (none when they went to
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
  // Items that come faster than the threads take them would pile up.
  if ((started_ > 0 && behind()) || (threads_short_ && started_ == 0)) work_one(false);
  // A batch that takes long holds no more than most_held_ results back.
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
    // Passed on from the thread that finished the batch that completes the run of finished
    // results, so that what take_ does with a result happens while the result is still in that
    // processor's caches.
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
