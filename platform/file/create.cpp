// create.cpp - CreateFileA: dispositions, access, share modes, attributes.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>

#include "file/names.h"
#include "file/open.h"
#include "file/share.h"
#include "file/status.h"

namespace vorrel::file {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as every new file
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr DWORD kAllShareBits = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A name that vanishes between the exclusive create and the plain open is
// tried again this often before the race is reported.
constexpr int kCreateRaceRetries = 8;
// Room for "/proc/self/fd/" and a descriptor number.
constexpr size_t kProcNameSize = 40;

// proc_name - the /proc name that reopens a descriptor's own file
void proc_name(int fd, char (&out)[kProcNameSize]) { std::snprintf(out, sizeof out, "/proc/self/fd/%d", fd); }

// Closes a descriptor unless released.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// open_by_disposition - the open(2) calls one disposition needs; errno or 0
int open_by_disposition(const char* name, int oflags, mode_t mode, DWORD disposition, int* fd, bool* existed) {
  for (int attempt = 0; attempt < kCreateRaceRetries; ++attempt) {
    switch (disposition) {
      case CREATE_NEW:
        *existed = false;
        *fd = ::open(name, oflags | O_CREAT | O_EXCL, mode);
        return *fd >= 0 ? 0 : errno;
      case OPEN_EXISTING:
      case TRUNCATE_EXISTING:
        *existed = true;
        *fd = ::open(name, oflags);
        return *fd >= 0 ? 0 : errno;
      default:  // CREATE_ALWAYS, OPEN_ALWAYS: say whether the file was there
        *existed = false;
        *fd = ::open(name, oflags | O_CREAT | O_EXCL, mode);
        if (*fd >= 0) return 0;
        if (errno != EEXIST) return errno;
        *existed = true;
        *fd = ::open(name, oflags);
        if (*fd >= 0) return 0;
        if (errno != ENOENT) return errno;
        break;  // removed meanwhile: create it after all
    }
  }
  return ENOENT;
}

// truncate_open - empty an opened file, also through an open without write access
int truncate_open(int fd, bool writable) {
  if (writable) return ::ftruncate(fd, 0) == 0 ? 0 : errno;
  char name[kProcNameSize];
  proc_name(fd, name);
  return ::truncate(name, 0) == 0 ? 0 : errno;
}

}  // namespace

// open_file - CreateFileA without a handle
std::shared_ptr<FileObject> open_file(const OpenRequest& req, bool* existed) {
  *existed = false;
  if (!name_given(req.name)) return nullptr;
  if (req.disposition < CREATE_NEW || req.disposition > TRUNCATE_EXISTING || (req.share & ~kAllShareBits) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool read = (req.access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE)) != 0;
  const bool write = (req.access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  // Win32 requires write access to truncate an existing file by name.
  if (req.disposition == TRUNCATE_EXISTING && !write) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int oflags = O_CLOEXEC | O_NOCTTY | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if (req.flags & FILE_FLAG_WRITE_THROUGH) oflags |= O_DSYNC;
  const mode_t mode = (req.flags & FILE_ATTRIBUTE_READONLY) ? (kNewFileMode & ~kWriteBits) : kNewFileMode;
  const bool may_exist = req.disposition != CREATE_NEW;

  int fd = -1;
  int err = open_by_disposition(req.name, oflags, mode, req.disposition, &fd, existed);
  if (err == EISDIR && (req.flags & FILE_FLAG_BACKUP_SEMANTICS) && may_exist) {
    // A directory opened for its attributes and times; data calls on it fail.
    fd = ::open(req.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    err = fd >= 0 ? 0 : errno;
    *existed = true;
  } else if (err == EACCES && !read && !write && *existed) {
    // An open without access only asks about the file; it needs no right to
    // its data.
    fd = ::open(req.name, O_PATH | O_CLOEXEC);
    err = fd >= 0 ? 0 : errno;
  }
  if (err != 0) {
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : name_error(req.name, err));
    return nullptr;
  }
  FdGuard guard(fd);

  struct stat st;
  if (::fstat(fd, &st) != 0) {
    fail_errno();
    return nullptr;
  }
  const bool directory = S_ISDIR(st.st_mode);
  if (directory && !(req.flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (*existed && write && is_read_only_file(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }

  std::shared_ptr<FileObject> obj;
  try {
    obj = std::make_shared<FileObject>();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  obj->fd = guard.release();
  obj->readable = read && !directory;
  obj->writable = write && !directory;
  obj->directory = directory;
  obj->stream = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);

  // Devices, pipes and directories have no share modes to keep.
  if (S_ISREG(st.st_mode) && (read || write)) {
    int lock_fd = obj->fd;
    if (!read) {
      char name[kProcNameSize];
      proc_name(obj->fd, name);
      obj->lock_fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
      // Without a readable descriptor (a file its owner may only write) the
      // open cannot place shared locks and takes no part in share modes.
      lock_fd = obj->lock_fd;
    }
    if (lock_fd >= 0) {
      DWORD share_err = share_join(lock_fd, read, write, req.share);
      if (share_err != ERROR_SUCCESS) {
        SetLastError(share_err);
        return nullptr;
      }
    }
  }

  // Truncation waits for the share check, so a refused open leaves the data
  // of the file another open holds untouched.
  const bool truncating = req.disposition == CREATE_ALWAYS || req.disposition == TRUNCATE_EXISTING;
  if (*existed && truncating && S_ISREG(st.st_mode)) {
    if (int terr = truncate_open(obj->fd, write)) {
      SetLastError(error_from_errno(terr));
      return nullptr;
    }
    // CREATE_ALWAYS gives the old file the attributes of a new one.
    if (req.disposition == CREATE_ALWAYS && (req.flags & FILE_ATTRIBUTE_READONLY))
      ::fchmod(obj->fd, st.st_mode & ~kWriteBits & 07777);
  }

  if (req.flags & FILE_FLAG_DELETE_ON_CLOSE) {
    char resolved[PATH_MAX];
    if (::realpath(req.name, resolved) != nullptr) {
      try {
        obj->delete_name = resolved;
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      obj->delete_dev = st.st_dev;
      obj->delete_ino = st.st_ino;
    }
  }
  SetLastError(*existed && (req.disposition == CREATE_ALWAYS || req.disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                                 : ERROR_SUCCESS);
  return obj;
}

}  // namespace vorrel::file

extern "C" {

// CreateFileA - open or create a file and hand out its handle
VORREL_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES /*security*/,
                              DWORD disposition, DWORD flags_and_attributes, HANDLE /*template_file*/) {
  vorrel::file::OpenRequest req;
  req.name = name;
  req.access = access;
  req.share = share;
  req.disposition = disposition;
  req.flags = flags_and_attributes;
  bool existed = false;
  std::shared_ptr<vorrel::file::FileObject> obj = vorrel::file::open_file(req, &existed);
  if (!obj) return INVALID_HANDLE_VALUE;
  DWORD result = GetLastError();
  HANDLE h;
  try {
    h = vorrel::register_object(obj);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(result);
  return h;
}

}  // extern "C"
