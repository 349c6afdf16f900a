// calendar.h - proleptic Gregorian day arithmetic shared by the time calls.
#pragma once

#include <cstdint>

namespace vorrel::systime {

// Days from 1601-01-01 (the file-time epoch) to 1970-01-01.
inline constexpr int64_t kDaysFrom1601To1970 = 134774;

constexpr bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr unsigned days_in_month(int64_t year, unsigned month) {
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date.  Counting the year from March puts the
// leap day last, so each 400-year era has a fixed shape.
constexpr int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t month_from_march = month > 2 ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

// The date of a day count since 1970-01-01; the inverse of days_from_civil.
constexpr CivilDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const unsigned day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// Day of week, Sunday 0, of a day count since 1970-01-01 (a Thursday).
constexpr unsigned weekday_from_days(int64_t days) {
  return static_cast<unsigned>(((days + 4) % 7 + 7) % 7);
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(1601, 1, 1) == -kDaysFrom1601To1970);
static_assert(civil_from_days(days_from_civil(2000, 2, 29)).day == 29);
static_assert(weekday_from_days(days_from_civil(1601, 1, 1)) == 1);  // a Monday
static_assert(weekday_from_days(days_from_civil(2000, 1, 1)) == 6);  // a Saturday

}  // namespace vorrel::systime
