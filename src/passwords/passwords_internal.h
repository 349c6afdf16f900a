// passwords_internal.h - helpers shared by the password forms.
#ifndef VEX_PASSWORDS_INTERNAL_H
#define VEX_PASSWORDS_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace vex::passwords {

// ConstantTimeEqual - whether n bytes of a and b are equal, in a time that
// depends on n only: a stored digest or symbol run must not tell an
// attacker, through the time a refusal takes, how much of a guess was right.
inline bool ConstantTimeEqual(const char *a, const char *b, size_t n) {
  volatile uint8_t differ = 0;
  for (size_t i = 0; i < n; ++i) differ = differ | static_cast<uint8_t>(a[i] ^ b[i]);
  return differ == 0;
}

// ConstantTimeCompare - the sign of the first differing byte of n bytes (as
// strcmp gives it), found without stopping at that byte.
inline int ConstantTimeCompare(const char *a, const char *b, size_t n) {
  int result = 0;
  for (size_t i = 0; i < n; ++i) {
    const int diff =
        static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<int>(static_cast<unsigned char>(b[i]));
    const int undecided = -static_cast<int>(result == 0);
    result |= diff & undecided;
  }
  return (result > 0) - (result < 0);
}

// HasInvalidCharacter - does clear hold a character the local form refuses
bool HasInvalidCharacter(const char *clear);

}  // namespace vex::passwords

#endif  // VEX_PASSWORDS_INTERNAL_H
