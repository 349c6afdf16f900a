// parse_line_fuzz.cpp - ParseLine and ParseLineRo with every flag
// combination and a slot count from the input; every field must lie inside
// the line.
//
// Input: a selector byte (flags, slots), the separators, a NUL, the line.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/text.h"

namespace {
constexpr int kMaxSlots = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const auto parts = vex::fuzz::Split(reader.Rest(), 2);
  const char *separators = parts[0].empty() ? " ,\t" : parts[0].c_str();
  const int slots = selector % kMaxSlots + 1;

  for (int flags = 0; flags < 8; ++flags) {
    std::string line = parts[1];
    const char *begin = line.c_str();
    const char *end = begin + std::strlen(begin);

    std::vector<const char *> starts(static_cast<size_t>(slots));
    std::vector<int> lengths(static_cast<size_t>(slots));
    int count = slots;
    ParseLineRo(begin, starts.data(), lengths.data(), &count, separators, flags);
    if (count < 0 || count > slots) __builtin_trap();
    for (int i = 0; i < slots; ++i) {
      if (starts[i] < begin || lengths[i] < 0 || starts[i] + lengths[i] > end) __builtin_trap();
    }

    std::vector<char *> fields(static_cast<size_t>(slots));
    count = slots;
    ParseLine(line.data(), fields.data(), &count, separators, flags);
    if (count < 0 || count > slots) __builtin_trap();
    for (int i = 0; i < slots; ++i) {
      if (fields[i] < line.data() || fields[i] > end) __builtin_trap();
      (void)std::strlen(fields[i]);
    }
  }
  int zero = 0;
  std::string line = parts[1];
  char *field = nullptr;
  ParseLine(line.data(), &field, &zero, separators, selector & 7);
  return 0;
}
