// logmes.cpp - the library's diagnostic hook.  Events meant for the
// administrator go to the host's event log instead; these lines are for a
// developer's build and are dropped here.
#include "vex/core.h"

extern "C" {

// LogInfo - the record every caller passes to LogMes
VEX_API LogRecord LogInfo;

// LogMes - diagnostic line; recorded nowhere in this module
VEX_API void LogMes(LogRecord *Log, int Level, uint32_t Mask, const char *Format, ...) {
  (void)Log;
  (void)Level;
  (void)Mask;
  (void)Format;
}

}  // extern "C"
