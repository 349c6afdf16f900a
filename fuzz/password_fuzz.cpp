// password_fuzz.cpp - a clear text against a stored password of any form,
// and the reversible coders on both.  Stored values come from account
// stores other programs write; every form, malformed ones included, must
// check and decode within its buffers.  A value encoded and decoded again
// must give back what the encoder kept.
//
// Input: the clear text, a NUL, the stored value.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/passwords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const auto parts = vex::fuzz::Split(std::string_view(reinterpret_cast<const char *>(data), size), 2);
  const char *clear = parts[0].c_str();
  const char *stored = parts[1].c_str();
  const int result = CheckPassword(clear, stored);
  if (result != 0 && result != kPasswordMismatch) __builtin_trap();
  // DecryptPassword copies a value it does not decode whole.
  std::vector<char> decoded(std::strlen(stored) + kPasswordDecodedSize);
  DecryptPassword(stored, decoded.data());
  for (int foreign = 0; foreign < 2; ++foreign) {
    char encoded[kPasswordEncodedSize];
    EncryptForeignOrLocalPassword(clear, encoded, foreign);
    if (std::strlen(encoded) >= kPasswordEncodedSize) __builtin_trap();
    char back[kPasswordDecodedSize];
    DecryptPassword(encoded, back);
    // The foreign form keeps every byte up to the first NUL it packed.
    std::string kept(clear[0] == '-' ? clear + 1 : clear);
    kept = kept.substr(0, kPasswordClearMax);
    if (foreign && kept != back) __builtin_trap();
  }
  return 0;
}
