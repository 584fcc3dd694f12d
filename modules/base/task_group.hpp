#pragma once
// A group of tasks on the shared threads that a caller waits for together.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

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
