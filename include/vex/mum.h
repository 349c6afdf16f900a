/*
 * vex/mum.h - operations of the user-manager plug-in.
 *
 * The plug-in stores accounts and each account's own files.  The module
 * binds its operations by name into the exported pointers below when it
 * loads the plug-in; until then (and after a failed load) every pointer
 * refers to a stand-in that touches nothing and returns kMUMNotLoaded, so a
 * caller always gets a clean failure.  Each result is 0 for success and a
 * non-zero code otherwise.
 *
 * The file operations take the place of the platform's file calls for files
 * that belong to an account: the file layer (vex/fh.h) calls them with the
 * same arguments as its own operation of the same name with FH in place of
 * MUM.  A plug-in that opens a file binds it to an entry of the handle table
 * itself (FHGetFreeIndex, then FHOpenHandle with Virtual set) and frees it
 * with FHCloseHandle.
 */
#ifndef VEX_MUM_H
#define VEX_MUM_H

#include <stdint.h>

#include "vex/export.h"
#include "vex/fh.h"
#include "vorrel/file.h"

/* Result of every operation while no plug-in is loaded. */
enum MUMResult { kMUMNotLoaded = 56 };

VEX_BEGIN_DECLS

/* ---- Files of the plug-in's store ---- */

VEX_API extern int (*MUMCreateFile)(FileHandleEntry **Handle, void *Context, const char *Name, DWORD Access,
                                    DWORD ShareMode, DWORD Disposition, DWORD FlagsAndAttributes, int Retries);
VEX_API extern int (*MUMCloseFile)(FileHandleEntry *Handle);
VEX_API extern int (*MUMReadFile)(FileHandleEntry *Handle, void *Buffer, DWORD *Count);
VEX_API extern int (*MUMWriteFile)(FileHandleEntry *Handle, const void *Data, DWORD *Count);
VEX_API extern int (*MUMSetFilePointerEx)(FileHandleEntry *Handle, int64_t Distance, DWORD Method,
                                          int64_t *NewPosition);
VEX_API extern int (*MUMGetFileSizeEx)(FileHandleEntry *Handle, int64_t *Size);
VEX_API extern int (*MUMSetEndOfFile)(FileHandleEntry *Handle);
VEX_API extern int (*MUMGetFileTime)(FileHandleEntry *Handle, FILETIME *Creation, FILETIME *LastAccess,
                                     FILETIME *LastWrite);
VEX_API extern int (*MUMSetFileTime)(FileHandleEntry *Handle, const FILETIME *Creation,
                                     const FILETIME *LastAccess, const FILETIME *LastWrite);
VEX_API extern int (*MUMFindFirstFile)(FileHandleEntry **Handle, void *Context, const char *Pattern,
                                       WIN32_FIND_DATAA *FindData);
VEX_API extern int (*MUMFindNextFile)(FileHandleEntry *Handle, WIN32_FIND_DATAA *FindData);
VEX_API extern int (*MUMFindClose)(FileHandleEntry *Handle);
VEX_API extern int (*MUMDeleteFile)(void *Context, const char *Name);
VEX_API extern int (*MUMDeleteDirectory)(void *Context, const char *Name);
VEX_API extern int (*MUMMoveFile)(void *FromContext, const char *From, void *ToContext, const char *To,
                                  DWORD Flags);
VEX_API extern int (*MUMCopyFile)(void *FromContext, const char *From, void *ToContext, const char *To,
                                  BOOL FailIfExists);
VEX_API extern int (*MUMSetFileAttributes)(void *Context, const char *Name, DWORD Attributes);
VEX_API extern int (*MUMGetFileAttributes)(void *Context, const char *Name, DWORD *Attributes);
VEX_API extern int (*MUMCreateDirectory)(void *Context, const char *Name);

/* ---- Line buffers of the plug-in's files ---- */

VEX_API extern int (*MUMOpenFileCR)(FileHandleEntry *Handle, char *Buffer, DWORD Size);
VEX_API extern int (*MUMReadFileCR)(FileHandleEntry *Handle, char **Line);
VEX_API extern int (*MUMWriteFileCR)(FileHandleEntry *Handle, const char *Text, DWORD *Count);
VEX_API extern int (*MUMFlushFileCR)(FileHandleEntry *Handle);
VEX_API extern int (*MUMCloseFileCR)(FileHandleEntry *Handle);

VEX_END_DECLS

#endif /* VEX_MUM_H */
