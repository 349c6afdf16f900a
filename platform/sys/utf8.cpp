// utf8.cpp - UTF-8 to and from UTF-16.
//
// Done here rather than through iconv so that invalid input is replaced
// sequence by sequence (the "maximal subpart" practice of the Unicode
// standard), which iconv cannot report.
#include "utf8.h"

namespace vorrel::codepage {
namespace {

constexpr WCHAR kReplacement = 0xFFFD;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr WCHAR kHighSurrogateFirst = 0xD800;
constexpr WCHAR kLowSurrogateFirst = 0xDC00;

// put_code_point - one character as one unit or a surrogate pair
bool put_code_point(uint32_t cp, Sink<WCHAR>& out) {
  if (cp < kFirstSupplementary) return out.put(static_cast<WCHAR>(cp));
  cp -= kFirstSupplementary;
  const WCHAR pair[2] = {static_cast<WCHAR>(kHighSurrogateFirst + (cp >> 10)),
                         static_cast<WCHAR>(kLowSurrogateFirst + (cp & 0x3FF))};
  return out.put(pair, 2);
}

}  // namespace

// utf8_to_utf16 - widen, replacing each ill-formed sequence once
Outcome utf8_to_utf16(const unsigned char* in, size_t n, bool strict, Sink<WCHAR>& out) {
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      if (!out.put(lead)) return Outcome::kFull;
      ++i;
      continue;
    }
    // Trailing bytes expected, and the allowed range of the first of them,
    // which is what rules out overlong forms, surrogates and values above
    // U+10FFFF (the well-formed table of the Unicode standard).
    size_t trail = 0;
    uint32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    size_t used = 1;
    while (used <= trail && i + used < n && in[i + used] >= low && in[i + used] <= high) {
      cp = (cp << 6) | (in[i + used] & 0x3F);
      ++used;
      low = 0x80;
      high = 0xBF;
    }
    if (trail == 0 || used <= trail) {
      if (strict) return Outcome::kInvalid;
      if (!out.put(kReplacement)) return Outcome::kFull;
    } else if (!put_code_point(cp, out)) {
      return Outcome::kFull;
    }
    i += used;
  }
  return Outcome::kDone;
}

// encode_utf8 - one character's bytes
size_t encode_utf8(uint32_t cp, char* buf) {
  auto byte = [](uint32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
  if (cp < 0x80) {
    buf[0] = byte(cp);
    return 1;
  }
  if (cp < 0x800) {
    buf[0] = byte(0xC0 | (cp >> 6));
    buf[1] = byte(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < kFirstSupplementary) {
    buf[0] = byte(0xE0 | (cp >> 12));
    buf[1] = byte(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = byte(0x80 | (cp & 0x3F));
    return 3;
  }
  buf[0] = byte(0xF0 | (cp >> 18));
  buf[1] = byte(0x80 | ((cp >> 12) & 0x3F));
  buf[2] = byte(0x80 | ((cp >> 6) & 0x3F));
  buf[3] = byte(0x80 | (cp & 0x3F));
  return 4;
}

// utf16_to_utf8 - narrow, replacing each unpaired surrogate
Outcome utf16_to_utf8(const WCHAR* in, size_t n, Narrowing& how, Sink<char>& out) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = in[i];
    if (is_high_surrogate(in[i]) && i + 1 < n && is_low_surrogate(in[i + 1])) {
      cp = kFirstSupplementary + ((cp - kHighSurrogateFirst) << 10) + (in[i + 1] - kLowSurrogateFirst);
      ++i;
    } else if (is_high_surrogate(in[i]) || is_low_surrogate(in[i])) {
      if (how.strict) return Outcome::kInvalid;
      how.replaced = true;
      if (how.replacement) {
        if (!out.put(how.replacement, how.replacement_size)) return Outcome::kFull;
        continue;
      }
      cp = kReplacement;
    }
    char bytes[4];
    if (!out.put(bytes, encode_utf8(cp, bytes))) return Outcome::kFull;
  }
  return Outcome::kDone;
}

}  // namespace vorrel::codepage
