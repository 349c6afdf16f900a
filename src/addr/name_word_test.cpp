// name_word_test.cpp - the address word of a line.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/addr.h"

namespace {

TEST(GetNameFromString, PicksTheAddressWord) {
  struct Case {
    std::string text;
    int size;
    std::string want;
  };
  const Case cases[] = {
      {"From: Fred <fred@example.org>", 256, "fred@example.org"},
      {"Fred Smith", 256, "Smith"},
      {"a@b, c@d", 256, "a@b"},
      {"@relay, user@example.org", 256, "user@example.org"},  // "@" first does not count
      {"@relay", 256, "@relay"},                               // the last word then
      {"", 256, ""},
      {" ,:<> ", 256, ""},
      {"From: Fred <fred@example.org>", 5, "fred"},
      {"From: Fred <fred@example.org>", 1, ""},
      // Only the first 255 bytes are read.
      {std::string(300, 'x') + " a@b", 256, std::string(255, 'x')},
      // More than 20 words: the last slot holds the rest.
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22", 256, "20 21 22"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char out[300];
    memset(out, '#', sizeof out);
    EXPECT_EQ(GetNameFromString(c.text.c_str(), out, c.size), out);
    EXPECT_EQ(std::string(out), c.want);
    EXPECT_EQ(out[c.size], '#');
  }
  char out[8] = "old";
  EXPECT_STREQ(GetNameFromString(nullptr, out, sizeof out), "");
}

}  // namespace
