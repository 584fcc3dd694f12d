#pragma once
// The worker threads that every pool of the process shares, and the per-thread rounds that run
// on them: each thread's preparation before its first task, and the tidying of what the threads
// keep of the work done.
//
// The threads are made here, not by oneTBB (2021.8, Debian 12), whose task_group and
// parallel_pipeline would do the work of this unit and of the pools above it, because oneTBB
// ends the process when it can't start a worker thread: its worker that starts the next one
// raises std::runtime_error ("pthread_create has failed") from a function that may not raise,
// and std::terminate follows. Measured with a parallel_pipeline of 16 tokens on 8 processors:
// run as an unprivileged user under `ulimit -u` of 4, 6 and 8, 15 of 15 runs ended with SIGABRT;
// under `ulimit -v 100000`, with work that keeps what it makes, 6 of 23 runs ended with SIGABRT
// instead of std::bad_alloc. A thread made here that can't be started is an exception in the
// caller, and no task waits for it.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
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
  static void prepare_each_thread(std::function<void()> prepare);
  // Registers `tidy` to run in every shared thread, and in the caller, on each tidy_threads();
  // it drops what a thread keeps of the work done (a thread_local memo of a DAT's values), may
  // not raise, and touches only what its thread owns.
  static void tidy_each_thread(std::function<void()> tidy);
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
  std::vector<std::function<void()>> preparations_;
  std::vector<std::function<void()>> tidyings_;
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
