// grow_test.cpp - growable buffers: first block, growth, fill and failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "vex/codes.h"
#include "vex/text.h"

namespace {

constexpr unsigned char kFill = 0x88;

// A caller's three variables, released at the end of the test.
struct Grow {
  char* buffer = nullptr;
  int capacity = 0;
  int length = 0;
  ~Grow() { free(buffer); }

  int add(int n, char c = 'x') {
    std::string data(static_cast<size_t>(n), c);
    return AddDataGrow(&buffer, &capacity, &length, data.data(), n);
  }
  // Every byte after the terminator up to the capacity is still fresh.
  bool fresh_after_text() const {
    for (int i = length + 1; i < capacity; ++i) {
      if (static_cast<unsigned char>(buffer[i]) != kFill) return false;
    }
    return true;
  }
};

TEST(AddDataGrow, FirstUseTakesA2048ByteFreshBlock) {
  Grow g;
  ASSERT_EQ(AddStringGrow(&g.buffer, &g.capacity, &g.length, "abc"), kOk);
  EXPECT_EQ(g.capacity, 2048);
  EXPECT_EQ(g.length, 3);
  EXPECT_STREQ(g.buffer, "abc");
  EXPECT_TRUE(g.fresh_after_text());
}

TEST(AddDataGrow, GrowsByTheNeededLengthPlusOldCapacityPlus1024) {
  struct Case {
    int first;   // bytes appended on first use
    int second;  // bytes appended next
    int capacity_after_first;
    int capacity_after_second;
  } cases[] = {
      {2047, 0, 2048, 2048},   // text and NUL fill the first block exactly
      {2047, 1, 2048, 5120},   // 2048 needed: 2048 + 2048 + 1024
      {5000, 0, 7168, 7168},   // 4096 + 2048 + 1024 on first use
      {10, 3000, 2048, 5120},  // 3010 rounds down to 2048
      {0, 0, 2048, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.second));
    Grow g;
    ASSERT_EQ(g.add(c.first, 'a'), kOk);
    EXPECT_EQ(g.capacity, c.capacity_after_first);
    ASSERT_EQ(g.add(c.second, 'b'), kOk);
    EXPECT_EQ(g.capacity, c.capacity_after_second);
    EXPECT_EQ(g.length, c.first + c.second);
    EXPECT_EQ(std::string(g.buffer), std::string(c.first, 'a') + std::string(c.second, 'b'));
    EXPECT_TRUE(g.fresh_after_text());
  }
}

TEST(AddDataGrow, KeepsNulBytesOfData) {
  Grow g;
  ASSERT_EQ(AddDataGrow(&g.buffer, &g.capacity, &g.length, "a\0b", 3), kOk);
  ASSERT_EQ(AddStringGrow(&g.buffer, &g.capacity, &g.length, "c"), kOk);
  EXPECT_EQ(g.length, 4);
  EXPECT_EQ(std::string(g.buffer, 5), std::string("a\0bc\0", 5));
}

TEST(AddDataGrow, RefusesBadArgumentsAndLeavesTheBuffer) {
  Grow g;
  ASSERT_EQ(AddStringGrow(&g.buffer, &g.capacity, &g.length, "abc"), kOk);
  char* before = g.buffer;
  EXPECT_EQ(AddDataGrow(&g.buffer, &g.capacity, &g.length, "x", -1), kInvalidArgument);
  EXPECT_EQ(AddDataGrow(&g.buffer, &g.capacity, &g.length, nullptr, 2), kInvalidArgument);
  EXPECT_EQ(AddStringGrow(&g.buffer, &g.capacity, &g.length, nullptr), kInvalidArgument);
  EXPECT_EQ(AddDataGrow(nullptr, &g.capacity, &g.length, "x", 1), kInvalidArgument);
  EXPECT_EQ(g.buffer, before);
  EXPECT_EQ(g.length, 3);
  EXPECT_STREQ(g.buffer, "abc");
}

TEST(AddDataGrow, LengthsPastIntMaxAreOutOfMemory) {
  // The sizes are only claimed: both requests must be refused before any
  // byte is copied or any block allocated.
  struct Case {
    int capacity;
    int length;
    int n;
  } cases[] = {
      {INT_MAX, INT_MAX - 1, 5},        // length plus n overflows
      {INT_MAX - 10, INT_MAX - 20, 15}, // the grown capacity overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Grow g;
    ASSERT_EQ(g.add(1), kOk);
    char* before = g.buffer;
    int real_capacity = g.capacity;
    g.capacity = c.capacity;
    g.length = c.length;
    EXPECT_EQ(AddDataGrow(&g.buffer, &g.capacity, &g.length, "0123456789abcdef", c.n), kOutOfMemory);
    EXPECT_EQ(g.buffer, before);
    EXPECT_EQ(g.capacity, c.capacity);
    EXPECT_EQ(g.length, c.length);
    g.capacity = real_capacity;
  }
}

TEST(SprintfStringGrow, AppendsFormattedTextCutAtTheScratchLine) {
  Grow g;
  ASSERT_EQ(SprintfStringGrow(&g.buffer, &g.capacity, &g.length, "%d-%s", 7, "seven"), kOk);
  EXPECT_STREQ(g.buffer, "7-seven");
  std::string huge(20000, 'z');
  ASSERT_EQ(SprintfStringGrow(&g.buffer, &g.capacity, &g.length, "%s", huge.c_str()), kOk);
  EXPECT_EQ(g.length, 7 + kFormatLine - 1);
  EXPECT_EQ(std::string(g.buffer), "7-seven" + std::string(kFormatLine - 1, 'z'));
}

}  // namespace
