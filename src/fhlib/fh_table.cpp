// fh_table.cpp - the process-wide file-handle table: start-up, reserving,
// binding and releasing entries.
#include <cstring>
#include <mutex>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"

extern "C" {

VEX_API FileHandleEntry Handles[kFHTableSize];
VEX_API char FHBaseDir[256];
VEX_API int FHInitialised;
VEX_API CRITICAL_SECTION UpdateFileSection;
VEX_API int FileRetryCount = kFHFileRetryCount;

}  // extern "C"

namespace vex::fh {
namespace {

std::once_flag file_section_once;

// ClearEntry - back to free: no context, no platform handle, no line buffer
void ClearEntry(FileHandleEntry *entry) {
  entry->Context = nullptr;
  entry->Virtual = 0;
  entry->CR.Handle = INVALID_HANDLE_VALUE;
  entry->CROpen = 0;
  entry->Reserved = 0;
  __atomic_store_n(&entry->InUse, 0, __ATOMIC_RELEASE);
}

}  // namespace

// EnsureFileSection - create UpdateFileSection exactly once
void EnsureFileSection() {
  std::call_once(file_section_once, [] { InitializeCriticalSection(&UpdateFileSection); });
}

}  // namespace vex::fh

using vex::fh::FileSectionLock;
using vex::fh::LiveEntry;

extern "C" {

// FHInitialise - set the base directory once, empty the table every time
VEX_API int FHInitialise(const char *BaseDir) {
  if (BaseDir == nullptr || BaseDir[0] == '\0') return kFHNoBaseDir;
  vex::fh::EnsureFileSection();
  FileSectionLock lock;
  if (!FHInitialised) {
    size_t n = vex::fh::CopyBounded(FHBaseDir, sizeof(FHBaseDir), BaseDir);
    if (FHBaseDir[n - 1] != '/') vex::fh::AppendBounded(FHBaseDir, sizeof(FHBaseDir), n, "/");
    FHInitialised = 1;
  }
  std::memset(static_cast<void *>(Handles), 0, sizeof(Handles));
  return kOk;
}

// FHSetHandleTable - report whether the table is ready
VEX_API int FHSetHandleTable(void) { return FHInitialised ? int{kOk} : kFHTableFull; }

// FHReleaseHandleTable - the table is static: nothing to release
VEX_API int FHReleaseHandleTable(void) { return kOk; }

// FHCloseOpenHandles - drop one reference of every entry in use
VEX_API int FHCloseOpenHandles(void) {
  for (FileHandleEntry &entry : Handles) {
    if (__atomic_load_n(&entry.InUse, __ATOMIC_ACQUIRE)) FHCloseFile(&entry);
  }
  return kOk;
}

// FHGetFreeIndex - reserve the first free entry
VEX_API int FHGetFreeIndex(FileHandleEntry **Handle) {
  if (Handle != nullptr) *Handle = nullptr;
  FileSectionLock lock;
  for (FileHandleEntry &entry : Handles) {
    if (entry.InUse) continue;
    entry.RefCount = 0;
    entry.Context = nullptr;
    __atomic_store_n(&entry.InUse, 1, __ATOMIC_RELEASE);
    if (Handle != nullptr) *Handle = &entry;
    return kOk;
  }
  return kFHTableFull;
}

// FHOpenHandle - add a reference; the first binds the platform handle
VEX_API int FHOpenHandle(FileHandleEntry *Handle, void *Context, int Virtual, HANDLE File) {
  FileSectionLock lock;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (++entry->RefCount == 1) {
    entry->Context = Context;
    entry->Virtual = Virtual;
    std::memset(static_cast<void *>(&entry->CR), 0, sizeof(entry->CR));
    entry->CR.Handle = File;
    entry->CROpen = 0;
    entry->Reserved = 0;
    entry->LastCloseError = 0;
  }
  return kOk;
}

// FHCloseHandle - drop a reference; the last one closes and frees the entry
VEX_API int FHCloseHandle(FileHandleEntry *Handle, int KeepPlatformHandle) {
  FileSectionLock lock;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (--entry->RefCount < 0) {
    entry->RefCount = 0;
    return kBadHandle;
  }
  if (entry->RefCount > 0) return kOk;
  // A caller that closes the file without closing its line buffer would lose
  // the pending lines and leak an allocated buffer: finish the buffer here.
  // This is the only file I/O done under the lock, and only on that path.
  if (entry->CR.Buffer != nullptr) CloseFileCR(0, entry->CR.Handle, &entry->CR);
  if (!KeepPlatformHandle && vex::fh::IsPlatformHandle(entry->CR.Handle)) {
    if (!CloseHandle(entry->CR.Handle)) entry->LastCloseError = static_cast<int32_t>(GetLastError());
  }
  vex::fh::ClearEntry(entry);
  return kOk;
}

}  // extern "C"
