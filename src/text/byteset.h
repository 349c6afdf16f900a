// byteset.h - a set of byte values, built once from a NUL-terminated list.
//
// Tokenisers, trimmers and splitters test every character of a line against
// a short list of delimiters; a 256-bit set makes each test one lookup
// instead of a scan of the list.
#pragma once

#include <cstdint>

namespace vex::text {

class ByteSet {
 public:
  // The set of the bytes of chars (none for NULL); the NUL never belongs.
  explicit ByteSet(const char* chars) {
    if (chars == nullptr) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(chars); *p; ++p) add(*p);
  }

  void add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }

  bool has(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  bool has(char c) const { return has(static_cast<unsigned char>(c)); }

 private:
  std::uint64_t bits_[4] = {};
};

}  // namespace vex::text
