// lookup_test.cpp - finding a record by an abbreviated, case-free name.
#include <gtest/gtest.h>

#include <string>

#include "vex/codes.h"
#include "vex/text.h"

namespace {

// A keyword table as callers lay it out: key pointer first, sorted.
struct Keyword {
  const char* key;
  int value;
};

const Keyword kKeywords[] = {
    {"ADD", 1}, {"ADDLIST", 2}, {"DELETE", 3}, {"DELLIST", 4}, {"HELP", 5}, {"LIST", 6},
};
constexpr int kCount = sizeof kKeywords / sizeof kKeywords[0];

TEST(GetValue, FindsTheOneKeyANameDesignates) {
  constexpr int kFails = -1;
  struct Case {
    const char* name;
    int length;
    int index;  // kFails for kInvalidArgument
  } cases[] = {
      {"help", 4, 4},
      {"h", 1, 4},         // any unambiguous abbreviation
      {"LiSt", 4, 5},
      {"dele", 4, 2},
      {"dell", 4, 3},
      {"addlist", 7, 1},
      {"helpme", 2, 4},    // only length characters count
      {"del", 3, kFails},  // DELETE or DELLIST
      {"add", 3, kFails},  // ADD is a prefix of ADDLIST
      {"add", 4, 0},       // examining the name's NUL picks the exact key
      {"x", 1, kFails},
      {"a", 0, kFails},    // nothing examined, six candidates
      {"hexx", 4, kFails},
      {"listing", 7, kFails},
      // The lone candidate is checked from the start of the name over as
      // many characters as were left unexamined, not from where the
      // examination stopped.
      {"hx", 2, 4},
      {"addlixx", 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " length " + std::to_string(c.length));
    char out[16] = "junk";
    int index = -7;
    int result = GetValue(c.name, c.length, kKeywords, sizeof(Keyword), kCount, out, sizeof out, &index);
    if (c.index == kFails) {
      EXPECT_EQ(result, kInvalidArgument);
      EXPECT_STREQ(out, "");
      EXPECT_EQ(index, -7);
    } else {
      EXPECT_EQ(result, kOk);
      EXPECT_STREQ(out, kKeywords[c.index].key);
      EXPECT_EQ(index, c.index);
    }
  }
}

TEST(GetValue, RefusesMissingNamesAndTables) {
  char out[8] = "junk";
  EXPECT_EQ(GetValue(nullptr, 3, kKeywords, sizeof(Keyword), kCount, out, sizeof out, nullptr), kInvalidArgument);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(GetValue("", 0, kKeywords, sizeof(Keyword), kCount, nullptr, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(GetValue("help", 4, kKeywords, sizeof(Keyword), 0, nullptr, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(GetValue("help", 4, nullptr, sizeof(Keyword), kCount, nullptr, 0, nullptr), kInvalidArgument);
  EXPECT_EQ(GetValue("help", 4, kKeywords, 2, kCount, nullptr, 0, nullptr), kInvalidArgument);
}

TEST(GetValue, OneRecordIsCheckedOverTheWholeLength) {
  const Keyword only[] = {{"QUIT", 1}};
  struct Case {
    const char* name;
    int length;
    int result;
  } cases[] = {{"q", 1, kOk}, {"quit", 4, kOk}, {"quix", 4, kInvalidArgument}, {"quits", 5, kInvalidArgument}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetValue(c.name, c.length, only, sizeof(Keyword), 1, nullptr, 0, nullptr), c.result);
  }
}

TEST(GetValue, CopiesTheKeyBoundedBySize) {
  char out[4] = "xyz";
  int index = -1;
  EXPECT_EQ(GetValue("delE", 4, kKeywords, sizeof(Keyword), kCount, out, sizeof out, &index), kOk);
  EXPECT_STREQ(out, "DEL");
  EXPECT_EQ(index, 2);
}

}  // namespace
