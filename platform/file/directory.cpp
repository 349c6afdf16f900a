// directory.cpp - CreateDirectoryA and RemoveDirectoryA.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/object.h"
#include "file/names.h"
#include "vorrel/file.h"

namespace {

constexpr mode_t kNewDirectoryMode = 0777;  // less the umask

}  // namespace

extern "C" {

// CreateDirectoryA - one level; the parent must exist
VORREL_API BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES /*security*/) {
  if (!vorrel::file::name_given(name)) return FALSE;
  if (::mkdir(name, kNewDirectoryMode) == 0) return TRUE;
  switch (errno) {
    case EEXIST: return vorrel::fail(ERROR_ALREADY_EXISTS);
    case ENOENT:
    case ENOTDIR: return vorrel::fail(ERROR_PATH_NOT_FOUND);
    default: return vorrel::fail_errno();
  }
}

// RemoveDirectoryA - an empty directory only
VORREL_API BOOL RemoveDirectoryA(LPCSTR name) {
  if (!vorrel::file::name_given(name)) return FALSE;
  if (::rmdir(name) == 0) return TRUE;
  int err = errno;
  switch (err) {
    case ENOTEMPTY:
    case EEXIST: return vorrel::fail(ERROR_DIR_NOT_EMPTY);
    case ENOTDIR: {
      // A file where a directory was named, or a path through a file.
      struct stat st;
      if (::lstat(name, &st) == 0 && !S_ISDIR(st.st_mode)) return vorrel::fail(ERROR_DIRECTORY);
      return vorrel::fail(ERROR_PATH_NOT_FOUND);
    }
    default: return vorrel::file::fail_name(name, err);
  }
}

}  // extern "C"
