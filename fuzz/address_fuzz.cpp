// address_fuzz.cpp - address splitting and the address word of a text:
// InterpretAddress, SkipPhrase, GetNameFromString and IsValidEmailAddress.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/addr.h"
#include "vex/codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);

  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  InterpretAddress(text.c_str(), user, domain);
  InterpretAddress(text.c_str(), user, nullptr);
  InterpretAddress(text.c_str(), nullptr, domain);

  int flag = 0;
  for (int stop_at_space = 0; stop_at_space < 2; ++stop_at_space) {
    const char *rest = SkipPhrase(text.c_str(), stop_at_space, &flag);
    // The result points into the text, at or before its NUL.
    if (rest < text.c_str() || rest > text.c_str() + std::strlen(text.c_str())) __builtin_trap();
  }

  // Small and exact buffers show a copy that ignores the size given.
  for (int out_size : {1, 2, 16, static_cast<int>(kAddressPartSize)}) {
    char *out = new char[out_size]();
    GetNameFromString(text.c_str(), out, out_size);
    if (std::strlen(out) >= static_cast<size_t>(out_size)) __builtin_trap();
    delete[] out;
  }

  IsValidEmailAddress(text.c_str());
  return 0;
}
