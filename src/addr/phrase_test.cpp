// phrase_test.cpp - stepping over display phrases.

#include <gtest/gtest.h>

#include <string>

#include "vex/addr.h"

namespace {

TEST(SkipPhrase, FindsWhereTheAddressBegins) {
  struct Case {
    std::string text;
    int stop_at_space;
    std::string rest;
    int flag;
  };
  const Case cases[] = {
      {"John Doe <john@example.org>", 1, "john@example.org>", 1},
      {"john@example.org", 1, "john@example.org", 0},
      {"Doe, John <j@example.org>", 1, " John <j@example.org>", 1},
      {"\"Doe, John\" <j@example.org>", 1, "j@example.org>", 1},
      {"'Doe John' <j@example.org>", 1, "j@example.org>", 1},
      {"john.doe@example.org", 1, "john.doe@example.org", 0},
      {"John Doe", 1, "Doe", 0},                     // ends inside a word
      {"John Doe   ", 1, "Doe   ", 0},               // ends after a word
      {"   ", 1, "", 0},                             // only blanks: the end
      {"", 1, "", 0},
      {"\"unclosed <a@b>", 1, "\"unclosed <a@b>", 0},  // unclosed quote: that word
      {"\"a\\\"b\" <x@y>", 1, "x@y>", 1},           // escaped quote does not close
      {"<>", 1, "", 1},
      {"A <<<x@y>", 1, "x@y>", 1},                  // the whole run of specials
      {"@a,@b:u@h", 1, "@a,@b:u@h", 0},              // an "@" is part of the address
      {"John Doe <j@x>", 0, "j@x>", 1},              // blanks belong to the word
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int flag = 0;
    const char *rest = SkipPhrase(c.text.c_str(), c.stop_at_space, &flag);
    ASSERT_NE(rest, nullptr);
    EXPECT_GE(rest, c.text.c_str());
    EXPECT_LE(rest, c.text.c_str() + c.text.size());
    EXPECT_EQ(std::string(rest), c.rest);
    EXPECT_EQ(flag, c.flag);
  }
}

TEST(SkipPhrase, NeverClearsTheFlagAndAcceptsNoFlag) {
  int flag = 1;
  SkipPhrase("plain@example.org", 1, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(SkipPhrase("A <b@c>", 1, nullptr), "b@c>");
  EXPECT_EQ(SkipPhrase(nullptr, 1, &flag), nullptr);
}

}  // namespace
