/*
 * vex/config.h - registry values and service-wide settings.
 *
 * The Reg... family reads and writes typed values of the platform registry
 * under one convention: each typed operation comes in two forms, one on a
 * key the caller opened and one on a key path under HKEY_LOCAL_MACHINE that
 * the operation opens (readers) or creates (writers) and closes itself.
 *
 * Results: 0 success, otherwise one of VexRegResult.  A reader that fails
 * leaves its output untouched.  Value names are compared without regard to
 * case, as the registry does.  Nothing here locks: callers that update
 * several values as one change hold UpdateRegistrySection around them.
 */
#ifndef VEX_CONFIG_H
#define VEX_CONFIG_H

#include <stdint.h>

#include "vex/export.h"
#include "vorrel/registry.h"

/* Result codes of the Reg... family, as every caller of the suite expects them. */
enum VexRegResult {
  /* Value absent, of another type, too long for the buffer, or key not openable. */
  kRegNoValue = -36,
  /* A delete failed, or the key to delete from did not open. */
  kRegDeleteFailed = 7,
  /* A directory named by a value could not be created. */
  kRegNoDirectory = 37,
  /* A write failed. */
  kRegWriteFailed = 38
};

enum VexRegSize {
  /* Scratch buffer of the string readers: longer values read as absent. */
  kRegStringScratch = 10240,
  /* Buffer of the directory reader: values of this size or more read as absent. */
  kRegDirScratch = 256,
  /* Value and subkey names met while deleting. */
  kRegNameSize = 256
};

VEX_BEGIN_DECLS

/* ---- Operations on an open key ---- */

/*
 * Reads the REG_SZ value Name of Key into Out (OutSize bytes).  kRegNoValue
 * when the value is absent, not REG_SZ, longer than kRegStringScratch, or its
 * stored size (terminator included) is not less than OutSize: a value is
 * refused, never cut.
 */
VEX_API int RegGetStr(HKEY Key, const char *Name, char *Out, int OutSize);

/* As RegGetStr for a REG_EXPAND_SZ value; variables are not expanded. */
VEX_API int RegGetExpStr(HKEY Key, const char *Name, char *Out, int OutSize);

/*
 * Reads the REG_SZ value Name as a directory: kRegNoValue when the value is
 * absent, not REG_SZ, kRegDirScratch bytes or longer, or its stored size is
 * not less than OutSize (Out untouched).  Otherwise Out receives the path
 * (cut to OutSize - 2 characters so the separator fits) with exactly one
 * trailing "/", and the directory is created.  Returns 0 when the directory
 * was created or already existed, kRegNoDirectory otherwise (Out still filled).
 */
VEX_API int RegGetDir(HKEY Key, const char *Name, char *Out, int OutSize);

/* Reads the REG_DWORD value Name into *Value; kRegNoValue unless REG_DWORD. */
VEX_API int RegGetInt(HKEY Key, const char *Name, int32_t *Value);

/* Reads the REG_DWORD value Name into *Value; kRegNoValue unless REG_DWORD. */
VEX_API int RegGetLong(HKEY Key, const char *Name, uint32_t *Value);

/*
 * Reads the REG_BINARY value Name of at most 8 bytes into *Value (low word
 * first).  A shorter value fills the low bytes; the rest reads as 0.
 * kRegNoValue unless REG_BINARY of at most 8 bytes.
 */
VEX_API int RegGetInt64(HKEY Key, const char *Name, int64_t *Value);

/*
 * Reads the REG_MULTI_SZ value Name (null or empty Name: "no_name") into Out:
 * a run of NUL-terminated strings ended by an empty one.  kRegNoValue unless
 * REG_MULTI_SZ, at most kRegStringScratch bytes and shorter than OutSize.
 * Out[OutSize - 1] is always set to NUL.
 */
VEX_API int RegGetMultiStr(HKEY Key, const char *Name, char *Out, int OutSize);

/* Stores Text with its terminator as REG_SZ; kRegWriteFailed on failure. */
VEX_API int RegSetStr(HKEY Key, const char *Name, const char *Text);

/* Stores Text with its terminator as REG_EXPAND_SZ; kRegWriteFailed on failure. */
VEX_API int RegSetExpStr(HKEY Key, const char *Name, const char *Text);

/* Stores Value as REG_DWORD; kRegWriteFailed on failure. */
VEX_API int RegSetInt(HKEY Key, const char *Name, int32_t Value);

/* Stores Value as REG_DWORD; kRegWriteFailed on failure. */
VEX_API int RegSetLong(HKEY Key, const char *Name, uint32_t Value);

/* Stores Low then High as an 8-byte REG_BINARY value; kRegWriteFailed on failure. */
VEX_API int RegSetInt64(HKEY Key, const char *Name, uint32_t Low, uint32_t High);

/*
 * Stores the string list List (NUL-terminated strings ended by an empty one)
 * as REG_MULTI_SZ under Name (null or empty: "no_name").  The strings are
 * taken up to MaxLength bytes in all (terminators counted; a negative
 * MaxLength counts as 0), and one closing NUL is added: an empty list stores
 * a single NUL.  List is never read past its first MaxLength + 1 bytes.
 * kRegWriteFailed on failure, kOutOfMemory when no scratch copy can be had.
 */
VEX_API int RegSetMultiStr(HKEY Key, const char *Name, const char *List, int MaxLength);

/* Deletes the value Name; kRegDeleteFailed on failure. */
VEX_API int RegDelVal(HKEY Key, const char *Name);

/* Deletes every value of Key whose type is Type (0: every value).  Returns 0. */
VEX_API int RegDelValues(HKEY Key, uint32_t Type);

/* ---- Operations on a key path under HKEY_LOCAL_MACHINE ---- */
/* Readers: kRegNoValue when the key does not open. */

VEX_API int RegGetString(const char *Path, const char *Name, char *Out, int OutSize);
VEX_API int RegGetExpString(const char *Path, const char *Name, char *Out, int OutSize);
VEX_API int RegGetDirectory(const char *Path, const char *Name, char *Out, int OutSize);
VEX_API int RegGetInteger(const char *Path, const char *Name, int32_t *Value);
VEX_API int RegGetLongInteger(const char *Path, const char *Name, uint32_t *Value);
VEX_API int RegGetInteger64(const char *Path, const char *Name, int64_t *Value);
VEX_API int RegGetMultiString(const char *Path, const char *Name, char *Out, int OutSize);

/* Writers create the key when missing: kRegNoValue when it cannot be created... */
VEX_API int RegSetString(const char *Path, const char *Name, const char *Text);
VEX_API int RegSetExpString(const char *Path, const char *Name, const char *Text);
VEX_API int RegSetMultiString(const char *Path, const char *Name, const char *List, int MaxLength);
VEX_API int RegSetLongInteger(const char *Path, const char *Name, uint32_t Value);
VEX_API int RegSetInteger64(const char *Path, const char *Name, uint32_t Low, uint32_t High);
/* ...except RegSetInteger, which then returns 0, as its callers expect. */
VEX_API int RegSetInteger(const char *Path, const char *Name, int32_t Value);

/*
 * Delete the value Name under Path (the key is created when missing); 0 when
 * the key cannot be created, else the result of RegDelVal.  One operation
 * under two names.
 */
VEX_API int RegDelString(const char *Path, const char *Name);
VEX_API int RegDelInteger(const char *Path, const char *Name);

/* ---- Deleting under a root key ---- */

/* Deletes every value of the subkey Path of Root: kRegDeleteFailed when it does not open, else 0. */
VEX_API int RegDelKeyValues(HKEY Root, const char *Path);

/*
 * Deletes the subkey Path of Root with everything under it:
 * kRegDeleteFailed when it does not open, else 0.  A subkey that cannot be
 * removed is left in place (with its parents) and the walk goes on.
 */
VEX_API int RegDelSubKeys(HKEY Root, const char *Path);

/* ---- Service settings: values derived by the settings load ---- */

enum VexSettingsSize { kTimeZoneNameSize = 1024, kServiceDirSize = 256 };

/*
 * Copies of the settings of the same names, read by the message library.
 * Until the settings are loaded they hold the settings' defaults (2, 6 and
 * "GMT+0000BST"), so the library behaves as on a server with no settings.
 */
VEX_API extern int ShowRealHost;
VEX_API extern int EnforceRFC822Header;
/* Zone text: standard name, sign, HHMM, daylight name. */
VEX_API extern char TimeZoneName[kTimeZoneNameSize];
/* The thread count setting after the load's bounds; 0 until loaded. */
VEX_API extern int MaxThreads;

VEX_END_DECLS

#endif /* VEX_CONFIG_H */
