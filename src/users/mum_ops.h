// mum_ops.h - the table of user-manager operations, in binding order, for
// the loader: each entry binds its exported pointer to a plug-in's function
// or puts it back on its stand-in.
#ifndef VEX_USERS_MUM_OPS_H
#define VEX_USERS_MUM_OPS_H

#include <cstddef>

#include "vex/mum.h"

// X(Pointer, "ExportName") for every operation, in the order the loader binds them.
#define VEX_MUM_OPERATIONS(X)                                 \
  X(MUMGetVersion, "MUMGetVersion")                           \
  X(MUMReload, "MUMReload")                                   \
  X(MUMInitialiseCallback, "MUMInitialiseCallback")           \
  X(MUMEnableCallback, "MUMEnableCallback")                   \
  X(MUMDeleteCallback, "MUMDeleteCallback")                   \
  X(MUMSendNotification, "MUMSendNotification")               \
  X(MUMSendNotificationToAll, "MUMSendNotificationToAll")     \
  X(MUMGetDomainCount, "MUMGetDomainCount")                   \
  X(MUMGetDomainID, "MUMGetDomainID")                         \
  X(MUMEnumDomainID, "MUMEnumDomainID")                       \
  X(MUMUserAdd, "MUMUserAdd")                                 \
  X(MUMUserFind, "MUMUserFind")                               \
  X(MUMUserDelByName, "MUMUserDelByName")                     \
  X(MUMUserDel, "MUMUserDel")                                 \
  X(MUMUserEnum, "MUMUserEnum")                               \
  X(MUMUserEnumDomain, "MUMUserEnumDomain")                   \
  X(MUMUserVarOpen, "MUMUserVarOpen")                         \
  X(MUMUserVarGet, "MUMUserVarGet")                           \
  X(MUMUserVarSet, "MUMUserVarSet")                           \
  X(MUMUserVarGetAll, "MUMUserVarGetAll")                     \
  X(MUMUserVarSetAll, "MUMUserVarSetAll")                     \
  X(MUMUserVarDel, "MUMUserVarDel")                           \
  X(MUMUserVarClose, "MUMUserVarClose")                       \
  X(MUMCreateFile, "MUMCreateFile")                           \
  X(MUMReadFile, "MUMReadFile")                               \
  X(MUMWriteFile, "MUMWriteFile")                             \
  X(MUMCloseFile, "MUMCloseFile")                             \
  X(MUMOpenFileCR, "MUMOpenFileCR")                           \
  X(MUMReadFileCR, "MUMReadFileCR")                           \
  X(MUMWriteFileCR, "MUMWriteFileCR")                         \
  X(MUMFlushFileCR, "MUMFlushFileCR")                         \
  X(MUMCloseFileCR, "MUMCloseFileCR")                         \
  X(MUMSetFilePointer, "MUMSetFilePointer")                   \
  X(MUMSetFilePointerEx, "MUMSetFilePointerEx")               \
  X(MUMGetFileSize, "MUMGetFileSize")                         \
  X(MUMGetFileSizeEx, "MUMGetFileSizeEx")                     \
  X(MUMCompress, "MUMCompress")                               \
  X(MUMDeleteDirectory, "MUMDeleteDirectory")                 \
  X(MUMDeleteFile, "MUMDeleteFile")                           \
  X(MUMCopyFile, "MUMCopyFile")                               \
  X(MUMMoveFile, "MUMMoveFile")                               \
  X(MUMGetFileTime, "MUMGetFileTime")                         \
  X(MUMSetFileTime, "MUMSetFileTime")                         \
  X(MUMGetFileAttributes, "MUMGetFileAttributes")             \
  X(MUMSetFileAttributes, "MUMSetFileAttributes")             \
  X(MUMCreateDirectory, "MUMCreateDirectory")                 \
  X(MUMFindFirstFile, "MUMFindFirstFile")                     \
  X(MUMFindNextFile, "MUMFindNextFile")                       \
  X(MUMFindClose, "MUMFindClose")                             \
  X(MUMSetEndOfFile, "MUMSetEndOfFile")                       \
  X(MUMGetUserCount, "MUMGetUserCount")                       \
  X(MUMUserAliasAdd, "MUMUserAliasAdd")                       \
  X(MUMUserAliasDel, "MUMUserAliasDel")                       \
  X(MUMGetFilename, "MUMGetFilename")                         \
  X(MUMInterpretUserID, "MUMInterpretUserID")                 \
  X(MUMSetPrivateId, "MUMSetPrivateIdProc")                   \
  X(MUMGetPrivateId, "MUMGetPrivateIdProc")                   \
  X(MUMUserDeleteFiles, "MUMUserDeleteFiles")

namespace vex::users {

// One operation: its export name, how to bind its pointer to a plug-in's
// function, how to put it back on the stand-in, and whether it is there now.
struct MUMOperation {
  const char *export_name;
  void (*bind)(FARPROC function);
  void (*reset)();
  bool (*on_stand_in)();
};

inline constexpr size_t kMUMOperationCount = 58;

// The operations in binding order (MUMGetVersion first).
extern const MUMOperation kMUMOperations[kMUMOperationCount];

// Puts every pointer back on its stand-in.
void ResetMUMOperations();

}  // namespace vex::users

#endif  // VEX_USERS_MUM_OPS_H
