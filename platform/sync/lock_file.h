// lock_file.h - the files that carry named mutexes between processes.
//
// Each named mutex has one lock file in the lock directory ($VORREL_LOCKDIR,
// or /tmp/vorrel-<uid> created with mode 0700).  Two bytes of it are locked
// with open-file-description locks, which the kernel drops when the last
// descriptor of the holder goes away, so a process that dies lets go of them:
//   kOwnerByte    exclusive while some thread of one process owns the mutex;
//   kPresenceByte shared while a process has the mutex open (held exclusive
//                 for a moment by the process that creates it).
// The file's first bytes record "held <pid> <tid>" while it is owned and
// "free" after a proper release, so the next owner can tell that the last one
// ended without releasing it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "vorrel/types.h"

namespace vorrel::sync {

inline constexpr off_t kOwnerByte = 0;
inline constexpr off_t kPresenceByte = 1;

// Lock file path for the mutex called name; false with the last error set
// when the lock directory is unusable or the name too long for a file name.
bool lock_file_path(std::string_view name, std::string& out);

// Opens (creating when missing) the lock file; -1 with the last error set.
int open_lock_file(const std::string& path);

enum class LockResult { kLocked, kBusy, kFailed };

// Takes a lock of type F_RDLCK or F_WRLCK on one byte without waiting; a lock
// already held through fd is converted in place.  kFailed sets the last error.
LockResult try_lock_byte(int fd, off_t byte, short type);

// As try_lock_byte, waiting as long as it takes.
bool wait_lock_byte(int fd, off_t byte, short type);

void unlock_byte(int fd, off_t byte);

// True when the record says the mutex is held (its owner never released it).
bool record_says_held(int fd);

// Writes the owner record: "held <pid> <tid>" or "free".
void write_record(int fd, bool held);

}  // namespace vorrel::sync
