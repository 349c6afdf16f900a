// status.cpp - a file's status in Win32 terms.
#include "file/status.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace vorrel::file {
namespace {

// to_timespec - statx time as a timespec
struct timespec to_timespec(const struct statx_timestamp& t) {
  struct timespec ts;
  ts.tv_sec = t.tv_sec;
  ts.tv_nsec = t.tv_nsec;
  return ts;
}

// earlier - the older of two timestamps
const struct statx_timestamp& earlier(const struct statx_timestamp& a, const struct statx_timestamp& b) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? a : b;
  return a.tv_nsec <= b.tv_nsec ? a : b;
}

}  // namespace

// attributes_from_mode - Win32 attribute bits for a POSIX mode
DWORD attributes_from_mode(mode_t mode) {
  DWORD attributes = 0;
  if (S_ISDIR(mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// is_read_only_file - regular file without write bits
bool is_read_only_file(mode_t mode) { return S_ISREG(mode) && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// filetime_from_timespec - POSIX time to 100 ns ticks since 1601
FILETIME filetime_from_timespec(const struct timespec& ts) {
  LONGLONG seconds = static_cast<LONGLONG>(ts.tv_sec) + kEpochDifferenceSeconds;
  ULONGLONG ticks = 0;
  // Times before 1601 cannot be written as a FILETIME; they become its epoch.
  if (seconds >= 0) ticks = static_cast<ULONGLONG>(seconds) * kTicksPerSecond + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// timespec_from_filetime - 100 ns ticks since 1601 to POSIX time
struct timespec timespec_from_filetime(const FILETIME& ft) {
  ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ticks / kTicksPerSecond) - kEpochDifferenceSeconds;
  ts.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
  return ts;
}

// status_at - statx in Win32 terms
int status_at(int dirfd, const char* name, int flags, Status* out) {
  struct statx stx;
  if (::statx(dirfd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) return errno;
  out->attributes = attributes_from_mode(stx.stx_mode);
  out->size = S_ISDIR(stx.stx_mode) ? 0 : stx.stx_size;
  const struct statx_timestamp& born =
      (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : earlier(stx.stx_ctime, stx.stx_mtime);
  out->creation = filetime_from_timespec(to_timespec(born));
  out->last_access = filetime_from_timespec(to_timespec(stx.stx_atime));
  out->last_write = filetime_from_timespec(to_timespec(stx.stx_mtime));
  return 0;
}

}  // namespace vorrel::file
