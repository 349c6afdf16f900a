// copy.cpp - CopyFileA.
#include "file/copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "file/open.h"

namespace vorrel::file {
namespace {

constexpr size_t kCopyChunk = 1 << 20;       // bytes per copy_file_range call
constexpr size_t kCopyBufferSize = 1 << 16;  // bytes per read/write when the kernel cannot copy
constexpr mode_t kPermissionBits = 07777 & ~(S_ISUID | S_ISGID);

// copy_by_buffer - read/write loop from offset; errno or 0
int copy_by_buffer(int in, int out, off_t offset) {
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kCopyBufferSize]);
  if (!buf) return ENOMEM;
  for (;;) {
    ssize_t n = ::pread(in, buf.get(), kCopyBufferSize, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(out, buf.get() + done, static_cast<size_t>(n - done), offset + done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (w == 0) return ENOSPC;
      done += w;
    }
    offset += n;
  }
}

// copy_data - whole contents, in the kernel where it can; errno or 0
int copy_data(int in, int out) {
  off_t in_off = 0;
  off_t out_off = 0;
  for (;;) {
    ssize_t n = ::copy_file_range(in, &in_off, out, &out_off, kCopyChunk, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
      return copy_by_buffer(in, out, in_off);
    return errno;
  }
}

}  // namespace

// copy_file - CopyFileA with an optional flush
BOOL copy_file(const char* from, const char* to, bool fail_if_exists, bool write_through) {
  bool existed = false;
  OpenRequest src_req;
  src_req.name = from;
  src_req.access = GENERIC_READ;
  src_req.share = FILE_SHARE_READ;
  src_req.disposition = OPEN_EXISTING;
  std::shared_ptr<FileObject> src = open_file(src_req, &existed);
  if (!src) return FALSE;
  struct stat st;
  if (::fstat(src->fd, &st) != 0) return fail_errno();

  OpenRequest dst_req;
  dst_req.name = to;
  dst_req.access = GENERIC_WRITE;
  dst_req.share = 0;
  dst_req.disposition = fail_if_exists ? CREATE_NEW : CREATE_ALWAYS;
  std::shared_ptr<FileObject> dst = open_file(dst_req, &existed);
  if (!dst) return FALSE;

  int err = copy_data(src->fd, dst->fd);
  if (err == 0 && ::fchmod(dst->fd, st.st_mode & kPermissionBits) != 0) err = errno;
  if (err == 0) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = st.st_mtim;
    if (::futimens(dst->fd, times) != 0) err = errno;
  }
  if (err == 0 && write_through && ::fsync(dst->fd) != 0) err = errno;
  if (!dst->close() && err == 0) err = EIO;
  if (err != 0) {
    // A half-written copy is worse than none: callers retry or report.
    ::unlink(to);
    if (err == EFBIG) return fail(ERROR_DISK_FULL);
    return fail(error_from_errno(err));
  }
  SetLastError(ERROR_SUCCESS);  // not the ERROR_ALREADY_EXISTS of replacing the target
  return TRUE;
}

}  // namespace vorrel::file

extern "C" {

// CopyFileA - copy a file, refusing an existing target when asked
VORREL_API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
  return vorrel::file::copy_file(from, to, fail_if_exists != FALSE, false);
}

}  // extern "C"
