// date_format_fuzz.cpp - DateTimeFormat with the format and the date both
// from the input (any field values, also out of range), with name arrays
// shorter than the tokens expect and output buffers of several sizes.
//
// Input: 24 bytes of date fields, a selector byte, then the format.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/dates.h"

namespace {

constexpr const char *kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char *kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char *kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", nullptr};
constexpr const char *kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char *kAmPm[] = {"am", "pm"};

// Word - four input bytes as a 32-bit number
int32_t Word(vex::fuzz::Reader &reader) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word = word << 8 | reader.Byte();
  return static_cast<int32_t>(word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  DateValue date;
  date.Day = Word(reader);
  date.Year = Word(reader);
  date.Month = Word(reader);
  date.Hour = Word(reader);
  date.Minute = Word(reader);
  date.Second = Word(reader);
  const uint8_t selector = reader.Byte();
  const std::string format(reader.Rest());
  // Counts shorter than the arrays: a token must not index past the count given.
  const int days = selector & 7;
  const int months = 12 - (selector >> 3 & 7);
  const int ampm = (selector >> 6) % 3;

  for (int out_size : {1, static_cast<int>(selector % 40) + 1, 4096}) {
    std::vector<char> out(static_cast<size_t>(out_size), 'x');
    DateTimeFormat(format.c_str(), &date, kShortDays, days, kLongDays, days, kShortMonths, months, kLongMonths,
                   months, kAmPm, ampm, out.data(), out_size);
    if (std::memchr(out.data(), '\0', out.size()) == nullptr) __builtin_trap();
  }
  return 0;
}
