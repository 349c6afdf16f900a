// wildcard_paths_fuzz.cpp - the wildcard fast path against the full matcher
// (the path VEX_SCALAR=1 keeps): every pattern and text, with and without
// case, must get the same answer from both.
//
// Input: the pattern, a NUL, the text.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "text/simd.h"
#include "vex/text.h"

namespace {

using vex::text::SimdLevel;

// Answer - WildCardMatchEx on one path, without the out-pointers (with them
// every call takes the full matcher)
int Answer(SimdLevel level, const std::string &text, const std::string &pattern, int ignore_case) {
  vex::text::force_simd_level(level);
  return WildCardMatchEx(text.c_str(), pattern.c_str(), ignore_case, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const auto parts = vex::fuzz::Split(std::string_view(reinterpret_cast<const char *>(data), size), 2);
  const std::string &pattern = parts[0];
  // The text up to its first NUL, as the matcher reads it.
  const std::string text = parts[1].c_str();
  for (int ignore_case = 0; ignore_case < 2; ++ignore_case) {
    const int full = Answer(SimdLevel::kScalar, text, pattern, ignore_case);
    if (Answer(vex::text::supported_simd_level(), text, pattern, ignore_case) != full) __builtin_trap();
  }
  vex::text::force_simd_level(vex::text::supported_simd_level());
  return 0;
}
