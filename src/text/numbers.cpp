// numbers.cpp - bit counts, integer powers and hexadecimal bytes.
#include <bit>
#include <cstdint>

#include "vex/text.h"

// CountSetBits - number of one bits.
int CountSetBits(unsigned int value) { return std::popcount(value); }

// Power64 - integer power, wrapping as two's complement on overflow.
long long Power64(long long base, int exponent) {
  // Unsigned arithmetic gives the wrapped result without undefined
  // behaviour; squaring keeps large exponents cheap.
  std::uint64_t result = 1;
  std::uint64_t factor = static_cast<std::uint64_t>(base);
  for (unsigned e = exponent < 1 ? 0u : static_cast<unsigned>(exponent); e; e >>= 1) {
    if (e & 1) result *= factor;
    factor *= factor;
  }
  return static_cast<long long>(result);
}

// toHexString - "%XX" or "XX" at a cursor that moves past it.
void toHexString(unsigned char value, int percent, char** cursor) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* p = *cursor;
  if (percent) *p++ = '%';
  *p++ = kDigits[value >> 4];
  *p++ = kDigits[value & 15];
  *cursor = p;
}
