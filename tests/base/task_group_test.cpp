/*
 * Checks how an exception thrown inside a task reaches the caller: wait() rethrows it a single
 * time, after the other tasks have returned, and a group destroyed without wait() swallows it
 * while the pool's later work still succeeds.
 */
#include "modules/base/task_group.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "modules/base/interruptible_pool.hpp"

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
  // Task 3 throws before its increment, which leaves seven; the 2 ms sleep makes a wait() that
  // returns early show as a smaller count.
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
