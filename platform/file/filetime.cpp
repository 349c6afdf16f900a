// filetime.cpp - GetFileTime and SetFileTime.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "file/file_object.h"
#include "file/status.h"

namespace vorrel::file {
namespace {

// Both halves 0 means "leave as it is", both all ones "stop updating it";
// neither asks for a new time.
bool leaves_time(const FILETIME* ft) {
  return ft == nullptr || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
         (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu);
}

// time_to_set - a FILETIME as a futimens entry
struct timespec time_to_set(const FILETIME* ft) {
  if (leaves_time(ft)) {
    struct timespec omit {};
    omit.tv_nsec = UTIME_OMIT;
    return omit;
  }
  return timespec_from_filetime(*ft);
}

}  // namespace
}  // namespace vorrel::file

using vorrel::file::LockedFile;

extern "C" {

// GetFileTime - creation, last access and last write of an open file
VORREL_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write) {
  LockedFile f(file);
  if (!f) return FALSE;
  vorrel::file::Status st;
  if (int err = vorrel::file::status_at(f->fd, "", AT_EMPTY_PATH, &st)) return vorrel::fail(vorrel::error_from_errno(err));
  if (creation != nullptr) *creation = st.creation;
  if (last_access != nullptr) *last_access = st.last_access;
  if (last_write != nullptr) *last_write = st.last_write;
  return TRUE;
}

// SetFileTime - last access and last write of an open file
VORREL_API BOOL SetFileTime(HANDLE file, const FILETIME* /*creation: Linux keeps no settable one*/,
                            const FILETIME* last_access, const FILETIME* last_write) {
  LockedFile f(file);
  if (!f) return FALSE;
  if (!f->writable && !f->directory) return vorrel::fail(ERROR_ACCESS_DENIED);
  if (vorrel::file::leaves_time(last_access) && vorrel::file::leaves_time(last_write)) return TRUE;
  struct timespec times[2] = {vorrel::file::time_to_set(last_access), vorrel::file::time_to_set(last_write)};
  if (::futimens(f->fd, times) != 0) return vorrel::fail_errno();
  return TRUE;
}

}  // extern "C"
