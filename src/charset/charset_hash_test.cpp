// charset_hash_test.cpp - the table's name hash and prime sizes.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "vex/charset.h"

namespace {

constexpr unsigned int kWholeHash = 0xFFFFFFFFu;  // a modulus that keeps the raw hash

TEST(HashFn, ElfHashOfSignedBytes) {
  struct Case {
    const char* name;
    unsigned int raw;
    unsigned int bucket;
  } cases[] = {
      {"", 0, 0},
      {"a", 97, 0},
      {"utf-8", 8169736, 8},
      {"iso-8859-1", 12354081, 64},
      {"windows-1252", 163581666, 90},
      // Long enough for the top bits to be folded back in.
      {"abcdefghijklmnop", 196715280, 56},
      // Bytes from 128 up count as negative numbers.
      {"\xe9t\xe9", 268382169, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hash_fn(c.name, kWholeHash), c.raw);
    EXPECT_EQ(hash_fn(c.name, kCharsetBuckets), c.bucket);
  }
}

TEST(HashFn, NoTextOrNoSize) {
  EXPECT_EQ(hash_fn(nullptr, kCharsetBuckets), 0u);
  EXPECT_EQ(hash_fn("utf-8", 0), 0u);
}

TEST(NextPrime, SmallestPrimeNotBelow) {
  struct Case {
    int n;
    int want;
  } cases[] = {
      {-7, -7}, {0, 0}, {1, 1}, {2, 2}, {3, 3},
      // Even numbers whose only small factor is 2 are not primes.
      {4, 5}, {8, 11}, {10, 11}, {14, 17}, {22, 23}, {26, 29},
      // Squares of primes.
      {25, 29}, {49, 53}, {121, 127}, {97, 97}, {98, 101},
      {INT_MAX - 20, 2147483629}, {INT_MAX - 17, INT_MAX}, {INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(NextPrime(c.n), c.want);
  }
}

}  // namespace
