// exports.cpp - the exported C names of the plug-in's operations.
//
// Each export forwards to the hidden function of the same signature; nothing
// inside the plug-in calls an export, so the module's pointers of the same
// names are never reached from here.
#include "userstore/operations.h"

#define VEX_PLUGIN_EXPORT(Name, Parameters, Arguments) \
  extern "C" __attribute__((visibility("default"))) int Name Parameters { return vex::plugin::Name Arguments; }
VEX_PLUGIN_OPERATIONS(VEX_PLUGIN_EXPORT)
#undef VEX_PLUGIN_EXPORT
