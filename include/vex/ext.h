/*
 * vex/ext.h - the extension frame: module-wide values set up when the module
 * initialises.
 */
#ifndef VEX_EXT_H
#define VEX_EXT_H

#include "vex/export.h"
#include "vorrel/sync.h"
#include "vorrel/types.h"

VEX_BEGIN_DECLS

/* The server's base directory from the registry, ending in "/" when not empty. */
VEX_API extern char CorvaneBaseDir[256];
/* Copy of CorvaneBaseDir, made when the registry key could be opened. */
VEX_API extern char BaseDir[256];
/*
 * The named mutex "GetMessageNumber" that serialises the registry counters
 * and temporary names across threads and processes.  Null until the module
 * creates it; GetNextNumber creates it on first use when it is still null.
 */
VEX_API extern HANDLE hGetMessageNumber;
/*
 * Serialises the settings load, registry updates and every read of the
 * domain table.  Initialised once, when the module initialises or when the
 * library first needs it, whichever comes first.
 */
VEX_API extern CRITICAL_SECTION UpdateRegistrySection;
/* Serialises updates of user variables. */
VEX_API extern CRITICAL_SECTION VarCriticalSection;

VEX_END_DECLS

#endif /* VEX_EXT_H */
