// move.cpp - MoveFileA and MoveFileExA.
//
// A rename within one file system is one rename(2): atomic, and (as for
// DeleteFileA) not refused for files that are open.  Across file systems a
// file is copied and the source removed, as Win32 does with
// MOVEFILE_COPY_ALLOWED; a directory cannot move that way.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file/copy.h"
#include "core/object.h"
#include "file/names.h"
#include "file/status.h"
#include "vorrel/file.h"

namespace vorrel::file {
namespace {

constexpr DWORD kKnownMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

// sync_parent - make a rename durable by flushing the directory that holds it
void sync_parent(const char* name) {
  std::string parent = parent_of(name);
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// rename_no_replace - rename unless to exists; errno or 0
int rename_no_replace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: check, then rename.
  struct stat st;
  if (::lstat(to, &st) == 0) return EEXIST;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// target_refuses_replace - Win32 never replaces a directory or a read-only file
bool target_refuses_replace(const char* to) {
  struct stat st;
  if (::lstat(to, &st) != 0) return false;
  return S_ISDIR(st.st_mode) || is_read_only_file(st.st_mode);
}

// rename_error - Win32 error for a failed rename(2) of an existing source
DWORD rename_error(const char* to, int err) {
  switch (err) {
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EISDIR:
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;  // the source exists: the target's directory does not
    default: return name_error(to, err);
  }
}

// move_file - MoveFileExA
BOOL move_file(const char* from, const char* to, DWORD flags) {
  if (!name_given(from) || !name_given(to)) return FALSE;
  if ((flags & ~kKnownMoveFlags) != 0) return fail(ERROR_INVALID_PARAMETER);
  struct stat src;
  if (::lstat(from, &src) != 0) return fail_name(from, errno);
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  int err = 0;
  if (!replace) {
    err = rename_no_replace(from, to);
  } else if (target_refuses_replace(to)) {
    return fail(ERROR_ACCESS_DENIED);
  } else if (::rename(from, to) != 0) {
    err = errno;
  }
  if (err == 0) {
    if (flags & MOVEFILE_WRITE_THROUGH) sync_parent(to);
    return TRUE;
  }
  if (err != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(src.st_mode)) return fail(rename_error(to, err));
  if (!copy_file(from, to, !replace, (flags & MOVEFILE_WRITE_THROUGH) != 0)) {
    // A move reports an existing target as a rename would.
    if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // Win32 keeps the copy and reports success when the source cannot go.
  ::unlink(from);
  return TRUE;
}

}  // namespace
}  // namespace vorrel::file

extern "C" {

// MoveFileExA - rename or move, as the flags allow
VORREL_API BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) { return vorrel::file::move_file(from, to, flags); }

// MoveFileA - move without replacing, across file systems too
VORREL_API BOOL MoveFileA(LPCSTR from, LPCSTR to) {
  return vorrel::file::move_file(from, to, MOVEFILE_COPY_ALLOWED);
}

}  // extern "C"
