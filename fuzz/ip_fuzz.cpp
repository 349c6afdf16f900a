// ip_fuzz.cpp - address texts and ranges: IsIPAddress, IsAddressInRange,
// IsAddressWildcard and CheckIPListLimit over specs and lists from the input.
//
// Input: four bytes of address, four of default limit, then the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  uint32_t address = 0;
  for (int i = 0; i < 4; ++i) address = address << 8 | reader.Byte();
  uint32_t limit = 0;
  for (int i = 0; i < 4; ++i) limit = limit << 8 | reader.Byte();
  const std::string text(reader.Rest());

  IsIPAddress(text.c_str());
  IsAddressInRange(address, text.c_str());
  IsAddressWildcard(text.c_str());
  IsBlank(text.c_str());
  CheckIPListLimit(address, static_cast<int>(limit), text.c_str());
  return 0;
}
