/*
 * vorrel/registry.h - the registry: keys, subkeys and typed values.
 *
 * Keys and values live in one SQLite database shared by every process that
 * uses the layer.  Its file is $VORREL_REGISTRY when that is set, otherwise
 * /var/lib/vorrel/registry.db.  Key and value names compare without regard to
 * case, as on Win32.  Calls return ERROR_SUCCESS or a Win32 error number
 * (they do not use the last error).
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

VORREL_API LSTATUS RegOpenKeyA(HKEY parent, LPCSTR subkey, PHKEY result);
VORREL_API LSTATUS RegCreateKeyA(HKEY parent, LPCSTR subkey, PHKEY result);
VORREL_API LSTATUS RegCloseKey(HKEY key);
/* ERROR_MORE_DATA (234) with *size set to the size needed when data is too small. */
VORREL_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE *data,
                                   LPDWORD size);
VORREL_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                                 DWORD size);
VORREL_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
VORREL_API LSTATUS RegDeleteKeyA(HKEY parent, LPCSTR subkey);
/* ERROR_NO_MORE_ITEMS (259) past the last subkey. */
VORREL_API LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size);
/* ERROR_NO_MORE_ITEMS (259) past the last value. */
VORREL_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                                LPDWORD type, BYTE *data, LPDWORD data_size);

/*
 * Points the layer at another database file (created when missing), closing
 * the one in use; null goes back to $VORREL_REGISTRY or the default.  For
 * tests and for hosts that keep the registry in their own home.  Returns
 * ERROR_SUCCESS or ERROR_CANTOPEN.
 */
VORREL_API LSTATUS VorrelSetRegistryPath(LPCSTR path);

VORREL_END_DECLS

#endif /* VORREL_REGISTRY_H */
