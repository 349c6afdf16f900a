// timezone.h - the local zone's description at a given instant.
#pragma once

#include <ctime>

#include "vorrel/systime.h"

namespace vorrel::systime {

// Fills info for the process's zone as it stands at now (rules from now's
// year) and returns the TIME_ZONE_ID_ value GetTimeZoneInformation gives.
// The zone must already be loaded (tzset).
DWORD describe_zone(time_t now, TIME_ZONE_INFORMATION* info);

}  // namespace vorrel::systime
