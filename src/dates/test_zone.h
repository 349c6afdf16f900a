// test_zone.h - run a test in a chosen local zone and configured zone text.
#pragma once

#include <string>

namespace vex::dates::testing {

// Sets TZ and TimeZoneName for its lifetime, then puts both back.
class ScopedZone {
 public:
  ScopedZone(const char *tz, const char *zone_text);
  ~ScopedZone();
  ScopedZone(const ScopedZone &) = delete;
  ScopedZone &operator=(const ScopedZone &) = delete;

 private:
  bool had_tz_;
  std::string old_tz_;
  std::string old_zone_text_;
};

}  // namespace vex::dates::testing
