// file_object.cpp - the object behind a file HANDLE.
#include "file/file_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorrel::file {

// ~FileObject - an open never handed out (or never closed) still lets go
FileObject::~FileObject() { release(); }

// FileObject::close - CloseHandle on a file
BOOL FileObject::close() {
  std::lock_guard<std::mutex> g(lock);
  int err = release();
  if (err != 0) {
    SetLastError(error_from_errno(err));
    return FALSE;
  }
  return TRUE;
}

// FileObject::release - delete on close, close the descriptors
int FileObject::release() {
  if (fd < 0) return 0;
  if (!delete_name.empty()) {
    // The name may have been renamed away or reused since the open: only the
    // file this handle opened is removed.
    struct stat st;
    if (::lstat(delete_name.c_str(), &st) == 0 && st.st_dev == delete_dev && st.st_ino == delete_ino)
      ::unlink(delete_name.c_str());
    delete_name.clear();
  }
  int err = 0;
  if (lock_fd >= 0) ::close(lock_fd);
  if (::close(fd) != 0 && errno != EINTR) err = errno;
  fd = -1;
  lock_fd = -1;
  return err;
}

// LockedFile - look up and lock a live file handle
LockedFile::LockedFile(HANDLE handle) : obj_(lookup<FileObject>(handle)) {
  if (!obj_) return;
  guard_ = std::unique_lock<std::mutex>(obj_->lock);
  if (obj_->fd < 0) {  // closed by another thread after the lookup
    SetLastError(ERROR_INVALID_HANDLE);
    guard_.unlock();
    obj_.reset();
  }
}

}  // namespace vorrel::file
