// search_test.cpp - case-insensitive search, tokenising, character checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vex/text.h"

namespace {

constexpr int kNone = -1;

// offset - where a result points in text, kNone for NULL.
int offset(const char* text, const char* found) { return found ? static_cast<int>(found - text) : kNone; }

// Each case gives the offset of the first match or kNone. For "aaab" and "AAB", the try at 0 fails
// on the third byte and the match lands at 1. An empty pattern matches at offset 0, even in empty
// text.
TEST(Stristr, FindsFirstOccurrenceIgnoringCase) {
  struct Case {
    const char* text;
    const char* pattern;
    int at;
  } cases[] = {
      {"Hello World", "WORLD", 6}, {"abc", "", 0},      {"", "", 0},          {"", "a", kNone},
      {"abc", "abcd", kNone},      {"aaab", "AAB", 1},  {"abcabc", "C", 2},   {"abc", "x", kNone},
      {"ab", "b", 1},              {"\xC4x", "\xE4X", kNone},  // only A to Z fold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    // offset turns the returned pointer back into a position, so a NULL result and a match at 0
    // stay distinct.
    EXPECT_EQ(offset(c.text, Stristr(c.text, c.pattern)), c.at);
  }
}

// Overlapping matches count, so "aaa" and "aa" give 1, not 0. An empty pattern gives 0 in "abc"
// but NULL in empty text, unlike Stristr.
TEST(Strristr, FindsLastOccurrenceIgnoringCase) {
  struct Case {
    const char* text;
    const char* pattern;
    int at;
  } cases[] = {
      {"abcABC", "abc", 3}, {"abc", "", 0},     {"", "", kNone},   {"", "a", kNone},
      {"ab", "abc", kNone}, {"xAbx", "aB", 1},  {"abc", "ABC", 0}, {"aaa", "aa", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    EXPECT_EQ(offset(c.text, Strristr(c.text, c.pattern)), c.at);
  }
}

// Leading delimiters are skipped, the token stops at the next one, and next lands just past that
// single delimiter. For "  key = value" the token ends at 5, next is 6, and the "=" is left for
// the following call.
TEST(Strtok, TakesOneTokenAndReportsItsDelimiter) {
  struct Case {
    const char* text;
    const char* delimiters;
    const char* token;  // NULL when none
    char found;         // '?' when found must stay untouched
    int next;
  } cases[] = {
      {",,a,b", ",", "a", ',', 4},
      {",,,", ",", nullptr, '?', 3},
      {"", ",", nullptr, '?', 0},
      {"a", ",", "a", '\0', 1},
      {"  key = value", " =", "key", ' ', 6},
      {"key=value", "", "key=value", '\0', 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Strtok writes a NUL where the token ends, so each case tokenises its own writable copy.
    std::string s = c.text;
    char* next = nullptr;
    char found = '?';
    char* token = Strtok(s.data(), c.delimiters, &next, &found);
    if (c.token == nullptr) {
      EXPECT_EQ(token, nullptr);
    } else {
      ASSERT_NE(token, nullptr);
      EXPECT_STREQ(token, c.token);
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(next - s.data(), c.next);
  }
}

// The ";;" run after "b" is skipped as leading delimiters of the next call, so no empty token
// appears. delimiters_seen records each token's ending delimiter, or '0' had one ended at the NUL.
TEST(Strtok, WalksAWholeLineAndStopsAtItsEnd) {
  std::string s = ";a,b;;c,";
  std::vector<std::string> tokens;
  std::string delimiters_seen;
  char* next = s.data();
  char found;
  while (char* token = Strtok(next, ",;", &next, &found)) {
    tokens.push_back(token);
    delimiters_seen += found ? found : '0';
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(delimiters_seen, ",;,");
  EXPECT_EQ(next, s.data() + s.size());
  // A NULL start returns NULL without writing found.
  EXPECT_EQ(Strtok(nullptr, ",", &next, nullptr), nullptr);
}

// The result is 1 only when every character of text is in allowed, so empty text passes even
// against an empty set.
TEST(CheckStr, AllCharactersMustBeAllowed) {
  struct Case {
    const char* text;
    const char* allowed;
    int result;
  } cases[] = {{"", "abc", 1}, {"", "", 1}, {"cab", "abc", 1}, {"abd", "abc", 0}, {"a", "", 0}, {"123", "0123456789", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.allowed);
    EXPECT_EQ(CheckStr(c.text, c.allowed), c.result);
  }
}

}  // namespace
