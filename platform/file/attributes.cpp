// attributes.cpp - GetFileAttributesA and SetFileAttributesA.
//
// Of the Win32 attributes only two exist on Linux: the directory bit and
// read-only, which is a file whose mode carries no write bit.
#include <sys/stat.h>

#include <cerrno>

#include "core/object.h"
#include "file/names.h"
#include "file/status.h"
#include "vorrel/file.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;

}  // namespace

extern "C" {

// GetFileAttributesA - attributes of a file or directory by name
VORREL_API DWORD GetFileAttributesA(LPCSTR name) {
  if (!vorrel::file::name_given(name)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(name, &st) != 0) {
    vorrel::file::fail_name(name, errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return vorrel::file::attributes_from_mode(st.st_mode);
}

// SetFileAttributesA - read-only on or off; other attributes have no effect
VORREL_API BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  if (!vorrel::file::name_given(name)) return FALSE;
  struct stat st;
  if (::stat(name, &st) != 0) return vorrel::file::fail_name(name, errno);
  // A read-only directory on Win32 still takes new files; taking the write
  // bits off one here would stop that, so directories keep their mode.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & kPermissionBits;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~kWriteBits;
  } else if ((mode & kWriteBits) == 0) {
    mode |= S_IWUSR;  // writable again, by its owner
  }
  if (mode == (st.st_mode & kPermissionBits)) return TRUE;
  if (::chmod(name, mode) != 0) return vorrel::file::fail_name(name, errno);
  return TRUE;
}

}  // extern "C"
