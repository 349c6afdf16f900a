// numbers_test.cpp - bit counts, integer powers and hexadecimal bytes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "vex/text.h"

namespace {

// 0x0F0F0F0F has four set bits in each of its four bytes, so 16; 0x80000001 sets only the top and
// bottom bits, so 2.
TEST(CountSetBits, CountsOnes) {
  struct Case {
    unsigned value;
    int bits;
  } cases[] = {{0, 0}, {1, 1}, {0x80000001u, 2}, {0xFFFFFFFFu, 32}, {0x0F0F0F0Fu, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CountSetBits(c.value), c.bits);
  }
}

// An exponent below 1 skips the squaring loop, so 5 to the -3 gives 1. With -1 and INT_MAX the
// exponent is odd, so the result is -1. For 2 to the 63, the unsigned product 1<<63 read back as
// signed is INT64_MIN.
TEST(Power64, RaisesAndTreatsLowExponentsAsZero) {
  struct Case {
    long long base;
    int exponent;
    long long result;
  } cases[] = {
      {2, 10, 1024},    {2, 0, 1},        {5, -3, 1},       {0, 0, 1},
      {10, 18, 1000000000000000000LL},    {-3, 3, -27},     {-1, INT_MAX, -1},
      {1, INT_MAX, 1},  {2, 62, 1LL << 62},
      {2, 63, INT64_MIN},  // wraps as a 64-bit two's complement product
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + "^" + std::to_string(c.exponent));
    EXPECT_EQ(Power64(c.base, c.exponent), c.result);
  }
}

TEST(ToHexString, WritesDigitsAndAdvances) {
  struct Case {
    unsigned char value;
    int percent;
    const char* want;
  } cases[] = {{0xAB, 1, "%AB"}, {0x0F, 0, "0F"}, {0x00, 0, "00"}, {0xFF, 7, "%FF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // The buffer is prefilled with '#' so the byte at the moved cursor shows that no terminator
    // was written. Any nonzero percent writes the '%', as 7 does.
    char buf[8] = "#######";
    char* cursor = buf;
    toHexString(c.value, c.percent, &cursor);
    ASSERT_EQ(cursor - buf, static_cast<long>(strlen(c.want)));
    EXPECT_EQ(std::string(buf, cursor), c.want);
    EXPECT_EQ(*cursor, '#');  // no terminator written
  }
}

}  // namespace
