/*
 * vorrel/module.h - loading shared objects.
 */
#ifndef VORREL_MODULE_H
#define VORREL_MODULE_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

typedef void (*FARPROC)(void);

/* Null with ERROR_MOD_NOT_FOUND when the file cannot be loaded. */
VORREL_API HMODULE LoadLibraryA(LPCSTR name);
/* Null with ERROR_PROC_NOT_FOUND when the module has no such symbol. */
VORREL_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
VORREL_API BOOL FreeLibrary(HMODULE module);

VORREL_END_DECLS

#endif /* VORREL_MODULE_H */
