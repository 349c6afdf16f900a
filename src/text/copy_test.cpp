// copy_test.cpp - bounded copies, joins and formatting never pass the size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/text.h"

namespace {

// Any byte still holding this marker after a call was never written by that call.
constexpr char kUntouched = '#';
// 32 bytes is at least as large as every size the cases pass, so a write past the given size still
// lands inside the arena.
constexpr int kArena = 32;

// A buffer of kArena bytes filled with a marker, so writes past the size
// the call was given show up.
struct Arena {
  char bytes[kArena];
  explicit Arena(const char* text = "") {
    memset(bytes, kUntouched, sizeof bytes);
    memcpy(bytes, text, strlen(text) + 1);
  }
  // Every byte from index on still holds the marker.
  bool untouched_from(int index) const {
    for (int i = index; i < kArena; ++i) {
      if (bytes[i] != kUntouched) return false;
    }
    return true;
  }
};

TEST(Strcpy, CutsAtSizeAndAlwaysTerminates) {
  struct Case {
    const char* src;
    int size;
    const char* want;
  } cases[] = {
      {"abcdef", 1, ""},   {"abcdef", 4, "abc"}, {"abc", 4, "abc"},
      {"abc", 10, "abc"},  {"", 4, ""},          {"abcd", 4, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " size " + std::to_string(c.size));
    Arena a;
    EXPECT_EQ(Strcpy(a.bytes, c.src, c.size), a.bytes);
    EXPECT_STREQ(a.bytes, c.want);
    // No byte at or past the given size may change, so a size of 4 allows at most "abc" and its
    // NUL.
    EXPECT_TRUE(a.untouched_from(c.size));
  }
}

TEST(Strcpy, OverlappingSourceAndNoSize) {
  Arena a("abcdef");
  // The source starts 2 bytes inside the destination, so the copy has to handle overlapping
  // memory.
  EXPECT_STREQ(Strcpy(a.bytes, a.bytes + 2, 10), "cdef");
  Arena b("xyz");
  Strcpy(b.bytes, "abc", 0);  // nothing may be written
  EXPECT_STREQ(b.bytes, "xyz");
}

TEST(Strcat, AppendsWhatFitsAndAlwaysTerminates) {
  struct Case {
    const char* dst;
    const char* src;
    int size;
    const char* want;
  } cases[] = {
      {"", "abc", 1, ""},       {"ab", "cde", 4, "abc"}, {"ab", "", 4, "ab"},
      {"abc", "d", 4, "abc"},   {"a", "bc", 4, "abc"},   {"ab", "cd", 10, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dst) + "+" + c.src + " size " + std::to_string(c.size));
    Arena a(c.dst);
    EXPECT_EQ(Strcat(a.bytes, c.src, c.size), a.bytes);
    EXPECT_STREQ(a.bytes, c.want);
    // Checking starts at byte 5 or later, past every starting text and its NUL.
    EXPECT_TRUE(a.untouched_from(c.size > 5 ? c.size : 5));
  }
}

TEST(Strcat, UnterminatedDestinationGetsNothing) {
  Arena a;
  // With no NUL in the 4 bytes, the length counts as 4, so no room is left. Only byte 3 is
  // cleared, which gives "abc".
  memcpy(a.bytes, "abcd", 4);  // no NUL within the 4 bytes given
  Strcat(a.bytes, "xyz", 4);
  EXPECT_STREQ(a.bytes, "abc");
  EXPECT_TRUE(a.untouched_from(4));
}

TEST(Strncat, TerminatesAtOldLengthPlusN) {
  struct Case {
    const char* dst;
    const char* src;
    int n;
    int size;
    const char* want;
    int nul_at;  // where the terminator must be
  } cases[] = {
      {"ab", "cdef", 2, 10, "abcd", 4},
      {"ab", "cdef", 0, 10, "ab", 2},
      {"ab", "cdef", -1, 10, "ab", 2},  // a negative n counts as 0
      {"", "abc", 3, 1, "", 0},
      // Old length plus n reaching the size: cut at the last byte.
      {"ab", "cdef", 5, 4, "abc", 3},
      {"abc", "d", 2, 4, "abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dst) + "+" + c.src + " n " + std::to_string(c.n));
    Arena a(c.dst);
    EXPECT_EQ(Strncat(a.bytes, c.src, c.n, c.size), a.bytes);
    EXPECT_STREQ(a.bytes, c.want);
    EXPECT_EQ(a.bytes[c.nul_at], '\0');
    EXPECT_TRUE(a.untouched_from(c.size > 6 ? 6 : c.size));
  }
}

TEST(Strncat, ShortSourceStillTerminatesNBytesOn) {
  Arena a("ab");
  // "c" and its NUL fill bytes 2 and 3. The terminator then goes at 2+3 = 5.
  Strncat(a.bytes, "c", 3, 10);
  // "c" and its NUL are copied; byte 4 is left alone and byte 5 cleared.
  EXPECT_STREQ(a.bytes, "abc");
  EXPECT_EQ(a.bytes[4], kUntouched);
  EXPECT_EQ(a.bytes[5], '\0');
  EXPECT_TRUE(a.untouched_from(6));
}

TEST(Strncpy, CopiesNoMoreThanNAndNeverPads) {
  struct Case {
    const char* src;
    int n;
    int copied;  // bytes written, the source's NUL included when taken
  } cases[] = {{"abcdef", 3, 3}, {"ab", 5, 3}, {"", 4, 1}, {"abc", 0, 0}, {"abc", -2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " n " + std::to_string(c.n));
    Arena a;
    // Arena() left a NUL at byte 0. Putting the marker back there shows that an n of 0 or less
    // writes nothing at all.
    a.bytes[0] = kUntouched;
    Strncpy(a.bytes, c.src, c.n);
    EXPECT_EQ(memcmp(a.bytes, c.src, c.copied), 0);
    EXPECT_TRUE(a.untouched_from(c.copied));
  }
}

TEST(StrncpyEx, ExtractsFieldOfMMinusOneCharacters) {
  struct Case {
    const char* src;
    int n;
    int size;
    const char* want;
  } cases[] = {
      {"abcdef", 3, 3, "ab"},   {"abcdef", 5, 5, "abcd"}, {"abcdef", 10, 4, "abc"},
      {"abcdef", 2, 10, "a"},   {"ab", 10, 10, "ab"},     {"abcdef", 3, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " n " + std::to_string(c.n) + " size " + std::to_string(c.size));
    Arena a;
    EXPECT_EQ(StrncpyEx(a.bytes, c.src, c.n, c.size), a.bytes);
    EXPECT_STREQ(a.bytes, c.want);
    EXPECT_TRUE(a.untouched_from(c.n < c.size ? c.n : c.size));
  }
}

TEST(StrncpyEx, NothingWrittenWithoutRoom) {
  for (int n : {0, -1}) {
    SCOPED_TRACE(n);
    Arena a("xyz");
    StrncpyEx(a.bytes, "abc", n, 10);
    EXPECT_STREQ(a.bytes, "xyz");
  }
}

TEST(Snprintf, StoresWhatFitsAndReturnsFullLength) {
  const char* twenty = "abcdefghijklmnopqrst";
  struct Case {
    int size;
    const char* want;
    int result;
  } cases[] = {{1, "", 20}, {8, "abcdefg", 20}, {20, "abcdefghijklmnopqrs", 20}, {21, twenty, 20}, {32, twenty, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Arena a;
    EXPECT_EQ(Snprintf(a.bytes, c.size, "%s", twenty), c.result);
    EXPECT_STREQ(a.bytes, c.want);
    EXPECT_TRUE(a.untouched_from(c.size));
  }
}

TEST(Snprintf, FormatsArgumentsAndRefusesNoSize) {
  char buf[16];
  EXPECT_EQ(Snprintf(buf, sizeof buf, "%d-%s-%c", 42, "x", 'y'), 6);
  EXPECT_STREQ(buf, "42-x-y");
  Arena a("keep");
  // A size of 0 only measures the output: the length is returned and the buffer is left untouched.
  EXPECT_EQ(Snprintf(a.bytes, 0, "%s", "abc"), 3);
  EXPECT_STREQ(a.bytes, "keep");
}

}  // namespace
