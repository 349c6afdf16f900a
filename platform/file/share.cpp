// share.cpp - share modes through open-file-description locks.
#include "file/share.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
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

// Holds flock(LOCK_EX) on a descriptor for the life of the guard, when it
// can be had soon.  Opens through this layer hold it for a few system calls;
// a program holding it longer (or a file system that cannot flock a
// read-only descriptor) is not waited for: the marks-first order below keeps
// share modes safe without the gate, at worst refusing both of two
// conflicting opens that race.
class Gate {
 public:
  explicit Gate(int fd) : fd_(fd) {
    for (int attempt = 0; attempt < kGateAttempts; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return;
      ::nanosleep(&kGatePause, nullptr);
    }
  }
  ~Gate() {
    if (held_) ::flock(fd_, LOCK_UN);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

 private:
  static constexpr int kGateAttempts = 50;
  static constexpr struct timespec kGatePause = {0, 1000000};  // 1 ms
  int fd_;
  bool held_ = false;
};

struct Rule {
  bool applies;
  off_t byte;
};

// place_marks - record this open's access and share mode; errno or 0
int place_marks(int fd, const Rule (&marks)[4]) {
  for (const Rule& m : marks) {
    if (!m.applies) continue;
    if (int err = hold(fd, m.byte)) return err;
  }
  return 0;
}

// find_conflict - does any other open contradict this one; errno or 0
int find_conflict(int fd, const Rule (&rules)[4], bool* conflict) {
  for (const Rule& r : rules) {
    if (!r.applies) continue;
    bool held = false;
    if (int err = held_elsewhere(fd, r.byte, &held)) return err;
    if (held) {
      *conflict = true;
      return 0;
    }
  }
  return 0;
}

// drop_marks - take back every mark of this open
void drop_marks(int fd) {
  struct flock fl = lock_request(F_UNLCK, kLockBase);
  fl.l_len = kDeniesWrite - kLockBase + 1;
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

// share_join - record a new open and check it against the others
DWORD share_join(int lock_fd, bool read, bool write, DWORD share) {
  if (!read && !write) return ERROR_SUCCESS;
  const bool deny_read = (share & FILE_SHARE_READ) == 0;
  const bool deny_write = (share & FILE_SHARE_WRITE) == 0;
  const Rule marks[4] = {{read, kHasRead}, {write, kHasWrite}, {deny_read, kDeniesRead}, {deny_write, kDeniesWrite}};
  const Rule rules[4] = {{read, kDeniesRead}, {write, kDeniesWrite}, {deny_read, kHasRead}, {deny_write, kHasWrite}};
  Gate gate(lock_fd);
  // Marks first, then the look at the others: of two conflicting opens
  // racing past the gate, the later to look always sees the earlier.
  bool conflict = false;
  int err = place_marks(lock_fd, marks);
  if (err == 0) err = find_conflict(lock_fd, rules, &conflict);
  if (err == 0 && !conflict) return ERROR_SUCCESS;
  drop_marks(lock_fd);
  if (conflict || err == EAGAIN || err == EACCES) return ERROR_SHARING_VIOLATION;
  return unsupported(err) ? ERROR_SUCCESS : error_from_errno(err);
}

}  // namespace vorrel::file
