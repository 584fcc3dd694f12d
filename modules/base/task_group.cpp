#include "modules/base/task_group.hpp"

#include <utility>

#include "modules/base/shared_threads.hpp"

void TaskGroup::run(std::function<void()> task) {
  // A task's exception is kept for wait(): one leaving the thread would end the process.
  std::function<void()> guarded = [this, task = std::move(task)] {
    try {
      task();
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!error_) error_ = std::current_exception();
    }
  };
  std::function<void()> done = [this] {
    // Told under the lock: the group may go as soon as wait() sees the count reach 0.
    std::lock_guard<std::mutex> guard(mutex_);
    if (--running_ == 0) done_.notify_all();
  };
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ++running_;
  }
  try {
    SharedThreads::post(std::move(guarded), std::move(done));
  } catch (...) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (--running_ == 0) done_.notify_all();
    throw;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  ++started_;
}

std::size_t TaskGroup::started() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return started_;
}

void TaskGroup::join() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
}

void TaskGroup::wait() {
  join();
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    std::swap(error, error_);
  }
  if (error) std::rethrow_exception(error);
}
