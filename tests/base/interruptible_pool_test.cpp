#include "modules/base/interruptible_pool.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "test_support.hpp"

namespace {

struct Record {
  std::string name;
  std::vector<std::string> tags;
};

// A work function with a little real work: the name upper-cased, tagged with the item's position
// in its chunk (through state that each chunk's copy of the function holds).
struct Tagger {
  std::string suffix;
  int handled = 0;
  Record operator()(Record record) {
    ++handled;
    for (char& c : record.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    record.tags.push_back(suffix + std::to_string(handled));
    return record;
  }
};

std::vector<Record> make_records(std::size_t count) {
  std::vector<Record> records;
  for (std::size_t n = 0; n < count; ++n) records.push_back({"title " + std::to_string(n), {}});
  return records;
}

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

}  // namespace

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

namespace {

// Runs `count` tasks on shared threads at once, so that at least that many exist: each calls
// `each` with its number, then waits until every one has. Returns how many threads the group
// started.
std::size_t run_together(int count, const std::function<void(int)>& each = {}) {
  std::atomic<int> arrived{0};
  TaskGroup group;
  for (int n = 0; n < count; ++n) {
    group.run([&arrived, &each, count, n] {
      if (each) each(n);
      ++arrived;
      while (arrived.load() < count) std::this_thread::yield();
    });
  }
  group.wait();
  return group.started();
}

}  // namespace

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
std::mutex tidied_mutex;
std::set<std::thread::id> tidied_threads;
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

TEST(TaskGroup, ATaskThatRaisesIsRaisedByWaitOnceTheOthersHaveReturned) {
  std::atomic<int> returned{0};
  TaskGroup group;
  for (int n = 0; n < 8; ++n) {
    group.run([&returned, n] {
      if (n == 3) throw std::runtime_error("task 3 failed");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++returned;
    });
  }
  try {
    group.wait();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "task 3 failed");
  }
  EXPECT_EQ(returned.load(), 7);
  EXPECT_NO_THROW(group.wait());  // raised once
  // A group that goes without wait() drops its tasks' exceptions; the threads serve on.
  {
    TaskGroup left;
    left.run([] { throw std::logic_error("dropped"); });
  }
  EXPECT_EQ(InterruptiblePool(4).map([](int value) { return value + 1; }, std::vector<int>(40, 1), 1),
            std::vector<int>(40, 2));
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

namespace {

bool names_the_thread(const std::system_error& error) {
  return std::string(error.what()).find("can't start a worker thread") != std::string::npos;
}

}  // namespace

// Run alone by the test below, as a user whom the limit of processes binds.
TEST(SharedThreads, DISABLED_WithNoThreadLeftToMake) {
  run_together(2);
  const std::size_t made = SharedThreads::count();
  rlimit before{};
  getrlimit(RLIMIT_NPROC, &before);
  const rlimit none{1, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NPROC, &none), 0) << std::strerror(errno);
  try {
    std::thread probe([] {});
    probe.join();
    GTEST_SKIP() << "the limit of processes does not bind this user";
  } catch (const std::system_error&) {
  }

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

  // A map and a streaming map that want more threads than there are go on with the threads
  // there are, and with none free in the calling thread alone: the same results, in order, and
  // one line that says so.
  std::vector<int> items(400);
  for (int n = 0; n < 400; ++n) items[n] = n;
  const auto slow = [](int value) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return value;
  };
  testing::internal::CaptureStderr();
  for (const bool threads_busy : {false, true}) {
    SCOPED_TRACE(threads_busy);
    release = false;
    ran = 0;
    TaskGroup busy;
    if (threads_busy) {
      busy.run(blocked);
      busy.run(blocked);
      while (ran.load() < 2) std::this_thread::yield();
    }
    const auto caller = std::this_thread::get_id();
    std::atomic<int> in_caller{0};
    const auto where = [&](int value) {
      if (std::this_thread::get_id() == caller) ++in_caller;
      return slow(value);
    };
    EXPECT_EQ(InterruptiblePool(8).map(where, items, 1), items);
    EXPECT_EQ(in_caller.load() == 400, threads_busy);
    for (const bool take : {false, true}) {
      SCOPED_TRACE(take);
      std::vector<int> taken;
      std::function<void(int&&)> taker;
      if (take) taker = [&taken](int&& value) { taken.push_back(value); };
      StreamingMap<decltype(slow), int> stream(slow, 8, 1, 4, taker);
      for (int n = 0; n < 400; ++n) stream.add(n);
      std::vector<int> results = stream.finish();
      EXPECT_EQ(take ? taken : results, items);
      if (threads_busy) {
        EXPECT_EQ(stream.workers_started(), 0u);
      } else {
        EXPECT_GE(stream.workers_started(), 1u);
      }
    }
    release = true;
    busy.wait();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("A worker thread can't be started"), std::string::npos) << said;
  EXPECT_EQ(said.find("can't be started"), said.rfind("can't be started")) << "said once: " << said;
  // What the threads there are can do, they still do.
  EXPECT_EQ(InterruptiblePool(2).map(slow, items, 10), items);
  EXPECT_EQ(SharedThreads::count(), made);
  // A sanitizer may start a thread of its own as the process ends.
  setrlimit(RLIMIT_NPROC, &before);
}

TEST(SharedThreads, AThreadThatCantBeStartedLeavesTheWorkToTheThreadsThereAre) {
  test_support::expect_passed_alone(test_support::run_test_alone("SharedThreads.DISABLED_WithNoThreadLeftToMake",
                                                                 {.unprivileged = true, .hang_seconds = 120}));
}

// Run alone by the test below, as the limit of address space it sets would stay.
TEST(StreamingMap, DISABLED_InLittleMemory) {
  const unsigned long held = test_support::address_space_kib();
  const rlimit little{(held + 256 * 1024) * 1024, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &little), 0) << std::strerror(errno);
  // The work makes blocks of 64 KiB; what takes them grows one text that runs out of room first,
  // part way through a batch.
  const auto heavy = [](int value) {
    return std::make_unique<std::string>(64 * 1024, static_cast<char>('a' + value % 26));
  };
  for (const std::size_t workers : {0, 1, 8}) {
    SCOPED_TRACE(workers);
    std::string all;
    const auto take = [&all](std::unique_ptr<std::string>&& result) {
      const std::unique_ptr<std::string> block = std::move(result);
      if (!block) std::abort();  // a result passed on twice
      all += *block;
    };
    bool ran_out = false;
    {
      StreamingMap<decltype(heavy), int> stream(heavy, workers, 1, 16, take);
      try {
        for (int n = 0; n < 1'000'000; ++n) stream.add(n);
        stream.finish();
      } catch (const std::bad_alloc&) {
        ran_out = true;
      } catch (const std::system_error& error) {
        // No room left for a new thread's stack.
        ran_out = names_the_thread(error);
      }
    }
    EXPECT_TRUE(ran_out);
  }
  // The map's results are the memory that runs out.
  std::vector<int> items(1'000'000);
  bool ran_out = false;
  try {
    InterruptiblePool(8).map(heavy, items, 64);
  } catch (const std::bad_alloc&) {
    ran_out = true;
  } catch (const std::system_error& error) {
    ran_out = names_the_thread(error);
  }
  EXPECT_TRUE(ran_out);
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &unlimited);
}

TEST(StreamingMap, MemoryThatRunsOutIsRaisedAndNoResultIsPassedOnTwice) {
  if (test_support::SHADOW_MEMORY) GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for a limit";
  test_support::expect_passed_alone(
      test_support::run_test_alone("StreamingMap.DISABLED_InLittleMemory", {.hang_seconds = 120}));
}
