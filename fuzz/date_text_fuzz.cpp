// date_text_fuzz.cpp - the date normaliser and the typed date values on
// texts made of the input: ConvertToMMLDate into buffers of several sizes,
// IsValidMMLDate, and the text read as a date value, normalised, printed,
// written as an RFC date and counted against another.
//
// Input: a selector byte, then the date text (at most kMaxText bytes).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/dates.h"

namespace {

// Longer texts than the normaliser reads, to cover its cut.
constexpr size_t kMaxText = 2 * kMMLDateInput;

// Terminated - a NUL within the buffer
void Terminated(const std::vector<char> &out) {
  if (std::memchr(out.data(), '\0', out.size()) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const std::string text(reader.Rest().substr(0, kMaxText));

  for (int out_size : {1, static_cast<int>(selector % 48) + 1, 2048}) {
    std::vector<char> out(static_cast<size_t>(out_size), 'x');
    ConvertToMMLDate(out.data(), text.c_str(), out_size);
    Terminated(out);
  }
  char normal[2048];
  ConvertToMMLDate(normal, text.c_str(), sizeof normal);
  if (IsValidMMLDate(text.c_str())) {
    // A canonical text is a fixed point of the normaliser.
    char again[2048];
    ConvertToMMLDate(again, normal, sizeof again);
    if (std::strcmp(again, normal) != 0 || !IsValidMMLDate(normal)) __builtin_trap();
  }

  Var value;
  VarCreate(&value, "fuzz", kVarText, text.c_str());
  VarMakeDate(&value);
  Var corrected = value;
  VarCorrectDate(&corrected);
  const DateValue &d = corrected.Value.Date;
  if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31 || d.Hour < 0 || d.Hour > 23 || d.Minute < 0 ||
      d.Minute > 59 || d.Second < 0 || d.Second > 59) {
    __builtin_trap();
  }
  std::vector<char> printed(static_cast<size_t>(selector % 32) + 1, 'x');
  VarPrint(&value, printed.data(), static_cast<int>(printed.size()));
  Terminated(printed);
  std::vector<char> rfc(static_cast<size_t>(selector % 64) + 1, 'x');
  VarDateToRFCTime(&value, rfc.data(), static_cast<int>(rfc.size()));
  Terminated(rfc);
  int32_t seconds = 0;
  VarDiff(&value, &corrected, &seconds);
  VarCompare(&value, &corrected);
  VarCheckDateTimeExpired(text.c_str());
  return 0;
}
