// names_test.cpp - display names, given name first.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/addr.h"

namespace {

// A two-word surname-first name is turned around, and addresses are dropped. A lone bare word such
// as "postmaster" falls back to user "@" domain with an empty domain, giving "postmaster@". "( )"
// splits into no words, so the "null@null" text comes back with the empty code.
TEST(InterpretName, TakesTheDisplayName) {
  struct Case {
    std::string text;
    std::string want;
    int code;
  };
  const Case cases[] = {
      {"John Smith <js@example.org>", "John Smith", 0},
      {"Smith, John <js@example.org>", "John Smith", 0},
      {"\"Smith, John\" <js@example.org>", "John Smith", 0},
      {"js@example.org (John Smith)", "John Smith", 0},
      {"js@example.org", "js@example.org", 0},
      {"postmaster", "postmaster@", 0},
      {"<postmaster>", "postmaster@", 0},
      {"Fred <f@example.org>, Ann <a@example.org>", "Fred", 0},
      {"", "null@null", 51},
      {"   ", "null@null", 51},
      {"( )", "null@null", 51},
      {"\"Smith, John\"", "John Smith", 0},  // a lone quoted surname-first name keeps both
      {"John   Smith   <js@example.org>", "John Smith", 0},
      {"John Ronald Smith <js@example.org>", "John Ronald Smith", 0},
      {"Smith, John Ronald <js@example.org>", "Smith, John Ronald", 0},  // only a pair is turned
      {"John Smith, <js@example.org>", "John Smith", 0},
      {"<js@example.org>", "js@example.org", 0},
      {"\"John Smith\" <js@example.org>", "John Smith", 0},
      {"(John)", "John", 0},
  };
  // The buffer holds 300 bytes but only 256 are offered, so any write past the stated size would
  // show up as a changed fill byte.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char out[300];
    memset(out, '#', sizeof out);
    EXPECT_EQ(InterpretName(c.text.c_str(), out, 256), c.code);
    EXPECT_EQ(std::string(out), c.want);
  }
  // Even a null text leaves the "null@null" text in the caller's buffer.
  char out[16];
  EXPECT_EQ(InterpretName(nullptr, out, sizeof out), 51);
  EXPECT_STREQ(out, "null@null");
}

TEST(InterpretName, BoundsEveryResultByTheCallersSize) {
  struct Case {
    std::string text;
    int size;
    std::string want;
  };
  const Case cases[] = {
      {"John Smith <js@example.org>", 5, "John"},
      {"js@example.org", 4, "js@"},
      {"", 5, "null"},
      {"", 1, ""},
      {std::string(400, 'n') + " <js@example.org>", 300, std::string(255, 'n')},
      {"Fred " + std::string(400, 'x') + "@example.org", 300, "Fred " + std::string(250, 'x')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    char out[310];
    memset(out, '#', sizeof out);
    InterpretName(c.text.c_str(), out, c.size);
    EXPECT_EQ(std::string(out), c.want);
    // The byte at the stated size must keep its '#' fill, so no result may write past it.
    EXPECT_EQ(out[c.size], '#');
  }
}

TEST(InterpretNameEx, AddsTheCommentWhenAsked) {
  struct Case {
    std::string text;
    int with_comment;
    std::string want;
  };
  const Case cases[] = {
      {"List <list@example.org> (by way of Fred <f@example.org>)", 1,
       "List (by way of Fred)"},
      {"List <list@example.org> (by way of Fred <f@example.org>)", 0, "List"},
      {"List <list@example.org> (BY WAY OF Fred <f@example.org>)", 1, "List (by way of Fred)"},
      {"List <list@example.org> (Fred)", 1, "List (Fred)"},
      {"List <list@example.org> ()", 1, "List"},
      {"List <list@example.org> (by way of Fred", 1, "List (by way of Fred)"},
      {"js@example.org (John Smith)", 1, "js@example.org (John Smith)"},
      {"John Smith <js@example.org>", 1, "John Smith"},
      {"", 1, "null@null"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char out[256];
    EXPECT_EQ(InterpretNameEx(c.text.c_str(), out, sizeof out, c.with_comment), 0);
    EXPECT_EQ(std::string(out), c.want);
  }
}

// Size 10 cuts " (by way of Fred)" to "List (by " (nine characters). A text of 20000 '(' overruns
// the work copy and only has to stay under the size.
TEST(InterpretNameEx, BoundsTheAppendedComment) {
  char out[12];
  memset(out, '#', sizeof out);
  InterpretNameEx("List <l@example.org> (by way of Fred <f@example.org>)", out, 10, 1);
  EXPECT_STREQ(out, "List (by ");
  EXPECT_EQ(out[10], '#');
  InterpretNameEx(std::string(20000, '(').c_str(), out, 10, 1);
  EXPECT_LT(strlen(out), 10u);
}

}  // namespace
