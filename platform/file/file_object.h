// file_object.h - the object behind a file HANDLE.
//
// The descriptor, the handle's own file position and the share-mode locks
// live here.  Every operation on the handle holds `lock` while it works, so
// one handle may be used from several threads, and CloseHandle waits for an
// operation in flight instead of closing the descriptor under it.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <memory>
#include <string>

#include "core/object.h"

namespace vorrel::file {

class FileObject : public Object {
 public:
  FileObject() = default;
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  // Deletes the file when asked at open, then closes the descriptors (which
  // drops the share-mode locks).
  BOOL close() override;

  std::mutex lock;
  int fd = -1;       // -1 once closed
  int lock_fd = -1;  // descriptor holding the share locks when fd cannot (write-only)
  bool readable = false;
  bool writable = false;
  bool directory = false;  // opened with FILE_FLAG_BACKUP_SEMANTICS
  bool stream = false;     // no positions (pipe, terminal): plain read/write
  LONGLONG position = 0;
  // FILE_FLAG_DELETE_ON_CLOSE: the resolved name and the identity it had.
  std::string delete_name;
  dev_t delete_dev = 0;
  ino_t delete_ino = 0;

 private:
  // Releases everything; returns 0 or the errno of a failed close.
  int release();
};

// The open file behind a handle, locked for the life of this guard.  Tests
// false, with the last error ERROR_INVALID_HANDLE, for an unknown or closed
// handle.
class LockedFile {
 public:
  explicit LockedFile(HANDLE handle);
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  explicit operator bool() const { return obj_ != nullptr; }
  FileObject* operator->() const { return obj_.get(); }
  FileObject& operator*() const { return *obj_; }

 private:
  std::shared_ptr<FileObject> obj_;
  std::unique_lock<std::mutex> guard_;
};

}  // namespace vorrel::file
