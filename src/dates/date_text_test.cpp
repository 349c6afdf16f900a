// date_text_test.cpp - the date normaliser on forms from real mail and web
// forms; each canonical text is read back with strptime.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "vex/dates.h"

namespace {

// Marks a case with no time of day to read back. A UTC moment of exactly -1 (the second before
// 1970) would clash with this marker, so no case can expect it.
constexpr time_t kNoTime = -1;

// moment - seconds since 1970 of a UTC calendar time
time_t Moment(int y, int mo, int d, int h, int mi, int s) {
  // Zeroed first so tm_isdst and the other fields not set here start at 0; timegm reads the fields
  // as UTC and applies no daylight rule.
  struct tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm normalises fields that are out of range. It returns seconds since 1970, so Moment(2009,
  // 3, 7, 9, 20, 30) is 10:20:30 at +0100 taken back to UTC.
  return timegm(&tm);
}

// ZoneSeconds - offset east of UTC of the zones RFC 822 names (obsolete forms included)
bool ZoneSeconds(const std::string &zone, long *seconds) {
  struct Name {
    const char *name;
    int hours;
  };
  // Named zones are matched exactly, case included, and give whole hours. For example, PDT is -7,
  // so 23:59:59 PDT on 31 Jan becomes 06:59:59 UTC on 1 Feb.
  static const Name kNames[] = {{"UT", 0},   {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                                {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8},
                                {"PDT", -7}};
  for (const Name &n : kNames) {
    if (zone == n.name) {
      *seconds = n.hours * 3600L;
      return true;
    }
  }
  // Any other zone must be numeric. strptime's %z stores the offset in tm_gmtoff, so "-0330" gives
  // -12600.
  struct tm tm = {};
  const char *end = strptime(zone.c_str(), "%z", &tm);
  // The offset must end the text; a trailing comment such as "(UTC)" makes the zone unknown.
  if (end == nullptr || *end != '\0') return false;
  *seconds = tm.tm_gmtoff;
  return true;
}

// ReadBack - the moment a canonical "yyyy-mm-dd hh:mm[:ss][ zone]" names, by strptime
time_t ReadBack(const std::string &text) {
  struct tm tm = {};
  // The date and the hour and minute are required; seconds and zone are optional and are read
  // below.
  const char *rest = strptime(text.c_str(), "%Y-%m-%d %H:%M", &tm);
  // Failure returns kNoTime - 1. That never equals an expected moment and never equals the kNoTime
  // marker, so any unreadable output fails the comparison.
  if (rest == nullptr) return kNoTime - 1;
  // Seconds are read only when a colon follows the minutes; otherwise tm_sec stays 0.
  if (*rest == ':') rest = strptime(rest, ":%S", &tm);
  if (rest == nullptr) return kNoTime - 1;
  long offset = 0;
  // A space must introduce a zone that ZoneSeconds knows. Otherwise the text is not a canonical
  // form.
  if (*rest == ' ' && !ZoneSeconds(rest + 1, &offset)) return kNoTime - 1;
  // Anything else after the time, such as the "1230" of a packed form, is rejected.
  if (*rest != ' ' && *rest != '\0') return kNoTime - 1;
  // The fields are local to the zone, so subtract the east offset: 10:20:30 +0100 gives 09:20:30
  // UTC.
  return timegm(&tm) - offset;
}

TEST(ConvertToMMLDate, NormalisesTheFormsOfMailAndForms) {
  struct Case {
    const char *in;
    const char *want;
    time_t moment;  // kNoTime: no time of day to read back
  };
  // The expected texts fix the rules. Two-digit years land in 1985, 1994 and 2009 here. Ambiguous
  // numeric dates read day first (03/04 is 3 April), but 01/31 reads month first. Named zones are
  // kept as written, while an ISO "Z" becomes +0000. Fractions of a second and bracketed comments
  // are dropped. Anything not recognised comes back unchanged.
  const Case cases[] = {
      // RFC 822 / 2822 dates, with and without weekday and seconds, obsolete zones, two-digit years.
      {"Sat, 07 Mar 09 10:20:30 +0100", "2009-03-07 10:20:30 +0100", Moment(2009, 3, 7, 9, 20, 30)},
      {"Sat, 7 Mar 2009 10:20:30 -0500", "2009-03-07 10:20:30 -0500", Moment(2009, 3, 7, 15, 20, 30)},
      {"7 Mar 2009 10:20 GMT", "2009-03-07 10:20 GMT", Moment(2009, 3, 7, 10, 20, 0)},
      {"Sat,7 Mar 2009 10:20:30 EST", "2009-03-07 10:20:30 EST", Moment(2009, 3, 7, 15, 20, 30)},
      {"Mon, 31 Jan 94 23:59:59 PDT", "1994-01-31 23:59:59 PDT", Moment(1994, 2, 1, 6, 59, 59)},
      {"Tue, 1 Feb 2000 08:00:00 +0000 (UTC)", "2000-02-01 08:00:00 +0000", Moment(2000, 2, 1, 8, 0, 0)},
      {"31 Jan 2009 10:20:30 UT", "2009-01-31 10:20:30 UT", Moment(2009, 1, 31, 10, 20, 30)},
      {"Fri, 13 Feb 2009 23:31:30", "2009-02-13 23:31:30", Moment(2009, 2, 13, 23, 31, 30)},
      {"Thu, 1 Jan 1970 00:00:00 Z", "1970-01-01 00:00:00 Z", Moment(1970, 1, 1, 0, 0, 0)},
      // ISO 8601.
      {"2009-01-31T10:20:30", "2009-01-31 10:20:30", Moment(2009, 1, 31, 10, 20, 30)},
      {"2009-01-31T10:20:30Z", "2009-01-31 10:20:30 +0000", Moment(2009, 1, 31, 10, 20, 30)},
      {"2009-01-31T10:20:30.250+01:00", "2009-01-31 10:20:30 +0100", Moment(2009, 1, 31, 9, 20, 30)},
      {"2009-01-31T10:20-0330", "2009-01-31 10:20 -0330", Moment(2009, 1, 31, 13, 50, 0)},
      {"20090131T102030", "2009-01-31 10:20:30", Moment(2009, 1, 31, 10, 20, 30)},
      {"20090131", "2009-01-31", kNoTime},
      {"200901311230", "2009-01-31 1230", kNoTime},
      // Web forms: European and US numeric orders, month names, two-digit years.
      {"31/01/2009", "2009-01-31", kNoTime},
      {"01/31/2009", "2009-01-31", kNoTime},
      {"03/04/2009", "2009-04-03", kNoTime},
      {"2009/1/5", "2009-01-05", kNoTime},
      {"31-Jan-2009", "2009-01-31", kNoTime},
      {"15-OCT-2009", "2009-10-15", kNoTime},
      {"Jan-31-09", "2009-01-31", kNoTime},
      {"31-01-85", "1985-01-31", kNoTime},
      {"31 January 2009", "2009-01-31", kNoTime},
      {"January 31 2009", "2009-01-31", kNoTime},
      {"2009-01-31 10:20:30", "2009-01-31 10:20:30", Moment(2009, 1, 31, 10, 20, 30)},
      {"31-01-2009 10:20", "2009-01-31 10:20", Moment(2009, 1, 31, 10, 20, 0)},
      {"2009-01-31 10:20:30 +0200", "2009-01-31 10:20:30 +0200", Moment(2009, 1, 31, 8, 20, 30)},
      // Not dates: the text comes back as it is.
      {"next tuesday", "next tuesday", kNoTime},
      {"31/13/2009", "31/13/2009", kNoTime},
      {"2009-01", "2009-01", kNoTime},
      {"1-2-3-4", "1-2-3-4", kNoTime},
      {"Sat, 31 Foo 2009 10:00:00", "Sat, 31 Foo 2009 10:00:00", kNoTime},
      {"Sat, 31 Jan 20099 10:00:00", "Sat, 31 Jan 20099 10:00:00", kNoTime},
      {"1234567", "1234567", kNoTime},
      {"", "", kNoTime},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    // 128 bytes holds every expected text, so no case here is cut short.
    char out[128];
    // The return value is compared, so ConvertToMMLDate must hand back the text it wrote.
    EXPECT_STREQ(ConvertToMMLDate(out, c.in, sizeof out), c.want);
    if (c.moment != kNoTime) {
      EXPECT_EQ(ReadBack(out), c.moment);
    } else if (std::strcmp(c.in, c.want) != 0) {
      struct tm tm = {};
      const char *end = strptime(out, "%Y-%m-%d", &tm);
      ASSERT_NE(end, nullptr);
    }
  }
}

TEST(ConvertToMMLDate, StaysWithinTheCallersBuffer) {
  char small[8];
  // Eight bytes hold 7 characters and the terminator. The text is converted first and then cut, so
  // the prefix of the canonical form appears.
  EXPECT_STREQ(ConvertToMMLDate(small, "Sat, 7 Mar 2009 10:20:30 +0100", sizeof small), "2009-03");
  // Text that is not a date is copied and cut to the same 7 characters.
  EXPECT_STREQ(ConvertToMMLDate(small, "not a date at all", sizeof small), "not a d");
  const std::string long_text(5000, 'x');
  char out[2048];
  // A 2048-byte buffer keeps 2047 characters of the long input and its terminator.
  EXPECT_EQ(std::string(ConvertToMMLDate(out, long_text.c_str(), sizeof out)), long_text.substr(0, 2047));
  char same[64] = "Sat, 7 Mar 2009 10:20:30 +0100";
  // Input and output share one buffer. The conversion must read the whole input before writing
  // over it.
  EXPECT_STREQ(ConvertToMMLDate(same, same, sizeof same), "2009-03-07 10:20:30 +0100");
}

TEST(IsValidMMLDate, WantsADateAndATimeOfTheCalendar) {
  struct Case {
    const char *in;
    int want;
  };
  // Only a calendar date with a time passes. 29 Feb is valid in 2008 but not in 2009, and April
  // has 30 days. A date alone fails, as do hour 24, minute 60 and second 61. The packed form
  // passes because it carries 12:30.
  const Case cases[] = {
      {"Sat, 7 Mar 2009 10:20:30 +0100", 1},
      {"2008-02-29 10:00", 1},
      {"200901311230", 1},
      {"2009-01-31T23:59:59Z", 1},
      {"2009-02-29 10:00:00", 0},
      {"31-04-2009 10:00", 0},
      {"2009-01-31", 0},
      {"2009-01-31 24:00:00", 0},
      {"2009-01-31 23:60", 0},
      {"2009-01-31 10:00:61", 0},
      {"2009-01-31 noon", 0},
      {"not a date", 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(IsValidMMLDate(c.in), c.want);
  }
  // A null pointer is rejected rather than read.
  EXPECT_EQ(IsValidMMLDate(nullptr), 0);
}

}  // namespace
