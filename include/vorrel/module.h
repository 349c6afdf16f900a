/*
 * vorrel/module.h - loading shared objects.
 *
 * A module handle is the value dlopen gave for the library.  Loading the same
 * library twice gives the same handle and needs two FreeLibrary calls, as on
 * Win32.  The layer remembers which handles it gave out and how often, so a
 * value it never returned, or one freed as often as it was loaded, is refused
 * instead of being handed to the system loader.
 */
#ifndef VORREL_MODULE_H
#define VORREL_MODULE_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

typedef void (*FARPROC)(void);

/*
 * Loads the shared object at name (a path, or a bare file name searched on
 * the system loader's path) with every symbol bound now and none made global.
 * Null with ERROR_MOD_NOT_FOUND when it cannot be loaded (missing file, not a
 * shared object, unresolved symbol), ERROR_INVALID_PARAMETER for a null or
 * empty name.  The loader's reason is kept for VorrelGetModuleErrorA.
 */
VORREL_API HMODULE LoadLibraryA(LPCSTR name);
/*
 * The address of the exported symbol name in module.  Null with
 * ERROR_PROC_NOT_FOUND when the module has no such symbol,
 * ERROR_INVALID_HANDLE when module is not a handle LoadLibraryA gave out,
 * ERROR_INVALID_PARAMETER for a null name.  Lookup by ordinal is not offered.
 */
VORREL_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
/*
 * Drops one load of module; the library is unloaded when the last load is
 * dropped.  FALSE with ERROR_INVALID_HANDLE for a handle the layer does not
 * hold, ERROR_GEN_FAILURE when the system loader refused to unload.
 */
VORREL_API BOOL FreeLibrary(HMODULE module);

/*
 * Not a Win32 call: the system loader's text for the calling thread's last
 * failed LoadLibraryA or GetProcAddress, for diagnostics.  Copies at most
 * size - 1 bytes and a terminator into buffer (nothing when size is 0) and
 * returns the full length of the text, 0 when there was no failure.
 */
VORREL_API DWORD VorrelGetModuleErrorA(LPSTR buffer, DWORD size);

VORREL_END_DECLS

#endif /* VORREL_MODULE_H */
