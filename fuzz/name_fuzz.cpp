// name_fuzz.cpp - display names: InterpretName and InterpretNameEx, with
// and without the comment, into exact-size buffers.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/addr.h"

// Feeds the input, as a text ending at its first NUL, to InterpretName and to InterpretNameEx
// without and with the comment, each writing into one zero-filled buffer of 1, 8, 64 or 512 bytes.
// After every call the result must end inside that size, or the run traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (int out_size : {1, 8, 64, 512}) {
    char *out = new char[out_size]();
    InterpretName(text.c_str(), out, out_size);
    if (std::strlen(out) >= static_cast<size_t>(out_size)) __builtin_trap();
    for (int with_comment = 0; with_comment < 2; ++with_comment) {
      InterpretNameEx(text.c_str(), out, out_size, with_comment);
      if (std::strlen(out) >= static_cast<size_t>(out_size)) __builtin_trap();
    }
    delete[] out;
  }
  return 0;
}
