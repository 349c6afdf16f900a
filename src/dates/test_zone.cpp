// test_zone.cpp - run a test in a chosen local zone and configured zone text.

#include "dates/test_zone.h"

#include <cstdlib>
#include <ctime>

#include "vex/config.h"
#include "vex/text.h"

namespace vex::dates::testing {

// ScopedZone - switch TZ and the zone text
ScopedZone::ScopedZone(const char *tz, const char *zone_text) {
  const char *old = getenv("TZ");
  had_tz_ = old != nullptr;
  if (had_tz_) old_tz_ = old;
  old_zone_text_ = TimeZoneName;
  setenv("TZ", tz, 1);
  tzset();
  Strcpy(TimeZoneName, zone_text, kTimeZoneNameSize);
}

// ~ScopedZone - put both back
ScopedZone::~ScopedZone() {
  if (had_tz_) {
    setenv("TZ", old_tz_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  Strcpy(TimeZoneName, old_zone_text_.c_str(), kTimeZoneNameSize);
}

}  // namespace vex::dates::testing
