#include "modules/base/interruptible_pool.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/worker_test_support.hpp"
#include "modules/base/shared_threads.hpp"
#include "modules/base/task_group.hpp"
#include "test_support.hpp"

using namespace worker_test_support;

TEST(InterruptiblePool, ChunkSize) {
  struct Case {
    std::size_t items, workers, expected;
  };
  for (const Case& c : std::vector<Case>{{10, 4, 2}, {3, 8, 1}, {0, 4, 1}, {100, 1, 100}, {9, 3, 3}, {5, 0, 5}}) {
    SCOPED_TRACE(std::to_string(c.items) + " on " + std::to_string(c.workers));
    EXPECT_EQ(InterruptiblePool::chunk_size(c.items, c.workers), c.expected);
  }
}

TEST(InterruptiblePool, BalancedChunkSizeGivesEveryWorkerSeveralChunks) {
  struct Case {
    std::size_t items, workers, expected;
  };
  for (const Case& c :
       std::vector<Case>{{13592, 8, 212}, {640, 8, 10}, {63, 8, 1}, {0, 8, 1}, {100, 1, 12}, {80, 0, 10}}) {
    SCOPED_TRACE(std::to_string(c.items) + " on " + std::to_string(c.workers));
    const std::size_t size = InterruptiblePool::balanced_chunk_size(c.items, c.workers);
    EXPECT_EQ(size, c.expected);
    EXPECT_LE(size, InterruptiblePool::chunk_size(c.items, c.workers));
  }
}

TEST(InterruptiblePool, SameResultsInInputOrderWithOneAndEightWorkers) {
  const std::vector<Record> records = make_records(1001);
  const Tagger tagger{"#"};
  std::vector<std::vector<Record>> runs;
  for (const InterruptiblePool& pool :
       {InterruptiblePool(1), InterruptiblePool(8), InterruptiblePool(8, true), InterruptiblePool(3)}) {
    // A fixed chunk size gives every run the same chunks, so the per-chunk state agrees too.
    runs.push_back(pool.map(tagger, records, 7));
  }
  ASSERT_EQ(runs[0].size(), records.size());
  for (std::size_t n = 0; n < records.size(); ++n) {
    EXPECT_EQ(runs[0][n].name, "TITLE " + std::to_string(n));
    // Each chunk of 7 ran on a fresh copy of the function: positions 1..7 repeat.
    ASSERT_EQ(runs[0][n].tags.size(), 1u);
    EXPECT_EQ(runs[0][n].tags[0], "#" + std::to_string(n % 7 + 1));
  }
  for (std::size_t run = 1; run < runs.size(); ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(runs[run].size(), runs[0].size());
    for (std::size_t n = 0; n < runs[0].size(); ++n) {
      EXPECT_EQ(runs[run][n].name, runs[0][n].name);
      EXPECT_EQ(runs[run][n].tags, runs[0][n].tags);
    }
  }
  EXPECT_EQ(tagger.handled, 0);          // the caller's function object was never used itself
  EXPECT_TRUE(records[5].tags.empty());  // nor were the caller's items
}

TEST(InterruptiblePool, DefaultChunksAndProgress) {
  std::size_t finished = 0;
  const std::vector<int> results = InterruptiblePool(4).map(
      [](int value) { return value * value; }, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, [&] { ++finished; });
  EXPECT_EQ(results, (std::vector<int>{1, 4, 9, 16, 25, 36, 49, 64, 81, 100}));
  EXPECT_EQ(finished, 10u);
  EXPECT_TRUE(InterruptiblePool(4).map([](int value) { return value; }, std::vector<int>{}).empty());
}

TEST(InterruptiblePool, WhereTheWorkRuns) {
  const auto caller = std::this_thread::get_id();
  const auto thread_of = [](int) { return std::this_thread::get_id(); };
  const std::vector<int> items(64, 0);

  for (const InterruptiblePool& pool : {InterruptiblePool(1), InterruptiblePool(8, true)}) {
    for (const auto& id : pool.map(thread_of, items)) EXPECT_EQ(id, caller);
  }
  // With several workers the calling thread only waits; progress calls never overlap.
  int inside = 0, overlaps = 0;
  std::mutex check;
  const auto progress = [&] {
    {
      std::lock_guard<std::mutex> guard(check);
      if (++inside > 1) ++overlaps;
    }
    std::this_thread::yield();
    std::lock_guard<std::mutex> guard(check);
    --inside;
  };
  for (const auto& id : InterruptiblePool(8).map(thread_of, items, 1, progress)) EXPECT_NE(id, caller);
  EXPECT_EQ(overlaps, 0);
}

TEST(InterruptiblePool, WorkerFailureIsRaisedInTheCaller) {
  const auto fragile = [](int value) {
    if (value == 500) throw std::runtime_error("bad item 500");
    return value;
  };
  std::vector<int> items;
  for (int n = 0; n < 1000; ++n) items.push_back(n);
  for (std::size_t workers : {1, 8}) {
    SCOPED_TRACE(workers);
    try {
      InterruptiblePool(workers).map(fragile, items, 10);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "bad item 500");
    }
  }
  EXPECT_THROW(InterruptiblePool(8).map([](int v) { return v; }, items, 10, [] { throw std::logic_error("bar"); }),
               std::logic_error);
}

TEST(InterruptiblePool, SharedRecordsNeedDeepCopiesByTheCaller) {
  // The pool copies what it is given; a shared pointer copies the pointer. A caller that wants
  // isolation hands over deep copies, and the originals stay as they were.
  const auto original = std::make_shared<Record>(Record{"a", {}});
  std::vector<std::shared_ptr<Record>> copies = {std::make_shared<Record>(*original)};
  const auto results = InterruptiblePool(2).map(
      [](std::shared_ptr<Record> record) {
        record->tags.push_back("changed");
        return record;
      },
      copies);
  EXPECT_TRUE(original->tags.empty());
  EXPECT_EQ(results[0]->tags, std::vector<std::string>{"changed"});
}

TEST(InterruptiblePool, WorkersForAStageFollowTheItemCount) {
  struct Case {
    std::size_t items;
    int cpu_count;
    std::size_t min_items;
    std::size_t workers;
  };
  const Case cases[] = {
      {0, 8, 256, 1},         {43, 8, 256, 1},     {255, 8, 256, 1},  {511, 8, 256, 1},  {512, 8, 256, 2},
      {3000, 8, 256, 8},      {100000, 8, 256, 8}, {3000, 1, 256, 1}, {3000, 0, 256, 1}, {3000, -4, 256, 1},
      {1000000, 64, 256, 64}, {3, 8, 1, 3},        {3, 8, 0, 3},      {0, 8, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.cpu_count) + " processors, by " +
                 std::to_string(c.min_items));
    EXPECT_EQ(InterruptiblePool::workers_for(c.items, c.cpu_count, c.min_items), c.workers);
  }
}

// Run alone by the test below, as a user whom the limit of processes binds.
TEST(InterruptiblePool, DISABLED_WithNoThreadLeftToMake) {
  run_together(2);
  const std::size_t made = SharedThreads::count();
  rlimit before{};
  ASSERT_EQ(limit_processes_to_one(before), 0) << std::strerror(errno);
  if (!a_thread_is_refused()) GTEST_SKIP() << "the limit of processes does not bind this user";

  // A map that wants more threads than there are goes on with the threads there are, and with
  // none free in the calling thread alone: the same results, in order, and one line that says so.
  const std::vector<int> items = numbers(400);
  const std::string said = run_with_threads_held([&](bool threads_busy) {
    const auto caller = std::this_thread::get_id();
    std::atomic<int> in_caller{0};
    const auto where = [&](int value) {
      if (std::this_thread::get_id() == caller) ++in_caller;
      return slow_same(value);
    };
    EXPECT_EQ(InterruptiblePool(8).map(where, items, 1), items);
    EXPECT_EQ(in_caller.load() == 400, threads_busy);
  });
  expect_threads_short_said_once(said);
  // What the threads there are can do, they still do.
  EXPECT_EQ(InterruptiblePool(2).map(&slow_same, items, 10), items);
  EXPECT_EQ(SharedThreads::count(), made);
  // A sanitizer may start a thread of its own as the process ends.
  setrlimit(RLIMIT_NPROC, &before);
}

TEST(InterruptiblePool, AThreadThatCantBeStartedLeavesTheChunksToTheThreadsThereAre) {
  test_support::expect_passed_alone(test_support::run_test_alone("InterruptiblePool.DISABLED_WithNoThreadLeftToMake",
                                                                 {.unprivileged = true, .hang_seconds = 120}));
}

// Run alone by the test below, as the limit of address space it sets would stay.
TEST(InterruptiblePool, DISABLED_InLittleMemory) {
  const unsigned long held = test_support::address_space_kib();
  const rlimit little{(held + 256 * 1024) * 1024, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &little), 0) << std::strerror(errno);
  // The map's results are the memory that runs out.
  const std::vector<int> items(1'000'000);
  EXPECT_TRUE(runs_out_of_memory([&] { InterruptiblePool(8).map(&heavy_block, items, 64); }));
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &unlimited);
}

TEST(InterruptiblePool, MemoryThatRunsOutIsRaised) {
  if (test_support::SHADOW_MEMORY) GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for a limit";
  test_support::expect_passed_alone(
      test_support::run_test_alone("InterruptiblePool.DISABLED_InLittleMemory", {.hang_seconds = 120}));
}
