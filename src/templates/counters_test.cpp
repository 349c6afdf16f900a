// counters_test.cpp - named counters and high-water values, also advanced by
// two processes at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "template_test_support.h"
#include "vex/core.h"
#include "vex/templates.h"
#include "vorrel/registry.h"
#include "vorrel/sync.h"

namespace {

using vex::templates::test::TemplateHome;

// A counter never stored reads as 0, so a step of 0 gives 0 and stores it. The sum is unsigned and
// wraps: after 11, a step of -12 gives 11 + 0xFFFFFFF4 = 0xFFFFFFFF.
TEST(UpdateNumber, AddsSignedStepsToACounter) {
  TemplateHome home;
  EXPECT_EQ(UpdateNumber("orders", 0), 0u);
  EXPECT_EQ(UpdateNumber("orders", 1), 1u);
  EXPECT_EQ(UpdateNumber("orders", 10), 11u);
  EXPECT_EQ(UpdateNumber("orders", -12), 0xFFFFFFFFu);
  EXPECT_EQ(UpdateNumber("other", 0), 0u);
  // A value of another type counts as 0.
  HKEY key = nullptr;
  // A REG_SZ value under the counter key fails Key::read's type check and counts as 0. So a step
  // of 1 gives 1 and overwrites it with a DWORD.
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, TEMPLATE_COUNTER_KEY, &key), ERROR_SUCCESS);
  const char text[] = "12";
  ASSERT_EQ(RegSetValueExA(key, "text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(UpdateNumber("text", 1), 1u);
  // A null name returns 0 before the lock or the key is touched.
  EXPECT_EQ(UpdateNumber(nullptr, 1), 0u);
}

// Each call returns the value stored before it, and stores only a larger one: 0→5 returns 0, 3
// returns 5 and keeps 5, 9 returns 5 and stores 9, and 0 returns 9.
TEST(SetMaxNumber, RaisesOnlyAndGivesTheOldValue) {
  TemplateHome home;
  EXPECT_EQ(SetMaxNumber("high", 5), 0u);
  EXPECT_EQ(SetMaxNumber("high", 3), 5u);
  EXPECT_EQ(SetMaxNumber("high", 9), 5u);
  EXPECT_EQ(SetMaxNumber("high", 0), 9u);
  // The high-water values live apart from the counters.
  EXPECT_EQ(UpdateNumber("high", 0), 0u);
}

// Each child adds 1000 single steps to one shared counter. Only if the lock serialises each
// read-add-write does the parent see 2000; a lost update shows as less.
TEST(UpdateNumber, TwoProcessesLoseNoStep) {
  constexpr int kStepsEach = 1000;
  TemplateHome home;
  const std::string registry = home.base() + "registry.db";
  pid_t children[2];
  for (pid_t &child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child opens the registry and the mutex afresh, as another process would.
      hGetMessageNumber = nullptr;
      if (VorrelSetRegistryPath(registry.c_str()) != ERROR_SUCCESS) _exit(2);
      for (int i = 0; i < kStepsEach; ++i) {
        // Counts start at 1 and only rise, so a 0 here means the lock, the key or the write
        // failed.
        if (UpdateNumber("shared", 1) == 0) _exit(3);
      }
      // _exit skips the destructors of objects copied from the parent, such as home, so only the
      // parent's run them.
      _exit(0);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // A step of 0 reads the counter without changing it.
  EXPECT_EQ(UpdateNumber("shared", 0), 2u * kStepsEach);
}

// The child ends while holding the named mutex the counters use. The later call returning 1 shows
// that CounterLock still gets the lock instead of waiting or failing.
TEST(UpdateNumber, AMutexLeftByAnEndedOwnerIsTaken) {
  TemplateHome home;
  const std::string registry = home.base() + "registry.db";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "GetMessageNumber");
    if (mutex == nullptr || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) _exit(2);
    _exit(0);  // ends holding it
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(UpdateNumber("after", 1), 1u);
}

}  // namespace
