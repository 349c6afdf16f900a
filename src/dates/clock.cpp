// clock.cpp - re-entrant time conversions and the local offset.

#include <ctime>

#include "vex/dates.h"

// LocalTime - localtime_r under the suite's name
struct tm *LocalTime(const time_t *Time, struct tm *Tm) {
  if (Time == nullptr || Tm == nullptr) return nullptr;
  return localtime_r(Time, Tm);
}

// GMTime - gmtime_r under the suite's name
struct tm *GMTime(const time_t *Time, struct tm *Tm) {
  if (Time == nullptr || Tm == nullptr) return nullptr;
  return gmtime_r(Time, Tm);
}

// GetBias - local minus UTC at a moment, in seconds
int GetBias(time_t Time, int *IsDst) {
  struct tm local = {};
  struct tm utc = {};
  if (localtime_r(&Time, &local) == nullptr || gmtime_r(&Time, &utc) == nullptr) {
    if (IsDst != nullptr) *IsDst = 0;
    return 0;
  }
  if (IsDst != nullptr) *IsDst = local.tm_isdst > 0 ? 1 : 0;
  // Reading the UTC fields as local time (with the local daylight flag)
  // lands as far from Time as local time is from UTC.
  utc.tm_isdst = local.tm_isdst;
  const time_t shifted = mktime(&utc);
  if (shifted == static_cast<time_t>(-1)) return 0;
  return static_cast<int>(difftime(Time, shifted));
}
