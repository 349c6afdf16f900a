/*
 * Tests the critical-section calls across threads: the owner re-enters without waiting, other
 * threads are refused until every level is left, a leave from a non-owner frees nothing, a racy
 * counter is kept exact, and the storage works again after delete. Each test probes from other
 * threads because a TryEnter from the owner would only re-enter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vorrel/sync.h"

namespace {

// Ties initialisation and deletion to scope, so each test's section is deleted when the test body
// ends.
struct Section {
  CRITICAL_SECTION cs;
  Section() { InitializeCriticalSection(&cs); }
  ~Section() { DeleteCriticalSection(&cs); }
};

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilEveryLevelIsLeft) {
  Section s;
  EnterCriticalSection(&s.cs);
  EXPECT_TRUE(TryEnterCriticalSection(&s.cs));  // re-entry without waiting
  EnterCriticalSection(&s.cs);

  // Tries from a new thread and leaves again on success, so the owner's recursion count is
  // unchanged by the probe.
  auto other_try = [&s] {
    BOOL got = FALSE;
    std::thread([&] {
      got = TryEnterCriticalSection(&s.cs);
      if (got) LeaveCriticalSection(&s.cs);
    }).join();
    return got;
  };
  EXPECT_FALSE(other_try());
  LeaveCriticalSection(&s.cs);
  LeaveCriticalSection(&s.cs);
  // Entered three times (Enter, TryEnter, Enter) and left twice, so one level is still held.
  EXPECT_FALSE(other_try());  // still held once
  LeaveCriticalSection(&s.cs);
  EXPECT_TRUE(other_try());
}

TEST(CriticalSection, LeaveByNonOwnerDoesNotFreeIt) {
  Section s;
  EnterCriticalSection(&s.cs);
  // This thread does not own the section, so the section must stay held, as the next thread's
  // failed TryEnter shows.
  std::thread([&] { LeaveCriticalSection(&s.cs); }).join();
  BOOL got = TRUE;
  std::thread([&] { got = TryEnterCriticalSection(&s.cs); }).join();
  EXPECT_FALSE(got);
  LeaveCriticalSection(&s.cs);
}

TEST(CriticalSection, ExcludesOtherThreads) {
  Section s;
  // A plain read-modify-write with a yield in the middle loses updates
  // unless the section keeps the threads apart.
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&s.cs);
        EnterCriticalSection(&s.cs);
        long seen = counter;
        if (i % 64 == 0) std::this_thread::yield();
        counter = seen + 1;
        LeaveCriticalSection(&s.cs);
        LeaveCriticalSection(&s.cs);
      }
    });
  }
  for (auto& th : threads) th.join();
  // 4 threads × 2000 rounds = 8000; any lost update leaves less, and the doubled Enter must nest
  // inside the exclusion.
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(CriticalSection, CanBeInitialisedAgainAfterDelete) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  // The deleted storage, initialised again, must give a free, usable section.
  InitializeCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

}  // namespace
