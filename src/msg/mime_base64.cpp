// mime_base64.cpp - Base64 (RFC 2045 section 6.8) encoders and decoders.
//
// Encoders write one unbroken line; decoders take groups of four characters
// without line breaks, as the message library stores them in headers and
// password digests.
#include <array>
#include <cstdint>
#include <cstring>

#include "msg/mime_base64_simd.h"
#include "text/simd.h"
#include "vex/mime.h"

namespace vex::msg {
namespace {

constexpr int kGroupChars = 4;
constexpr int kGroupBytes = 3;
constexpr int kAlphabetSize = 64;
// Position of the pad in "the alphabet followed by =".
constexpr unsigned char kPadPosition = 64;
constexpr char kPad = '=';
// Marker bit of the decoder's pre-shifted tables: set for bytes outside the
// alphabet, above the 24 data bits of a group.
constexpr uint32_t kBadBit = 1u << 24;
constexpr uint32_t kNotData = kBase64NotData;

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// reverse_of - 256-entry reverse table of the standard alphabet.
constexpr std::array<unsigned char, 256> reverse_of() {
  std::array<unsigned char, 256> t{};
  for (auto& v : t) v = kBase64NotData;
  for (int i = 0; i < kAlphabetSize; ++i) t[static_cast<unsigned char>(kStandardAlphabet[i])] = static_cast<unsigned char>(i);
  return t;
}

// shifted_of - the reverse table with each value moved to its place in a
// group's 24 bits, or kBadBit.
constexpr std::array<uint32_t, 256> shifted_of(int shift) {
  std::array<uint32_t, 256> t{};
  auto rev = reverse_of();
  for (int i = 0; i < 256; ++i) t[i] = rev[i] == kBase64NotData ? kBadBit : static_cast<uint32_t>(rev[i]) << shift;
  return t;
}

// pairs_of - the two characters of every 12-bit value, for the encoder.
constexpr std::array<char, 2 * 4096> pairs_of() {
  std::array<char, 2 * 4096> t{};
  for (int v = 0; v < 4096; ++v) {
    t[2 * v] = kStandardAlphabet[v >> 6];
    t[2 * v + 1] = kStandardAlphabet[v & 63];
  }
  return t;
}

constexpr std::array<char, 2 * 4096> kPairs = pairs_of();
constexpr std::array<uint32_t, 256> kShift18 = shifted_of(18);
constexpr std::array<uint32_t, 256> kShift12 = shifted_of(12);
constexpr std::array<uint32_t, 256> kShift6 = shifted_of(6);
constexpr std::array<uint32_t, 256> kShift0 = shifted_of(0);

// group_count - how many groups of four fit the capacity and cover the text.
int group_count(int length, int capacity) {
  if (length <= 0 || capacity <= 1) return 0;
  int by_room = (capacity - 1) / kGroupBytes;
  int by_text = static_cast<int>((static_cast<int64_t>(length) + kGroupChars - 1) / kGroupChars);
  return by_room < by_text ? by_room : by_text;
}

// encode - the shared Base64 encoder of MIMEEncodeBase64 and EncodeBase64.
int encode(const void* data, int length, char* out, int out_size, const char* alphabet) {
  if (out == nullptr || out_size < 1) return length == 0 ? 0 : 1;
  if (length == 0) {
    // Historical contract: an empty input adds a pad to what out holds.
    size_t used = strnlen(out, out_size);
    if (used + 1 < static_cast<size_t>(out_size)) {
      out[used] = kPad;
      out[used + 1] = '\0';
    }
    return 0;
  }
  if (length < 0 || data == nullptr) {
    out[0] = '\0';
    return 1;
  }
  const char* a = alphabet != nullptr ? alphabet : kStandardAlphabet;
  const auto* in = static_cast<const unsigned char*>(data);
  int64_t groups = (static_cast<int64_t>(length) + kGroupBytes - 1) / kGroupBytes;
  int64_t room = (out_size - 1) / kGroupChars;
  if (groups > room) groups = room;
  int64_t whole = length / kGroupBytes < groups ? length / kGroupBytes : groups;
  char* o = out;
  int64_t g = 0;
  if (strncmp(a, kStandardAlphabet, kAlphabetSize) == 0) {
    // The standard alphabet: eight groups per step where the processor
    // has AVX2, then two characters per lookup.
    if (vex::text::simd_level() == vex::text::SimdLevel::kAvx2) {
      g = encode_base64_avx2(in, length, whole, o);
      in += g * kGroupBytes;
      o += g * kGroupChars;
    }
    for (; g < whole; ++g, in += kGroupBytes, o += kGroupChars) {
      uint32_t v = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
      memcpy(o, &kPairs[2 * (v >> 12)], 2);
      memcpy(o + 2, &kPairs[2 * (v & 0xFFF)], 2);
    }
  }
  for (; g < whole; ++g, in += kGroupBytes, o += kGroupChars) {
    uint32_t v = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    o[0] = a[v >> 18];
    o[1] = a[(v >> 12) & 63];
    o[2] = a[(v >> 6) & 63];
    o[3] = a[v & 63];
  }
  if (groups > whole) {
    // One or two bytes left: the missing bits are zero, the rest is pad.
    int left = length - static_cast<int>(whole) * kGroupBytes;
    uint32_t v = (uint32_t{in[0]} << 16) | (left > 1 ? uint32_t{in[1]} << 8 : 0);
    o[0] = a[v >> 18];
    o[1] = a[(v >> 12) & 63];
    o[2] = left > 1 ? a[(v >> 6) & 63] : kPad;
    o[3] = kPad;
    o += kGroupChars;
  }
  *o = '\0';
  return 1;
}

// char_at - a character of the text, or NUL past its length.
inline unsigned char char_at(const unsigned char* text, int64_t i, int length) { return i < length ? text[i] : 0; }

// positions_of - reverse table of an alphabet followed by "=": the first
// position of each byte, kBase64NotData for bytes not in it.
void positions_of(const char* alphabet, unsigned char (&map)[256]) {
  memset(map, kBase64NotData, sizeof map);
  size_t n = strnlen(alphabet, kAlphabetSize);
  for (size_t i = n; i-- > 0;) map[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  if (map[static_cast<unsigned char>(kPad)] == kBase64NotData) map[static_cast<unsigned char>(kPad)] = kPadPosition;
}

// finish - terminate the output and report its length.
int finish(unsigned char* out, int64_t written, int* size) {
  out[written] = '\0';
  *size = static_cast<int>(written);
  return 1;
}

}  // namespace
}  // namespace vex::msg

using namespace vex::msg;

const char Base64[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char Base64Array[256] = {
#define X kBase64NotData
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X, X, X, X, 62, X, X, X, 63, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, X, X, X, X, X, X,
    X, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, X, X, X, X, X,
    X, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, X, X, X, X, X,
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
#undef X
};

// MIMEEncodeBase64 - Base64 of a byte run, padded, one line.
int MIMEEncodeBase64(const void* Data, int Length, char* Out, int OutSize, const char* Alphabet) {
  return encode(Data, Length, Out, OutSize, Alphabet);
}

// EncodeBase64 - Base64 of a password digest.
int EncodeBase64(const void* Data, int Length, char* Out, int OutSize, const char* Alphabet) {
  return encode(Data, Length, Out, OutSize, Alphabet);
}

// MIMEDecodeBase64 - decode by positions in an alphabet.
int MIMEDecodeBase64(const char* Text, int Length, void* Out, int* Size, const char* Alphabet) {
  if (Size == nullptr) return 1;
  if (Out == nullptr || *Size < 1) {
    *Size = 0;
    return 1;
  }
  unsigned char map[256];
  positions_of(Alphabet != nullptr ? Alphabet : kStandardAlphabet, map);
  auto* out = static_cast<unsigned char*>(Out);
  const auto* text = reinterpret_cast<const unsigned char*>(Text);
  int groups = Text != nullptr ? group_count(Length, *Size) : 0;
  int64_t written = 0;
  for (int64_t g = 0; g < groups; ++g) {
    int64_t at = g * kGroupChars;
    unsigned char p[kGroupChars];
    uint32_t v = 0;
    for (int i = 0; i < kGroupChars; ++i) {
      p[i] = map[char_at(text, at + i, Length)];
      // Characters past the text are not data whatever the alphabet holds.
      if (at + i >= Length) p[i] = kBase64NotData;
      v = (v << 6) | (p[i] < kAlphabetSize ? p[i] : 0);
    }
    int n = kGroupBytes - (p[2] >= kAlphabetSize) - (p[3] >= kAlphabetSize);
    out[written] = static_cast<unsigned char>(v >> 16);
    if (n > 1) out[written + 1] = static_cast<unsigned char>(v >> 8);
    if (n > 2) out[written + 2] = static_cast<unsigned char>(v);
    written += n;
  }
  return finish(out, written, Size);
}

// MIMEFastDecodeBase64 - decode through a reverse table.
int MIMEFastDecodeBase64(const char* Text, int Length, void* Out, int* Size, const unsigned char* Table) {
  if (Size == nullptr) return 1;
  if (Out == nullptr || *Size < 1) {
    *Size = 0;
    return 1;
  }
  const unsigned char* t = Table != nullptr ? Table : Base64Array;
  auto* out = static_cast<unsigned char*>(Out);
  const auto* text = reinterpret_cast<const unsigned char*>(Text);
  int groups = Text != nullptr ? group_count(Length, *Size) : 0;
  int whole = groups < Length / kGroupChars ? groups : Length / kGroupChars;
  int64_t written = 0;
  int64_t g = 0;
  if (t == Base64Array) {
    // The standard table: one lookup per character into pre-shifted values;
    // a group with any byte outside the alphabet takes the general path.
    // Where the processor has AVX2 eight groups go per step up to the first
    // block with such a byte.
    if (vex::text::simd_level() == vex::text::SimdLevel::kAvx2) {
      g = decode_base64_avx2(text, whole, out, *Size);
      written = g * kGroupBytes;
    }
    for (; g < whole; ++g) {
      const unsigned char* c = text + g * kGroupChars;
      uint32_t v = kShift18[c[0]] | kShift12[c[1]] | kShift6[c[2]] | kShift0[c[3]];
      if (v & kBadBit) break;
      unsigned char* o = out + written;
      o[0] = static_cast<unsigned char>(v >> 16);
      o[1] = static_cast<unsigned char>(v >> 8);
      o[2] = static_cast<unsigned char>(v);
      written += kGroupBytes;
    }
  }
  for (; g < groups; ++g) {
    int64_t at = g * kGroupChars;
    // Past the text a character counts as outside the alphabet, as the
    // NUL after a terminated text would.
    uint32_t v0 = t[text[at]];
    uint32_t v1 = at + 1 < Length ? t[text[at + 1]] : kNotData;
    uint32_t v2 = at + 2 < Length ? t[text[at + 2]] : kNotData;
    uint32_t v3 = at + 3 < Length ? t[text[at + 3]] : kNotData;
    out[written++] = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
    if (v2 == kBase64NotData) continue;
    out[written++] = static_cast<unsigned char>((v1 << 4) | (v2 >> 2));
    if (v3 == kBase64NotData) continue;
    out[written++] = static_cast<unsigned char>((v2 << 6) | v3);
  }
  return finish(out, written, Size);
}

// DecodeBase64 - decode a password digest, stopping short of the capacity.
int DecodeBase64(const char* Text, int Length, void* Out, int* Size, const char* Alphabet) {
  if (Size == nullptr) return 1;
  if (Out == nullptr || *Size < 1) {
    *Size = 0;
    return 1;
  }
  unsigned char map[256];
  positions_of(Alphabet != nullptr ? Alphabet : kStandardAlphabet, map);
  auto* out = static_cast<unsigned char*>(Out);
  const int64_t limit = *Size - 1;
  int64_t written = 0;
  const int64_t length = Text != nullptr && Length > 0 ? Length : 0;
  for (int64_t at = 0; at < length && written < limit; at += kGroupChars) {
    uint32_t v = 0;
    int data = 0;
    while (data < kGroupChars && at + data < length) {
      unsigned char p = map[static_cast<unsigned char>(Text[at + data])];
      if (p >= kAlphabetSize) break;
      v |= uint32_t{p} << (18 - 6 * data);
      ++data;
    }
    for (int i = 0; i + 1 < data && written < limit; ++i) {
      out[written++] = static_cast<unsigned char>(v >> (16 - 8 * i));
    }
  }
  return finish(out, written, Size);
}
