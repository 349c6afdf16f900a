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

/* ---- Logged critical sections and the diagnostic hook ------------------- */

#include <stdint.h>

VEX_BEGIN_DECLS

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

/* ---- Module identity and the entry points the host calls ---------------- */

#include <stddef.h>

#include "vex/host.h"

/* The message context of vex/msg.h (which includes this header). */
struct MGContext;

enum ExtensionVersionValue {
  /* Product version 19.05.4233 packed as major*1000000 + minor*10000 + build. */
  kExtensionVersion = 19054233,
  kExtensionSecondWord = 4,
  kExtensionThirdWord = 0,
  /* Each text of the version record, terminator included. */
  kExtensionTextSize = 1024,
  /* The whole record as the host allocates it. */
  kExtensionRecordSize = 2060
};

enum HelpTextSize {
  /* Lines of the help reply; HelpText holds one more slot, a null pointer. */
  kHelpTextLines = 23,
  kHelpTextSlots = 24
};

/* Event codes the list manager logs through the host (level 2). */
enum ListManagerEvent {
  kEventAddListExists = 3344,         /* "addlist - list %s@%s already exists" */
  kEventCreateMemberFile = 3345,      /* "CreateFile %s (%d)" */
  kEventOpenMemberFile = 3346,        /* "OpenFile %s (%d)" */
  kEventCloseMemberFile = 3347,       /* "CloseFile %s (%d)" */
  kEventAddListFailed = 3348,         /* "addlist - failed to add %s@%s (%d)" */
  kEventAddListDomainType = 3349,     /* "addlist - invalid domain type %s@%s" */
  kEventAddListCreated = 3350,        /* "ListManager addlist %s@%s" */
  kEventAddListInvalidName = 3351,    /* "addlist - invalid list name %s@%s" */
  kEventNoCommand = 3389,             /* "ListManager %s%s No command" */
  kEventMallocFailed = 3437,          /* "ListManager Malloc failed" */
  kEventNoPassword = 3558,            /* "ListManager no password %s" */
  kEventBadPassword = 3559            /* "ListManager bad password %s" */
};

VEX_BEGIN_DECLS

/*
 * The record GetExtensionVersion fills: three words and two texts, no gaps,
 * 2060 bytes in all; the host allocates it.
 */
typedef struct ExtensionVersion {
  uint32_t Version;                       /* 0: kExtensionVersion */
  uint32_t SecondWord;                    /* 4: kExtensionSecondWord */
  uint32_t ThirdWord;                     /* 8: kExtensionThirdWord */
  char Description[kExtensionTextSize];   /* 12: Description, cut to 1023 characters */
  char Notice[kExtensionTextSize];        /* 1036: Copyright, cut to 1023 characters */
} ExtensionVersion;

/* 3; exported for the suite's other programs, not read inside the module. */
VEX_API extern int32_t BrenteqVersion;
/* "Kelm List Manager": the module's description in its version record. */
VEX_API extern const char *Description;
/* The notice line of the version record. */
VEX_API extern const char *Copyright;
/* The help reply: kHelpTextLines lines (the last one empty), then a null pointer. */
VEX_API extern const char *HelpText[kHelpTextSlots];

/*
 * The module's one-time set-up; later calls do nothing.  Reads the base
 * directory (registry value "BaseDir" of the key
 * "SOFTWARE\Tessaryn\Mail\Parameters" under HKEY_LOCAL_MACHINE,
 * a "/" appended when missing) into CorvaneBaseDir and BaseDir, starts the
 * file layer, creates the module-wide locks and the "GetMessageNumber"
 * mutex, loads the user-manager plug-in, the service settings and the
 * validation library they name (LoadUserDLL, vex/udb.h), and records the
 * machine's name in Hostname.  When the host has left TempDir
 * empty and there is a base directory, TempDir becomes BaseDir "tmp/"
 * (created).  No step can fail the call.  Safe to call from several
 * threads.  Returns 1.
 */
VEX_API int Initialise(void);

/*
 * Load and unload notification.  Reason kDllProcessAttach runs Initialise;
 * kDllThreadAttach and kDllThreadDetach do nothing; kDllProcessDetach
 * releases the service settings, the validation library and the plug-in,
 * then deletes UpdateFileSection (when the file layer created it) and
 * UpdateRegistrySection and closes hGetMessageNumber (then null).  The
 * module is not initialised again afterwards: detach only before unloading.
 * Instance and Reserved are not read.  Returns 1.
 */
VEX_API int32_t DllMain(void *Instance, uint32_t Reason, void *Reserved);

/*
 * Runs Initialise and fills the caller's record (kExtensionRecordSize
 * bytes).  Returns 0, or kInvalidArgument for a null Record (nothing written).
 */
VEX_API int GetExtensionVersion(ExtensionVersion *Record);

/* Runs Initialise; nothing else is configurable.  Returns 0. */
VEX_API int ConfigureExtension(void);

/*
 * One message addressed to the list-manager account: runs Initialise, then
 * MessageToManager.  Returns its result, kModuleNotReady when the module
 * could not be initialised, or kInvalidArgument for a null Context.
 */
VEX_API int MailExtension(HostContext *Context);

/*
 * Answers one command message (the request file named by Context): finds
 * the sender's password line, echoes and carries out the command
 * ("addlist", checked through host service 9), and submits a report
 * "Message Processing Results." through host service 0 with the domain's
 * null account as envelope sender and Context's envelope sender as
 * recipient; the report file is deleted afterwards.  A request without a
 * command, or a multipart one, is answered with HelpText.  The host's
 * services are taken from the thread-local slot Context names, on the
 * calling thread.  Returns 0 once the request's header was read (whatever
 * the command's outcome), the header reader's code otherwise (no reply is
 * sent), or kInvalidArgument for a null Context.
 */
VEX_API int MessageToManager(HostContext *Context);

/*
 * The "addlist" command: reads its field lines from Request (positioned
 * after the "addlist" line) up to a "members" line, creates the list's
 * account through host service 3, stores its settings through service 5
 * and writes the member lines that follow into the list's "member.txt"
 * (path from service 11).  A list name or domain that does not form a valid
 * address, or that holds a slash, a backslash or "..", is refused before
 * anything is created.  Without a "members" line the list is created with no members.
 * Every outcome is a line written to Reply's open file and a host event.
 * ListManagerAddress is the list's owner when no "listowner" line is given.
 * Returns 0 (kInvalidArgument for a null argument).
 */
VEX_API int ListManagerAdd(const HostContext *Context, struct MGContext *Reply, const char *ListManagerAddress,
                           struct MGContext *Request);

/*
 * The value of a field line: skips as many characters of Line as FieldName
 * has (never past Line's end), then whitespace (space, tab, line feed,
 * vertical tab, form feed, carriage return), copies the rest into Out
 * (OutSize bytes, cut to fit) and removes trailing whitespace.  Returns Out; a null argument or an OutSize below 1
 * writes nothing.
 */
VEX_API char *GetFieldValue(const char *Line, const char *FieldName, char *Out, int OutSize);

VEX_END_DECLS

VEX_STATIC_ASSERT(offsetof(ExtensionVersion, SecondWord) == 4, "second word at 4");
VEX_STATIC_ASSERT(offsetof(ExtensionVersion, ThirdWord) == 8, "third word at 8");
VEX_STATIC_ASSERT(offsetof(ExtensionVersion, Description) == 12, "description at 12");
VEX_STATIC_ASSERT(offsetof(ExtensionVersion, Notice) == 1036, "notice at 1036");
VEX_STATIC_ASSERT(sizeof(ExtensionVersion) == kExtensionRecordSize, "2060 bytes, no tail padding");

#endif /* VEX_EXT_H */
