// rfc_time_test.cpp - RFC 822 date texts, checked against glibc's strptime.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "dates/test_zone.h"
#include "vex/dates.h"

namespace {

using vex::dates::testing::ScopedZone;

// Puts the show-bias switch back on whatever a test did.
class RFCTimeTest : public ::testing::Test {
 protected:
  // The show-bias switch is shared by the whole process, so it is restored here for later tests.
  void TearDown() override { RFCTimeShowBias(1); }
};

// The weekday is passed in, not worked out. The text shows whatever wDayOfWeek holds.
SYSTEMTIME Time(int y, int mo, int dow, int d, int h, int mi, int s) {
  SYSTEMTIME t = {};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDayOfWeek = static_cast<WORD>(dow);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  return t;
}

TEST_F(RFCTimeTest, WritesTheDateAndTheConfiguredZone) {
  struct Case {
    const char *tz;
    const char *zone_text;
    SYSTEMTIME time;
    int is_utc;
    std::string want;
  };
  // The zone text supplies a signed offset, and daylight time adds 60 minutes. New York goes from
  // -0500 to -0400 in July, and -0030 plus 60 becomes +0030. An empty zone text or one with no
  // sign gives +0000. UTC times end in " GMT". Month 13 and weekday 9 fall outside the name tables
  // and leave gaps.
  const Case cases[] = {
      {"Europe/London", "GMT+0000BST", Time(2000, 1, 6, 1, 9, 5, 3), 0, "Sat, 1 Jan 2000 09:05:03 +0000"},
      {"Europe/London", "GMT+0000BST", Time(2000, 7, 6, 1, 9, 5, 3), 0, "Sat, 1 Jul 2000 09:05:03 +0100"},
      {"America/New_York", "EST-0500EDT", Time(2010, 1, 5, 15, 23, 59, 0), 0, "Fri, 15 Jan 2010 23:59:00 -0500"},
      {"America/New_York", "EST-0500EDT", Time(2010, 7, 4, 15, 0, 0, 0), 0, "Thu, 15 Jul 2010 00:00:00 -0400"},
      {"Asia/Kolkata", "IST+0530IST", Time(2010, 7, 4, 15, 12, 0, 0), 0, "Thu, 15 Jul 2010 12:00:00 +0530"},
      // A zone less than an hour west: daylight time crosses zero properly.
      {"America/New_York", "XST-0030XDT", Time(2010, 7, 4, 15, 12, 0, 0), 0, "Thu, 15 Jul 2010 12:00:00 +0030"},
      {"Europe/London", "", Time(2000, 7, 6, 1, 9, 5, 3), 0, "Sat, 1 Jul 2000 09:05:03 +0000"},
      {"Europe/London", "GMT", Time(2000, 7, 6, 1, 9, 5, 3), 0, "Sat, 1 Jul 2000 09:05:03 +0000"},
      {"Europe/London", "GMT+0000BST", Time(2000, 7, 6, 1, 9, 5, 3), 1, "Sat, 1 Jul 2000 09:05:03 GMT"},
      {"UTC", "GMT+0000BST", Time(2000, 13, 9, 1, 9, 5, 3), 1, ", 1  2000 09:05:03 GMT"},  // out of range
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    ScopedZone zone(c.tz, c.zone_text);
    char out[64];
    // The function must return the buffer it was given.
    EXPECT_EQ(FormatRFCTime(&c.time, c.is_utc, out, sizeof out), out);
    EXPECT_EQ(std::string(out), c.want);
  }
}

TEST_F(RFCTimeTest, TheSwitchDropsTheZone) {
  ScopedZone zone("Europe/London", "GMT+0000BST");
  const SYSTEMTIME t = Time(2000, 1, 6, 1, 9, 5, 3);
  char out[64];
  RFCTimeShowBias(0);
  EXPECT_STREQ(ConvertSystemToRFCTime(&t, out, sizeof out), "Sat, 1 Jan 2000 09:05:03");
  EXPECT_STREQ(ConvertSystemToRFCSystemTime(&t, out, sizeof out), "Sat, 1 Jan 2000 09:05:03");
  RFCTimeShowBias(1);
  EXPECT_STREQ(ConvertSystemToRFCTime(&t, out, sizeof out), "Sat, 1 Jan 2000 09:05:03 +0000");
  EXPECT_STREQ(ConvertSystemToRFCSystemTime(&t, out, sizeof out), "Sat, 1 Jan 2000 09:05:03 GMT");
}

TEST_F(RFCTimeTest, StopsAtTheBuffersEnd) {
  ScopedZone zone("Europe/London", "GMT+0000BST");
  const SYSTEMTIME t = Time(2000, 1, 6, 1, 9, 5, 3);
  const std::string full = "Sat, 1 Jan 2000 09:05:03 +0000";
  // Each size from 1 to one past the full length keeps size - 1 characters, and the byte at
  // out[size] is never touched.
  for (int size = 1; size <= static_cast<int>(full.size()) + 1; ++size) {
    SCOPED_TRACE(size);
    char out[64];
    memset(out, '#', sizeof out);
    FormatRFCTime(&t, 0, out, size);
    EXPECT_EQ(std::string(out), full.substr(0, static_cast<size_t>(size - 1)));
    EXPECT_EQ(out[size], '#');
  }
  // A null buffer is not written and comes back as null.
  EXPECT_EQ(FormatRFCTime(&t, 0, nullptr, 10), nullptr);
}

// Every local date text must name the moment it was made for.
TEST_F(RFCTimeTest, LocalTextsParseBackToTheSameMoment) {
  struct Zone {
    const char *tz;
    const char *zone_text;
  };
  const Zone zones[] = {
      {"Europe/London", "GMT+0000BST"},
      {"America/New_York", "EST-0500EDT"},
      {"Europe/Berlin", "CET+0100CEST"},
      {"America/Los_Angeles", "PST-0800PDT"},
  };
  const time_t moments[] = {946717503, 962442303, 1173596400, 1194152400, 1711846800, 1729994400, 2000000000};
  for (const Zone &z : zones) {
    ScopedZone zone(z.tz, z.zone_text);
    for (time_t when : moments) {
      SCOPED_TRACE(std::string(z.tz) + " " + std::to_string(when));
      struct tm local = {};
      // localtime_r converts with the process zone, giving the local fields a caller would pass
      // in.
      ASSERT_NE(localtime_r(&when, &local), nullptr);
      SYSTEMTIME t = Time(local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
      char out[64];
      ConvertSystemToRFCTime(&t, out, sizeof out);
      struct tm parsed = {};
      // %z puts the written offset into tm_gmtoff, and end must reach the terminator.
      const char *end = strptime(out, "%a, %d %b %Y %H:%M:%S %z", &parsed);
      ASSERT_NE(end, nullptr) << out;
      EXPECT_EQ(*end, '\0') << out;
      const long offset = parsed.tm_gmtoff;  // timegm clears it
      // timegm reads the local fields as UTC, so subtracting the east offset must give back the
      // starting moment.
      EXPECT_EQ(timegm(&parsed) - offset, when) << out;
    }
  }
}

TEST_F(RFCTimeTest, CurrentTextsParseBackToNow) {
  ScopedZone zone("America/New_York", "EST-0500EDT");
  // The current-time texts are bracketed by two readings of the clock. Their whole seconds must
  // fall between them.
  const time_t before = time(nullptr);
  char local[64];
  char utc[64];
  RFCTime(local, sizeof local);
  RFCSystemTime(utc, sizeof utc);
  const time_t after = time(nullptr);
  struct tm parsed = {};
  ASSERT_NE(strptime(local, "%a, %d %b %Y %H:%M:%S %z", &parsed), nullptr) << local;
  const long offset = parsed.tm_gmtoff;  // timegm clears it
  const time_t local_moment = timegm(&parsed) - offset;
  EXPECT_GE(local_moment, before);
  EXPECT_LE(local_moment, after);
  parsed = {};
  // The UTC form ends with the literal " GMT" and nothing after it.
  const char *end = strptime(utc, "%a, %d %b %Y %H:%M:%S GMT", &parsed);
  ASSERT_NE(end, nullptr) << utc;
  EXPECT_EQ(*end, '\0');
  const time_t utc_moment = timegm(&parsed);
  EXPECT_GE(utc_moment, before);
  EXPECT_LE(utc_moment, after);

  char current[64];
  CurrentTime(current, sizeof current);
  parsed = {};
  // CurrentTime puts the time first and ends with a space.
  end = strptime(current, "%H:%M:%S %a, %d %b %Y ", &parsed);
  ASSERT_NE(end, nullptr) << current;
  // A space in strptime's format matches zero or more spaces, so the trailing space is checked
  // directly.
  EXPECT_EQ(current[strlen(current) - 1], ' ');
}

}  // namespace
