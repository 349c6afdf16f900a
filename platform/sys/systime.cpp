// systime.cpp - system and local time, file-time conversion, the tick count.
#include "vorrel/systime.h"

#include <ctime>

#include "calendar.h"

namespace vorrel::systime {
namespace {

constexpr int64_t kTicksPerMillisecond = 10000;  // file-time ticks are 100 ns
constexpr int64_t kMillisecondsPerDay = 86400000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
constexpr uint64_t kLargestFileTime = 0x7FFFFFFFFFFFFFFFull;

// fill_from_tm - calendar fields of a broken-down time
void fill_from_tm(const struct tm& tm, long nanoseconds, SYSTEMTIME* out) {
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  // A leap second shows as :60 in some zones' data; SYSTEMTIME has no room for it.
  out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(nanoseconds / kNanosecondsPerMillisecond);
}

// valid_system_time - every field within its range
bool valid_system_time(const SYSTEMTIME& t) {
  return t.wYear >= VORREL_SYSTIME_FIRST_YEAR && t.wYear <= VORREL_SYSTIME_LAST_YEAR && t.wMonth >= 1 &&
         t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= days_in_month(t.wYear, t.wMonth) && t.wHour < 24 &&
         t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

}  // namespace
}  // namespace vorrel::systime

extern "C" {

// GetSystemTime - now in UTC
VORREL_API void GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm tm {};
  gmtime_r(&now.tv_sec, &tm);
  vorrel::systime::fill_from_tm(tm, now.tv_nsec, time);
}

// GetLocalTime - now in the process's zone
VORREL_API void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  // localtime_r need not look at TZ again; tzset makes a changed TZ count.
  tzset();
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm tm {};
  localtime_r(&now.tv_sec, &tm);
  vorrel::systime::fill_from_tm(tm, now.tv_nsec, time);
}

// SystemTimeToFileTime - calendar fields to 100-ns ticks since 1601
VORREL_API BOOL SystemTimeToFileTime(const SYSTEMTIME* system, LPFILETIME file) {
  using namespace vorrel::systime;
  if (!system || !file || !valid_system_time(*system)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = days_from_civil(system->wYear, system->wMonth, system->wDay) + kDaysFrom1601To1970;
  const int64_t ms = days * kMillisecondsPerDay +
                     ((system->wHour * 60 + system->wMinute) * 60 + system->wSecond) * int64_t{1000} +
                     system->wMilliseconds;
  const uint64_t ticks = static_cast<uint64_t>(ms) * kTicksPerMillisecond;
  file->dwLowDateTime = static_cast<DWORD>(ticks);
  file->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return TRUE;
}

// FileTimeToSystemTime - 100-ns ticks since 1601 to calendar fields
VORREL_API BOOL FileTimeToSystemTime(const FILETIME* file, LPSYSTEMTIME system) {
  using namespace vorrel::systime;
  if (!file || !system) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint64_t ticks = (uint64_t{file->dwHighDateTime} << 32) | file->dwLowDateTime;
  if (ticks > kLargestFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t ms = static_cast<int64_t>(ticks) / kTicksPerMillisecond;
  const int64_t days = ms / kMillisecondsPerDay;
  int64_t rest = ms % kMillisecondsPerDay;
  const CivilDate date = civil_from_days(days - kDaysFrom1601To1970);
  system->wYear = static_cast<WORD>(date.year);
  system->wMonth = static_cast<WORD>(date.month);
  system->wDay = static_cast<WORD>(date.day);
  system->wDayOfWeek = static_cast<WORD>(weekday_from_days(days - kDaysFrom1601To1970));
  system->wMilliseconds = static_cast<WORD>(rest % 1000);
  rest /= 1000;
  system->wSecond = static_cast<WORD>(rest % 60);
  rest /= 60;
  system->wMinute = static_cast<WORD>(rest % 60);
  system->wHour = static_cast<WORD>(rest / 60);
  return TRUE;
}

// GetTickCount - monotonic milliseconds, wrapping at 32 bits
VORREL_API DWORD GetTickCount(void) {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / vorrel::systime::kNanosecondsPerMillisecond;
  return static_cast<DWORD>(ms);
}

}  // extern "C"
