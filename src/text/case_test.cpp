// case_test.cpp - the case table and in-place case and character changes.
#include <gtest/gtest.h>

#include <string>

#include "vex/text.h"

namespace {

// Only 'A' to 'Z' map to their lower-case letters. Every other byte value, including those above
// 127, maps to itself.
TEST(DownCaseArray, FoldsOnlyAsciiCapitals) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    int want = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    EXPECT_EQ(downCaseArray[c], want);
  }
}

TEST(Strlwr, LowersThroughTheTable) {
  // The two bytes above 127 must come through unchanged, because the table folds only ASCII
  // capitals.
  char text[] = "MiXeD 123 @[Z] \xC4\xD6";
  // The lowering happens in place and the call returns its own argument.
  EXPECT_EQ(Strlwr(text), text);
  EXPECT_STREQ(text, "mixed 123 @[z] \xC4\xD6");
}

TEST(StrlwrStrupr, ChangeCaseAndPassNullAndEmpty) {
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  } cases[] = {{"", "", ""}, {"aBc1-Z", "abc1-z", "ABC1-Z"}, {"x", "x", "X"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Separate copies give each call the original text.
    std::string a = c.in, b = c.in;
    EXPECT_STREQ(strlwr(a.data()), c.lower);
    EXPECT_STREQ(strupr(b.data()), c.upper);
  }
  // A null pointer is passed through and returned as it was.
  EXPECT_EQ(strlwr(nullptr), nullptr);
  EXPECT_EQ(strupr(nullptr), nullptr);
}

TEST(ChngChar, ReplacesEveryOccurrence) {
  struct Case {
    const char* in;
    char from;
    char to;
    const char* want;
  } cases[] = {
      {"a.b.c", '.', '_', "a_b_c"}, {"abc", 'x', 'y', "abc"}, {"", 'a', 'b', ""}, {"abc", '\0', 'x', "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    EXPECT_STREQ(chngChar(s.data(), c.from, c.to), c.want);
  }
}

}  // namespace
