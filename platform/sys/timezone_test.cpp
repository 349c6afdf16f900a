/*
 * Checks describe_zone against POSIX TZ strings and zone-database names at fixed winter and summer
 * instants: bias, names, return state and the yearly start rules. It then checks
 * GetTimeZoneInformation at the current time and with a null pointer. Each case runs under its own
 * ScopedTz.
 */
#include "sys/timezone.h"

#include <gtest/gtest.h>

#include "sys/scoped_tz.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// timegm reads the fields as UTC; noon keeps the instant on that calendar day in every tested
// zone.
time_t utc_noon(int year, int month, int day) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  return timegm(&tm);
}

std::string narrow(const WCHAR* name) {
  std::string out;
  // Each UTF-16 unit is cut to one byte, which reads correctly only for ASCII abbreviations.
  for (; *name; ++name) out += static_cast<char>(*name);
  return out;
}

bool have_zone(const char* zone) {
  // A ":Area/City" name is used only if its file under /usr/share/zoneinfo is readable; POSIX
  // strings need no data and always pass.
  return zone[0] != ':' || access((std::string("/usr/share/zoneinfo/") + (zone + 1)).c_str(), R_OK) == 0;
}

struct Rule {
  // week is compared with wDay, where 1 to 4 count weekdays of the month and 5 means the last one.
  WORD month, weekday, week, hour;
};

struct Case {
  const char* zone;  // a POSIX TZ string, or ":Area/City" from the zone database
  time_t when;
  DWORD id;
  LONG bias, daylight_bias;
  const char *standard_name, *daylight_name;
  // A zone without daylight time expects both rules all zero.
  Rule standard, daylight;  // when standard and daylight time begin
};

void check(const Case& c, const TIME_ZONE_INFORMATION& info, DWORD id) {
  EXPECT_EQ(id, c.id);
  EXPECT_EQ(info.Bias, c.bias);
  EXPECT_EQ(info.StandardBias, 0);
  EXPECT_EQ(info.DaylightBias, c.daylight_bias);
  EXPECT_EQ(narrow(info.StandardName), c.standard_name);
  EXPECT_EQ(narrow(info.DaylightName), c.daylight_name);
  const struct {
    const SYSTEMTIME& got;
    Rule want;
  } rules[] = {{info.StandardDate, c.standard}, {info.DaylightDate, c.daylight}};
  for (const auto& r : rules) {
    // wYear must stay 0 in both rules, and minute and second must be 0 for every rule tested here.
    EXPECT_EQ(r.got.wYear, 0);
    EXPECT_EQ(r.got.wMonth, r.want.month);
    EXPECT_EQ(r.got.wDayOfWeek, r.want.weekday);
    EXPECT_EQ(r.got.wDay, r.want.week);
    EXPECT_EQ(r.got.wHour, r.want.hour);
    EXPECT_EQ(r.got.wMinute, 0);
    EXPECT_EQ(r.got.wSecond, 0);
  }
}

TEST(TimeZone, RulesBiasesAndStateFromTheZone) {
  const time_t winter = utc_noon(2024, 1, 15), summer = utc_noon(2024, 7, 1);
  const Rule none{0, 0, 0, 0};
  // March 2024 has Sundays on 3, 10, 17, 24 and 31. M3.5.0 is the 31st, and 31 + 7 exceeds 31
  // days, so week 5. M3.4.0 is the 24th, and 24 + 7 = 31 does not exceed 31, so week (24 - 1) / 7
  // + 1 = 4. Sydney in July is in standard time.
  const Case cases[] = {
      {"UTC", summer, TIME_ZONE_ID_UNKNOWN, 0, 0, "UTC", "UTC", none, none},
      {"<+0530>-5:30", summer, TIME_ZONE_ID_UNKNOWN, -330, 0, "+0530", "+0530", none, none},
      // US rules: second Sunday of March, first Sunday of November, at 02:00.
      {"EST5EDT,M3.2.0,M11.1.0", winter, TIME_ZONE_ID_STANDARD, 300, -60, "EST", "EDT", {11, 0, 1, 2}, {3, 0, 2, 2}},
      {"EST5EDT,M3.2.0,M11.1.0", summer, TIME_ZONE_ID_DAYLIGHT, 300, -60, "EST", "EDT", {11, 0, 1, 2}, {3, 0, 2, 2}},
      // EU rules: last Sunday of March at 02:00, last Sunday of October at 03:00.
      {"CET-1CEST,M3.5.0,M10.5.0/3", summer, TIME_ZONE_ID_DAYLIGHT, -60, -60, "CET", "CEST", {10, 0, 5, 3},
       {3, 0, 5, 2}},
      // A fourth Sunday that is not the last one stays week 4.
      {"XST-2XDT,M3.4.0,M10.5.0/3", winter, TIME_ZONE_ID_STANDARD, -120, -60, "XST", "XDT", {10, 0, 5, 3},
       {3, 0, 4, 2}},
      // Southern hemisphere: daylight time spans New Year.
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", winter, TIME_ZONE_ID_DAYLIGHT, -600, -60, "AEST", "AEDT", {4, 0, 1, 3},
       {10, 0, 1, 2}},
      {":America/New_York", winter, TIME_ZONE_ID_STANDARD, 300, -60, "EST", "EDT", {11, 0, 1, 2}, {3, 0, 2, 2}},
      {":Europe/Berlin", summer, TIME_ZONE_ID_DAYLIGHT, -60, -60, "CET", "CEST", {10, 0, 5, 3}, {3, 0, 5, 2}},
      {":Australia/Sydney", summer, TIME_ZONE_ID_STANDARD, -600, -60, "AEST", "AEDT", {4, 0, 1, 3},
       {10, 0, 1, 2}},
      {":Asia/Tokyo", summer, TIME_ZONE_ID_UNKNOWN, -540, 0, "JST", "JST", none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " at " << c.when);
    if (!have_zone(c.zone)) {
      std::cout << "zone data for " << c.zone << " is not installed; case skipped\n";
      continue;
    }
    ScopedTz tz(c.zone);
    TIME_ZONE_INFORMATION info;
    // Filling with 0xAB makes any field describe_zone failed to set show up as a wrong value, such
    // as StandardBias.
    std::memset(&info, 0xAB, sizeof info);
    check(c, info, vorrel::systime::describe_zone(c.when, &info));
  }
}

TEST(TimeZone, CurrentZoneThroughTheCall) {
  {
    ScopedTz tz("UTC");
    TIME_ZONE_INFORMATION info{};
    EXPECT_EQ(GetTimeZoneInformation(&info), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(info.Bias, 0);
    // A month of 0 marks a StandardDate with no rule.
    EXPECT_EQ(info.StandardDate.wMonth, 0);
  }
  {
    // The rule holds in any year, so the call can be checked against it now.
    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    TIME_ZONE_INFORMATION info{};
    DWORD id = GetTimeZoneInformation(&info);
    // The current date may fall on either side of the rule, so either state is accepted; the next
    // check pins down which.
    EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(info.Bias, -60);
    EXPECT_EQ(info.DaylightBias, -60);
    EXPECT_EQ(info.StandardDate.wMonth, 10);
    EXPECT_EQ(info.DaylightDate.wMonth, 3);
    // The state agrees with the C library's own daylight flag.
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    EXPECT_EQ(id, tm.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
  }
  SetLastError(0);
  // A null pointer must give TIME_ZONE_ID_INVALID and set ERROR_INVALID_PARAMETER.
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
