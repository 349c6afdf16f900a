// charset_hash.cpp - the charset table's name hash and prime sizes.
#include <cstdint>

#include "vex/charset.h"

// hash_fn - ELF (PJW) hash of a name, modulo the table size.
unsigned int hash_fn(const char* Text, unsigned int Size) {
  if (Text == nullptr || Size == 0) return 0;
  constexpr uint32_t kTopNibble = 0xF0000000u;
  uint32_t h = 0;
  for (const char* p = Text; *p != '\0'; ++p) {
    // Bytes are added as signed values: names with bytes from 128 up keep
    // the buckets they have always had.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    uint32_t top = h & kTopNibble;
    if (top != 0) {
      h ^= top >> 24;
      h &= ~top;
    }
  }
  return h % Size;
}

// NextPrime - smallest prime not below N (N itself up to 3).
int NextPrime(int N) {
  if (N <= 3) return N;
  for (int64_t candidate = N;; ++candidate) {
    // Even numbers are ruled out first: trial division from 3 alone would
    // take 4, 6, 8, 10, 14 or 22 for primes.
    bool prime = candidate % 2 != 0;
    for (int64_t d = 3; prime && d * d <= candidate; d += 2) {
      if (candidate % d == 0) prime = false;
    }
    // INT_MAX is prime, so the loop ends before candidate leaves int.
    if (prime) return static_cast<int>(candidate);
  }
}
