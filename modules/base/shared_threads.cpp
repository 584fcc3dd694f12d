#include "modules/base/shared_threads.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "modules/base/console.hpp"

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
  for (const pthread_t thread : threads_) pthread_join(thread, nullptr);
}

void* SharedThreads::thread_main(void* start) {
  Start& told = *static_cast<Start*>(start);
  told.threads->run(told);
  return nullptr;
}

pthread_t SharedThreads::start_thread(Start& start) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes)) throw ThreadNotStarted({error, std::generic_category()});
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The system's default stack (8 MiB, or what `ulimit -s` says) is address space that every
  // thread holds whether it uses it or not.
  pthread_attr_setstacksize(&attributes, STACK_BYTES);
#endif
  pthread_t thread{};
  const int error = pthread_create(&thread, &attributes, &SharedThreads::thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (error != 0) throw ThreadNotStarted({error, std::generic_category()});
  return thread;
}

void SharedThreads::say_threads_short(const ThreadNotStarted& why, std::size_t running) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  const std::string reason = why.code().message();
  const std::string rest = running == 0 ? "in the calling thread alone"
                                        : "with the " + std::to_string(running) + " worker threads that started";
  eprint("• A worker thread can't be started (" + reason + "), so the work goes on " + rest + ".", "warning");
}

void SharedThreads::post(std::function<void()> task, std::function<void()> done) {
  SharedThreads& threads = instance();
  std::unique_lock<std::mutex> lock(threads.mutex_);
  // Room first, so that once a thread is made nothing can fail.
  threads.tasks_.reserve(threads.tasks_.size() + 1);
  // With no thread free, a new one: a task started from a task that waits for it may not wait
  // for a thread that such tasks hold. It is made before the task is queued, so that a thread
  // that can't be made leaves no task behind that nothing would run or wait for.
  if (threads.idle_ <= threads.tasks_.size()) {
    threads.threads_.reserve(threads.threads_.size() + 1);
    Start start;
    start.threads = &threads;
    const pthread_t made = start_thread(start);
    threads.started_.wait(lock, [&start] { return start.told; });
    if (!start.prepared) {
      pthread_join(made, nullptr);
      throw ThreadNotStarted(std::make_error_code(std::errc::not_enough_memory));
    }
    threads.threads_.push_back(made);
  }
  threads.tasks_.push_back({std::move(task), std::move(done)});
  lock.unlock();
  threads.ready_.notify_one();
}

std::size_t SharedThreads::count() {
  SharedThreads& threads = instance();
  std::lock_guard<std::mutex> guard(threads.mutex_);
  return threads.threads_.size();
}

void SharedThreads::prepare_each_thread(std::function<void()> prepare) {
  SharedThreads& threads = instance();
  {
    std::lock_guard<std::mutex> guard(threads.mutex_);
    threads.preparations_.push_back(prepare);
  }
  prepare();
}

void SharedThreads::tidy_each_thread(std::function<void()> tidy) {
  SharedThreads& threads = instance();
  std::lock_guard<std::mutex> guard(threads.mutex_);
  threads.tidyings_.push_back(std::move(tidy));
}

void SharedThreads::tidy_threads() {
  SharedThreads& threads = instance();
  std::unique_lock<std::mutex> lock(threads.mutex_);
  ++threads.tidy_round_;
  threads.tidied_ = 0;
  // An idle thread looks at the round before it takes a task, so each of these tidies.
  const std::size_t idle = threads.idle_;
  threads.ready_.notify_all();
  threads.run_tidyings(lock);
  threads.tidied_changed_.wait(lock, [&] { return threads.tidied_ >= idle || threads.stopping_; });
}

void SharedThreads::run_tidyings(std::unique_lock<std::mutex>& lock) {
  // Registered once at start-up and never removed: read by index, the lock let go meanwhile (a
  // copy, as a registration meanwhile may move the list).
  for (std::size_t n = 0; n < tidyings_.size(); ++n) {
    const std::function<void()> tidy = tidyings_[n];
    lock.unlock();
    tidy();
    lock.lock();
  }
}

bool SharedThreads::prepare_thread() {
  // What the preparations make is small; room for a good deal more, taken and given back at
  // once, leaves it to them in this thread's heap.
  constexpr std::size_t ROOM = 256 * 1024;
  std::vector<std::function<void()>> preparations;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (preparations_.empty()) return true;
    void* room = std::malloc(ROOM);
    if (room == nullptr) return false;
    std::free(room);
    preparations = preparations_;
  }
  for (const std::function<void()>& prepare : preparations) prepare();
  return true;
}

void SharedThreads::run(Start& start) {
  bool prepared = false;
  try {
    prepared = prepare_thread();
  } catch (const std::bad_alloc&) {
  }
  std::unique_lock<std::mutex> lock(mutex_);
  start.prepared = prepared;
  start.told = true;
  // `start` lives with the caller of post(), which may go on once told.
  started_.notify_all();
  if (!prepared) return;
  ++idle_;
  // A thread made after a tidying round has nothing of the earlier work to drop.
  std::uint64_t tidied = tidy_round_;
  while (true) {
    ready_.wait(lock, [&] { return stopping_ || !tasks_.empty() || tidied != tidy_round_; });
    if (tidied != tidy_round_) {
      tidied = tidy_round_;
      run_tidyings(lock);
      if (tidied == tidy_round_) ++tidied_;
      tidied_changed_.notify_all();
      continue;
    }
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
