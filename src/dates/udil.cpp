// udil.cpp - unique identifiers for Message-Id lines.

#include <atomic>
#include <cstdint>

#include "dates/dates_internal.h"
#include "vex/dates.h"
#include "vorrel/systime.h"

namespace vex::dates {
namespace {

constexpr uint32_t kCounterModulus = 100000;

// Identifiers made in the same millisecond differ by this count.
std::atomic<uint32_t> udil_counter{0};

}  // namespace

// format_udil - hour, minute, second, millisecond and counter as digits
void format_udil(const SYSTEMTIME &utc, uint32_t counter, char *out, int size) {
  Appender text(out, size);
  text.format("%02d%02d%02d%03d%05u", utc.wHour % 100, utc.wMinute % 100, utc.wSecond % 100,
              utc.wMilliseconds % 1000, counter % kCounterModulus);
}

}  // namespace vex::dates

// CreateUDIL - a unique identifier of fourteen digits
char *CreateUDIL(char *Out, int OutSize) {
  using namespace vex::dates;
  const uint32_t counter = udil_counter.fetch_add(1, std::memory_order_relaxed) + 1;
  SYSTEMTIME now;
  GetSystemTime(&now);
  format_udil(now, counter, Out, OutSize);
  return Out;
}
