// globals.cpp - module-wide values of the extension frame.
#include "vex/ext.h"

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

// BrenteqVersion - the suite's interface generation, for other programs
VEX_API int32_t BrenteqVersion = 3;
// Description - what the module calls itself in its version record
VEX_API const char *Description = "Kelm List Manager";
// Copyright - the notice line of the version record
VEX_API const char *Copyright = "Copyright (c) Tessaryn. All rights reserved.";

}  // extern "C"
