// operations.h - the plug-in's operations, one C++ function per export,
// with the signatures of the module's pointers (vex/mum.h).
//
// The functions live in vex::plugin and stay hidden; exports.cpp gives each
// its exported C name.  A call inside the plug-in therefore always reaches
// the plug-in's own code, never a variable of the same name in the module.
#ifndef VEX_PLUGINS_USERSTORE_OPERATIONS_H
#define VEX_PLUGINS_USERSTORE_OPERATIONS_H

#ifndef VEX_MUM_PLUGIN
#define VEX_MUM_PLUGIN
#endif
#include "vex/mum.h"

// X(ExportName, (parameters), (arguments)) for every operation in binding order;
// every operation returns int.
#define VEX_PLUGIN_OPERATIONS(X)                                                                              \
  X(MUMGetVersion, (uint32_t * Version, uint32_t * Revision), (Version, Revision))                            \
  X(MUMReload, (void), ())                                                                                    \
  X(MUMInitialiseCallback, (MUMNotifyProc Proc, void *Data, void **Registration), (Proc, Data, Registration)) \
  X(MUMEnableCallback, (void *Registration, int Enable), (Registration, Enable))                              \
  X(MUMDeleteCallback, (void *Registration), (Registration))                                                  \
  X(MUMSendNotification, (void *Registration, uint32_t Event, MUMId Id), (Registration, Event, Id))           \
  X(MUMSendNotificationToAll, (uint32_t Event, MUMId Id), (Event, Id))                                        \
  X(MUMGetDomainCount, (uint32_t * Count), (Count))                                                           \
  X(MUMGetDomainID, (const char *Name, MUMId *DomainId, MUMType *DomainType), (Name, DomainId, DomainType))   \
  X(MUMEnumDomainID, (MUMId * Handle, char *Name, int NameSize, MUMId *DomainId),                             \
    (Handle, Name, NameSize, DomainId))                                                                       \
  X(MUMUserAdd, (const char *Name, MUMId DomainId, const char *Block, int Size, MUMId *NewId),                \
    (Name, DomainId, Block, Size, NewId))                                                                     \
  X(MUMUserFind, (const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type), (Name, DomainId, Id, Type))    \
  X(MUMUserDelByName, (const char *Name, MUMId DomainId), (Name, DomainId))                                   \
  X(MUMUserDel, (MUMId Id), (Id))                                                                             \
  X(MUMUserEnum, (MUMId * Handle, char *Name, int NameSize, MUMId *DomainId, MUMType *Type),                  \
    (Handle, Name, NameSize, DomainId, Type))                                                                 \
  X(MUMUserEnumDomain, (MUMId * Handle, char *Name, MUMId DomainId, MUMType TypeMask, MUMType *Type),         \
    (Handle, Name, DomainId, TypeMask, Type))                                                                 \
  X(MUMUserVarOpen, (MUMId Id, uint32_t Mode, char *Block, int *Size), (Id, Mode, Block, Size))               \
  X(MUMUserVarGet, (MUMId Id, const char *Name, char *Value, int ValueSize), (Id, Name, Value, ValueSize))    \
  X(MUMUserVarSet, (MUMId Id, const char *Name, const char *Value), (Id, Name, Value))                        \
  X(MUMUserVarGetAll, (MUMId Id, char *Block, int *Size), (Id, Block, Size))                                  \
  X(MUMUserVarSetAll, (MUMId Id, const char *Block, int Size), (Id, Block, Size))                             \
  X(MUMUserVarDel, (MUMId Id, const char *Name), (Id, Name))                                                  \
  X(MUMUserVarClose, (MUMId Id, const char *Block), (Id, Block))                                              \
  X(MUMCreateFile,                                                                                            \
    (FileHandleEntry * *Handle, void *Context, const char *Name, DWORD Access, DWORD ShareMode,               \
     DWORD Disposition, DWORD FlagsAndAttributes, int Retries),                                               \
    (Handle, Context, Name, Access, ShareMode, Disposition, FlagsAndAttributes, Retries))                     \
  X(MUMReadFile, (FileHandleEntry * Handle, void *Buffer, DWORD *Count), (Handle, Buffer, Count))             \
  X(MUMWriteFile, (FileHandleEntry * Handle, const void *Data, DWORD *Count), (Handle, Data, Count))          \
  X(MUMCloseFile, (FileHandleEntry * Handle), (Handle))                                                       \
  X(MUMOpenFileCR, (FileHandleEntry * Handle, char *Buffer, DWORD Size), (Handle, Buffer, Size))              \
  X(MUMReadFileCR, (FileHandleEntry * Handle, char **Line), (Handle, Line))                                   \
  X(MUMWriteFileCR, (FileHandleEntry * Handle, const char *Text, DWORD *Count), (Handle, Text, Count))        \
  X(MUMFlushFileCR, (FileHandleEntry * Handle), (Handle))                                                     \
  X(MUMCloseFileCR, (FileHandleEntry * Handle), (Handle))                                                     \
  X(MUMSetFilePointer, (FileHandleEntry * Handle, LONG Distance, DWORD Method, DWORD *NewPosition),           \
    (Handle, Distance, Method, NewPosition))                                                                  \
  X(MUMSetFilePointerEx, (FileHandleEntry * Handle, int64_t Distance, DWORD Method, int64_t *NewPosition),    \
    (Handle, Distance, Method, NewPosition))                                                                  \
  X(MUMGetFileSize, (FileHandleEntry * Handle, DWORD *Size), (Handle, Size))                                  \
  X(MUMGetFileSizeEx, (FileHandleEntry * Handle, int64_t *Size), (Handle, Size))                              \
  X(MUMCompress, (void), ())                                                                                  \
  X(MUMDeleteDirectory, (void *Context, const char *Name), (Context, Name))                                   \
  X(MUMDeleteFile, (void *Context, const char *Name), (Context, Name))                                        \
  X(MUMCopyFile, (void *FromContext, const char *From, void *ToContext, const char *To, BOOL FailIfExists),   \
    (FromContext, From, ToContext, To, FailIfExists))                                                         \
  X(MUMMoveFile, (void *FromContext, const char *From, void *ToContext, const char *To, DWORD Flags),         \
    (FromContext, From, ToContext, To, Flags))                                                                \
  X(MUMGetFileTime, (FileHandleEntry * Handle, FILETIME *Creation, FILETIME *LastAccess, FILETIME *LastWrite), \
    (Handle, Creation, LastAccess, LastWrite))                                                                \
  X(MUMSetFileTime,                                                                                           \
    (FileHandleEntry * Handle, const FILETIME *Creation, const FILETIME *LastAccess,                          \
     const FILETIME *LastWrite),                                                                              \
    (Handle, Creation, LastAccess, LastWrite))                                                                \
  X(MUMGetFileAttributes, (void *Context, const char *Name, DWORD *Attributes), (Context, Name, Attributes))  \
  X(MUMSetFileAttributes, (void *Context, const char *Name, DWORD Attributes), (Context, Name, Attributes))   \
  X(MUMCreateDirectory, (void *Context, const char *Name), (Context, Name))                                   \
  X(MUMFindFirstFile, (FileHandleEntry * *Handle, void *Context, const char *Pattern, WIN32_FIND_DATAA *FindData), \
    (Handle, Context, Pattern, FindData))                                                                     \
  X(MUMFindNextFile, (FileHandleEntry * Handle, WIN32_FIND_DATAA *FindData), (Handle, FindData))              \
  X(MUMFindClose, (FileHandleEntry * Handle), (Handle))                                                       \
  X(MUMSetEndOfFile, (FileHandleEntry * Handle), (Handle))                                                    \
  X(MUMGetUserCount, (MUMId DomainId, uint32_t * Count), (DomainId, Count))                                   \
  X(MUMUserAliasAdd, (const char *User, MUMId DomainId, const char *Alias), (User, DomainId, Alias))          \
  X(MUMUserAliasDel, (const char *User, MUMId DomainId, const char *Alias), (User, DomainId, Alias))          \
  X(MUMGetFilename, (void *Context, const char *Name, char *Out, int OutSize), (Context, Name, Out, OutSize))  \
  X(MUMInterpretUserID, (MUMId Id, MUMId * DomainId, char *Name, int NameSize), (Id, DomainId, Name, NameSize)) \
  X(MUMSetPrivateIdProc, (MUMId Id, MUMId DomainId), (Id, DomainId))                                          \
  X(MUMGetPrivateIdProc, (MUMId Id, MUMId * DomainId), (Id, DomainId))                                        \
  X(MUMUserDeleteFiles, (MUMId Id), (Id))

namespace vex::plugin {

// Turns one entry of the list into a declaration of the form int Name Parameters, and drops the
// Arguments list, which only the export macro uses. For example, X(MUMUserDel, (MUMId Id), (Id))
// becomes int MUMUserDel (MUMId Id);. A definition in files.cpp or state.cpp must use exactly
// these parameter types: any other types would declare a separate overload in vex::plugin and
// leave this one undefined.
#define VEX_PLUGIN_DECLARE(Name, Parameters, Arguments) int Name Parameters;
// Expands every entry in binding order inside vex::plugin, so there is one hidden declaration per
// export. The macro is undefined right after, so the same list can be expanded again with another
// X, as exports.cpp does to forward vex::plugin::Name Arguments.
VEX_PLUGIN_OPERATIONS(VEX_PLUGIN_DECLARE)
#undef VEX_PLUGIN_DECLARE

}  // namespace vex::plugin

#endif  // VEX_PLUGINS_USERSTORE_OPERATIONS_H
