// zone_info.cpp - finding a zone's row and its offset at a date.

#include <cstring>

#include "dates/dates_internal.h"
#include "vex/dates.h"

namespace vex::dates {
namespace {

constexpr int kAnyYear = -1;
constexpr int kMinutesPerHour = 60;

// covers - do the row's year bounds hold year
bool covers(const TimeZoneRow &row, int year) {
  return (row.FirstYear == kAnyYear || year >= row.FirstYear) && (row.LastYear == kAnyYear || year <= row.LastYear);
}

// state_now - the result for a found zone: the local clock's state now
int state_now() { return local_daylight_now() ? kZoneDaylight : kZoneStandard; }

// Bias and daylight abbreviation of a zone text "EST-0500EDT".
struct ParsedZone {
  int bias = 0;
  char daylight[32] = "";
};

// parse_zone_text - name, sign, HHMM, daylight name; false for an empty text
bool parse_zone_text(const char *zone, ParsedZone &out) {
  if (zone == nullptr || zone[0] == '\0') return false;
  const char *p = zone;
  while (*p != '\0' && *p != '+' && *p != '-' && !(*p >= '0' && *p <= '9')) ++p;
  const bool west = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int digits[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && *p >= '0' && *p <= '9'; ++i, ++p) digits[i] = *p - '0';
  const int minutes = (digits[0] * 10 + digits[1]) * kMinutesPerHour + digits[2] * 10 + digits[3];
  out.bias = west ? minutes : -minutes;
  size_t n = strnlen(p, sizeof out.daylight - 1);
  memcpy(out.daylight, p, n);
  out.daylight[n] = '\0';
  return true;
}

// change_day - the day of month of a rule's change in a year
int change_day(const ZoneChange &change, int year) {
  const int first = civil_weekday(year, change.Month, 1);
  int day = 1 + (change.DayOfWeek - first + 7) % 7 + (change.Week - 1) * 7;
  while (day > days_in_month(year, change.Month)) day -= 7;  // week 5: the last one
  return day;
}

// minute_of_year - an ordering key of month, day, hour and minute
long minute_of_year(int month, int day, int hour, int minute) {
  return ((static_cast<long>(month) * 32 + day) * 24 + hour) * kMinutesPerHour + minute;
}

// daylight_at - is a zone in daylight time at a local date
bool daylight_at(const TimeZoneRow &zone, const DateValue &date) {
  const ZoneChange &on = zone.DaylightStart;
  const ZoneChange &off = zone.StandardStart;
  if (on.Month < 1 || on.Month > 12 || off.Month < 1 || off.Month > 12 || on.Week < 1 || off.Week < 1 ||
      date.Year < 1) {
    return false;
  }
  const long at = minute_of_year(date.Month, date.Day, date.Hour, date.Minute);
  const long start = minute_of_year(on.Month, change_day(on, date.Year), on.Hour, 0);
  const long end = minute_of_year(off.Month, change_day(off, date.Year), off.Hour, 0);
  // South of the equator daylight time spans the turn of the year.
  return start <= end ? (at >= start && at < end) : (at >= start || at < end);
}

}  // namespace
}  // namespace vex::dates

// GetSpecifiedTimeZoneInformation - a zone's row by table or zone text
int GetSpecifiedTimeZoneInformation(const char *ZoneText, int Count, const TimeZoneRow *Table, int Year,
                                    TimeZoneRow *Info) {
  using namespace vex::dates;
  if (Info == nullptr) return kZoneNotFound;
  memset(Info, 0, sizeof *Info);
  if (Table != nullptr && Count > 0) {
    for (int i = 0; i < Count; ++i) {
      if (covers(Table[i], Year)) {
        *Info = Table[i];
        return state_now();
      }
    }
  }
  ParsedZone zone;
  if (!parse_zone_text(ZoneText, zone)) return kZoneNotFound;
  for (const TimeZoneRow *row = TimeZoneTable; row->Standard != nullptr; ++row) {
    if (row->Bias == zone.bias && (zone.daylight[0] == '\0' || strcmp(row->Daylight, zone.daylight) == 0) &&
        covers(*row, Year)) {
      *Info = *row;
      return state_now();
    }
  }
  return kZoneNotFound;
}

// GetTimeZoneOffset - minutes east of UTC of a zone, at a date or now
int GetTimeZoneOffset(const char *ZoneText, int Count, const TimeZoneRow *Table, int Year, const DateValue *Date) {
  using namespace vex::dates;
  int offset = 0;
  if (Table != nullptr && Count > 0) {
    const TimeZoneRow *chosen = Count >= 2 ? &Table[0] : nullptr;
    for (int i = 0; i < Count; ++i) {
      if (covers(Table[i], Year)) {
        chosen = &Table[i];
        break;
      }
    }
    if (chosen != nullptr) offset = -chosen->Bias;
  }
  if (ZoneText != nullptr) {
    const char *sign = strpbrk(ZoneText, "+-");
    if (sign != nullptr && strnlen(sign + 1, 4) == 4) {
      int minutes = 0;
      zone_text_minutes(sign, minutes);
      offset = minutes;
    }
  }
  TimeZoneRow zone;
  const int state = GetSpecifiedTimeZoneInformation(ZoneText, Count, Table, Year, &zone);
  if (state != kZoneNotFound) {
    const bool daylight = Date != nullptr ? daylight_at(zone, *Date) : state == kZoneDaylight;
    if (daylight) offset -= zone.DaylightBias;
  }
  return offset;
}
