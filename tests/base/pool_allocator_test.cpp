#include "modules/base/pool_allocator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Pool = PoolAllocator;

bool aligned_to(const void* pointer, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(pointer) % alignment == 0;
}

// Each test takes its blocks of a class of its own, so that no other test's freed blocks are
// handed to it.
constexpr std::size_t REUSE_SIZE = 1000;
constexpr std::size_t HANDED_ON_SIZE = 992;
// A gigabyte of address space (never written): larger than anything the other tests free, even
// joined, so that the run freed here is the only one that fits.
constexpr std::size_t RUN_PAGES = 256 * 1024;

}  // namespace

TEST(PoolAllocator, EachSizeTakesTheSmallestClassThatHoldsIt) {
  for (std::size_t size = 0; size <= Pool::SMALL_LIMIT; ++size) {
    SCOPED_TRACE(size);
    const std::size_t index = Pool::class_of(size);
    ASSERT_LT(index, Pool::CLASS_COUNT);
    ASSERT_GE(Pool::block_size(index), size);
    ASSERT_EQ(Pool::block_size(index) % Pool::GRAIN, 0u);
    if (index > 0) {
      ASSERT_LT(Pool::block_size(index - 1), size);
    }
    for (std::size_t taken = 0; taken < 6; ++taken) {
      const std::size_t span = Pool::span_size(index, taken);
      ASSERT_EQ(span % Pool::PAGE_SIZE, 0u);
      ASSERT_GE(span, Pool::block_size(index));
    }
  }
  EXPECT_EQ(Pool::class_of(Pool::SMALL_LIMIT), Pool::CLASS_COUNT - 1);
  EXPECT_EQ(Pool::block_size(Pool::CLASS_COUNT - 1), Pool::SMALL_LIMIT);
}

TEST(PoolAllocator, AClassUsedMuchGetsTheSmallestSpanThatLeavesLittleUnused) {
  const auto unused = [](std::size_t index, std::size_t span) { return span % Pool::block_size(index); };
  for (std::size_t index = 0; Pool::block_size(index) <= 2048; ++index) {
    SCOPED_TRACE(Pool::block_size(index));
    EXPECT_EQ(Pool::span_size(index, 0), Pool::PAGE_SIZE) << "a class used little costs a page";
    const std::size_t span = Pool::span_size(index, 5);
    ASSERT_GE(span, 2 * Pool::PAGE_SIZE);
    ASSERT_LE(span, Pool::MOST_SPAN_PAGES * Pool::PAGE_SIZE);
    for (std::size_t pages = 2; pages * Pool::PAGE_SIZE < span; ++pages) {
      // A smaller span was passed over only because it leaves more than a 32nd unused.
      EXPECT_GT(32 * unused(index, pages * Pool::PAGE_SIZE), pages * Pool::PAGE_SIZE) << pages;
    }
    if (32 * unused(index, span) > span) {
      // None leaves a 32nd or less: the one chosen leaves the smallest share.
      for (std::size_t pages = 2; pages <= Pool::MOST_SPAN_PAGES; ++pages)
        EXPECT_LE(unused(index, span) * pages * Pool::PAGE_SIZE, unused(index, pages * Pool::PAGE_SIZE) * span)
            << pages;
    }
  }
  // Blocks of 752 bytes: two pages would leave 672 bytes unused, three leave 256.
  EXPECT_EQ(Pool::span_size(Pool::class_of(752), 5), 3 * Pool::PAGE_SIZE);
  EXPECT_EQ(Pool::span_size(Pool::class_of(64), 5), 2 * Pool::PAGE_SIZE);
}

TEST(PoolAllocator, BlocksAreAlignedApartAndHoldWhatIsWrittenInThem) {
  // Sizes of every kind: the smallest class, steps, the classes of the doublings, runs.
  const std::vector<std::size_t> sizes = {0, 1, 16, 17, 100, 1024, 1025, 3000, 16384, 16385, 70000, 300000};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (int round = 0; round < 40; ++round)
    for (const std::size_t size : sizes) {
      auto* block = static_cast<unsigned char*>(Pool::allocate(size));
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(Pool::holds(block));
      EXPECT_TRUE(aligned_to(block, 16));
      if (size > Pool::SMALL_LIMIT) {
        EXPECT_TRUE(aligned_to(block, Pool::PAGE_SIZE));
      }
      std::memset(block, static_cast<int>(blocks.size() % 251), size);
      blocks.emplace_back(block, size);
    }
  for (std::size_t at = 0; at < blocks.size(); ++at) {
    const auto [block, size] = blocks[at];
    const auto expected = static_cast<unsigned char>(at % 251);
    EXPECT_TRUE(std::all_of(block, block + size, [expected](unsigned char byte) { return byte == expected; }))
        << "block " << at << " of " << size << " bytes was overwritten";
  }
  for (const auto& [block, size] : blocks) Pool::release(block);
}

TEST(PoolAllocator, AlignedRequestsAreMet) {
  // Blocks kept until the end, and a small one first, so that no block starts a page by chance.
  std::vector<void*> blocks = {Pool::allocate(16)};
  for (const std::size_t alignment : {8, 16, 32, 64, 4096, 8192, 65536}) {
    SCOPED_TRACE(alignment);
    for (const std::size_t size : {1, 16, 40, 5000, 100000}) {
      void* block = Pool::allocate_aligned(size, alignment);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(aligned_to(block, alignment));
      // Beyond a page the pool leaves the request to the C library.
      EXPECT_EQ(Pool::holds(block), alignment <= Pool::PAGE_SIZE);
      std::memset(block, 0x5a, size);
      blocks.push_back(block);
    }
  }
  for (void* block : blocks) Pool::release(block);
}

TEST(PoolAllocator, ARequestTooLargeForAnyMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's malloc stops the program on such a request";
#endif
  // The page count of a size near the largest must not wrap around to a small run.
  EXPECT_EQ(Pool::allocate(SIZE_MAX), nullptr);
  EXPECT_EQ(Pool::allocate(SIZE_MAX - Pool::PAGE_SIZE + 2), nullptr);
  EXPECT_EQ(Pool::allocate_aligned(SIZE_MAX - 10, 64), nullptr);
  EXPECT_EQ(Pool::allocate_aligned(SIZE_MAX - 10, 65536), nullptr);
}

TEST(PoolAllocator, ABlockFreedIsTheNextOneGivenOfItsClass) {
  void* first = Pool::allocate(REUSE_SIZE);
  Pool::release(first);
  void* again = Pool::allocate(REUSE_SIZE - 5);
  EXPECT_EQ(again, first);
  Pool::release(again);
}

TEST(PoolAllocator, AFreedRunJoinsTheFreeRunsBesideIt) {
  const std::size_t run_bytes = RUN_PAGES * Pool::PAGE_SIZE;
  auto* whole = static_cast<char*>(Pool::allocate(3 * run_bytes));
  Pool::release(whole);
  // The freed run is the only one large enough, so the three runs cut it up in order. It may
  // have joined a free run before it, so it need not start where `whole` did.
  auto* left = static_cast<char*>(Pool::allocate(run_bytes));
  auto* middle = static_cast<char*>(Pool::allocate(run_bytes));
  auto* right = static_cast<char*>(Pool::allocate(run_bytes));
  ASSERT_LE(left, whole);
  ASSERT_EQ(middle, left + run_bytes);
  ASSERT_EQ(right, left + 2 * run_bytes);
  const char* start = left;
  // Freed apart from each other, then the middle joins both into the run they were cut from.
  Pool::release(left);
  Pool::release(right);
  Pool::release(middle);
  void* joined = Pool::allocate(3 * run_bytes);
  EXPECT_EQ(joined, start);
  Pool::release(joined);
  // Each joining the run before it.
  left = static_cast<char*>(Pool::allocate(run_bytes));
  middle = static_cast<char*>(Pool::allocate(run_bytes));
  right = static_cast<char*>(Pool::allocate(run_bytes));
  ASSERT_EQ(left, start);
  ASSERT_EQ(right, start + 2 * run_bytes);
  Pool::release(left);
  Pool::release(middle);
  Pool::release(right);
  joined = Pool::allocate(3 * run_bytes);
  EXPECT_EQ(joined, start);
  Pool::release(joined);
}

TEST(PoolAllocator, TheFreedPagesOfALargeBlockServeSmallOnes) {
  // In a process of its own, whose region this test alone uses.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        void* large = Pool::allocate(5 * Pool::PAGE_SIZE);
        if (!Pool::holds(large)) std::_Exit(1);
        Pool::release(large);
        // A thread of its own has no span yet: its first block starts one.
        void* small = nullptr;
        std::thread([&small] { small = Pool::allocate(40); }).join();
        std::_Exit(small == large ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PoolAllocator, ARequestTheRegionCantHoldLeavesTheRestOfItInUse) {
  // In a process of its own: the region is used up on the way.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Runs of halving sizes fill the region (address space only: nothing is written) until
        // not even a page is left; the first leaves the largest ones a little less than they
        // fill.
        if (!Pool::holds(Pool::allocate(Pool::SMALL_LIMIT + 1))) std::_Exit(6);
        bool refused = false;
        for (std::size_t size = std::size_t(1) << 30; size >= Pool::PAGE_SIZE; size /= 2) {
          for (;;) {
            void* run = Pool::allocate(size);
            if (run == nullptr) std::_Exit(1);
            if (Pool::holds(run)) continue;
            Pool::release(run);
            // The first refusal leaves what is left to smaller requests.
            if (!refused) {
              refused = true;
              void* small = Pool::allocate(Pool::SMALL_LIMIT + 1);
              if (small == nullptr || !Pool::holds(small)) std::_Exit(2);
            }
            break;
          }
        }
        void* large = Pool::allocate(100000);
        if (large == nullptr || Pool::holds(large)) std::_Exit(3);
        Pool::release(large);
        // Blocks of classes go on from the C library once their spans are used up.
        std::vector<void*> smalls;
        for (int n = 0; n < 10000; ++n) smalls.push_back(Pool::allocate(2000));
        if (std::any_of(smalls.begin(), smalls.end(), [](void* block) { return block == nullptr; })) std::_Exit(4);
        if (Pool::holds(smalls.back())) std::_Exit(5);
        for (void* block : smalls) Pool::release(block);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PoolAllocator, BlocksFreedOnOneThreadServeAnother) {
  const std::size_t count = 5 * Pool::kept_blocks(Pool::class_of(HANDED_ON_SIZE));
  std::vector<void*> blocks;
  std::thread taker([&] {
    for (std::size_t n = 0; n < count; ++n) blocks.push_back(Pool::allocate(HANDED_ON_SIZE));
  });
  taker.join();
  // The freeing thread hands batches on as it goes, and what it kept when it ends.
  std::thread freer([&] {
    for (void* block : blocks) Pool::release(block);
  });
  freer.join();
  std::set<void*> freed(blocks.begin(), blocks.end());
  std::vector<void*> again;
  std::thread next([&] {
    for (std::size_t n = 0; n < count; ++n) again.push_back(Pool::allocate(HANDED_ON_SIZE));
  });
  next.join();
  for (void* block : again) EXPECT_TRUE(freed.count(block) == 1) << "a new block where a freed one was free";
  std::thread last([&] {
    for (void* block : again) Pool::release(block);
  });
  last.join();
}

TEST(PoolAllocator, ThreadsThatPassBlocksToEachOtherNeverShareOne) {
  // Each block carries the number it was given; a block handed to two owners at once has its
  // number overwritten before its owner frees it.
  constexpr int THREADS = 8;
  constexpr int STEPS = 20000;
  std::mutex passed_lock;
  std::vector<std::pair<std::uint64_t*, std::uint64_t>> passed;
  std::vector<int> failures(THREADS, 0);
  auto work = [&](int thread) {
    std::mt19937_64 random(static_cast<std::uint64_t>(thread) + 1);
    std::vector<std::pair<std::uint64_t*, std::uint64_t>> owned;
    auto check_and_free = [&](std::pair<std::uint64_t*, std::uint64_t> item) {
      const auto [block, mark] = item;
      if (block[0] != mark || block[1] != ~mark) ++failures[static_cast<std::size_t>(thread)];
      Pool::release(block);
    };
    for (int step = 0; step < STEPS; ++step) {
      const std::uint64_t choice = random() % 10;
      if (choice < 5 || owned.empty()) {
        const std::size_t size = choice == 0 ? 16 + random() % 40000 : 16 + random() % 600;
        auto* block = static_cast<std::uint64_t*>(Pool::allocate(size));
        const std::uint64_t mark = (static_cast<std::uint64_t>(thread) << 32) | static_cast<std::uint64_t>(step);
        block[0] = mark;
        block[1] = ~mark;
        owned.emplace_back(block, mark);
      } else if (choice < 7) {
        std::lock_guard<std::mutex> hold(passed_lock);
        passed.push_back(owned.back());
        owned.pop_back();
      } else if (choice < 8) {
        std::pair<std::uint64_t*, std::uint64_t> item{nullptr, 0};
        {
          std::lock_guard<std::mutex> hold(passed_lock);
          if (!passed.empty()) {
            item = passed.back();
            passed.pop_back();
          }
        }
        if (item.first != nullptr) check_and_free(item);
      } else {
        const std::size_t at = random() % owned.size();
        std::swap(owned[at], owned.back());
        check_and_free(owned.back());
        owned.pop_back();
      }
    }
    for (const auto& item : owned) check_and_free(item);
  };
  std::vector<std::thread> threads;
  for (int thread = 0; thread < THREADS; ++thread) threads.emplace_back(work, thread);
  for (std::thread& thread : threads) thread.join();
  for (const auto& item : passed) {
    EXPECT_EQ(item.first[0], item.second);
    Pool::release(item.first);
  }
  for (int thread = 0; thread < THREADS; ++thread) EXPECT_EQ(failures[static_cast<std::size_t>(thread)], 0);
}
