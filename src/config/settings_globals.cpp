// settings_globals.cpp - globals derived from the service settings.
#include "vex/config.h"

extern "C" {
VEX_API int ShowRealHost = 2;
VEX_API int EnforceRFC822Header = 6;
VEX_API char TimeZoneName[kTimeZoneNameSize] = "GMT+0000BST";
VEX_API int MaxThreads = 0;
}
