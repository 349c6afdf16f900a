// mum_ops.cpp - the user-manager operation pointers and their stand-ins.
//
// Until a plug-in is bound, each pointer refers to a stand-in that touches
// none of its arguments and fails with kMUMNotLoaded: callers such as the
// file layer then report a plain failure instead of jumping through null.
#include "vex/mum.h"

namespace vex::users {
namespace {

// NotLoaded - stand-in for every operation while no plug-in is bound
template <typename... Args>
int NotLoaded(Args...) {
  return kMUMNotLoaded;
}

}  // namespace
}  // namespace vex::users

using vex::users::NotLoaded;

extern "C" {

VEX_API int (*MUMCreateFile)(FileHandleEntry **, void *, const char *, DWORD, DWORD, DWORD, DWORD,
                             int) = NotLoaded;
VEX_API int (*MUMCloseFile)(FileHandleEntry *) = NotLoaded;
VEX_API int (*MUMReadFile)(FileHandleEntry *, void *, DWORD *) = NotLoaded;
VEX_API int (*MUMWriteFile)(FileHandleEntry *, const void *, DWORD *) = NotLoaded;
VEX_API int (*MUMSetFilePointerEx)(FileHandleEntry *, int64_t, DWORD, int64_t *) = NotLoaded;
VEX_API int (*MUMGetFileSizeEx)(FileHandleEntry *, int64_t *) = NotLoaded;
VEX_API int (*MUMSetEndOfFile)(FileHandleEntry *) = NotLoaded;
VEX_API int (*MUMGetFileTime)(FileHandleEntry *, FILETIME *, FILETIME *, FILETIME *) = NotLoaded;
VEX_API int (*MUMSetFileTime)(FileHandleEntry *, const FILETIME *, const FILETIME *,
                              const FILETIME *) = NotLoaded;
VEX_API int (*MUMFindFirstFile)(FileHandleEntry **, void *, const char *, WIN32_FIND_DATAA *) = NotLoaded;
VEX_API int (*MUMFindNextFile)(FileHandleEntry *, WIN32_FIND_DATAA *) = NotLoaded;
VEX_API int (*MUMFindClose)(FileHandleEntry *) = NotLoaded;
VEX_API int (*MUMDeleteFile)(void *, const char *) = NotLoaded;
VEX_API int (*MUMDeleteDirectory)(void *, const char *) = NotLoaded;
VEX_API int (*MUMMoveFile)(void *, const char *, void *, const char *, DWORD) = NotLoaded;
VEX_API int (*MUMCopyFile)(void *, const char *, void *, const char *, BOOL) = NotLoaded;
VEX_API int (*MUMSetFileAttributes)(void *, const char *, DWORD) = NotLoaded;
VEX_API int (*MUMGetFileAttributes)(void *, const char *, DWORD *) = NotLoaded;
VEX_API int (*MUMCreateDirectory)(void *, const char *) = NotLoaded;
VEX_API int (*MUMOpenFileCR)(FileHandleEntry *, char *, DWORD) = NotLoaded;
VEX_API int (*MUMReadFileCR)(FileHandleEntry *, char **) = NotLoaded;
VEX_API int (*MUMWriteFileCR)(FileHandleEntry *, const char *, DWORD *) = NotLoaded;
VEX_API int (*MUMFlushFileCR)(FileHandleEntry *) = NotLoaded;
VEX_API int (*MUMCloseFileCR)(FileHandleEntry *) = NotLoaded;

}  // extern "C"
