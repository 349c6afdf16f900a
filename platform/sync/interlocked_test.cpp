/*
 * Tests that InterlockedIncrement and InterlockedDecrement return the new value, wrap at the
 * 32-bit limits and lose no update between threads. Also tests that thread ids differ between
 * threads while the process id is shared, that a forked child gets ids of its own, and that short
 * Sleep calls return.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "vorrel/sync.h"

namespace {

TEST(Interlocked, ReturnsNewValueAndWraps) {
  struct Case {
    LONG start;
    bool increment;
    LONG result;
  } cases[] = {
      {0, true, 1}, {0, false, -1}, {-1, true, 0}, {INT32_MAX, true, INT32_MIN}, {INT32_MIN, false, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    volatile LONG v = c.start;
    LONG r = c.increment ? InterlockedIncrement(&v) : InterlockedDecrement(&v);
    EXPECT_EQ(r, c.result);
    // Both the returned value and the stored one must equal the result.
    EXPECT_EQ(v, c.result);
  }
}

TEST(Interlocked, NoUpdateIsLostBetweenThreads) {
  volatile LONG v = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&v, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Half the threads count down twice and up once, the rest up once.
        if (t % 2) {
          InterlockedDecrement(&v);
          InterlockedIncrement(&v);
        }
        InterlockedIncrement(&v);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Each round adds net one on every thread (odd threads decrement once and increment twice), so
  // the total is 4 × 20000 = 80000.
  EXPECT_EQ(v, kThreads * kRounds);
}

TEST(ThreadIdentity, ThreadsDifferProcessIsShared) {
  DWORD main_thread = GetCurrentThreadId();
  DWORD pid = GetCurrentProcessId();
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  EXPECT_EQ(GetCurrentThreadId(), main_thread);
  DWORD other_thread = 0, other_pid = 0;
  std::thread([&] {
    other_thread = GetCurrentThreadId();
    other_pid = GetCurrentProcessId();
  }).join();
  EXPECT_NE(other_thread, main_thread);
  EXPECT_EQ(other_pid, pid);
}

TEST(ThreadIdentity, ForkedChildHasItsOwnIds) {
  DWORD parent_thread = GetCurrentThreadId();
  DWORD parent_pid = GetCurrentProcessId();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit status is 0 only when both ids differ from the parent's; _exit skips atexit
    // handlers in the child.
    _exit(GetCurrentThreadId() != parent_thread && GetCurrentProcessId() != parent_pid ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Sleep, ZeroAndShortSleepsReturn) {
  Sleep(0);
  Sleep(1);
}

}  // namespace
