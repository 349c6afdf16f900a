// wildcard_fuzz.cpp - WildCardMatchEx with pattern and text both from the
// input, with and without case, and WildCardExists.  A match's positions
// must point into the text.
//
// Input: the pattern, a NUL, the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const auto parts = vex::fuzz::Split(std::string_view(reinterpret_cast<const char *>(data), size), 2);
  const char *pattern = parts[0].c_str();
  const char *text = parts[1].c_str();
  const char *text_end = text + std::strlen(text);
  for (int ignore_case = 0; ignore_case < 2; ++ignore_case) {
    const char *first = nullptr;
    const char *star = nullptr;
    if (WildCardMatchEx(text, pattern, ignore_case, &first, &star) == 1) {
      if (first != nullptr && (first < text || first > text_end)) __builtin_trap();
      if (star != nullptr && (star < text || star > text_end)) __builtin_trap();
    }
  }
  WildCardMatch(text, pattern);
  WildCardExists(pattern);
  return 0;
}
