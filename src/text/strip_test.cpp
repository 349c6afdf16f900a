// strip_test.cpp - in-place trimming.
#include <gtest/gtest.h>

#include <string>

#include "vex/text.h"

namespace {

// Only spaces and tabs count as blanks here, so a leading newline stays. The text is changed in
// place and the same pointer is returned.
TEST(StripSpace, RemovesOnlyLeadingBlanks) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"  ab  ", "ab  "}, {"\t a", "a"}, {"", ""}, {"ab", "ab"}, {" \t ", ""}, {"\na", "\na"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    EXPECT_EQ(StripSpace(s.data()), s.data());
    EXPECT_STREQ(s.c_str(), c.want);
  }
}

// Mode 0 trims the front, 1 the back, 2 both ends and 3 throughout, and any other mode leaves the
// text and a count of 0. In "x0y" with keep and strip both "0", x goes for being outside keep,
// then 0 goes for being in strip. The keep pass is not run again, so y stays.
TEST(StripCharsEx, TrimsByModeAndCounts) {
  const char* digits = "0123456789";
  struct Case {
    const char* in;
    const char* keep;
    const char* strip;
    int mode;
    const char* want;
    int removed;
  } cases[] = {
      {"  ab  ", nullptr, " ", 0, "ab  ", 2},
      {"  ab  ", nullptr, " ", 1, "  ab", 2},
      {"  ab  ", nullptr, " ", 2, "ab", 4},
      {" a b c ", nullptr, " ", 3, "abc", 4},
      {"  ab  ", nullptr, " ", 4, "  ab  ", 0},
      {"  ab  ", nullptr, " ", -1, "  ab  ", 0},
      {"   ", nullptr, " ", 2, "", 3},
      {"", nullptr, " ", 2, "", 0},
      {"ab", nullptr, nullptr, 2, "ab", 0},
      {"--12-3--", digits, nullptr, 2, "12-3", 4},
      {"a1b2", digits, nullptr, 3, "12", 2},
      {"a1b20", digits, "0", 3, "12", 3},
      {"abc", "", nullptr, 0, "", 3},
      // At an end: first what is outside keep, then what is in strip, once.
      {"xx001", digits, "0", 0, "1", 4},
      {"x0y", "0", "0", 0, "y", 2},
      {"100xx", digits, "0", 1, "1", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.in + "' mode " + std::to_string(c.mode));
    std::string s = c.in;
    // Starting at -1 shows that the count is written even when nothing is removed.
    int removed = -1;
    EXPECT_EQ(StripCharsEx(s.data(), c.keep, c.strip, c.mode, &removed), s.data());
    EXPECT_STREQ(s.c_str(), c.want);
    EXPECT_EQ(removed, c.removed);
    // A fresh copy is used, since s has already been trimmed.
    std::string t = c.in;
    EXPECT_STREQ(StripChars(t.data(), c.keep, c.strip, c.mode), c.want);
  }
}

TEST(StripSpaceEx, TrimsSpacesAndTabsByMode) {
  struct Case {
    int mode;
    const char* want;
  } cases[] = {{0, "a \t b \t"}, {1, " \ta \t b"}, {2, "a \t b"}, {3, "ab"}, {5, " \ta \t b \t"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string s = " \ta \t b \t";
    EXPECT_STREQ(StripSpaceEx(s.data(), c.mode), c.want);
  }
}

TEST(RemoveCRLF, DropsLineEndsAtBothEnds) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"\r\nabc\r\n", "abc"}, {"\r\n\r\n", ""}, {"a\r\nb", "a\r\nb"}, {"abc\n", "abc"},
      {"", ""},               {"\nabc", "abc"}, {" abc\r", " abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    EXPECT_STREQ(RemoveCRLF(s.data()), c.want);
  }
}

}  // namespace
