// format_test.cpp - date formats of tokens.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "dates/test_zone.h"
#include "vex/dates.h"

namespace {

const char *const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char *const kAmPm[] = {"AM", "PM"};

// The buffer is filled with '#' and out[size] must stay '#'. This proves nothing is written past
// the size given. size must stay below 300.
std::string Render(const char *format, const DateValue &date, int names = 1, int size = 256) {
  char out[300];
  memset(out, '#', sizeof out);
  // With names 0 every count is 0, so each name token and "ap" write nothing.
  DateTimeFormat(format, &date, kShortDays, names ? 7 : 0, kLongDays, names ? 7 : 0, kShortMonths,
                 names ? 12 : 0, kLongMonths, names ? 12 : 0, kAmPm, names ? 2 : 0, out, size);
  EXPECT_EQ(out[size], '#');
  return out;
}

TEST(DateTimeFormat, RendersEachToken) {
  // Sunday 3 March 2024, 14:05:09.
  const DateValue date = {3, 2024, 3, 14, 5, 9};
  // DateValue is initialised as day, year, month, hour, minute, second, as the date above shows.
  struct Case {
    const char *format;
    std::string want;
  };
  const Case cases[] = {
      {"dd-mmm-yyyy", "03-Mar-2024"},
      {"DD-MMM-YYYY", "03-Mar-2024"},
      {"yyyy-mm-dd hh:mi:ss", "2024-03-03 14:05:09"},
      {"ht:mi:ss ap", "02:05:09 PM"},
      {"mmmm", "March"},
      {"mmmmmm", "March"},
      {"df dw dn", "Sunday Sun 0"},
      {"dm", "1 0"},
      {"ddth", "03rd"},
      {"d-", "d-"},  // a lone d is copied
      {"yy", "24"},
      {"y", "y"},
      {"v", "2024-03-03T14:05:09Z"},
      {"\\d\\d=dd", "dd=03"},
      {"at: hh", "at: 14"},
      {"x \\", "x "},
      {"m", "m"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Render(c.format, date), c.want);
  }
}

TEST(DateTimeFormat, HandlesTheClockAndMissingNames) {
  struct Case {
    DateValue date;
    const char *format;
    int names;
    std::string want;
  };
  // Month 13 and day 0 fall outside the tables and give no name. Day 11 gives "th" and 22 gives
  // "nd". Without names, "ht ap" keeps only the hour.
  const Case cases[] = {
      {{1, 2024, 1, 0, 0, 0}, "ht ap", 1, "12 AM"},
      {{1, 2024, 1, 12, 0, 0}, "ht ap", 1, "12 PM"},
      {{1, 2024, 1, 11, 0, 0}, "ht ap", 1, "11 AM"},
      {{1, 2024, 1, 23, 0, 0}, "ht ap", 1, "11 PM"},
      {{1, 2024, 1, 23, 0, 0}, "ht ap|mmm|df", 0, "11 ||"},
      {{1, 2024, 13, 0, 0, 0}, "[mmm][mmmm]", 1, "[][]"},
      {{0, 2024, 1, 0, 0, 0}, "[th]", 1, "[]"},
      {{11, 2024, 1, 0, 0, 0}, "th", 1, "th"},
      {{22, 2024, 1, 0, 0, 0}, "th", 1, "nd"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Render(c.format, c.date, c.names), c.want);
  }
}

TEST(DateTimeFormat, WritesTheRFCForm) {
  vex::dates::testing::ScopedZone zone("UTC", "GMT+0000BST");
  // 'r' renders the date as local time, so the offset comes from the configured zone: +0000 here.
  EXPECT_EQ(Render("r", {3, 2024, 3, 14, 5, 9}), "Sun, 3 Mar 2024 14:05:09 +0000");
}

TEST(DateTimeFormat, IsBoundedByTheBuffer) {
  const DateValue date = {3, 2024, 3, 14, 5, 9};
  // Seven bytes keep six characters of "03-March-2024", and the '#' after them survives.
  EXPECT_EQ(Render("dd-mmmm-yyyy", date, 1, 7), "03-Mar");
  // A size of 1 leaves room only for the terminator.
  EXPECT_EQ(Render("dd-mmmm-yyyy", date, 1, 1), "");
  // The ISO form is cut to its first four characters.
  EXPECT_EQ(Render("v", date, 1, 5), "2024");
}

// A stored date may hold any number in each field: the extremes of the int
// range give no name and no overflow.
TEST(DateTimeFormat, ExtremeFieldsGiveNoName) {
  struct Case {
    const char *format;
    DateValue date;
    const char *want;
  };
  // A month of INT_MIN or INT_MAX falls outside the tables. "mm" and "dd" still print the number
  // in full.
  const Case cases[] = {
      {"[mmm][mmmm]", {1, 2024, INT_MIN, 0, 0, 0}, "[][]"},
      {"[mmm][mmmm]", {1, 2024, INT_MAX, 0, 0, 0}, "[][]"},
      {"[mm][dd]", {INT_MIN, 2024, INT_MIN, 0, 0, 0}, "[-2147483648][-2147483648]"},
      {"[th]", {INT_MAX, 2024, 1, 0, 0, 0}, "[]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Render(c.format, c.date), c.want);
  }
  // Every token over dates at the ends of the range, with and without names.
  const DateValue extremes[] = {{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                                {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                                {INT_MAX, INT_MIN, 3, -1, 61, -1}};
  // Every token is run at the int extremes. The output stays under 256, and Render checks that
  // nothing passes the buffer.
  for (const DateValue &date : extremes) {
    for (int names = 0; names < 2; ++names) {
      const std::string out = Render("dd df dw dn dm hh ht mm mmm mmmm mi ss th yy yyyy ap v", date, names);
      EXPECT_LT(out.size(), 256u);
    }
  }
}

TEST(DateFormatString, NamesEachStyle) {
  struct Case {
    int style;
    const char *want;
  };
  // Styles 0, 6 and -1 are outside 1 to 5 and fall back to yyyy-mm-dd.
  const Case cases[] = {{1, "yyyy-mm-dd"}, {2, "yyyy-dd-mm"}, {3, "dd-mm-yyyy"}, {4, "mm-dd-yyyy"},
                        {5, "dd-mmm-yyyy"}, {0, "yyyy-mm-dd"}, {6, "yyyy-mm-dd"}, {-1, "yyyy-mm-dd"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    char out[32];
    EXPECT_STREQ(DateFormatString(c.style, out, sizeof out), c.want);
  }
  char out[32];
  EXPECT_STREQ(TimeFormatString(1, out, sizeof out), "hh:mi:ss");
  EXPECT_STREQ(TimeFormatString(0, out, sizeof out), "ht:mi:ss ap");
  // Three bytes keep the first two characters of the format.
  EXPECT_STREQ(TimeFormatString(0, out, 3), "ht");
}

}  // namespace
