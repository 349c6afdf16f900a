// mime_base64_simd.cpp - Base64 eight groups at a time in AVX2 registers.
//
// Decoding checks each character by two table lookups on its nibbles, adds
// its row's offset to get its six bits and packs
// four of them into three bytes with two multiply-adds and a shuffle.
// Encoding spreads three bytes over four, splits them into six-bit indices
// with multiplies and maps each index to its character by range offsets.
#include "msg/mime_base64_simd.h"

#include <immintrin.h>

namespace vex::msg {
namespace {

constexpr int64_t kBlockGroups = 8;
constexpr int64_t kBlockBytes = 24;
// The encoder loads 16 bytes at offset 12.
constexpr int64_t kEncodeLoad = 28;


}  // namespace

// decode_base64_avx2 - 32 characters to 24 bytes per step.
__attribute__((target("avx2"))) int64_t decode_base64_avx2(const unsigned char* text, int64_t groups,
                                                           unsigned char* out, int64_t room) {
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  // Validity by nibbles: each row of the ASCII table (high nibble) has a
  // class bit; bad_low gives, for each low nibble, the classes in whose
  // rows it is not a Base64 character.  Rows 0, 1 and 8 to F hold none.
  // Row 2: "+" (B) and "/" (F); row 3: 0-9; rows 4 and 6: 1-F; rows 5
  // and 7: 0-A.
  const __m256i row_class = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10));
  const __m256i bad_low = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A));
  // What a row adds to a character to give its six bits; row 1 serves "/".
  const __m256i row_offset = _mm256_broadcastsi128_si256(_mm_setr_epi8(
      0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0));
  const __m256i pack_pairs = _mm256_set1_epi32(0x01400140);
  const __m256i pack_quads = _mm256_set1_epi32(0x00011000);
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                         2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  int64_t g = 0;
  for (; g + kBlockGroups <= groups && g * 3 + kBlockBytes <= room; g += kBlockGroups) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + g * 4));
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(c, 4), low_nibble);
    const __m256i lo = _mm256_and_si256(c, low_nibble);
    if (!_mm256_testz_si256(_mm256_shuffle_epi8(bad_low, lo), _mm256_shuffle_epi8(row_class, hi))) break;
    // "/" shares its row with "+" but not its offset: it takes row 1's.
    const __m256i row = _mm256_add_epi8(hi, _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/')));
    const __m256i offset = _mm256_shuffle_epi8(row_offset, row);
    const __m256i bits = _mm256_add_epi8(c, offset);
    // a*64+b and c*64+d in 16 bits, then (a,b)*4096+(c,d) in 32 bits.
    const __m256i pairs = _mm256_maddubs_epi16(bits, pack_pairs);
    const __m256i quads = _mm256_madd_epi16(pairs, pack_quads);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, order), join);
    // Exactly 24 bytes: what lies after the output stays as it was.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * 3), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + g * 3 + 16), _mm256_extracti128_si256(bytes, 1));
  }
  return g;
}

// encode_base64_avx2 - 24 bytes to 32 characters per step.
__attribute__((target("avx2"))) int64_t encode_base64_avx2(const unsigned char* in, int64_t length, int64_t groups,
                                                           char* out) {
  // Each 32-bit lane gets bytes 1,0,2,1 of its group: the four indices then
  // sit in known bit ranges of its two 16-bit halves.
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  int64_t g = 0;
  for (; g + kBlockGroups <= groups && g * 3 + kEncodeLoad <= length; g += kBlockGroups) {
    const unsigned char* p = in + g * 3;
    const __m256i raw = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kBlockBytes / 2)), 1);
    const __m256i w = _mm256_shuffle_epi8(raw, spread);
    // First and third index to the low bits of each half, second and
    // fourth to the high byte.
    const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(w, _mm256_set1_epi32(0x0FC0FC00)),
                                          _mm256_set1_epi32(0x04000040));
    const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(w, _mm256_set1_epi32(0x003F03F0)),
                                          _mm256_set1_epi32(0x01000010));
    const __m256i index = _mm256_or_si256(ac, bd);
    // Offsets by range: A-Z, a-z, 0-9, "+", "/".
    __m256i offset = _mm256_set1_epi8('A');
    offset = _mm256_add_epi8(offset, _mm256_and_si256(_mm256_cmpgt_epi8(index, _mm256_set1_epi8(25)),
                                                      _mm256_set1_epi8('a' - 26 - 'A')));
    offset = _mm256_add_epi8(offset, _mm256_and_si256(_mm256_cmpgt_epi8(index, _mm256_set1_epi8(51)),
                                                      _mm256_set1_epi8(('0' - 52) - ('a' - 26))));
    offset = _mm256_add_epi8(offset, _mm256_and_si256(_mm256_cmpgt_epi8(index, _mm256_set1_epi8(61)),
                                                      _mm256_set1_epi8(('+' - 62) - ('0' - 52))));
    offset = _mm256_add_epi8(offset, _mm256_and_si256(_mm256_cmpgt_epi8(index, _mm256_set1_epi8(62)),
                                                      _mm256_set1_epi8(('/' - 63) - ('+' - 62))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g * 4), _mm256_add_epi8(index, offset));
  }
  return g;
}

}  // namespace vex::msg
