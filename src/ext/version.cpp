// version.cpp - the values of the module's version record.
#include "vex/ext.h"

extern "C" {

// BrenteqVersion - the suite's interface generation, for other programs
VEX_API int32_t BrenteqVersion = 3;
// Description - what the module calls itself in its version record
VEX_API const char *Description = "Kelm List Manager";
// Copyright - the notice line of the version record
VEX_API const char *Copyright = "Copyright (c) Tessaryn. All rights reserved.";

}  // extern "C"
