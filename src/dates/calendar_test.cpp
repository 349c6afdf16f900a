// calendar_test.cpp - normalisation of date values, differences, RFC dates,
// expiry and month names.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "dates/test_zone.h"
#include "vex/codes.h"
#include "vex/dates.h"

namespace {

using vex::dates::testing::ScopedZone;

// The braces fill DateValue's fields in their declared order, which puts the day before the year
// and month; callers still pass the year first, and the time fields default to midnight.
Var Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  Var var = {};
  var.Type = kVarDate;
  var.Value.Date = DateValue{d, y, mo, h, mi, s};
  return var;
}

// The text is turned into a std::string while out is still in scope, so the result does not depend
// on the stack buffer.
std::string Print(const Var &var) {
  char out[kVarDateTextSize];
  return VarPrint(&var, out, sizeof out);
}

TEST(VarCorrectDate, BringsOverflowingFieldsIntoTheCalendar) {
  struct Case {
    const char *what;
    Var in;
    const char *want;
  };
  // Worked case "month -13": the year becomes 2009 + floor(-14 / 12) = 2007 and the month becomes
  // -14 + 24 + 1 = 11, giving 1 November 2007. For "all zero", month 0 becomes December of year
  // -1, and day 0 falls back to 30 November; %04d prints year -1 as "-001".
  const Case cases[] = {
      {"31 February 2009", Date(2009, 2, 31), "2009-03-03 00:00:00"},
      {"0 March 2008 (leap year)", Date(2008, 3, 0), "2008-02-29 00:00:00"},
      {"29 February 2009", Date(2009, 2, 29), "2009-03-01 00:00:00"},
      {"29 February 1900 (not leap)", Date(1900, 2, 29), "1900-03-01 00:00:00"},
      {"29 February 2000 (leap)", Date(2000, 2, 29), "2000-02-29 00:00:00"},
      {"month 13", Date(2009, 13, 1), "2010-01-01 00:00:00"},
      {"month 0", Date(2009, 0, 15), "2008-12-15 00:00:00"},
      {"month -13", Date(2009, -13, 1), "2007-11-01 00:00:00"},
      {"day 0 of January", Date(2009, 1, 0), "2008-12-31 00:00:00"},
      {"day 32 of December", Date(2009, 12, 32), "2010-01-01 00:00:00"},
      {"day 366 of a common year", Date(2009, 1, 366), "2010-01-01 00:00:00"},
      {"day -365 (back over a leap year)", Date(2009, 1, -365), "2008-01-01 00:00:00"},
      {"second 60 at the year's end", Date(2009, 12, 31, 23, 59, 60), "2010-01-01 00:00:00"},
      {"second -1 at the year's start", Date(2009, 1, 1, 0, 0, -1), "2008-12-31 23:59:59"},
      {"hour 48", Date(2009, 2, 28, 48, 0, 0), "2009-03-02 00:00:00"},
      {"minute 1440", Date(2009, 2, 28, 0, 1440, 0), "2009-03-01 00:00:00"},
      {"all zero", Date(0, 0, 0), "-001-11-30 00:00:00"},
      {"in the calendar already", Date(2026, 12, 13, 5, 43, 28), "2026-12-13 05:43:28"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Var v = c.in;
    EXPECT_EQ(VarCorrectDate(&v), 0);
    EXPECT_EQ(Print(v), c.want);
  }
}

// Each field sits at an end of the int range. The carried seconds are summed in 64 bits and the
// year is saturated, so the year stays at INT_MAX or INT_MIN while the month is still reduced to 1
// to 12.
TEST(VarCorrectDate, SurvivesTheEndsOfTheIntRange) {
  Var v = Date(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  VarCorrectDate(&v);
  EXPECT_EQ(v.Value.Date.Year, INT_MAX);
  Var w = Date(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
  VarCorrectDate(&w);
  EXPECT_EQ(w.Value.Date.Year, INT_MIN);
  EXPECT_GE(w.Value.Date.Month, 1);
  EXPECT_LE(w.Value.Date.Month, 12);
}

// 25:61:61 is 93721 seconds, which is one day and 7321 seconds. The day goes from 40 to 41 and the
// time becomes 02:02:01, while month 14 is left alone. A value that is not a date keeps its fields
// and still returns 0.
TEST(VarCorrectDuration, CarriesOnlyTheTimeIntoDays) {
  Var v = Date(2009, 14, 40, 25, 61, 61);
  VarCorrectDuration(&v);
  EXPECT_EQ(Print(v), "2009-14-41 02:02:01");
  Var text = {};
  text.Type = kVarText;
  EXPECT_EQ(VarCorrectDuration(&text), 0);
  EXPECT_EQ(text.Value.Text, nullptr);
}

TEST(VarDiff, CountsSecondsAndIntegerDifferences) {
  struct Case {
    const char *what;
    Var a, b;
    int code;
    int32_t want;
  };
  Var one = {}, five = {}, text = {};
  one.Type = five.Type = kVarInteger;
  one.Value.Integer = 1;
  five.Value.Integer = 5;
  text.Type = kVarText;
  // "years before 1971": 1969 is counted as 1971 with an excess of -2. Both seconds then match, so
  // the result is 0 + (0 - -2) * kVarYearSeconds. For 1900, the excess of -71 years makes the sum
  // too large and it saturates to INT32_MAX.
  const Case cases[] = {
      {"one day", Date(2009, 3, 7), Date(2009, 3, 8), 0, 86400},
      {"backwards", Date(2009, 3, 8), Date(2009, 3, 7), 0, -86400},
      {"across a leap day", Date(2008, 2, 28), Date(2008, 3, 1), 0, 2 * 86400},
      {"unnormalised fields", Date(2009, 2, 31), Date(2009, 3, 3), 0, 0},
      {"across the summer-time change", Date(2009, 3, 28, 12), Date(2009, 3, 29, 12), 0, 86400},
      {"years before 1971", Date(1969, 6, 1), Date(1971, 6, 1), 0, 2 * kVarYearSeconds},
      {"years after 2037", Date(2037, 6, 1), Date(2040, 6, 1), 0, 3 * kVarYearSeconds},
      {"beyond 32 bits", Date(1900, 1, 1), Date(2037, 1, 1), 0, INT32_MAX},
      {"integers", one, five, 0, 4},
      {"text and date", text, Date(2009, 3, 7), kInvalidArgument, 0},
      {"two texts", text, text, kInvalidArgument, 0},
  };
  // A zone with summer time: the day across its change is still 86400 s.
  ScopedZone zone("Europe/London", "GMT+0000BST");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // got starts as a non-zero value, so the failing cases show that VarDiff still writes 0.
    int32_t got = 12345;
    EXPECT_EQ(VarDiff(&c.a, &c.b, &got), c.code);
    EXPECT_EQ(got, c.want);
  }
}

// An all-zero year, month and day stand for the local date of today, so noon of it is 12 hours
// after that midnight.
TEST(VarDiff, AnAllZeroDateIsTodayAtItsTime) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  const Var midnight = Date(today.wYear, today.wMonth, today.wDay);
  const Var noon = Date(0, 0, 0, 12);
  int32_t got = 0;
  ASSERT_EQ(VarDiff(&midnight, &noon, &got), 0);
  EXPECT_EQ(got, 12 * 3600);
}

TEST(VarDateToRFCTime, WritesTheNormalisedDateInUTCWithItsWeekday) {
  RFCTimeShowBias(1);
  struct Case {
    Var in;
    const char *want;
  };
  const Case cases[] = {
      {Date(2009, 3, 7, 10, 20, 30), "Sat, 7 Mar 2009 10:20:30 GMT"},
      {Date(2009, 2, 29, 0, 0, 0), "Sun, 1 Mar 2009 00:00:00 GMT"},
      {Date(2000, 1, 1, 23, 59, 60), "Sun, 2 Jan 2000 00:00:00 GMT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    char out[64];
    ASSERT_EQ(VarDateToRFCTime(&c.in, out, sizeof out), 0);
    EXPECT_STREQ(out, c.want);
    // glibc reads the text back to the same moment.
    struct tm tm = {};
    // The RFC text is parsed back and compared with the input. A gap of 0 shows that the weekday,
    // the carried fields and the UTC time all describe the same moment.
    ASSERT_NE(strptime(out, "%a, %d %b %Y %H:%M:%S GMT", &tm), nullptr);
    Var back = Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    int32_t gap = -1;
    EXPECT_EQ(VarDiff(&c.in, &back, &gap), 0);
    EXPECT_EQ(gap, 0);
  }
  Var text = {};
  text.Type = kVarText;
  // out starts non-empty to show that a rejected value still clears the first byte.
  char out[8] = "x";
  EXPECT_EQ(VarDateToRFCTime(&text, out, sizeof out), kInvalidArgument);
  EXPECT_STREQ(out, "");
}

TEST(VarCheckDateTimeExpired, ComparesWithTheCurrentUTCTime) {
  char now[kVarDateTextSize];
  MUMGetCurrentDate(now, sizeof now);
  // Year 2999 is counted as 2037 plus an excess of 962 years, so the difference saturates to a
  // positive value and the moment has not come yet. The current time gives a difference of 0 or
  // less and counts as expired.
  EXPECT_EQ(VarCheckDateTimeExpired("2000-01-01 00:00:00"), 1);
  EXPECT_EQ(VarCheckDateTimeExpired("2999-01-01 00:00:00"), 0);
  EXPECT_EQ(VarCheckDateTimeExpired(now), 1);
  EXPECT_EQ(VarCheckDateTimeExpired(nullptr), 1);
}

TEST(FindMonth, ReadsShortAndFullEnglishNames) {
  struct Case {
    const char *name;
    int want;
  };
  // A name matches only in full or as exactly three letters, in any case, so "Sept", "Janu" and ""
  // are rejected.
  const Case cases[] = {{"Jan", 1},   {"jan", 1},        {"JANUARY", 1}, {"Sep", 9},   {"September", 9},
                        {"dec", 12},  {"Sept", -1},      {"Ja", -1},     {"", -1},     {"Janu", -1},
                        {"13", -1},   {"Januaryx", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindMonth(c.name), c.want);
  }
  EXPECT_EQ(FindMonth(nullptr), -1);
}

TEST(MUMDecodeDate, WritesThePackedDateAtMidnight) {
  char out[kVarDateTextSize];
  EXPECT_EQ(MUMDecodeDate(out, 2009u * 65536 + 3 * 256 + 7, sizeof out), 0);
  EXPECT_STREQ(out, "2009-03-07 00:00:00");
  char small[8];
  // The buffer of 8 bytes keeps 7 characters and the terminator.
  MUMDecodeDate(small, 2009u * 65536 + 3 * 256 + 7, sizeof small);
  EXPECT_STREQ(small, "2009-03");
}

TEST(MUMGetCurrentDate, WritesTheUTCTimeNow) {
  char out[kVarDateTextSize];
  const time_t before = time(nullptr);
  MUMGetCurrentDate(out, sizeof out);
  struct tm tm = {};
  ASSERT_NE(strptime(out, "%Y-%m-%d %H:%M:%S", &tm), nullptr);
  const time_t got = timegm(&tm);
  // One second of tolerance on each side covers a seconds boundary passed between the calls.
  EXPECT_LE(before - 1, got);
  EXPECT_LE(got, time(nullptr) + 1);
}

}  // namespace
