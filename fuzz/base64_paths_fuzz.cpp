// base64_paths_fuzz.cpp - the vector Base64 coders against the scalar ones:
// every path must give the same bytes, the same length and the same result
// on the same input and capacity, and touch nothing after what it writes.
//
// Input: a selector byte (a capacity cut), then the text or data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/simd.h"
#include "vex/mime.h"

namespace {

using vex::text::SimdLevel;

// Decoded - MIMEFastDecodeBase64 on one path: the output buffer and its size.
std::vector<unsigned char> Decoded(SimdLevel level, const std::string &text, int capacity) {
  vex::text::force_simd_level(level);
  std::vector<unsigned char> out(static_cast<size_t>(capacity) + 1, 0xA5);
  int size = capacity;
  MIMEFastDecodeBase64(text.data(), static_cast<int>(text.size()), out.data(), &size, Base64Array);
  out.insert(out.end(), reinterpret_cast<const unsigned char *>(&size),
             reinterpret_cast<const unsigned char *>(&size) + sizeof size);
  return out;
}

// Encoded - MIMEEncodeBase64 on one path: the output buffer and the result.
std::string Encoded(SimdLevel level, const std::string &data, int capacity) {
  vex::text::force_simd_level(level);
  std::string out(static_cast<size_t>(capacity) + 1, '\x5A');
  out[0] = '\0';
  int result = MIMEEncodeBase64(data.data(), static_cast<int>(data.size()), out.data(), capacity, Base64);
  return out + std::to_string(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const std::string text(reader.Rest());
  const int length = static_cast<int>(text.size());
  // Room for everything, or a cut chosen by the input.
  const int whole = length * 3 / 4 + 8;
  const int encoded = (length + 2) / 3 * 4 + 1;
  const int cut = selector & 0x80 ? static_cast<int>(selector & 0x7F) * 4 : -1;
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (vex::text::force_simd_level(level) != level) continue;
    for (int capacity : {whole, cut < 0 ? whole : cut}) {
      if (Decoded(SimdLevel::kScalar, text, capacity) != Decoded(level, text, capacity)) __builtin_trap();
    }
    for (int capacity : {encoded, cut < 0 ? encoded : cut + 1}) {
      if (Encoded(SimdLevel::kScalar, text, capacity) != Encoded(level, text, capacity)) __builtin_trap();
    }
  }
  vex::text::force_simd_level(vex::text::supported_simd_level());
  return 0;
}
