#include "modules/base/interruptible_pool.hpp"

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
  const std::size_t processors = static_cast<std::size_t>(std::max(1, cpu_count));
  return std::clamp<std::size_t>(item_count / std::max<std::size_t>(1, min_items), 1, processors);
}

std::size_t InterruptiblePool::balanced_chunk_size(std::size_t item_count, std::size_t workers) {
  if (workers == 0) workers = 1;
  return std::max<std::size_t>(1, item_count / (workers * CHUNKS_PER_WORKER));
}

SharedThreads& SharedThreads::instance() {
  static SharedThreads threads;
  return threads;
}

SharedThreads::~SharedThreads() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SharedThreads::post(std::function<void()> task, std::function<void()> done) {
  SharedThreads& threads = instance();
  std::unique_lock<std::mutex> lock(threads.mutex_);
  threads.tasks_.push_back({std::move(task), std::move(done)});
  // With no thread free, a new one: a task started from a task that waits for it may not wait
  // for a thread that such tasks hold.
  if (threads.idle_ >= threads.tasks_.size()) {
    lock.unlock();
    threads.ready_.notify_one();
    return;
  }
  threads.threads_.emplace_back([&threads] { threads.run(); });
}

std::size_t SharedThreads::count() {
  SharedThreads& threads = instance();
  std::lock_guard<std::mutex> guard(threads.mutex_);
  return threads.threads_.size();
}

void SharedThreads::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++idle_;
  while (true) {
    ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) {
      --idle_;
      return;
    }
    Task task = std::move(tasks_.back());
    tasks_.pop_back();
    --idle_;
    lock.unlock();
    task.work();
    lock.lock();
    ++idle_;
    if (task.done) {
      lock.unlock();
      task.done();
      lock.lock();
    }
  }
}

void TaskGroup::run(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ++running_;
    ++started_;
  }
  try {
    SharedThreads::post(std::move(task), [this] {
      // Told under the lock: the group may go as soon as wait() sees the count reach 0.
      std::lock_guard<std::mutex> guard(mutex_);
      if (--running_ == 0) done_.notify_all();
    });
  } catch (...) {
    std::lock_guard<std::mutex> guard(mutex_);
    --running_;
    throw;
  }
}

void TaskGroup::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
}
