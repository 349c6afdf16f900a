// status.h - a file's status in Win32 terms: attributes, size and FILETIMEs.
#pragma once

#include <sys/types.h>
#include <time.h>

#include "vorrel/file.h"

namespace vorrel::file {

struct Status {
  DWORD attributes = 0;
  ULONGLONG size = 0;
  FILETIME creation{};
  FILETIME last_access{};
  FILETIME last_write{};
};

// Seconds between 1601-01-01 (the FILETIME epoch) and 1970-01-01.
inline constexpr LONGLONG kEpochDifferenceSeconds = 11644473600LL;
// FILETIME ticks (100 ns) per second.
inline constexpr LONGLONG kTicksPerSecond = 10000000LL;

// Win32 attributes of a file with this mode: the directory bit, read-only
// when no write bit is set, FILE_ATTRIBUTE_NORMAL when nothing else applies.
DWORD attributes_from_mode(mode_t mode);

// True for a regular file without any write bit: Win32 refuses to write,
// replace or delete such a file (ERROR_ACCESS_DENIED), even for root.
bool is_read_only_file(mode_t mode);

FILETIME filetime_from_timespec(const struct timespec& ts);
struct timespec timespec_from_filetime(const FILETIME& ft);

// Status of name relative to dirfd (AT_FDCWD, or a descriptor with "" and
// AT_EMPTY_PATH); flags as for statx.  Returns 0 or an errno value.  The
// creation time is the birth time where the file system keeps one, else the
// earlier of the change and modification times.
int status_at(int dirfd, const char* name, int flags, Status* out);

}  // namespace vorrel::file
