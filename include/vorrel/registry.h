/*
 * vorrel/registry.h - the registry: keys, subkeys and typed values.
 *
 * Keys and values live in one SQLite database shared by every process that
 * uses the layer.  Its file is $VORREL_REGISTRY when that is set, otherwise
 * /var/lib/vorrel/registry.db; missing directories above it are created.
 * The file is opened on first use in WAL mode; each call is one short
 * transaction, and a call waits up to 10 seconds for another process's write
 * before failing.  Commits are flushed to disk lazily (as the Win32 registry
 * flushes): a power cut may lose the last writes, never the file.
 *
 * Key paths use "\" between names (empty parts are skipped); key and value
 * names compare without regard to case of ASCII letters and keep the
 * spelling they were created with.  A key name has at most 255 characters.
 * Subkeys enumerate in name order, values in the order first written; both
 * orders are stable while nothing is added or deleted.
 *
 * Calls return ERROR_SUCCESS or a Win32 error number and leave the last error
 * alone.  Common results: ERROR_INVALID_HANDLE (6) for a key handle that is
 * unknown or closed, ERROR_KEY_DELETED (1018) for a handle whose key was
 * deleted (by any process) or that was opened in a database file no longer in
 * use, ERROR_FILE_NOT_FOUND (2) for a missing key or value,
 * ERROR_INVALID_PARAMETER (87) for missing required pointers,
 * ERROR_NOT_ENOUGH_MEMORY (8), and ERROR_CANTOPEN, ERROR_CANTREAD,
 * ERROR_CANTWRITE, ERROR_BADDB, ERROR_DISK_FULL, ERROR_ACCESS_DENIED for a
 * database that cannot be used.
 *
 * Handles may be used from any thread; a forked child may go on using its
 * parent's handles (it opens a connection of its own).
 */
#ifndef VORREL_REGISTRY_H
#define VORREL_REGISTRY_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

typedef struct VorrelKey *HKEY;
typedef HKEY *PHKEY;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)

/* Value types. */
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

/*
 * Opens parent's subkey (a "\" path, null or "" for parent itself) into
 * *result, a new handle to close with RegCloseKey (predefined roots need no
 * closing).  Where Win32 gives parent itself back for an empty subkey, this
 * gives a handle of its own.  *result is null on failure; ERROR_FILE_NOT_FOUND
 * when any key on the path is missing.
 */
VORREL_API LSTATUS RegOpenKeyA(HKEY parent, LPCSTR subkey, PHKEY result);
/* As RegOpenKeyA, creating every missing key on the path (ERROR_INVALID_PARAMETER for a name over 255). */
VORREL_API LSTATUS RegCreateKeyA(HKEY parent, LPCSTR subkey, PHKEY result);
/* Closes a handle from RegOpenKeyA or RegCreateKeyA; a predefined root gives ERROR_SUCCESS. */
VORREL_API LSTATUS RegCloseKey(HKEY key);
/*
 * Reads value name (null or "": the key's default value).  reserved must be
 * null.  type, when given, receives the type.  With data null, *size (when
 * size is given) receives the stored size.  Otherwise *size is the capacity
 * of data: ERROR_MORE_DATA (234) with *size set to the size needed and data
 * untouched when it is too small, else the data is copied and *size is the
 * stored size.  A string value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) stored
 * without its terminator (two for REG_MULTI_SZ) gets them written after the
 * data as far as the capacity allows; they are not counted in *size.
 */
VORREL_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE *data,
                                   LPDWORD size);
/*
 * Stores size bytes of data (null only with size 0) as value name with the
 * given type, exactly as passed: a string's terminator is stored only when
 * counted in size.  reserved is ignored.  Rewriting a value keeps its place
 * in the enumeration.
 */
VORREL_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                                 DWORD size);
/* ERROR_FILE_NOT_FOUND when the value does not exist. */
VORREL_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
/*
 * Deletes parent's subkey (or, for "", the key parent names) with its values.
 * As on Win32 a key that still has subkeys is refused with
 * ERROR_ACCESS_DENIED (delete from the bottom up), and so is a predefined
 * root.  Open handles to the deleted key then give ERROR_KEY_DELETED.
 */
VORREL_API LSTATUS RegDeleteKeyA(HKEY parent, LPCSTR subkey);
/*
 * Name of subkey number index into name (name_size bytes, terminator
 * included).  ERROR_MORE_DATA (234) with name untouched when it does not fit;
 * ERROR_NO_MORE_ITEMS (259) past the last subkey.
 */
VORREL_API LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size);
/*
 * Value number index: its name into name (*name_size bytes on entry,
 * terminator included; on success the name's length without it), its type
 * and data as RegQueryValueExA gives them.  reserved must be null.
 * ERROR_MORE_DATA (234) when the name does not fit (nothing is written) or
 * when the data does not (name and type written, *data_size set to the size
 * needed); ERROR_NO_MORE_ITEMS (259) past the last value.
 */
VORREL_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                                LPDWORD type, BYTE *data, LPDWORD data_size);

/*
 * Points the layer at another database file (created when missing, with its
 * directories), closing the one in use; null goes back to $VORREL_REGISTRY or
 * the default, opened at the next call.  For tests and for hosts that keep
 * the registry in their own home.  Returns ERROR_SUCCESS or ERROR_CANTOPEN; a
 * file that cannot be opened stays chosen, so later calls fail instead of
 * reaching the file used before.  Keys opened before the switch give
 * ERROR_KEY_DELETED afterwards, even when switching back.
 */
VORREL_API LSTATUS VorrelSetRegistryPath(LPCSTR path);

VORREL_END_DECLS

#endif /* VORREL_REGISTRY_H */
