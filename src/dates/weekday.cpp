// weekday.cpp - weekday arithmetic, the hour count since 1994, month names.

#include <cmath>

#include "vex/dates.h"
#include "vorrel/systime.h"

namespace vex::dates {
namespace {

constexpr int kDaysPerWeek = 7;

// floor_div - division rounding toward minus infinity; 64-bit, so that a
// year near the ends of the int range (a stored date is outside input) does
// not overflow when shifted by the epoch
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// valid_month - is m an index of the month tables
bool valid_month(int m) { return m >= 1 && m <= 12; }

}  // namespace
}  // namespace vex::dates

// GetDayOfWeek - weekday of a date, 0 Sunday
int GetDayOfWeek(int year, int month, int day) {
  using namespace vex::dates;
  const int offset = valid_month(month) ? MonthDayOffset[month] : MonthDayOffset[1];
  long long w = static_cast<long long>(year) + floor_div(static_cast<long long>(year) - 1993, 4) - 1996 + offset + day;
  if (year % 4 == 0 && month >= 3) ++w;
  int r = static_cast<int>(w % kDaysPerWeek);
  return r < 0 ? r + kDaysPerWeek : r;
}

// GetDayOfWeekIndex - weekday counted from Monday
int GetDayOfWeekIndex(int year, int month, int day) {
  return (GetDayOfWeek(year, month, day) + vex::dates::kDaysPerWeek - 1) % vex::dates::kDaysPerWeek;
}

// GetDayOfWeekOfMonth - which week of its month a day falls in
int GetDayOfWeekOfMonth(int /*year*/, int /*month*/, int day) {
  // 64-bit: a day near INT_MAX must not overflow when rounded up.
  return static_cast<int>((static_cast<long long>(day) + vex::dates::kDaysPerWeek - 1) / vex::dates::kDaysPerWeek);
}

// OurTime - hours since 1994 of a calendar time
int OurTime(const SYSTEMTIME *Time) {
  if (Time == nullptr) return 0;
  const int before = vex::dates::valid_month(Time->wMonth) ? mon_no[Time->wMonth - 1] : 0;
  const int years = static_cast<int>((Time->wYear - 1994) * 365.25);
  return (Time->wDay + before + years) * 24 + Time->wHour;
}

// OurCurrentTime - hours since 1994 now (UTC)
int OurCurrentTime(void) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return OurTime(&now);
}

// GetMonth - the short name of month n
const char *GetMonth(int n) { return n >= 0 && n < kMonthTexts ? Month[n] : ""; }
