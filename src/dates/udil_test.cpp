// udil_test.cpp - unique identifiers.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dates/dates_internal.h"
#include "vex/dates.h"

namespace {

// format_udil writes two digits each of hour, minute and second, three of milliseconds, then the
// counter modulo 100000 in five, so counter 100001 yields 00001.
TEST(CreateUDIL, WritesTimeAndCounterAsFourteenDigits) {
  struct Case {
    SYSTEMTIME utc;
    uint32_t counter;
    std::string want;
  };
  const Case cases[] = {
      {{2024, 3, 5, 1, 13, 2, 7, 45}, 100001, "130207045" "00001"},
      {{2024, 3, 5, 1, 0, 0, 0, 0}, 0, "000000000" "00000"},
      {{2024, 3, 5, 1, 23, 59, 59, 999}, 99999, "235959999" "99999"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    char out[32];
    vex::dates::format_udil(c.utc, c.counter, out, sizeof out);
    EXPECT_EQ(std::string(out), c.want);
  }
  // Room for the digits and the NUL; CreateUDIL returns the buffer it was given.
  char out[kUdilDigits + 1];
  EXPECT_EQ(CreateUDIL(out, sizeof out), out);
  EXPECT_EQ(strlen(out), static_cast<size_t>(kUdilDigits));
  EXPECT_EQ(strspn(out, "0123456789"), static_cast<size_t>(kUdilDigits));
}

// The Appender stops at the buffer size: size 5 leaves four digits and a NUL with out[5]
// untouched, and size 1 leaves only the NUL.
TEST(CreateUDIL, IsBoundedByTheBuffer) {
  char out[8];
  memset(out, '#', sizeof out);
  CreateUDIL(out, 5);
  EXPECT_EQ(strlen(out), 4u);
  EXPECT_EQ(out[5], '#');
  CreateUDIL(out, 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(CreateUDIL(nullptr, 0), nullptr);
}

// The counter part of identifiers made at once on several threads differs.
TEST(CreateUDIL, ThreadsNeverShareACounterValue) {
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      char out[kUdilDigits + 1];
      // Adding 9 skips the time digits and keeps the five counter digits; 8000 calls stay below
      // the modulus, so distinct fetch_add values stay distinct.
      for (int i = 0; i < kEach; ++i) made[t].emplace_back(CreateUDIL(out, sizeof out) + 9);
    });
  }
  for (std::thread &t : threads) t.join();
  std::set<std::string> counters;
  for (const auto &list : made) counters.insert(list.begin(), list.end());
  EXPECT_EQ(counters.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
