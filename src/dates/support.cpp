// support.cpp - bounded text output, zone texts and the local clock's state.

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "dates/dates_internal.h"
#include "vorrel/systime.h"

namespace vex::dates {

// Appender::format - printf into the remaining room
void Appender::format(const char *format, ...) {
  char piece[128];
  va_list args;
  va_start(args, format);
  vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  add(piece);
}

// zone_text_minutes - the signed HHMM after the first "+" (else "-") as minutes
bool zone_text_minutes(const char *zone, int &minutes) {
  minutes = 0;
  if (zone == nullptr) return false;
  const char *sign = nullptr;
  for (const char *p = zone; *p != '\0'; ++p) {
    if (*p == '+') {
      sign = p;
      break;
    }
    if (*p == '-' && sign == nullptr) sign = p;
  }
  if (sign == nullptr) return false;
  int hhmm = 0;
  for (int i = 1; i <= 4 && sign[i] >= '0' && sign[i] <= '9'; ++i) hhmm = hhmm * 10 + (sign[i] - '0');
  minutes = (hhmm / 100) * 60 + hhmm % 100;
  if (*sign == '-') minutes = -minutes;
  return true;
}

// local_daylight_at - ask the C library about a local calendar time
bool local_daylight_at(const SYSTEMTIME &local) {
  struct tm tm = {};
  tm.tm_year = local.wYear - 1900;
  tm.tm_mon = local.wMonth - 1;
  tm.tm_mday = local.wDay;
  tm.tm_hour = local.wHour;
  tm.tm_min = local.wMinute;
  tm.tm_sec = local.wSecond;
  tm.tm_isdst = -1;
  if (mktime(&tm) == static_cast<time_t>(-1)) return false;
  return tm.tm_isdst > 0;
}

// local_daylight_now - the platform's view of the local clock now
bool local_daylight_now() {
  TIME_ZONE_INFORMATION info;
  return GetTimeZoneInformation(&info) == TIME_ZONE_ID_DAYLIGHT;
}

// civil_weekday - Zeller-style weekday of a Gregorian date
int civil_weekday(int year, int month, int day) {
  static constexpr int kTerms[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  long long y = year;
  long long w = y + y / 4 - y / 100 + y / 400 + kTerms[(month - 1) % 12] + day;
  int r = static_cast<int>(w % 7);
  return r < 0 ? r + 7 : r;
}

// days_in_month - length of a month, February by the Gregorian rule
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace vex::dates
