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

/* ---- Service settings ---- */

/*
 * The whole mail suite shares one set of service-wide settings, stored as
 * variables of the server's system account in the user manager.
 * SvcLoadGlobals loads them into four tables, one per kind of value; a
 * setting that is not stored takes its entry's default.  Other modules read
 * a setting through its entry's current value (each key keeps its position
 * in its table) or through the accessors below.  Readers take no lock.
 */

enum VexSettingsSize {
  kTimeZoneNameSize = 1024,
  kServiceDirSize = 256,
  /* Entries of each table, not counting the null-named entry that ends it. */
  kSvcUnsignedCount = 19,
  kSvcIntCount = 341,
  kSvcLongCount = 5,
  kSvcStringCount = 145
};

enum VexSettingsValue {
  /* Default of every service log mask (the keys ending in "Log"). */
  kServiceLogMaskDefault = 4114
};

/*
 * A numeric setting: five 32-bit words in this order - key, default, a
 * second default the load does not use, current value, reserved - except
 * that the key is a pointer, 64 bits wide on 64-bit systems (the entry is
 * then 24 bytes, the value at offset 16; 20 bytes and offset 12 on 32-bit
 * systems).  The table's last entry has a null Name.
 */
typedef struct SvcUnsignedEntry {
  const char *Name;
  uint32_t Default;
  uint32_t Default2;
  uint32_t Value;
  uint32_t Reserved;
} SvcUnsignedEntry;

typedef struct SvcIntEntry {
  const char *Name;
  int32_t Default;
  int32_t Default2;
  int32_t Value;
  int32_t Reserved;
} SvcIntEntry;

/* The long settings are signed 32-bit numbers, stored as the int ones. */
typedef SvcIntEntry SvcLongEntry;

/*
 * A text setting: six words in this order - key, default text (may be
 * null), a second default the load does not use, size in bytes of the value
 * buffer (terminator included), value (a heap buffer owned by the table,
 * null until the first load), reserved.  The pointers are 64 bits wide on
 * 64-bit systems, where the entry is 48 bytes with Value at offset 32 (4
 * bytes of padding after Size); 24 bytes and offset 16 on 32-bit systems.
 * The table's last entry has a null Name.
 */
typedef struct SvcStringEntry {
  const char *Name;
  const char *Default;
  const char *Default2;
  int32_t Size;
  char *Value;
  int32_t Reserved;
} SvcStringEntry;

/* Thread counts and database connections, unsigned. */
VEX_API extern SvcUnsignedEntry SvcGlobalUnsigned[kSvcUnsignedCount + 1];
/* Ports, limits, switches, time-outs and masks, signed. */
VEX_API extern SvcIntEntry SvcGlobalInts[kSvcIntCount + 1];
/* Sizes of logs, HTTP requests and messages, signed. */
VEX_API extern SvcLongEntry SvcGlobalLongs[kSvcLongCount + 1];
/* File names, texts, address lists and directories. */
VEX_API extern SvcStringEntry SvcGlobalStrings[kSvcStringCount + 1];

/*
 * Loads every setting from the variables of the server's system account,
 * holding UpdateRegistrySection throughout, then derives the values the
 * servers use: ports in network byte order, bounded thread counts, time-outs
 * in ticks, sizes in bytes, intervals in milliseconds, addresses, name
 * servers and directories of this machine where left empty, and the IMAP
 * namespaces.  It also sets ShowRealHost, EnforceRFC822Header, TimeZoneName
 * and MaxThreads.  A later call reloads every value, reusing each text
 * buffer that is large enough.
 * Returns 0; the user manager's code when the system account is not found
 * (nothing is loaded then); kOutOfMemory when a text buffer cannot be had
 * (the numeric tables and the earlier texts are loaded, the later texts and
 * all derived values are not).
 */
VEX_API int SvcLoadGlobals(void);

/*
 * Releases the text values: with Release non-zero every buffer is freed and
 * its entry's Value set to null and Size to 0; with Release 0 each text is
 * only emptied and the buffers kept.  Returns 0.
 */
VEX_API int SvcUnloadGlobals(int Release);

/*
 * Table accessors.  Each finds the entry whose key equals Key without regard
 * to case, walking Table up to its null-named entry, and returns 0 whether
 * or not the key exists (also for a null Table or Key, which find nothing).
 */

/* Stores the entry's current value through Out only when that value is
 * non-zero; Out is left alone otherwise (so it may carry the caller's own
 * default).  A null Out is allowed. */
VEX_API int GetIntValue(const SvcIntEntry *Table, const char *Key, int32_t *Out);
VEX_API int GetLongValue(const SvcLongEntry *Table, const char *Key, int32_t *Out);

/* Sets the entry's current value. */
VEX_API int SetIntValue(SvcIntEntry *Table, const char *Key, int32_t Value);
VEX_API int SetLongValue(SvcLongEntry *Table, const char *Key, int32_t Value);

/*
 * Copies the entry's current text into Out (OutSize bytes, always
 * terminated when OutSize > 0; a longer text is cut) when the entry has a
 * buffer; Out is left alone when it has none or the key is not found.
 */
VEX_API int GetStringValue(const SvcStringEntry *Table, const char *Key, char *Out, int OutSize);

/*
 * Sets the entry's current text to Text (null reads as empty): copied over
 * the current text when it is no longer than that text, otherwise into a new
 * buffer of its length plus 1 that replaces (and frees) the old one, Size
 * recording the new buffer's size.  Returns kOutOfMemory when that
 * allocation fails (the entry is then unchanged), else 0.  Not safe against
 * a concurrent reader of the same entry: callers change settings while the
 * servers are quiet, or under UpdateRegistrySection.
 */
VEX_API int SetStringValue(SvcStringEntry *Table, const char *Key, const char *Text);

/*
 * Copies of the settings of the same names, read by the message library.
 * Until the settings are loaded they hold the settings' defaults (2, 6 and
 * "GMT+0000BST"), so the library behaves as on a server with no settings.
 */
VEX_API extern int ShowRealHost;
VEX_API extern int EnforceRFC822Header;
/* Zone text: standard name, sign, HHMM, daylight name. */
VEX_API extern char TimeZoneName[kTimeZoneNameSize];
/*
 * The servers' thread limit.  The hosting program may set it before the
 * load, which bounds it: 0 (or less) becomes 255, above 1024 becomes 1024.
 * 0 until then.
 */
VEX_API extern int MaxThreads;

/*
 * Directories of the mail store, each empty or ending in "/".  They start
 * empty; the hosting program may fill them before messages arrive; the
 * settings load leaves them alone.  (The temporary directory, TempDir, is
 * the file layer's: vex/fh.h.)
 */
VEX_API extern char MailDir[kServiceDirSize];
VEX_API extern char OutDir[kServiceDirSize];
VEX_API extern char SmtpInDir[kServiceDirSize];
VEX_API extern char QuarantineDir[kServiceDirSize];
VEX_API extern char MesLogDir[kServiceDirSize];
VEX_API extern char FailedLockDir[kServiceDirSize];

VEX_END_DECLS

#endif /* VEX_CONFIG_H */
