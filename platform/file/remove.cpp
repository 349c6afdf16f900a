// remove.cpp - DeleteFileA.
//
// Removal keeps POSIX behaviour towards open files: a file that is open,
// here or in another process, is removed at once and the opens keep reading
// and writing it (Win32 would refuse with ERROR_SHARING_VIOLATION unless
// every open allowed FILE_SHARE_DELETE).  The library removes and renames
// only files it has closed, and mail tools on Linux expect this.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/object.h"
#include "file/names.h"
#include "file/status.h"
#include "vorrel/file.h"

extern "C" {

// DeleteFileA - remove a file (not a directory, not a read-only file)
VORREL_API BOOL DeleteFileA(LPCSTR name) {
  if (!vorrel::file::name_given(name)) return FALSE;
  struct stat st;
  if (::lstat(name, &st) != 0) return vorrel::file::fail_name(name, errno);
  if (S_ISDIR(st.st_mode) || vorrel::file::is_read_only_file(st.st_mode)) return vorrel::fail(ERROR_ACCESS_DENIED);
  if (::unlink(name) != 0) return vorrel::file::fail_name(name, errno);
  return TRUE;
}

}  // extern "C"
