// charset_fuzz.cpp - ConvertToMultibyte and ConvertToMultibyteBuffer
// between a few charsets (the input chooses the pair), and
// GetMultibyteCharacterLength walking the text.
//
// Input: a selector byte, then the text (NUL bytes included).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/charset.h"

namespace {

constexpr const char *kCharsets[] = {"utf-8",       "us-ascii",   "iso-8859-1", "iso-8859-2", "windows-1252",
                                     "windows-1251", "utf-7",     "koi8-r",     "shift_jis",  "no-such-set",
                                     ""};
constexpr size_t kCount = sizeof kCharsets / sizeof kCharsets[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const std::string text(reader.Rest());
  // The 11 names give two selector digits in base 11: selector 25 gives from = 25 % 11 = 3
  // ("iso-8859-2") and to = (25 / 11) % 11 = 2 ("iso-8859-1").
  const char *from = kCharsets[selector % kCount];
  const char *to = kCharsets[(selector / kCount) % kCount];

  char *result = nullptr;
  // Starting at -1 means an output the call never sets fails the checks below.
  int result_length = -1;
  int converted = -1;
  ConvertToMultibyte(from, text.data(), static_cast<int>(text.size()), to, &result, &result_length, &converted);
  // On success the result must be a non-null string no longer than the reported length; on any
  // other outcome all three outputs must read null, 0 and 0.
  if (converted == 1) {
    if (result == nullptr || result_length < 0 || std::strlen(result) > static_cast<size_t>(result_length)) {
      __builtin_trap();
    }
  } else if (result != nullptr || result_length != 0 || converted != 0) {
    __builtin_trap();
  }
  std::free(result);

  // The buffer is 1 to 32 bytes, e.g. 26 for selector 25, so most conversions must be cut yet
  // still NUL-terminated.
  std::vector<char> out(static_cast<size_t>(selector % 32 + 1));
  // Passing c_str() here converts only up to the text's first NUL, unlike the length-taking call
  // above.
  ConvertToMultibyteBuffer(from, text.c_str(), to, out.data(), static_cast<int>(out.size()), nullptr);
  if (std::memchr(out.data(), '\0', out.size()) == nullptr) __builtin_trap();

  // The character walk ends at the text's NUL.
  const char *end = text.c_str() + std::strlen(text.c_str());
  for (const char *p = text.c_str(); p < end;) {
    const int step = GetMultibyteCharacterLength(from, p);
    // A step below 1 would stall the walk and one past the end would read beyond the text.
    if (step < 1 || p + step > end) __builtin_trap();
    p += step;
  }
  return 0;
}
