// clock_test.cpp - re-entrant conversions and the local offset.

#include <gtest/gtest.h>

#include <ctime>

#include "dates/test_zone.h"
#include "vex/dates.h"

namespace {

using vex::dates::testing::ScopedZone;

TEST(GetBias, IsTheLocalOffsetAtTheMoment) {
  struct Case {
    const char *tz;
    time_t when;
    int bias;
    int dst;
  };
  // Each offset is local time minus UTC. In January, Auckland is on summer time at +13 hours
  // (46800 s), and Kolkata is +5:30 (19800 s) with no daylight flag.
  const Case cases[] = {
      {"America/New_York", 1263556800, -18000, 0},  // 2010-01-15 12:00 UTC
      {"America/New_York", 1279195200, -14400, 1},  // 2010-07-15 12:00 UTC
      {"Europe/London", 1279195200, 3600, 1},
      {"Asia/Kolkata", 1279195200, 19800, 0},
      {"UTC", 1279195200, 0, 0},
      {"Pacific/Auckland", 1263556800, 46800, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedZone zone(c.tz, "");
    int dst = -1;
    EXPECT_EQ(GetBias(c.when, &dst), c.bias);
    EXPECT_EQ(dst, c.dst);
    // A null daylight pointer still gives the same offset.
    EXPECT_EQ(GetBias(c.when, nullptr), c.bias);
  }
}

TEST(LocalTime, ConvertsLikeTheCLibrary) {
  ScopedZone zone("America/New_York", "");
  // This is 12:00 UTC, which is 08:00 in New York under summer time at -4 hours. A null time or a
  // null result pointer gives null.
  const time_t when = 1279195200;
  struct tm local = {};
  struct tm utc = {};
  ASSERT_EQ(LocalTime(&when, &local), &local);
  EXPECT_EQ(local.tm_hour, 8);
  ASSERT_EQ(GMTime(&when, &utc), &utc);
  EXPECT_EQ(utc.tm_hour, 12);
  EXPECT_EQ(LocalTime(nullptr, &local), nullptr);
  EXPECT_EQ(GMTime(&when, nullptr), nullptr);
}

}  // namespace
