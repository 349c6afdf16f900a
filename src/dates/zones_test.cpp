// zones_test.cpp - the zone table and the lookups over it.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "dates/test_zone.h"
#include "vex/dates.h"

namespace {

using vex::dates::testing::ScopedZone;

// Counts the rows before the closing row, whose Standard is null; the loop relies on that row
// being present.
int RowCount() {
  int n = 0;
  while (TimeZoneTable[n].Standard != nullptr) ++n;
  return n;
}

TEST(TimeZoneTable, IsOrderedAndClosed) {
  const int rows = RowCount();
  // kTimeZoneRows counts the closing row as well, hence the one added here.
  EXPECT_EQ(rows + 1, kTimeZoneRows);
  // Bias is minutes west of UTC (Eastern rows hold 300, and GetTimeZoneOffset returns -300 for
  // them), so the rows run from the zone furthest east at -720 to the one furthest west at 720,
  // and no later row may have a smaller bias.
  EXPECT_EQ(TimeZoneTable[0].Bias, -720);
  EXPECT_EQ(TimeZoneTable[rows - 1].Bias, 720);
  for (int i = 0; i < rows; ++i) {
    const TimeZoneRow &row = TimeZoneTable[i];
    SCOPED_TRACE(row.StandardName);
    if (i > 0) {
      EXPECT_LE(TimeZoneTable[i - 1].Bias, row.Bias);
    }
    EXPECT_NE(row.Daylight, nullptr);
    EXPECT_NE(row.DaylightName, nullptr);
    // With a standard bias of 0 and a daylight bias of -60 on every row, daylight time moves a
    // zone one hour east: Eastern's 300 becomes 240, which GetTimeZoneOffset reports as -240.
    EXPECT_EQ(row.StandardBias, 0);
    EXPECT_EQ(row.DaylightBias, -60);
    // Both rules or neither; a zone without one has one abbreviation.
    const bool has_standard = row.StandardStart.Month != 0;
    const bool has_daylight = row.DaylightStart.Month != 0;
    EXPECT_EQ(has_standard, has_daylight);
    if (!has_daylight) {
      EXPECT_STREQ(row.Standard, row.Daylight);
    }
    for (const ZoneChange *c : {&row.StandardStart, &row.DaylightStart}) {
      if (c->Month == 0) continue;
      EXPECT_LE(c->Month, 12);
      EXPECT_LE(c->DayOfWeek, 6);
      EXPECT_GE(c->Week, 1);
      EXPECT_LE(c->Week, 5);
      EXPECT_LE(c->Hour, 23);
    }
  }
}

TEST(TimeZoneTable, HoldsTheSuitesOwnRows) {
  // first and last are the row's year span, where -1 leaves that end open; standard and daylight
  // are the change rules, compared byte for byte below.
  struct Case {
    int first, last;
    const char *std, *dst;
    int bias;
    const char *name;
    ZoneChange standard, daylight;
  };
  // The rules read as month, weekday, week and hour: Eastern up to 2006 leaves daylight time on
  // the last Sunday of October ({10, 0, 5, 2}) and enters it on the first Sunday of April ({4, 0,
  // 1, 2}); zones without daylight time have all-zero rules and repeat the standard abbreviation.
  const Case cases[] = {
      {-1, -1, "NZST", "NZDT", -720, "New Zealand Standard Time", {3, 0, 3, 2}, {10, 0, 1, 2}},
      {-1, -1, "CET", "CEST", -60, "Central Europe Standard Time", {10, 0, 5, 3}, {3, 0, 5, 2}},
      {-1, -1, "GMT", "BST", 0, "Greenwich Mean Time", {10, 0, 5, 3}, {3, 0, 5, 2}},
      {-1, -1, "GMT", "GMT", 0, "Greenwich Standard Time", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {-1, 2006, "EST", "EDT", 300, "Eastern Standard Time", {10, 0, 5, 2}, {4, 0, 1, 2}},
      {2007, -1, "EST", "EDT", 300, "Eastern Standard Time", {11, 0, 1, 2}, {3, 0, 2, 2}},
      {-1, -1, "MHT", "MHT", 720, "Dateline Standard Time", {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TimeZoneRow *found = nullptr;
    for (const TimeZoneRow *row = TimeZoneTable; row->Standard != nullptr; ++row) {
      // The name alone is not unique: the two Eastern rows share it and differ only in FirstYear
      // and LastYear.
      if (strcmp(row->StandardName, c.name) == 0 && row->FirstYear == c.first && row->LastYear == c.last) {
        found = row;
        break;
      }
    }
    // ASSERT ends this case, so the checks below never read through a null row.
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->Standard, c.std);
    EXPECT_STREQ(found->Daylight, c.dst);
    EXPECT_EQ(found->Bias, c.bias);
    EXPECT_EQ(memcmp(&found->StandardStart, &c.standard, sizeof c.standard), 0);
    EXPECT_EQ(memcmp(&found->DaylightStart, &c.daylight, sizeof c.daylight), 0);
  }
  // Each North American zone has a row up to 2006 and one from 2007.
  for (const char *name : {"Newfoundland Standard Time", "Atlantic Standard Time", "Eastern Standard Time",
                           "Central Standard Time", "Mountain Standard Time", "Pacific Standard Time",
                           "Alaskan Standard Time"}) {
    SCOPED_TRACE(name);
    // before counts rows ending in 2006 and after rows starting in 2007; exactly one of each is
    // required, so each listed zone splits between 2006 and 2007.
    int before = 0;
    int after = 0;
    for (const TimeZoneRow *row = TimeZoneTable; row->Standard != nullptr; ++row) {
      if (strcmp(row->StandardName, name) != 0) continue;
      before += row->FirstYear == -1 && row->LastYear == 2006;
      after += row->FirstYear == 2007 && row->LastYear == -1;
    }
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
  }
}

TEST(GetSpecifiedTimeZoneInformation, FindsTheRowOfAZoneText) {
  struct Case {
    const char *zone;
    int year;
    const char *name;  // null: not found
    int first, last;
  };
  // A zone text is a standard abbreviation, a signed hhmm offset and an optional daylight
  // abbreviation. The year picks between split rows (2006 finds Eastern's old row, 2010 its new
  // one); XST+0900, with no daylight part, still finds Tokyo by its offset, while EST-0500XYZ
  // names a daylight abbreviation Eastern does not have and finds nothing.
  const Case cases[] = {
      {"EST-0500EDT", 2006, "Eastern Standard Time", -1, 2006},
      {"EST-0500EDT", 2010, "Eastern Standard Time", 2007, -1},
      {"GMT+0000BST", 2010, "Greenwich Mean Time", -1, -1},
      {"GMT+0000GMT", 2010, "Greenwich Standard Time", -1, -1},
      {"GMT+0000", 2010, "Greenwich Mean Time", -1, -1},
      {"CET+0100CEST", 2010, "Central Europe Standard Time", -1, -1},
      {"NZST+1200NZDT", 2010, "New Zealand Standard Time", -1, -1},
      {"IST+0530IST", 2010, "India Standard Time", -1, -1},
      {"CST-0600CDT", 2005, "Central Standard Time", -1, 2006},
      {"EST-0500XYZ", 2010, nullptr, 0, 0},
      {"XST+0900", 2010, "Tokyo Standard Time", -1, -1},
      {"", 2010, nullptr, 0, 0},
      {nullptr, 2010, nullptr, 0, 0},
  };
  ScopedZone zone("UTC", "GMT+0000BST");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.zone != nullptr ? c.zone : "(null)");
    TimeZoneRow info;
    // The fill makes a failed lookup show that it clears Standard itself rather than leaving stale
    // bytes.
    memset(&info, 0x55, sizeof info);
    // Count 0 and a null table leave the lookup to the built-in table, whose rows the cases name.
    const int result = GetSpecifiedTimeZoneInformation(c.zone, 0, nullptr, c.year, &info);
    if (c.name == nullptr) {
      EXPECT_EQ(result, kZoneNotFound);
      EXPECT_EQ(info.Standard, nullptr);
      continue;
    }
    EXPECT_EQ(result, kZoneStandard);  // the local clock (UTC) knows no daylight time
    ASSERT_NE(info.StandardName, nullptr);
    EXPECT_STREQ(info.StandardName, c.name);
    EXPECT_EQ(info.FirstYear, c.first);
    EXPECT_EQ(info.LastYear, c.last);
  }
}

TEST(GetSpecifiedTimeZoneInformation, PrefersTheCallersTable) {
  const TimeZoneRow table[] = {
      {-1, 2000, "AAA", "AAA", 60, "Old", {}, 0, "Old", {}, -60, 0},
      {2001, -1, "BBB", "BBB", 120, "New", {}, 0, "New", {}, -60, 0},
  };
  ScopedZone zone("UTC", "");
  TimeZoneRow info;
  // With an empty zone text the caller's rows decide by year alone: 1999 falls in Old's span (up
  // to 2000), 2010 in New's (from 2001).
  EXPECT_EQ(GetSpecifiedTimeZoneInformation("", 2, table, 1999, &info), kZoneStandard);
  EXPECT_STREQ(info.StandardName, "Old");
  EXPECT_EQ(GetSpecifiedTimeZoneInformation("", 2, table, 2010, &info), kZoneStandard);
  EXPECT_STREQ(info.StandardName, "New");
  // No row covers the year: the zone text decides.
  EXPECT_EQ(GetSpecifiedTimeZoneInformation("EST-0500EDT", 1, table + 1, 1990, &info), kZoneStandard);
  EXPECT_STREQ(info.StandardName, "Eastern Standard Time");
  // With nowhere to store the row the call reports kZoneNotFound, although Old covers 1990.
  EXPECT_EQ(GetSpecifiedTimeZoneInformation("EST-0500EDT", 2, table, 1990, nullptr), kZoneNotFound);
}

TEST(GetSpecifiedTimeZoneInformation, ReportsTheLocalClocksDaylightState) {
  // Whatever the season: a zone of the other hemisphere's state.
  ScopedZone north("America/New_York", "");
  TimeZoneRow info;
  // ny is only checked to be one of the two states, since the season the test runs in is unknown.
  const int ny = GetSpecifiedTimeZoneInformation("EST-0500EDT", 0, nullptr, 2010, &info);
  ScopedZone south("Australia/Sydney", "");
  const int sydney = GetSpecifiedTimeZoneInformation("EST-0500EDT", 0, nullptr, 2010, &info);
  // tm is read while south is still in scope, so it gives the current daylight state the Sydney
  // result must match.
  const time_t now = time(nullptr);
  struct tm tm = {};
  localtime_r(&now, &tm);
  EXPECT_EQ(sydney, tm.tm_isdst > 0 ? kZoneDaylight : kZoneStandard);
  EXPECT_TRUE(ny == kZoneStandard || ny == kZoneDaylight);
}

TEST(GetTimeZoneOffset, AddsDaylightTimeAtTheDate) {
  struct Case {
    const char *zone;
    DateValue date;
    // want is minutes east of UTC, the negated Bias plus 60 in daylight time: EST-0500EDT in July
    // 2010 is -(300 - 60) = -240. DateValue lists day, year, month, hour, minute, second.
    int want;
  };
  // In 2010 the second Sunday of March is the 14th and the first Sunday of November the 7th; the
  // change falls at 2:00, so 1:59 keeps the old offset and 2:00 has the new one. XYZ-0315 gives
  // -(3 * 60 + 15) = -195; XYZ-0330 starts from -210 and Newfoundland's July daylight time adds
  // 60, giving -150.
  const Case cases[] = {
      {"EST-0500EDT", {15, 2010, 1, 12, 0, 0}, -300},
      {"EST-0500EDT", {15, 2010, 7, 12, 0, 0}, -240},
      {"EST-0500EDT", {20, 2010, 3, 12, 0, 0}, -240},  // the 2007 rules: from the second Sunday in March
      {"EST-0500EDT", {20, 2005, 3, 12, 0, 0}, -300},  // the old rules: from the first Sunday in April
      {"EST-0500EDT", {14, 2010, 3, 1, 59, 0}, -300},
      {"EST-0500EDT", {14, 2010, 3, 2, 0, 0}, -240},
      {"EST-0500EDT", {7, 2010, 11, 1, 59, 0}, -240},
      {"EST-0500EDT", {7, 2010, 11, 2, 0, 0}, -300},
      {"GMT+0000BST", {1, 2000, 1, 9, 0, 0}, 0},
      {"GMT+0000BST", {1, 2000, 7, 9, 0, 0}, 60},
      {"GMT+0000GMT", {1, 2000, 7, 9, 0, 0}, 0},
      {"IST+0530IST", {1, 2000, 7, 9, 0, 0}, 330},
      // South of the equator daylight time spans the new year.
      {"NZST+1200NZDT", {15, 2006, 1, 12, 0, 0}, 780},
      {"NZST+1200NZDT", {15, 2006, 7, 12, 0, 0}, 720},
      {"NZST+1200NZDT", {15, 2006, 12, 12, 0, 0}, 780},
      // An unknown zone keeps the offset of its text.
      {"XYZ-0315", {15, 2006, 7, 12, 0, 0}, -195},
      // No daylight name: the first zone of the offset (Newfoundland) decides.
      {"XYZ-0330", {15, 2006, 7, 12, 0, 0}, -150},
      {"", {15, 2006, 7, 12, 0, 0}, 0},
  };
  ScopedZone zone("UTC", "");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.Year) + "-" + std::to_string(c.date.Month) +
                 "-" + std::to_string(c.date.Day) + " " + std::to_string(c.date.Hour));
    EXPECT_EQ(GetTimeZoneOffset(c.zone, 0, nullptr, c.date.Year, &c.date), c.want);
  }
}

// The North American rows against the system's zone data, day by day.
TEST(GetTimeZoneOffset, AgreesWithTheZoneDatabase) {
  struct Zone {
    const char *tz;
    const char *zone_text;
  };
  const Zone zones[] = {
      {"America/St_Johns", "NST-0330NDT"}, {"America/Halifax", "AST-0400ADT"},
      {"America/New_York", "EST-0500EDT"}, {"America/Chicago", "CST-0600CDT"},
      {"America/Denver", "MST-0700MDT"},   {"America/Los_Angeles", "PST-0800PDT"},
      {"America/Anchorage", "AKST-0900AKDT"},
  };
  for (const Zone &z : zones) {
    ScopedZone zone(z.tz, "");
    for (int year : {2005, 2010}) {
      // Days 0 to 364 from January 1: mktime normalises a tm_mday past the end of January into the
      // following months, so day 31 gives tm_mday 32, which becomes February 1.
      for (int day = 0; day < 365; ++day) {
        struct tm tm = {};
        tm.tm_year = year - 1900;
        tm.tm_mon = 0;
        tm.tm_mday = 1 + day;
        // Noon stays clear of the 2:00 change hours, where a local time can be missing or
        // repeated.
        tm.tm_hour = 12;
        // -1 lets mktime decide daylight time from the zone data.
        tm.tm_isdst = -1;
        const time_t when = mktime(&tm);
        // Built from the normalised fields, so the date is the calendar day mktime settled on.
        const DateValue date = {tm.tm_mday, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_hour, tm.tm_min, tm.tm_sec};
        // tm_gmtoff is seconds east of UTC; divided by 60 it matches GetTimeZoneOffset's minutes.
        const int want = static_cast<int>(tm.tm_gmtoff / 60);
        const int got = GetTimeZoneOffset(z.zone_text, 0, nullptr, year, &date);
        if (got != want) {
          ADD_FAILURE() << z.tz << " " << ctime(&when) << " got " << got << " want " << want;
          // One mismatch per zone and year is reported; the break leaves only the day loop, so the
          // next year is still checked.
          break;
        }
      }
    }
  }
}

TEST(GetTimeZoneOffset, TakesTheCallersTable) {
  // Both rows have empty rules, so no daylight time applies and the offset is the negated Bias:
  // Old gives -60, New 120.
  const TimeZoneRow table[] = {
      {-1, 2000, "AAA", "AAA", 60, "Old", {}, 0, "Old", {}, -60, 0},
      {2001, -1, "BBB", "BBB", -120, "New", {}, 0, "New", {}, -60, 0},
  };
  ScopedZone zone("UTC", "");
  const DateValue date = {1, 2010, 7, 12, 0, 0};
  EXPECT_EQ(GetTimeZoneOffset("", 2, table, 1990, &date), -60);
  EXPECT_EQ(GetTimeZoneOffset("", 2, table, 2010, &date), 120);
  // Starting at New with count 1 leaves 1990 uncovered, and the empty text then gives 0.
  EXPECT_EQ(GetTimeZoneOffset("", 1, table + 1, 1990, &date), 0);  // one row, not covering
  // Without a date the Old row still decides through the year argument.
  EXPECT_EQ(GetTimeZoneOffset("", 2, table + 0, 1990, nullptr), -60);
  // The text's +0200 wins over the Old row that covers 1990, giving 120 rather than -60.
  EXPECT_EQ(GetTimeZoneOffset("Z+0200", 2, table, 1990, &date), 120);
}

}  // namespace
