/*
 * vex/core.h - the ground every family of the library stands on: the
 * module-wide values set up when the module initialises, the logged
 * critical sections, the diagnostic hook, and the registry key and mutex
 * names that several families share.
 */
#ifndef VEX_CORE_H
#define VEX_CORE_H

#include <stdint.h>

#include "vex/export.h"
#include "vorrel/sync.h"
#include "vorrel/types.h"

/* Registry keys under HKEY_LOCAL_MACHINE: the server's parameters (BaseDir,
 * ...), the private values (plug-in choice, counters of temporary names). */
#define VEX_PARAMETERS_KEY "SOFTWARE\\Tessaryn\\Mail\\Parameters"
#define VEX_PRIVATE_KEY "SOFTWARE\\Tessaryn\\Mail\\Private"
/* The named mutex that serialises the registry counters and temporary names. */
#define VEX_MESSAGE_NUMBER_MUTEX "GetMessageNumber"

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


/* ---- Logged critical sections and the diagnostic hook ------------------- */

/*
 * A re-entrant platform critical section that also records who holds it.
 * Owner is a caller-chosen identity (0 when free) and Count how many times
 * that owner holds the section.  Count and Owner are written only by the
 * thread that holds Section.  The storage must not be copied or moved while
 * initialised.
 */
typedef struct LogCriticalSection {
  CRITICAL_SECTION Section;
  int32_t Count;
  uint32_t Owner;
} LogCriticalSection;

/* Initialises the platform section and clears Count and Owner.  A null Section is ignored. */
VEX_API void LogInitializeCriticalSection(LogCriticalSection *Section);
/* Deletes the platform section (it must not be held) and clears Count and Owner.  Null is ignored. */
VEX_API void LogDeleteCriticalSection(LogCriticalSection *Section);
/*
 * Enters the platform section (blocking), then records Owner and adds 1 to
 * Count.  A and B are ignored.  Returns 1; a null Section enters nothing.
 */
VEX_API int LogEnterCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section);
/*
 * When Owner is the recorded owner and Count is above 0, takes 1 from Count
 * (clearing Owner when it reaches 0).  Then leaves the platform section once,
 * whoever calls.  A and B are ignored; a null Section does nothing.
 */
VEX_API void LogLeaveCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section);
/*
 * When Owner is the recorded owner and Count is at least 1, leaves the
 * platform section Count times.  Count and Owner stay as they are.
 */
VEX_API void LogFreeCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section);
/*
 * Tries to enter without blocking: on success calls LogLeaveCriticalSection
 * (which gives back the hold just taken, and one counted level when Owner is
 * the recorded owner); otherwise calls it only when Owner is the recorded owner.
 */
VEX_API void LogAbandonCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section);

/*
 * The shared record callers hand to LogMes.  This module records nothing;
 * the record exists so that every caller of the suite passes the same
 * argument.
 */
typedef struct LogRecord {
  int32_t Reserved;
} LogRecord;

/* The log record every part of the library passes to LogMes. */
VEX_API extern LogRecord LogInfo;

/*
 * The library's diagnostic hook: Level (2), a category Mask (such as 0x81)
 * and a printf-style Format with its arguments.  In this module it records
 * nothing and returns at once; the format is still checked at compile time.
 */
VEX_API void LogMes(LogRecord *Log, int Level, uint32_t Mask, const char *Format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

VEX_END_DECLS

#endif /* VEX_CORE_H */
