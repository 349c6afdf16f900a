// globals.cpp - module-wide values set up when the module initialises.
#include "vex/core.h"

extern "C" {

// CorvaneBaseDir - base directory as read from the registry
VEX_API char CorvaneBaseDir[256];
// BaseDir - the copy the rest of the library reads
VEX_API char BaseDir[256];
// hGetMessageNumber - serialises counters and temporary names
VEX_API HANDLE hGetMessageNumber;
// UpdateRegistrySection - settings load, registry updates, the domain table
VEX_API CRITICAL_SECTION UpdateRegistrySection;
// VarCriticalSection - user variable updates
VEX_API CRITICAL_SECTION VarCriticalSection;

}  // extern "C"
