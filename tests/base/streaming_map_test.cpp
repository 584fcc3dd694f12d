#include "modules/base/streaming_map.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/worker_test_support.hpp"
#include "modules/base/task_group.hpp"
#include "test_support.hpp"

using namespace worker_test_support;

namespace {

// The thread that ran each item, with the item's value.
struct Ran {
  int value = 0;
  std::thread::id thread;
};

std::vector<Ran> stream_through(std::size_t count, std::size_t max_workers, std::size_t per_worker, std::size_t batch,
                                std::size_t* progress_total = nullptr, std::size_t* started = nullptr) {
  const auto run = [](int value) { return Ran{value, std::this_thread::get_id()}; };
  StreamingMap<decltype(run), int> stream(run, max_workers, per_worker, batch);
  for (std::size_t n = 0; n < count; ++n) stream.add(static_cast<int>(n));
  EXPECT_EQ(stream.size(), count);
  std::function<void(std::size_t)> progress;
  if (progress_total != nullptr) progress = [progress_total](std::size_t done) { *progress_total += done; };
  std::vector<Ran> results = stream.finish(progress);
  if (started != nullptr) *started = stream.workers_started();
  return results;
}

}  // namespace

TEST(StreamingMap, ResultsInItemOrderWhereverTheyRan) {
  struct Case {
    std::size_t count, max_workers, per_worker, batch;
    std::size_t started;  // the worker threads expected to start: one per per_worker items, at most max_workers
  };
  const Case cases[] = {
      {0, 8, 4, 3, 0}, {1, 8, 4, 3, 0},    {7, 8, 4, 3, 0},                           // below 2 x per_worker: inline
      {8, 8, 4, 3, 2}, {1000, 8, 4, 7, 8}, {1000, 1, 4, 64, 1}, {1000, 0, 4, 64, 0},  // no workers at all
  };
  const auto caller = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.max_workers) + " workers");
    std::size_t progress = 0;
    std::size_t started = 0;
    const std::vector<Ran> results = stream_through(c.count, c.max_workers, c.per_worker, c.batch, &progress, &started);
    ASSERT_EQ(results.size(), c.count);
    bool elsewhere = false;
    for (std::size_t n = 0; n < results.size(); ++n) {
      EXPECT_EQ(results[n].value, static_cast<int>(n));
      elsewhere = elsewhere || results[n].thread != caller;
    }
    EXPECT_EQ(progress, c.count);  // the first call's count plus one per later item
    EXPECT_EQ(started, c.started);
    // Without a worker every item runs in the caller; with workers, which items they take
    // depends on the scheduling, so only the count of workers started is certain.
    if (c.started == 0) {
      EXPECT_FALSE(elsewhere);
    }
  }
}

TEST(StreamingMap, EachBatchRunsOnItsOwnCopyOfTheFunction) {
  StreamingMap<Tagger, Record> stream(Tagger{"#"}, 4, 2, 5);
  for (Record& record : make_records(103)) stream.add(std::move(record));
  const std::vector<Record> results = stream.finish();
  ASSERT_EQ(results.size(), 103u);
  for (std::size_t n = 0; n < results.size(); ++n) {
    EXPECT_EQ(results[n].name, "TITLE " + std::to_string(n));
    EXPECT_EQ(results[n].tags, std::vector<std::string>{"#" + std::to_string(n % 5 + 1)});
  }
}

TEST(StreamingMap, AWorkFailureIsRaisedAndAnUnfinishedMapStopsCleanly) {
  const auto fragile = [](int value) {
    if (value == 500) throw std::runtime_error("bad item 500");
    return value;
  };
  for (std::size_t workers : {0, 1, 8}) {
    SCOPED_TRACE(workers);
    StreamingMap<decltype(fragile), int> stream(fragile, workers, 4, 10);
    try {
      for (int n = 0; n < 1000; ++n) stream.add(n);
      stream.finish();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "bad item 500");
    }
  }
  // Left unfinished, with batches still queued: the destructor waits for the running ones only.
  const auto slow = [](int value) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value;
  };
  {
    StreamingMap<decltype(slow), int> stream(slow, 2, 4, 4);
    for (int n = 0; n < 400; ++n) stream.add(n);
  }
}

TEST(StreamingMap, ResultsGoToTakeInItemOrderOneCallAtATime) {
  // Uneven work on many threads finishes the batches out of order; take still sees the results
  // in item order, never two calls at once, and finish() then returns nothing.
  const auto uneven = [](int value) {
    if (value % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return Ran{value, std::this_thread::get_id()};
  };
  for (std::size_t workers : {0, 1, 8}) {
    SCOPED_TRACE(workers);
    std::vector<int> taken;
    std::set<std::thread::id> taking_threads;
    std::atomic<int> inside{0};
    bool overlapped = false;
    const auto take = [&](Ran&& ran) {
      if (inside.fetch_add(1) != 0) overlapped = true;
      taken.push_back(ran.value);
      taking_threads.insert(std::this_thread::get_id());
      inside.fetch_sub(1);
    };
    StreamingMap<decltype(uneven), int> stream(uneven, workers, 4, 3, take);
    for (int n = 0; n < 2000; ++n) stream.add(n);
    EXPECT_TRUE(stream.finish().empty());
    ASSERT_EQ(taken.size(), 2000u);
    for (std::size_t n = 0; n < taken.size(); ++n) ASSERT_EQ(taken[n], static_cast<int>(n));
    EXPECT_FALSE(overlapped);
    if (workers == 0) {
      EXPECT_EQ(taking_threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

TEST(StreamingMap, ASlowBatchHoldsBackNoMoreResultsThanAllowed) {
  // The first batch takes long: the results after it wait until it is taken. Unbounded, every
  // batch handed out meanwhile finishes and waits; bounded, add() stops handing batches out.
  std::atomic<int> done{0};
  std::atomic<int> taken{0};
  std::atomic<int> most_waiting{0};
  const auto slow_first = [&done](int value) {
    if (value == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done.fetch_add(1);
    return value;
  };
  for (const std::size_t most_held : {std::size_t(0), std::size_t(1), std::size_t(4)}) {
    SCOPED_TRACE(most_held);
    done = 0;
    taken = 0;
    most_waiting = 0;
    std::vector<int> order;
    const auto take = [&](int&& value) {
      most_waiting = std::max(most_waiting.load(), done.load() - taken.load());
      order.push_back(value);
      taken.fetch_add(1);
    };
    StreamingMap<decltype(slow_first), int> stream(slow_first, 4, 1, 1, take, most_held);
    for (int n = 0; n < 60; ++n) stream.add(n);
    stream.finish();
    ASSERT_EQ(order.size(), 60u);
    for (std::size_t n = 0; n < order.size(); ++n) ASSERT_EQ(order[n], static_cast<int>(n));
    if (most_held == 0) {
      EXPECT_GT(most_waiting, 2) << "the first batch held the others back";
    } else {
      // One batch more may be handed out before add() looks.
      EXPECT_LE(most_waiting, static_cast<int>(most_held) + 1);
    }
  }
}

TEST(StreamingMap, AFailureOfTakeIsRaised) {
  const auto same = [](int value) { return value; };
  const auto take = [](int&& value) {
    if (value == 300) throw std::runtime_error("cannot take 300");
  };
  for (std::size_t workers : {0, 4}) {
    SCOPED_TRACE(workers);
    StreamingMap<decltype(same), int> stream(same, workers, 4, 10, take);
    try {
      for (int n = 0; n < 1000; ++n) stream.add(n);
      stream.finish();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "cannot take 300");
    }
  }
}

TEST(StreamingMap, ATakeThatRaisesPartWayThroughABatchIsTheLastTake) {
  // Results that a move leaves empty, as title records are. Slow items keep other threads in
  // the middle of a batch when the take raises; none of them may pass the rest of that batch,
  // or any later one, on.
  const auto slow = [](int value) {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    return std::make_unique<int>(value);
  };
  for (std::size_t workers : {1, 4, 8}) {
    SCOPED_TRACE(workers);
    std::vector<int> taken;
    int empty = 0;
    int after_raising = 0;
    bool raised = false;
    const auto take = [&](std::unique_ptr<int>&& result) {
      const std::unique_ptr<int> held = std::move(result);
      if (raised) ++after_raising;
      if (!held) {
        ++empty;
        return;
      }
      if (*held == 205) {
        raised = true;
        throw std::runtime_error("can't take 205");
      }
      taken.push_back(*held);
    };
    StreamingMap<decltype(slow), int> stream(slow, workers, 1, 10, take);
    try {
      for (int n = 0; n < 2000; ++n) stream.add(n);
      stream.finish();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "can't take 205");
    }
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(after_raising, 0);
    ASSERT_EQ(taken.size(), 205u);
    for (std::size_t n = 0; n < taken.size(); ++n) ASSERT_EQ(taken[n], static_cast<int>(n));
  }
}

// Run alone by the test below, as a user whom the limit of processes binds.
TEST(StreamingMap, DISABLED_WithNoThreadLeftToMake) {
  run_together(2);
  rlimit before{};
  ASSERT_EQ(limit_processes_to_one(before), 0) << std::strerror(errno);
  if (!a_thread_is_refused()) GTEST_SKIP() << "the limit of processes does not bind this user";

  // A streaming map that wants more threads than there are goes on with the threads there are,
  // and with none free in the calling thread alone: the same results, in order, and one line
  // that says so.
  const std::vector<int> items = numbers(400);
  const std::string said = run_with_threads_held([&](bool threads_busy) {
    for (const bool take : {false, true}) {
      SCOPED_TRACE(take);
      std::vector<int> taken;
      std::function<void(int&&)> taker;
      if (take) taker = [&taken](int&& value) { taken.push_back(value); };
      StreamingMap<decltype(&slow_same), int> stream(&slow_same, 8, 1, 4, taker);
      for (int n = 0; n < 400; ++n) stream.add(n);
      std::vector<int> results = stream.finish();
      EXPECT_EQ(take ? taken : results, items);
      if (threads_busy) {
        EXPECT_EQ(stream.workers_started(), 0u);
      } else {
        EXPECT_GE(stream.workers_started(), 1u);
      }
    }
  });
  expect_threads_short_said_once(said);
  // A sanitizer may start a thread of its own as the process ends.
  setrlimit(RLIMIT_NPROC, &before);
}

TEST(StreamingMap, AThreadThatCantBeStartedLeavesTheBatchesToTheThreadsThereAre) {
  test_support::expect_passed_alone(test_support::run_test_alone("StreamingMap.DISABLED_WithNoThreadLeftToMake",
                                                                 {.unprivileged = true, .hang_seconds = 120}));
}

// Run alone by the test below, as the limit of address space it sets would stay.
TEST(StreamingMap, DISABLED_InLittleMemory) {
  const unsigned long held = test_support::address_space_kib();
  const rlimit little{(held + 256 * 1024) * 1024, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &little), 0) << std::strerror(errno);
  // The work makes blocks of 64 KiB; what takes them grows one text that runs out of room first,
  // part way through a batch.
  for (const std::size_t workers : {0, 1, 8}) {
    SCOPED_TRACE(workers);
    std::string all;
    const auto take = [&all](std::unique_ptr<std::string>&& result) {
      const std::unique_ptr<std::string> block = std::move(result);
      if (!block) std::abort();  // a result passed on twice
      all += *block;
    };
    EXPECT_TRUE(runs_out_of_memory([&] {
      StreamingMap<decltype(&heavy_block), int> stream(&heavy_block, workers, 1, 16, take);
      for (int n = 0; n < 1'000'000; ++n) stream.add(n);
      stream.finish();
    }));
  }
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &unlimited);
}

TEST(StreamingMap, MemoryThatRunsOutIsRaisedAndNoResultIsPassedOnTwice) {
  if (test_support::SHADOW_MEMORY) GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for a limit";
  test_support::expect_passed_alone(
      test_support::run_test_alone("StreamingMap.DISABLED_InLittleMemory", {.hang_seconds = 120}));
}
