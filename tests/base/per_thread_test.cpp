#include "modules/base/per_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/worker_test_support.hpp"
#include "modules/base/shared_threads.hpp"
#include "modules/base/task_group.hpp"

using namespace worker_test_support;

namespace {

std::mutex made_mutex;
std::set<std::thread::id> made_on;  // the threads whose value has been made
std::atomic<int> destroyed{0};

// What a thread keeps of its work; its making and its end are noted.
struct Kept {
  Kept() {
    std::lock_guard<std::mutex> guard(made_mutex);
    made_on.insert(std::this_thread::get_id());
  }
  ~Kept() { ++destroyed; }
  std::vector<int> work;
};

PerThread<Kept> kept([](Kept& value) { value.work = {}; });

bool made_here() {
  std::lock_guard<std::mutex> guard(made_mutex);
  return made_on.count(std::this_thread::get_id()) == 1;
}

}  // namespace

TEST(PerThread, AValueIsMadeInEveryWorkerBeforeItsFirstTask) {
  EXPECT_TRUE(made_here()) << "the thread that made the holder has its value";
  // More tasks at once than there are threads: the new threads are made now, long after the
  // holder, and each has its value before its task looks.
  const int count = static_cast<int>(SharedThreads::count()) + 3;
  std::atomic<int> unprepared{0};
  run_together(count, [&](int) {
    if (!made_here()) ++unprepared;
  });
  EXPECT_EQ(unprepared.load(), 0);
  EXPECT_GE(SharedThreads::count(), static_cast<std::size_t>(count));

  // A thread not of the shared ones makes its value on first use, and it goes with the thread.
  const int before = destroyed.load();
  bool had_value = true;
  std::thread other([&] {
    had_value = made_here();
    kept.get().work.assign(10, 7);
  });
  other.join();
  EXPECT_FALSE(had_value);
  EXPECT_EQ(destroyed.load(), before + 1);
}

TEST(PerThread, TidyingEmptiesEveryThreadsValue) {
  run_together(4, [](int n) { kept.get().work.assign(100, n); });
  kept.get().work.assign(5, 1);
  SharedThreads::tidy_threads();
  EXPECT_TRUE(kept.get().work.empty());
  // Every thread tidies before its next task.
  std::atomic<std::size_t> found{0};
  run_together(4, [&](int) { found += kept.get().work.size(); });
  EXPECT_EQ(found.load(), 0u);
}

TEST(PerThread, EachThreadHasAValueOfItsOwn) {
  kept.get().work = {-1};
  // More tasks at once than there are threads, so that some threads are new.
  const int COUNT = static_cast<int>(SharedThreads::count()) + 2;
  std::atomic<int> written{0};
  std::atomic<int> unprepared{0};
  std::atomic<int> changed{0};
  std::mutex values_mutex;
  std::set<const Kept*> values;
  TaskGroup group;
  for (int n = 0; n < COUNT; ++n) {
    group.run([&, n] {
      if (!made_here()) ++unprepared;
      Kept& mine = kept.get();
      mine.work = {n};
      {
        std::lock_guard<std::mutex> guard(values_mutex);
        values.insert(&mine);
      }
      // Every task has written before any reads back.
      ++written;
      while (written.load() < COUNT) std::this_thread::yield();
      if (kept.get().work != std::vector<int>{n}) ++changed;
    });
  }
  group.wait();
  EXPECT_EQ(unprepared.load(), 0);
  EXPECT_EQ(changed.load(), 0);
  EXPECT_EQ(values.size(), static_cast<std::size_t>(COUNT));
  EXPECT_EQ(values.count(&kept.get()), 0u);
  EXPECT_EQ(kept.get().work, std::vector<int>{-1});
}
