// eventlog_test.cpp - the event log's line format.
#include "eventlog.h"

#include <gtest/gtest.h>

#include "test_home.h"

namespace vex::host {
namespace {

// Fixed times keep each expected line exact; time 0 gives the epoch's stamp.
TEST(EventLog, LineFormat) {
  // The control-character case builds its string with an explicit length of 6, so the embedded NUL
  // reaches FormatEvent instead of ending the literal.
  struct Case {
    const char *name;
    std::time_t when;
    int level;
    int code;
    std::string text;
    const char *line;
  } cases[] = {
      {"plain", 0, 2, 3350, "ListManager addlist sales@example.com",
       "1970-01-01T00:00:00Z 2 3350 ListManager addlist sales@example.com\n"},
      {"empty text", 1700000000, 2, 3389, "", "2023-11-14T22:13:20Z 2 3389 \n"},
      {"line breaks cannot forge a line", 0, 2, 3559, "bad\r\n1970-01-01T00:00:00Z 2 3350 ok",
       "1970-01-01T00:00:00Z 2 3559 bad??1970-01-01T00:00:00Z 2 3350 ok\n"},
      {"other control characters", 0, 1, 1, std::string("a\tb\0c\x7f", 6), "1970-01-01T00:00:00Z 1 1 a?b?c?\n"},
      {"8-bit text is kept", 0, 2, 7, "Gr\xc3\xbc\xc3\x9f" "e", "1970-01-01T00:00:00Z 2 7 Gr\xc3\xbc\xc3\x9f" "e\n"},
      {"negative code", 0, 2, -1, "x", "1970-01-01T00:00:00Z 2 -1 x\n"},
  };
  // SCOPED_TRACE puts the case name into any failure message, since every case shares the one
  // EXPECT_EQ.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatEvent(c.when, c.level, c.code, c.text), c.line);
  }
}

TEST(EventLog, AppendsAndReportsAnUnwritableLog) {
  test::TempDir dir;
  const std::string path = dir.path() + "/events.log";
  EXPECT_TRUE(AppendEvent(path, 2, 1, "one"));
  EXPECT_TRUE(AppendEvent(path, 2, 2, "two"));
  const std::string text = test::ReadFile(path);
  // Exactly two newlines shows that each call added one whole line and the second append did not
  // overwrite the first.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find(" 2 1 one\n"), std::string::npos);
  EXPECT_NE(text.find(" 2 2 two\n"), std::string::npos);
  // O_CREAT makes the file but not its folder, so open fails and AppendEvent reports false.
  EXPECT_FALSE(AppendEvent(dir.path() + "/missing/events.log", 2, 1, "x"));
}

}  // namespace
}  // namespace vex::host
