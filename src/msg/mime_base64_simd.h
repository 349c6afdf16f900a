// mime_base64_simd.h - the AVX2 forms of the standard-alphabet Base64 coders.
//
// Each codes whole groups from the start of its input and returns how many
// it coded; the scalar coder does the rest, so the results are the same
// byte for byte.  Call them only when the processor has AVX2.
#pragma once

#include <cstdint>

namespace vex::msg {

// Decode up to groups groups of four characters of the standard alphabet,
// stopping before the first block of eight groups that holds any other
// byte.  Writes just the three bytes of each group, never past out + room.
int64_t decode_base64_avx2(const unsigned char* text, int64_t groups, unsigned char* out, int64_t room);

// Encode up to groups groups of three bytes of in (which holds length
// bytes) into four characters each; reads never past in + length.
int64_t encode_base64_avx2(const unsigned char* in, int64_t length, int64_t groups, char* out);

}  // namespace vex::msg
