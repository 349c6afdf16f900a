// rfc_time.cpp - RFC 822 date texts for Date and trace lines.

#include <atomic>
#include <cstdlib>

#include "dates/dates_internal.h"
#include "vex/config.h"
#include "vex/dates.h"
#include "vorrel/systime.h"

namespace vex::dates {
namespace {

constexpr int kMinutesPerHour = 60;

// Written only by RFCTimeShowBias; read by every date text.
std::atomic<int> show_bias{1};

// name_of - table[index] when index is within the table, else ""
const char *name_of(const char *const *table, int count, int index) {
  return index >= 0 && index < count ? table[index] : "";
}

// How format_time learns whether the local clock is in daylight time.
enum class Daylight { kAtTime, kNow };

// local_zone - the " +HHMM" of the configured zone at a local time
void local_zone(const SYSTEMTIME &time, Daylight daylight, Appender &text) {
  int minutes = 0;
  const char *zone = TimeZoneName;
  // A zone text without a sign still reads as +0000, as an empty one does.
  if (zone[0] != '\0' && zone_text_minutes(zone, minutes) &&
      (daylight == Daylight::kNow ? local_daylight_now() : local_daylight_at(time))) {
    minutes += kMinutesPerHour;
  }
  const char sign = minutes < 0 ? '-' : '+';
  const int size = std::abs(minutes);
  text.format(" %c%02d%02d", sign, size / kMinutesPerHour, size % kMinutesPerHour);
}

// format_time - the RFC 822 text of a time
char *format_time(const SYSTEMTIME *Time, int IsUTC, Daylight daylight, char *Out, int OutSize) {
  Appender text(Out, OutSize);
  if (Time == nullptr) return Out;
  text.format("%s, %d %s %d %02d:%02d:%02d", name_of(Days, kDayTexts - 1, Time->wDayOfWeek), Time->wDay,
              name_of(Month, kMonthTexts, Time->wMonth), Time->wYear, Time->wHour, Time->wMinute,
              Time->wSecond);
  if (show_bias.load(std::memory_order_relaxed)) {
    if (IsUTC) {
      text.add(" GMT");
    } else {
      local_zone(*Time, daylight, text);
    }
  }
  return Out;
}

}  // namespace
}  // namespace vex::dates

// FormatRFCTime - "Sat, 1 Jan 2000 09:05:03 +0000"
char *FormatRFCTime(const SYSTEMTIME *Time, int IsUTC, char *Out, int OutSize) {
  using namespace vex::dates;
  return format_time(Time, IsUTC, Daylight::kAtTime, Out, OutSize);
}

// RFCTime - the current local time as an RFC 822 date
char *RFCTime(char *Out, int OutSize) {
  using namespace vex::dates;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The clock's own state also settles the hour repeated when daylight time ends.
  return format_time(&now, 0, Daylight::kNow, Out, OutSize);
}

// RFCSystemTime - the current UTC time as an RFC 822 date
char *RFCSystemTime(char *Out, int OutSize) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return FormatRFCTime(&now, 1, Out, OutSize);
}

// ConvertSystemToRFCTime - a local time as an RFC 822 date
char *ConvertSystemToRFCTime(const SYSTEMTIME *Time, char *Out, int OutSize) {
  return FormatRFCTime(Time, 0, Out, OutSize);
}

// ConvertSystemToRFCSystemTime - a UTC time as an RFC 822 date
char *ConvertSystemToRFCSystemTime(const SYSTEMTIME *Time, char *Out, int OutSize) {
  return FormatRFCTime(Time, 1, Out, OutSize);
}

// CurrentTime - "09:05:03 Sat, 1 Jan 2000 "
char *CurrentTime(char *Out, int OutSize) {
  using namespace vex::dates;
  SYSTEMTIME now;
  GetLocalTime(&now);
  Appender text(Out, OutSize);
  text.format("%02d:%02d:%02d %s, %d %s %d ", now.wHour, now.wMinute, now.wSecond,
              name_of(Days, kDayTexts - 1, now.wDayOfWeek), now.wDay, name_of(Month, kMonthTexts, now.wMonth),
              now.wYear);
  return Out;
}

// RFCTimeShowBias - switch the zone of date texts on or off
void RFCTimeShowBias(int Flag) { vex::dates::show_bias.store(Flag, std::memory_order_relaxed); }
