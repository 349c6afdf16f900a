// log_section_test.cpp - critical sections that count their holder's levels.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vex/core.h"

namespace {

// HeldElsewhere - true when another thread cannot take the section now
bool HeldElsewhere(LogCriticalSection *section) {
  std::atomic<bool> taken{false};
  std::thread other([&] {
    if (TryEnterCriticalSection(&section->Section)) {
      taken = true;
      LeaveCriticalSection(&section->Section);
    }
  });
  other.join();
  return !taken;
}

TEST(LogCriticalSection, CountsAndOwner) {
  struct Case {
    const char *label;
    int enters;           // LogEnterCriticalSection by owner 7
    uint32_t leaver;      // who calls LogLeaveCriticalSection once
    int32_t want_count;
    uint32_t want_owner;
    bool want_held;       // still held by this thread afterwards
  };
  const Case cases[] = {
      {"owner leaves its only level", 1, 7, 0, 0, false},
      {"owner leaves one of two", 2, 7, 1, 7, true},
      {"a non-owner leaves: fields kept, one platform level left", 2, 9, 2, 7, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    LogCriticalSection section;
    LogInitializeCriticalSection(&section);
    EXPECT_EQ(section.Count, 0);
    EXPECT_EQ(section.Owner, 0u);
    for (int i = 0; i < c.enters; ++i) EXPECT_EQ(LogEnterCriticalSection(7, 0, 0, &section), 1);
    EXPECT_EQ(section.Count, c.enters);
    LogLeaveCriticalSection(c.leaver, 1, 2, &section);
    EXPECT_EQ(section.Count, c.want_count);
    EXPECT_EQ(section.Owner, c.want_owner);
    EXPECT_EQ(HeldElsewhere(&section), c.want_held);
    // Give back whatever platform levels remain, then the section is free.
    for (int i = 1; i < c.enters; ++i) LeaveCriticalSection(&section.Section);
    EXPECT_FALSE(HeldElsewhere(&section));
    LogDeleteCriticalSection(&section);
    EXPECT_EQ(section.Count, 0);
  }
}

TEST(LogCriticalSection, FreeAndAbandon) {
  LogCriticalSection section;
  LogInitializeCriticalSection(&section);
  for (int i = 0; i < 3; ++i) LogEnterCriticalSection(5, 0, 0, &section);
  LogFreeCriticalSection(6, 0, 0, &section);  // not the owner: nothing
  EXPECT_TRUE(HeldElsewhere(&section));
  LogFreeCriticalSection(5, 0, 0, &section);
  EXPECT_FALSE(HeldElsewhere(&section));
  EXPECT_EQ(section.Count, 3);  // left as they stood
  EXPECT_EQ(section.Owner, 5u);
  LogDeleteCriticalSection(&section);

  LogInitializeCriticalSection(&section);
  LogEnterCriticalSection(5, 0, 0, &section);
  // The holder abandons: the try-enter succeeds (re-entrant), and the one
  // leave gives back that new hold and the counted level; the platform
  // level of the first enter stays with the thread.
  LogAbandonCriticalSection(5, 0, 0, &section);
  EXPECT_EQ(section.Count, 0);
  EXPECT_EQ(section.Owner, 0u);
  EXPECT_TRUE(HeldElsewhere(&section));
  LeaveCriticalSection(&section.Section);
  // A thread that holds nothing abandons: nothing changes.
  LogAbandonCriticalSection(8, 0, 0, &section);
  EXPECT_FALSE(HeldElsewhere(&section));
  LogDeleteCriticalSection(&section);

  LogInitializeCriticalSection(nullptr);
  EXPECT_EQ(LogEnterCriticalSection(1, 0, 0, nullptr), 1);
  LogLeaveCriticalSection(1, 0, 0, nullptr);
  LogFreeCriticalSection(1, 0, 0, nullptr);
  LogAbandonCriticalSection(1, 0, 0, nullptr);
  LogDeleteCriticalSection(nullptr);
  LogMes(&LogInfo, 2, 0x81, "%d %s", 0, "nothing recorded");
}

}  // namespace
