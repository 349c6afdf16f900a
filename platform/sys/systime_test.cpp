/*
 * Tests the Win32-style time calls: conversion between SYSTEMTIME fields and FILETIME ticks in
 * both directions, refusal of out-of-range fields and tick values, and the current UTC time, local
 * time and tick counter. Ticks count 100 ns units from 1601-01-01, so the helpers below only split
 * and join the two 32-bit halves.
 */
#include "vorrel/systime.h"

#include <gtest/gtest.h>

#include "sys/scoped_tz.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The high half is widened before shifting; shifting the 32-bit DWORD itself by 32 would lose it.
uint64_t ticks_of(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }

FILETIME file_time(uint64_t ticks) {
  // The low 32 bits go to dwLowDateTime through the truncating cast, and the high 32 bits to
  // dwHighDateTime.
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Fields left out default to midnight; wDayOfWeek stays 0 because the forward conversion is not
// expected to read it.
SYSTEMTIME st(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  t.wMilliseconds = ms;
  return t;
}

// The last case is the largest signed tick count rounded down to a whole millisecond (10000
// ticks), the latest instant a SYSTEMTIME can hold.
TEST(FileTime, KnownInstantsBothWays) {
  struct Case {
    SYSTEMTIME time;
    uint64_t ticks;
    WORD day_of_week;
  } cases[] = {
      {st(1601, 1, 1), 0, 1},
      {st(1970, 1, 1), 116444736000000000ull, 4},
      {st(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},
      {st(2024, 3, 10, 7), 133545276000000000ull, 0},
      {st(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ull, 5},
      {st(30828, 9, 14, 2, 48, 5, 477), 0x7FFFFFFFFFFFFFFFull / 10000 * 10000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay);
    // Only years up to VORREL_SYSTIME_LAST_YEAR are converted forwards, because the refusal test
    // expects SystemTimeToFileTime to reject 30828. Later cases are checked from ticks only.
    if (c.time.wYear <= VORREL_SYSTIME_LAST_YEAR) {
      FILETIME ft{};
      ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
      EXPECT_EQ(ticks_of(ft), c.ticks);
    }
    FILETIME ft = file_time(c.ticks);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMinute, c.time.wMinute);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    // The weekday is checked only on the way back, where FileTimeToSystemTime computes it;
    // 1601-01-01 gives 1, a Monday.
    EXPECT_EQ(back.wDayOfWeek, c.day_of_week);
  }
}

TEST(FileTime, RoundTripOverMonthEndsAndLeapDays) {
  // Every last and first day of each month across a leap cycle and a century rule.
  for (WORD year : {1699, 1700, 1900, 2000, 2023, 2024, 2100, 30827}) {
    for (WORD month = 1; month <= 12; ++month) {
      for (WORD day : {1, 28, 29, 30, 31}) {
        SYSTEMTIME in = st(year, month, day, 23, 59, 59, 999);
        FILETIME ft{};
        // Days a month lacks, such as Feb 29 1700 or Apr 31, fail to convert and are skipped, so
        // only real days are round-tripped.
        if (!SystemTimeToFileTime(&in, &ft)) continue;  // no such day; checked elsewhere
        SYSTEMTIME out{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
        SCOPED_TRACE(testing::Message() << year << "-" << month << "-" << day);
        EXPECT_EQ(out.wYear, year);
        EXPECT_EQ(out.wMonth, month);
        EXPECT_EQ(out.wDay, day);
        EXPECT_EQ(out.wMilliseconds, 999);
        const WORD weekday = out.wDayOfWeek;
        // One millisecond later is the next day, and the next weekday.
        FILETIME next = file_time(ticks_of(ft) + 10000);
        ASSERT_TRUE(FileTimeToSystemTime(&next, &out));
        EXPECT_EQ(out.wHour, 0);
        EXPECT_EQ(out.wMilliseconds, 0);
        EXPECT_EQ(out.wDayOfWeek, (weekday + 1) % 7);
      }
    }
  }
}

TEST(FileTime, OutOfRangeFieldsAreRefused) {
  struct Case {
    const char* what;
    SYSTEMTIME time;
  } cases[] = {
      {"Feb 29 in a common year", st(2023, 2, 29)},
      {"Feb 29 in a century year", st(1900, 2, 29)},
      {"Apr 31", st(2024, 4, 31)},
      {"month 13", st(2024, 13, 1)},
      {"month 0", st(2024, 0, 1)},
      {"day 0", st(2024, 1, 0)},
      {"day 32", st(2024, 1, 32)},
      {"hour 24", st(2024, 1, 1, 24)},
      {"minute 60", st(2024, 1, 1, 0, 60)},
      {"second 60", st(2024, 1, 1, 0, 0, 60)},
      {"millisecond 1000", st(2024, 1, 1, 0, 0, 0, 1000)},
      {"year 1600", st(1600, 12, 31)},
      {"year 30828", st(30828, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FILETIME ft{123, 456};
    // Cleared first, so the check sees the code this call sets rather than one left over from
    // earlier.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&c.time, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME ok = st(2024, 2, 29);
  EXPECT_FALSE(SystemTimeToFileTime(&ok, nullptr));
  EXPECT_FALSE(SystemTimeToFileTime(nullptr, nullptr));
}

TEST(FileTime, ValuesAboveTheSignedRangeAreRefused) {
  SYSTEMTIME out{};
  FILETIME ft = file_time(0x8000000000000000ull);
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemTime, AgreesWithTheCClock) {
  SYSTEMTIME now{};
  time_t before = time(nullptr);
  GetSystemTime(&now);
  time_t after = time(nullptr);
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&now, &ft));
  // Dividing by 10^7 gives whole seconds since 1601; subtracting 11644473600, the 1970 tick count
  // of the first test divided by 10^7, gives C time_t seconds. Truncation keeps the result between
  // the two time() readings.
  const int64_t seconds = static_cast<int64_t>(ticks_of(ft) / 10000000) - 11644473600;
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  EXPECT_LT(now.wMilliseconds, 1000);
}

TEST(SystemTime, LocalTimeFollowsTz) {
  struct Case {
    const char* zone;
    int64_t east_seconds;  // local minus UTC
  } cases[] = {{"UTC", 0}, {"XYZ-3", 3 * 3600}, {"ABC+5:30", -(5 * 3600 + 1800)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTz tz(c.zone);
    SYSTEMTIME utc{}, local{};
    // Taken twice if a second boundary fell between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
      GetSystemTime(&utc);
      GetLocalTime(&local);
      // Equal seconds fields mean both readings fell in the same second, so their difference is
      // the zone offset alone.
      if (utc.wSecond == local.wSecond) break;
    }
    FILETIME u{}, l{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &u));
    ASSERT_TRUE(SystemTimeToFileTime(&local, &l));
    const int64_t diff = (static_cast<int64_t>(ticks_of(l)) - static_cast<int64_t>(ticks_of(u))) / 10000000;
    EXPECT_NEAR(diff, c.east_seconds, 1);
  }
}

TEST(TickCount, NeverRunsBackwards) {
  DWORD first = GetTickCount();
  DWORD second = GetTickCount();
  // If second came before first, the unsigned difference would be close to 2^32 and fail the
  // one-minute bound. A counter wrap such as 0xFFFFFFF0 to 0x10 still gives 0x20.
  EXPECT_LT(static_cast<DWORD>(second - first), 1000u * 60);  // unsigned difference, wrap-safe
}

}  // namespace
