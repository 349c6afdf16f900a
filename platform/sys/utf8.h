// utf8.h - UTF-8 to and from UTF-16, as the Win32 conversions treat it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sink.h"
#include "vorrel/types.h"

namespace vorrel::codepage {

// Halves of a UTF-16 surrogate pair.
constexpr bool is_high_surrogate(WCHAR u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(WCHAR u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Widens n bytes.  Each maximal ill-formed sequence (an overlong form, an
// encoded surrogate, a value above U+10FFFF, a stray continuation byte, a
// sequence cut short) gives one U+FFFD, or stops with kInvalid when strict.
Outcome utf8_to_utf16(const unsigned char* in, size_t n, bool strict, Sink<WCHAR>& out);

// What narrowing does with an unpaired surrogate.
struct Narrowing {
  bool strict = false;                // stop with kInvalid
  const char* replacement = nullptr;  // these bytes instead of U+FFFD's
  size_t replacement_size = 0;
  bool replaced = false;              // set when a replacement was written
};

// Narrows n UTF-16 units.  An unpaired surrogate gives the UTF-8 of U+FFFD
// (or the replacement bytes), or stops with kInvalid when strict.
Outcome utf16_to_utf8(const WCHAR* in, size_t n, Narrowing& how, Sink<char>& out);

// One character as UTF-8 into buf (at least 4 bytes); returns its length.
size_t encode_utf8(uint32_t code_point, char* buf);

}  // namespace vorrel::codepage
