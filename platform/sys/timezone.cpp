// timezone.cpp - the local zone in Win32's TIME_ZONE_INFORMATION form.
//
// The C library knows the zone as a list of transitions, Win32 as one yearly
// rule.  The rule is read off the transitions of the current year: a scan a
// week at a time finds where the daylight flag changes (no zone changes twice
// within a week), a bisection finds the second, and the local clock just before the change gives the month, week,
// weekday and time of day.
#include "timezone.h"

#include <cstring>

#include "calendar.h"

namespace vorrel::systime {
namespace {

constexpr time_t kSecondsPerDay = 86400;
constexpr time_t kScanStep = 7 * kSecondsPerDay;
constexpr time_t kScanLength = 371 * kSecondsPerDay;  // the year and a few days either side
constexpr DWORD kLastWeekOfMonth = 5;  // Win32's "last such weekday"
constexpr size_t kZoneNameSize = 32;   // WCHAR elements of StandardName/DaylightName

struct Transition {
  bool found = false;
  time_t at = 0;         // first second of the new state
  struct tm before {};   // the clock one second earlier
  struct tm after {};    // the clock at the change
};

// local - the zone's broken-down time; false when the C library cannot say
bool local(time_t t, struct tm* out) { return localtime_r(&t, out) != nullptr; }

// bisect - first second after lo whose daylight flag differs from lo's
time_t bisect(time_t lo, time_t hi, int lo_dst) {
  while (hi - lo > 1) {
    time_t mid = lo + (hi - lo) / 2;
    struct tm tm {};
    if (local(mid, &tm) && (tm.tm_isdst > 0) == (lo_dst > 0)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

// rule_from_clock - the day-of-week-in-month form of a change of clock
SYSTEMTIME rule_from_clock(const Transition& change) {
  // The wall clock as it reads up to the change, not after it.
  time_t wall = change.at + change.before.tm_gmtoff;
  struct tm w {};
  gmtime_r(&wall, &w);
  SYSTEMTIME rule{};
  rule.wMonth = static_cast<WORD>(w.tm_mon + 1);
  rule.wDayOfWeek = static_cast<WORD>(w.tm_wday);
  const unsigned month_days = days_in_month(w.tm_year + 1900, rule.wMonth);
  rule.wDay = static_cast<WORD>(static_cast<unsigned>(w.tm_mday) + 7 > month_days ? kLastWeekOfMonth
                                                                                    : (w.tm_mday - 1) / 7 + 1);
  rule.wHour = static_cast<WORD>(w.tm_hour);
  rule.wMinute = static_cast<WORD>(w.tm_min);
  rule.wSecond = static_cast<WORD>(w.tm_sec > 59 ? 59 : w.tm_sec);
  return rule;
}

// year_of_clock - the calendar year of the clock just before a change
int year_of_clock(const Transition& change) {
  time_t wall = change.at + change.before.tm_gmtoff;
  struct tm w {};
  gmtime_r(&wall, &w);
  return w.tm_year;
}

// copy_name - a zone abbreviation as a terminated UTF-16 name
void copy_name(const char* name, WCHAR (&out)[kZoneNameSize]) {
  size_t i = 0;
  // Abbreviations are ASCII; bytes are widened one to one.
  for (; name && name[i] && i + 1 < kZoneNameSize; ++i) out[i] = static_cast<unsigned char>(name[i]);
  out[i] = 0;
}

// without_daylight - describe the zone by its offset now
DWORD without_daylight(const struct tm& now, TIME_ZONE_INFORMATION* info) {
  info->Bias = static_cast<LONG>(-now.tm_gmtoff / 60);
  copy_name(now.tm_zone, info->StandardName);
  copy_name(now.tm_zone, info->DaylightName);
  return TIME_ZONE_ID_UNKNOWN;
}

}  // namespace

// describe_zone - biases, names and yearly rule of the local zone
DWORD describe_zone(time_t now, TIME_ZONE_INFORMATION* info) {
  std::memset(info, 0, sizeof *info);
  struct tm now_tm {};
  if (!local(now, &now_tm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  const int year = now_tm.tm_year;

  // Scan from a little before New Year to a little after, so changes near the
  // turn of the year are seen whatever the zone's offset.
  struct tm jan1 {};
  jan1.tm_year = year;
  jan1.tm_mday = 1;
  const time_t first = timegm(&jan1) - 2 * kSecondsPerDay;
  const time_t last = first + kScanLength;

  Transition start, end;  // of daylight time
  struct tm prev {};
  if (!local(first, &prev)) return without_daylight(now_tm, info);
  for (time_t t = first + kScanStep; t <= last && !(start.found && end.found); t += kScanStep) {
    struct tm cur {};
    if (!local(t, &cur)) break;
    if ((cur.tm_isdst > 0) != (prev.tm_isdst > 0)) {
      Transition change;
      change.at = bisect(t - kScanStep, t, prev.tm_isdst);
      change.found = local(change.at - 1, &change.before) && local(change.at, &change.after);
      Transition& slot = change.after.tm_isdst > 0 ? start : end;
      // Zones that change more than twice a year keep their first change of each kind.
      if (change.found && !slot.found && year_of_clock(change) == year) slot = change;
    }
    prev = cur;
  }
  if (!start.found || !end.found) return without_daylight(now_tm, info);

  const long standard_offset = end.after.tm_gmtoff;
  const long daylight_offset = start.after.tm_gmtoff;
  info->Bias = static_cast<LONG>(-standard_offset / 60);
  info->StandardBias = 0;
  info->DaylightBias = static_cast<LONG>(-(daylight_offset - standard_offset) / 60);
  info->StandardDate = rule_from_clock(end);
  info->DaylightDate = rule_from_clock(start);
  copy_name(end.after.tm_zone, info->StandardName);
  copy_name(start.after.tm_zone, info->DaylightName);
  return now_tm.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // namespace vorrel::systime

extern "C" {

// GetTimeZoneInformation - the process's zone now
VORREL_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  tzset();  // a TZ changed since the last call takes effect now
  return vorrel::systime::describe_zone(time(nullptr), info);
}

}  // extern "C"
