// seek.cpp - file pointer, size, end of file and flushing.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "file/file_object.h"
#include "vorrel/file.h"

namespace vorrel::file {
namespace {

constexpr LONGLONG kLow32 = 0xFFFFFFFFLL;

// file_size - current size of the open file; errno or 0
int file_size(int fd, LONGLONG* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
  return 0;
}

// move_pointer - new position for a move; Win32 error or 0
DWORD move_pointer(FileObject& f, LONGLONG distance, DWORD method, LONGLONG* result) {
  LONGLONG base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = f.position; break;
    case FILE_END:
      if (int err = file_size(f.fd, &base)) return error_from_errno(err);
      break;
    default: return ERROR_INVALID_PARAMETER;
  }
  LONGLONG target = 0;
  if (__builtin_add_overflow(base, distance, &target)) return ERROR_INVALID_PARAMETER;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  *result = target;
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace vorrel::file

using vorrel::file::LockedFile;

extern "C" {

// SetFilePointer - 32-bit move, high half by address
VORREL_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
  LockedFile f(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // Without a high half the distance is a signed 32-bit value; with one, the
  // two halves form a signed 64-bit distance.
  LONGLONG move = high == nullptr ? static_cast<LONGLONG>(distance)
                                  : static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*high)) << 32) |
                                                          static_cast<DWORD>(distance));
  LONGLONG target = 0;
  DWORD err = vorrel::file::move_pointer(*f, move, method, &target);
  if (err == ERROR_SUCCESS && high == nullptr && target > vorrel::file::kLow32) err = ERROR_INVALID_PARAMETER;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return INVALID_SET_FILE_POINTER;
  }
  f->position = target;
  if (high != nullptr) *high = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
  // Callers tell a real position 0xFFFFFFFF from a failure by this.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(target & vorrel::file::kLow32);
}

// SetFilePointerEx - 64-bit move
VORREL_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method) {
  LockedFile f(file);
  if (!f) return FALSE;
  LONGLONG target = 0;
  DWORD err = vorrel::file::move_pointer(*f, distance.QuadPart, method, &target);
  if (err != ERROR_SUCCESS) return vorrel::fail(err);
  f->position = target;
  if (new_position != nullptr) new_position->QuadPart = target;
  return TRUE;
}

// GetFileSize - size, high half by address
VORREL_API DWORD GetFileSize(HANDLE file, LPDWORD high) {
  LockedFile f(file);
  if (!f) return INVALID_FILE_SIZE;
  LONGLONG size = 0;
  if (int err = vorrel::file::file_size(f->fd, &size)) {
    SetLastError(vorrel::error_from_errno(err));
    return INVALID_FILE_SIZE;
  }
  if (high != nullptr) *high = static_cast<DWORD>(static_cast<ULONGLONG>(size) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & vorrel::file::kLow32);
}

// SetEndOfFile - cut or extend the file at the handle's position
VORREL_API BOOL SetEndOfFile(HANDLE file) {
  LockedFile f(file);
  if (!f) return FALSE;
  if (!f->writable) return vorrel::fail(ERROR_ACCESS_DENIED);
  while (::ftruncate(f->fd, f->position) != 0) {
    if (errno == EFBIG) return vorrel::fail(ERROR_DISK_FULL);
    if (errno != EINTR) return vorrel::fail_errno();
  }
  return TRUE;
}

// FlushFileBuffers - data and size to the disk
VORREL_API BOOL FlushFileBuffers(HANDLE file) {
  LockedFile f(file);
  if (!f) return FALSE;
  if (!f->writable) return vorrel::fail(ERROR_ACCESS_DENIED);
  if (::fsync(f->fd) != 0) {
    // Devices and pipes have nothing to flush.
    if (errno == EINVAL || errno == EROFS) return TRUE;
    return vorrel::fail_errno();
  }
  return TRUE;
}

}  // extern "C"
