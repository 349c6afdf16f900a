// lock_file.cpp - lock directory, lock file names and byte locks of named mutexes.
#include "sync/lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/object.h"
#include "vorrel/sync.h"

namespace vorrel::sync {
namespace {

constexpr const char* kLockDirVariable = "VORREL_LOCKDIR";
constexpr const char* kFilePrefix = "mutex-";
constexpr size_t kMaxFileName = 255;  // NAME_MAX of the usual file systems
constexpr size_t kRecordSize = 40;    // "held <pid> <tid>" padded with spaces
constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kLockFileMode = 0600;

// is_plain - characters kept as they are in a lock file name
bool is_plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// default_lock_directory - the per-user directory, made private on first use
bool default_lock_directory(std::string& out) {
  char dir[64];
  std::snprintf(dir, sizeof dir, "/tmp/vorrel-%u", static_cast<unsigned>(getuid()));
  if (mkdir(dir, kPrivateDirMode) != 0 && errno != EEXIST) return fail_errno();
  // /tmp is shared by every user: a directory someone else made (or a link
  // planted in its place) could let them hold our mutexes or read our records.
  struct stat st;
  if (lstat(dir, &st) != 0) return fail_errno();
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return fail(ERROR_ACCESS_DENIED);
  out = dir;
  return true;
}

// lock_directory - the directory that holds every lock file
bool lock_directory(std::string& out) {
  const char* env = std::getenv(kLockDirVariable);
  if (env == nullptr || *env == '\0') return default_lock_directory(out);
  // A directory chosen by the administrator may be shared between users on
  // purpose, so only its existence is ensured.
  if (mkdir(env, kPrivateDirMode) != 0 && errno != EEXIST) return fail_errno();
  out = env;
  return true;
}

// lock_at - one fcntl OFD lock request on one byte
int lock_at(int fd, int cmd, off_t byte, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return fcntl(fd, cmd, &fl);
}

}  // namespace

bool lock_file_path(std::string_view name, std::string& out) {
  std::string dir;
  if (!lock_directory(dir)) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string file = kFilePrefix;
  // "\" and "/" are common in mutex names ("Global\x") but not allowed in
  // file names, so everything beyond a safe set is written as %XX.
  for (unsigned char c : name) {
    if (is_plain(c)) {
      file += static_cast<char>(c);
    } else {
      file += '%';
      file += kHex[c >> 4];
      file += kHex[c & 0xF];
    }
  }
  if (file.size() > kMaxFileName) return fail(ERROR_FILENAME_EXCED_RANGE);
  out = dir + "/" + file;
  return true;
}

int open_lock_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd < 0) fail_errno();
  return fd;
}

LockResult try_lock_byte(int fd, off_t byte, short type) {
  if (lock_at(fd, F_OFD_SETLK, byte, type) == 0) return LockResult::kLocked;
  if (errno == EAGAIN || errno == EACCES) return LockResult::kBusy;
  fail_errno();
  return LockResult::kFailed;
}

bool wait_lock_byte(int fd, off_t byte, short type) {
  for (;;) {
    if (lock_at(fd, F_OFD_SETLKW, byte, type) == 0) return true;
    if (errno != EINTR) return fail_errno();
  }
}

void unlock_byte(int fd, off_t byte) { lock_at(fd, F_OFD_SETLK, byte, F_UNLCK); }

bool record_says_held(int fd) {
  char buf[4];
  return pread(fd, buf, sizeof buf, 0) == static_cast<ssize_t>(sizeof buf) && std::memcmp(buf, "held", 4) == 0;
}

void write_record(int fd, bool held) {
  char rec[kRecordSize + 1];
  int n = held ? std::snprintf(rec, sizeof rec, "held %ld %lu", static_cast<long>(getpid()),
                               static_cast<unsigned long>(GetCurrentThreadId()))
               : std::snprintf(rec, sizeof rec, "free");
  // Fixed width: a shorter record never leaves the tail of a longer one.
  std::memset(rec + n, ' ', kRecordSize - 1 - n);
  rec[kRecordSize - 1] = '\n';
  // The record only tells the next owner whether this one released; losing it
  // (full disk) makes a later wait report success instead of abandonment.
  [[maybe_unused]] ssize_t w = pwrite(fd, rec, kRecordSize, 0);
}

}  // namespace vorrel::sync
