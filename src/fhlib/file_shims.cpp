// file_shims.cpp - 64-bit positions and sizes over the platform's calls, and
// opening a file with retries.
#include <climits>
#include <cstring>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"

extern "C" {

VEX_API BOOL (*SetFilePointerExProc)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);

}  // extern "C"

namespace vex::fh {
namespace {

// CreatesFile - dispositions that make a file, so a missing parent may be made too
bool CreatesFile(DWORD disposition) {
  return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

// CreateParent - create the directory that holds name (one level)
void CreateParent(const char *name) {
  char parent[kPathSize];
  CopyBounded(parent, sizeof(parent), name);
  char *slash = std::strrchr(parent, '/');
  if (slash == nullptr) return;
  *slash = '\0';
  CreateDirectoryA(parent, nullptr);
}

}  // namespace
}  // namespace vex::fh

extern "C" {

// SetFilePointerExEx - 64-bit seek, through SetFilePointerEx when known
VEX_API int SetFilePointerExEx(HANDLE Handle, DWORD DistanceLow, LONG DistanceHigh, int64_t *NewPosition,
                               DWORD Method) {
  BOOL (*proc)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) =
      __atomic_load_n(&SetFilePointerExProc, __ATOMIC_ACQUIRE);
  if (proc != nullptr) {
    LARGE_INTEGER distance;
    distance.u.LowPart = DistanceLow;
    distance.u.HighPart = DistanceHigh;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!proc(Handle, distance, &position, Method)) return 0;
    if (NewPosition != nullptr) *NewPosition = position.QuadPart;
    return 1;
  }
  LONG high = DistanceHigh;
  // All bits set is also a valid low half: only the last error tells.
  SetLastError(ERROR_SUCCESS);
  const DWORD low = SetFilePointer(Handle, static_cast<LONG>(DistanceLow), &high, Method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return 0;
  if (NewPosition != nullptr) {
    *NewPosition = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  }
  return 1;
}

// GetFileSizeExEx - 64-bit size through GetFileSize
VEX_API int GetFileSizeExEx(HANDLE Handle, int64_t *Size) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(Handle, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return 0;
  if (Size != nullptr) *Size = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  return 1;
}

// InitFileIO - remember the platform's 64-bit seek
VEX_API FHSetFilePointerExFn InitFileIO(void) {
  __atomic_store_n(&SetFilePointerExProc, &SetFilePointerEx, __ATOMIC_RELEASE);
  return SetFilePointerExProc;
}

// RetryCreateFile - CreateFileA, retried while another process holds the file
VEX_API HANDLE RetryCreateFile(int Reserved, const char *Name, DWORD Access, DWORD ShareMode, DWORD Disposition,
                               DWORD FlagsAndAttributes, int Retries) {
  (void)Reserved;
  if (Name == nullptr) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  int attempts = 1;
  if (Retries > 0) {
    attempts = Retries < INT_MAX / kFHAttemptsPerRetry ? Retries * kFHAttemptsPerRetry : INT_MAX;
  }
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    HANDLE file = CreateFileA(Name, Access, ShareMode, nullptr, Disposition, FlagsAndAttributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
      if (!vex::fh::CreatesFile(Disposition)) break;
      vex::fh::CreateParent(Name);
      file = CreateFileA(Name, Access, ShareMode, nullptr, Disposition, FlagsAndAttributes, nullptr);
      if (file != INVALID_HANDLE_VALUE) return file;
      error = GetLastError();
    }
    if (attempts > 1 && attempt + 1 < attempts) Sleep(kFHRetryPauseMs);
  }
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // extern "C"
