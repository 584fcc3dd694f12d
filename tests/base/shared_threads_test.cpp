#include "modules/base/shared_threads.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "base/worker_test_support.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/base/task_group.hpp"
#include "test_support.hpp"

using namespace worker_test_support;

TEST(SharedThreads, ThreadsThatFinishedTheirTasksTakeTheNextOnes) {
  // Four tasks that all run at once need four threads; the tasks of the next groups find free
  // threads and make none, and pools that come later use the same threads.
  EXPECT_EQ(run_together(4), 4u);
  const std::size_t made = SharedThreads::count();
  EXPECT_GE(made, 4u);
  for (int round = 0; round < 5; ++round) EXPECT_EQ(run_together(4), 4u);
  for (int round = 0; round < 5; ++round)
    InterruptiblePool(4).map([](int value) { return value; }, std::vector<int>(64, 1), 1);
  EXPECT_EQ(SharedThreads::count(), made);
}

// What a thread keeps of its work, as the record builder's table of shared values: tidying
// empties it and notes the thread.
thread_local std::vector<int> kept_of_the_work;
// Never destroyed: a shared thread may still be tidying as the process ends, before it is joined.
std::mutex& tidied_mutex = *new std::mutex;
std::set<std::thread::id>& tidied_threads = *new std::set<std::thread::id>;
[[maybe_unused]] const bool KEPT_TIDIED = (SharedThreads::tidy_each_thread([] {
                                             kept_of_the_work = std::vector<int>();
                                             std::lock_guard<std::mutex> guard(tidied_mutex);
                                             tidied_threads.insert(std::this_thread::get_id());
                                           }),
                                           true);

std::set<std::thread::id> tidied() {
  std::lock_guard<std::mutex> guard(tidied_mutex);
  return tidied_threads;
}

TEST(SharedThreads, TidyingRunsOnEveryThreadABusyOneWhenItsTaskHasReturned) {
  // Four threads keep something of their work; then one of them is held busy.
  std::mutex ids_mutex;
  std::set<std::thread::id> workers;
  run_together(4, [&](int n) {
    kept_of_the_work.assign(1000, n);
    std::lock_guard<std::mutex> guard(ids_mutex);
    workers.insert(std::this_thread::get_id());
  });
  ASSERT_EQ(workers.size(), 4u);
  std::atomic<bool> release{false};
  std::atomic<bool> busy{false};
  std::thread::id busy_id;
  std::size_t kept_when_released = 0;
  TaskGroup held;
  held.run([&] {
    kept_of_the_work.assign(10, 1);
    busy_id = std::this_thread::get_id();
    busy.store(true);
    while (!release.load()) std::this_thread::yield();
    kept_when_released = kept_of_the_work.size();
  });
  while (!busy.load()) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> guard(tidied_mutex);
    tidied_threads.clear();
  }
  kept_of_the_work.assign(5, 2);
  SharedThreads::tidy_threads();
  EXPECT_TRUE(kept_of_the_work.empty());
  EXPECT_EQ(tidied().count(std::this_thread::get_id()), 1u);
  // Every idle thread tidies (one that was just returning from its task when asked, a moment
  // later); the busy one does not, and its task keeps what it kept.
  const auto idle_ones_tidied = [&] {
    const std::set<std::thread::id> now = tidied();
    for (const std::thread::id& id : workers)
      if (id != busy_id && now.count(id) == 0) return false;
    return now.size() >= SharedThreads::count();
  };
  for (int wait = 0; wait < 10000 && !idle_ones_tidied(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(idle_ones_tidied());
  EXPECT_EQ(tidied().count(busy_id), 0u);
  release.store(true);
  held.wait();
  EXPECT_EQ(kept_when_released, 10u);
  // The busy thread tidies once its task has returned.
  for (int wait = 0; wait < 10000 && tidied().count(busy_id) == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(tidied().count(busy_id), 1u);
  // Every thread's next task finds nothing kept.
  std::atomic<std::size_t> found_kept{0};
  run_together(4, [&](int) { found_kept += kept_of_the_work.size(); });
  EXPECT_EQ(found_kept.load(), 0u);
  // Asked from a task, it waits for none but the idle threads, not for the thread it runs on.
  TaskGroup asking;
  asking.run([] {
    kept_of_the_work.assign(3, 3);
    SharedThreads::tidy_threads();
    if (!kept_of_the_work.empty()) throw std::runtime_error("the asking thread kept its work");
  });
  EXPECT_NO_THROW(asking.wait());
}

TEST(SharedThreads, TasksThatWaitForTasksOfTheirOwnFinish) {
  // Every outer task waits for inner ones; they get threads of their own instead of waiting for
  // the threads the outer tasks hold.
  std::atomic<int> inner_done{0};
  {
    TaskGroup outer;
    for (int n = 0; n < 8; ++n) {
      outer.run([&] {
        TaskGroup inner;
        for (int k = 0; k < 8; ++k) inner.run([&] { ++inner_done; });
        inner.wait();
      });
    }
  }
  EXPECT_EQ(inner_done.load(), 64);
  // A pool's map from inside a task works the same way.
  TaskGroup group;
  std::vector<int> sums(4);
  for (int n = 0; n < 4; ++n) {
    group.run([&sums, n] {
      const std::vector<int> doubled =
          InterruptiblePool(4).map([](int value) { return 2 * value; }, std::vector<int>(100, n), 1);
      for (const int value : doubled) sums[n] += value;
    });
  }
  group.wait();
  EXPECT_EQ(sums, (std::vector<int>{0, 200, 400, 600}));
}

// Run alone by the test below, as a user whom the limit of processes binds.
TEST(SharedThreads, DISABLED_WithNoThreadLeftToMake) {
  run_together(2);
  const std::size_t made = SharedThreads::count();
  rlimit before{};
  ASSERT_EQ(limit_processes_to_one(before), 0) << std::strerror(errno);
  if (!a_thread_is_refused()) GTEST_SKIP() << "the limit of processes does not bind this user";

  // Two tasks find the two threads; the third finds none and none can be made: it never runs,
  // and the group waits only for the two.
  std::atomic<int> ran{0};
  std::atomic<bool> release{false};
  const auto blocked = [&] {
    ++ran;
    while (!release.load()) std::this_thread::yield();
  };
  {
    TaskGroup group;
    group.run(blocked);
    group.run(blocked);
    while (ran.load() < 2) std::this_thread::yield();
    try {
      group.run(blocked);
      ADD_FAILURE() << "a third thread was started";
    } catch (const std::system_error& error) {
      EXPECT_TRUE(names_the_thread(error)) << error.what();
    }
    release = true;
    group.wait();
    EXPECT_EQ(group.started(), 2u);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ran.load(), 2);

  // What the threads there are can do, they still do.
  const std::vector<int> items = numbers(400);
  EXPECT_EQ(InterruptiblePool(2).map(&slow_same, items, 10), items);
  EXPECT_EQ(SharedThreads::count(), made);
  // A sanitizer may start a thread of its own as the process ends.
  setrlimit(RLIMIT_NPROC, &before);
}

TEST(SharedThreads, AThreadThatCantBeStartedLeavesTheWorkToTheThreadsThereAre) {
  test_support::expect_passed_alone(test_support::run_test_alone("SharedThreads.DISABLED_WithNoThreadLeftToMake",
                                                                 {.unprivileged = true, .hang_seconds = 120}));
}
