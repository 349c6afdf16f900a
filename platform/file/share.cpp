// share.cpp - share modes through open-file-description locks.
#include "file/share.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "core/object.h"
#include "vorrel/file.h"

namespace vorrel::file {
namespace {

// The lock bytes sit just below the largest offset the kernel accepts, where
// no mail file ever reaches, so they never meet byte-range locks on data.
constexpr off_t kLockBase = std::numeric_limits<off_t>::max() - 16;
constexpr off_t kHasRead = kLockBase + 0;
constexpr off_t kHasWrite = kLockBase + 1;
constexpr off_t kDeniesRead = kLockBase + 2;
constexpr off_t kDeniesWrite = kLockBase + 3;

// Errors that mean the file system cannot take part in share modes.
bool unsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

// lock_request - a one-byte lock description
struct flock lock_request(short type, off_t byte) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  return fl;
}

// held_elsewhere - does another open hold a lock on byte; errno value or 0
int held_elsewhere(int fd, off_t byte, bool* held) {
  struct flock fl = lock_request(F_WRLCK, byte);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return errno;
  *held = fl.l_type != F_UNLCK;
  return 0;
}

// hold - place this open's shared lock on byte; errno value or 0
int hold(int fd, off_t byte) {
  struct flock fl = lock_request(F_RDLCK, byte);
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return errno;
  return 0;
}

// Holds flock(LOCK_EX) on a descriptor for the life of the guard.
class ExclusiveGuard {
 public:
  explicit ExclusiveGuard(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        return;
      }
    }
    locked_ = true;
  }
  ~ExclusiveGuard() {
    if (locked_) ::flock(fd_, LOCK_UN);
  }
  ExclusiveGuard(const ExclusiveGuard&) = delete;
  ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;
  int error() const { return error_; }

 private:
  int fd_;
  bool locked_ = false;
  int error_ = 0;
};

// check_and_hold - the conflict test and the recording, under the guard
int check_and_hold(int fd, bool read, bool write, DWORD share, bool* conflict) {
  struct Rule {
    bool applies;
    off_t against;
  };
  const bool deny_read = (share & FILE_SHARE_READ) == 0;
  const bool deny_write = (share & FILE_SHARE_WRITE) == 0;
  const Rule rules[] = {
      {read, kDeniesRead}, {write, kDeniesWrite}, {deny_read, kHasRead}, {deny_write, kHasWrite}};
  for (const Rule& r : rules) {
    if (!r.applies) continue;
    bool held = false;
    if (int err = held_elsewhere(fd, r.against, &held)) return err;
    if (held) {
      *conflict = true;
      return 0;
    }
  }
  const Rule marks[] = {{read, kHasRead}, {write, kHasWrite}, {deny_read, kDeniesRead}, {deny_write, kDeniesWrite}};
  for (const Rule& m : marks) {
    if (!m.applies) continue;
    // A failure here leaves earlier marks in place; the caller closes the
    // descriptor, which drops them all.
    if (int err = hold(fd, m.against)) return err;
  }
  return 0;
}

}  // namespace

// share_join - check a new open against the others and record it
DWORD share_join(int lock_fd, bool read, bool write, DWORD share) {
  if (!read && !write) return ERROR_SUCCESS;
  ExclusiveGuard guard(lock_fd);
  if (guard.error() != 0) return unsupported(guard.error()) ? ERROR_SUCCESS : error_from_errno(guard.error());
  bool conflict = false;
  int err = check_and_hold(lock_fd, read, write, share, &conflict);
  if (err == EAGAIN || err == EACCES || conflict) return ERROR_SHARING_VIOLATION;
  if (err != 0) return unsupported(err) ? ERROR_SUCCESS : error_from_errno(err);
  return ERROR_SUCCESS;
}

}  // namespace vorrel::file
