// volume.cpp - GetDiskFreeSpaceExA.
#include <sys/statvfs.h>

#include <cerrno>

#include "core/object.h"
#include "vorrel/file.h"

extern "C" {

// GetDiskFreeSpaceExA - space of the file system holding a directory
VORREL_API BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                                    PULARGE_INTEGER total_free) {
  const char* name = (directory == nullptr || *directory == '\0') ? "." : directory;
  struct statvfs vfs;
  if (::statvfs(name, &vfs) != 0) {
    // The argument names a directory: a missing one is a missing path.
    if (errno == ENOENT || errno == ENOTDIR) return vorrel::fail(ERROR_PATH_NOT_FOUND);
    return vorrel::fail_errno();
  }
  const ULONGLONG unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail is what an unprivileged caller may still use (quotas and the
  // reserve for root excluded), as Win32's free-to-caller figure.
  if (free_to_caller != nullptr) free_to_caller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (total != nullptr) total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (total_free != nullptr) total_free->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}

}  // extern "C"
