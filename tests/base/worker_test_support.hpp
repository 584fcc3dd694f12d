#pragma once
// Helpers shared by the tests of the units that run work on the shared threads: a record and a
// work function with state of their own, tasks that hold threads at once, and the limits that
// leave no thread or no memory to be had.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "modules/base/task_group.hpp"

namespace worker_test_support {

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

inline std::vector<Record> make_records(std::size_t count) {
  std::vector<Record> records;
  for (std::size_t n = 0; n < count; ++n) records.push_back({"title " + std::to_string(n), {}});
  return records;
}

// Runs `count` tasks on shared threads at once, so that at least that many exist: each calls
// `each` with its number, then waits until every one has. Returns how many threads the group
// started.
inline std::size_t run_together(int count, const std::function<void(int)>& each = {}) {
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

inline bool names_the_thread(const std::system_error& error) {
  return std::string(error.what()).find("can't start a worker thread") != std::string::npos;
}

// True when `work` raises std::bad_alloc, or the error of a thread that can't be started (no
// room left for a new thread's stack).
inline bool runs_out_of_memory(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::system_error& error) {
    return names_the_thread(error);
  }
  return false;
}

// Sets the limit of processes to 1, which threads count against, keeping the limit before in
// `before`; returns what setrlimit returns.
inline int limit_processes_to_one(rlimit& before) {
  getrlimit(RLIMIT_NPROC, &before);
  const rlimit none{1, before.rlim_max};
  return setrlimit(RLIMIT_NPROC, &none);
}

// True when a new thread is refused now (the limit of processes binds this user).
inline bool a_thread_is_refused() {
  try {
    std::thread probe([] {});
    probe.join();
    return false;
  } catch (const std::system_error&) {
    return true;
  }
}

// The numbers 0 to count - 1, in order.
inline std::vector<int> numbers(int count) {
  std::vector<int> items(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) items[static_cast<std::size_t>(n)] = n;
  return items;
}

// Work that takes a moment and returns its item.
inline int slow_same(int value) {
  std::this_thread::sleep_for(std::chrono::microseconds(100));
  return value;
}

// Runs `body` twice, once with the shared threads free (`threads_busy` false) and once with two
// of them held busy by tasks until it returns, and returns what was printed on standard error
// meanwhile. Under a limit that leaves no thread to make, the second finds none to be had.
inline std::string run_with_threads_held(const std::function<void(bool threads_busy)>& body) {
  std::atomic<int> ran{0};
  std::atomic<bool> release{false};
  const auto blocked = [&] {
    ++ran;
    while (!release.load()) std::this_thread::yield();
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
    body(threads_busy);
    release = true;
    busy.wait();
  }
  return testing::internal::GetCapturedStderr();
}

// Checks that `said` holds the line that says a worker thread can't be started, once.
inline void expect_threads_short_said_once(const std::string& said) {
  EXPECT_NE(said.find("A worker thread can't be started"), std::string::npos) << said;
  EXPECT_EQ(said.find("can't be started"), said.rfind("can't be started")) << "said once: " << said;
}

// Work that makes a block of 64 KiB, to run out of memory with.
inline std::unique_ptr<std::string> heavy_block(int value) {
  return std::make_unique<std::string>(64 * 1024, static_cast<char>('a' + value % 26));
}

}  // namespace worker_test_support
