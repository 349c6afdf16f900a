// file_type.cpp - GetFileType: what kind of file a handle reaches.
#include <sys/stat.h>

#include "file/file_object.h"
#include "vorrel/file.h"

extern "C" {

// GetFileType - disk file, character device or pipe
VORREL_API DWORD GetFileType(HANDLE file) {
  vorrel::file::LockedFile f(file);
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    vorrel::fail_errno();
    return FILE_TYPE_UNKNOWN;
  }
  // A known type clears the last error, so FILE_TYPE_UNKNOWN with 0 can be
  // told from a failure.
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

}  // extern "C"
