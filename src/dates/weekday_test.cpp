// weekday_test.cpp - weekday arithmetic, the hour count since 1994, name tables.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

#include "vex/dates.h"

namespace {

TEST(GetDayOfWeek, KnownDates) {
  struct Case {
    int year, month, day;
    int weekday, index, week;
  };
  // Weekday counts from Sunday as 0, index from Monday as 0, and week is the day rounded up to
  // sevens: 2024-03-08 is a Friday, so 5, 4 and (8 + 6) / 7 = 2.
  const Case cases[] = {
      {2000, 1, 1, 6, 5, 1},   {2024, 3, 1, 5, 4, 1},  {2024, 2, 29, 4, 3, 5}, {2023, 12, 31, 0, 6, 5},
      {1994, 1, 1, 6, 5, 1},   {1970, 1, 1, 4, 3, 1},  {2007, 3, 11, 0, 6, 2}, {2099, 12, 31, 4, 3, 5},
      {1901, 3, 1, 5, 4, 1},   {2024, 3, 7, 4, 3, 1},  {2024, 3, 8, 5, 4, 2},  {2024, 3, 28, 4, 3, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(GetDayOfWeek(c.year, c.month, c.day), c.weekday);
    EXPECT_EQ(GetDayOfWeekIndex(c.year, c.month, c.day), c.index);
    EXPECT_EQ(GetDayOfWeekOfMonth(c.year, c.month, c.day), c.week);
  }
}

// The formula counts every fourth year as a leap year; from 1901-03-01 to
// 2099 that is the Gregorian calendar, which std::chrono knows.
TEST(GetDayOfWeek, AgreesWithTheCalendarThroughTheCentury) {
  using namespace std::chrono;
  // Walks every day; c_encoding also gives 0 for Sunday, and the loop stops at the first mismatch
  // so one error does not produce thousands of failures.
  for (sys_days d = sys_days{1901y / March / 1}; d <= sys_days{2099y / December / 31}; d += days{1}) {
    const year_month_day ymd{d};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const int want = static_cast<int>(weekday{d}.c_encoding());
    if (GetDayOfWeek(y, m, day) != want) {
      ADD_FAILURE() << y << "-" << m << "-" << day;
      return;
    }
  }
}

TEST(GetDayOfWeek, StaysInRangeForAnyInput) {
  // Months outside 1 to 12 fall back to January's offset and negative sums are folded back by
  // adding 7, so the result stays within 0 to 6.
  const int years[] = {-10000, -1, 0, 1, 1993, 1996, 100000};
  const int months[] = {-5, 0, 1, 12, 13, 1000};
  for (int y : years) {
    for (int m : months) {
      SCOPED_TRACE(std::to_string(y) + "/" + std::to_string(m));
      const int w = GetDayOfWeek(y, m, 15);
      EXPECT_GE(w, 0);
      EXPECT_LE(w, 6);
    }
  }
}

// Dates read from stored values may hold any number: the extremes of the
// int range must neither overflow nor leave the weekday range.
TEST(GetDayOfWeek, ExtremeFieldsDoNotOverflow) {
  struct Case {
    int year, month, day;
  };
  // The year is shifted by 1993 and divided in 64-bit, so INT_MIN + 1992 and INT_MIN reach
  // floor_div without overflow.
  const Case cases[] = {
      {INT_MIN, 1, 1}, {INT_MIN, 3, INT_MIN}, {INT_MAX, 12, INT_MAX}, {INT_MAX, 3, 31},
      {0, INT_MIN, INT_MAX}, {1993, 2, INT_MIN}, {INT_MIN + 1992, 3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day));
    const int w = GetDayOfWeek(c.year, c.month, c.day);
    EXPECT_GE(w, 0);
    EXPECT_LE(w, 6);
    const int index = GetDayOfWeekIndex(c.year, c.month, c.day);
    EXPECT_EQ(index, (w + 6) % 7);
    // Only the call is exercised here; its value is checked below for INT_MAX.
    GetDayOfWeekOfMonth(c.year, c.month, c.day);
  }
  // (INT_MAX + 6) / 7 is taken in 64-bit: INT_MAX is one past a multiple of 7, so rounding up adds
  // one to INT_MAX / 7.
  EXPECT_EQ(GetDayOfWeekOfMonth(2024, 1, INT_MAX), INT_MAX / 7 + 1);
}

TEST(OurTime, CountsHoursSince1994) {
  struct Case {
    SYSTEMTIME time;
    int want;
  };
  // Hours are (day + days before the month + whole part of years times 365.25) * 24 + hour: four
  // years give 1461 days, one year 365.
  const Case cases[] = {
      {{1994, 1, 0, 1, 0, 0, 0, 0}, 24},
      {{1994, 1, 0, 1, 5, 0, 0, 0}, 29},
      {{1994, 3, 0, 1, 0, 0, 0, 0}, (1 + 59) * 24},
      {{1995, 1, 0, 1, 0, 0, 0, 0}, (1 + 365) * 24},
      {{1998, 1, 0, 1, 0, 0, 0, 0}, (1 + 1461) * 24},
      {{1994, 13, 0, 1, 0, 0, 0, 0}, 24},  // no such month: no days before it
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(OurTime(&c.time), c.want);
  }
  EXPECT_EQ(OurTime(nullptr), 0);
  // Any present UTC time lies after the start of 1998.
  EXPECT_GT(OurCurrentTime(), OurTime(&cases[4].time));
}

TEST(NameTables, HoldTheSuitesTexts) {
  EXPECT_STREQ(GetMonth(0), "");
  EXPECT_STREQ(GetMonth(1), "Jan");
  EXPECT_STREQ(GetMonth(12), "Dec");
  EXPECT_STREQ(GetMonth(13), "");
  EXPECT_STREQ(GetMonth(-1), "");
  EXPECT_STREQ(Days[0], "Sun");
  EXPECT_STREQ(Days[6], "Sat");
  EXPECT_STREQ(Days[7], "Sunday");
  EXPECT_EQ(mon_no[12], 365);
  for (int day = 1; day <= 31; ++day) {
    SCOPED_TRACE(day);
    const int last = day % 10;
    // Teens and last digits 0 or 4 to 9 take "th"; otherwise the last digit picks st, nd or rd, so
    // 21 is "st" and 11 is "th".
    const char *want = (day / 10 == 1 || last == 0 || last > 3) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : "rd";
    EXPECT_STREQ(DayTh[day], want);
  }
}

}  // namespace
