// copy_range.cpp - VorrelCopyFileData: bytes from one open handle to another
// without passing them through the caller.
//
// Between two regular files the kernel copies page to page
// (copy_file_range); from a regular file into a pipe or device it sends the
// pages (sendfile); anything else, and whatever part the kernel refuses,
// goes through a buffer with the same single transfers ReadFile and
// WriteFile make, so a failure reports the same last error those would.
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "file/file_object.h"
#include "file/io.h"
#include "vorrel/file.h"

namespace vorrel::file {
namespace {

// Bytes asked of one kernel call: all that is left (the kernel copies at
// most about 2 GiB a call), so the kernel sees the whole range at once.
constexpr size_t kKernelStep = std::numeric_limits<ssize_t>::max();
constexpr size_t kCopyBufferSize = 1 << 16;  // bytes per read/write through the buffer

// A copy in progress: both files locked, the bytes that reached the target.
struct Copy {
  FileObject& from;
  FileObject& to;
  ULONGLONG wanted;
  ULONGLONG done = 0;

  ULONGLONG left() const { return wanted - done; }
  size_t step(size_t limit) const { return static_cast<size_t>(std::min<ULONGLONG>(left(), limit)); }

  // in_kernel - copy_file_range between two files with positions; false
  // when the kernel refused (the rest is for the next way)
  bool in_kernel() {
    while (left() != 0) {
      loff_t in = from.position + static_cast<LONGLONG>(done);
      loff_t out = to.position + static_cast<LONGLONG>(done);
      ssize_t n = ::copy_file_range(from.fd, &in, to.fd, &out, step(kKernelStep), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;  // end of the source
      done += static_cast<ULONGLONG>(n);
    }
    return true;
  }

  // by_sendfile - a file with positions into a stream (pipe, device); false
  // when the kernel refused
  bool by_sendfile() {
    while (left() != 0) {
      off_t in = from.position + static_cast<LONGLONG>(done);
      ssize_t n = ::sendfile(to.fd, from.fd, &in, step(kKernelStep));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      done += static_cast<ULONGLONG>(n);
    }
    return true;
  }

  // by_buffer - read and write in turn; the Win32 error of a failure or 0
  DWORD by_buffer() {
    if (left() == 0) return ERROR_SUCCESS;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferSize]);
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    while (left() != 0) {
      ssize_t got = transfer_once(from, Direction::kRead, buffer.get(), step(kCopyBufferSize),
                                  from.position + static_cast<LONGLONG>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return io_error(errno, Direction::kRead);
      if (got == 0) return ERROR_SUCCESS;
      for (ssize_t put = 0; put < got;) {
        ssize_t n = transfer_once(to, Direction::kWrite, buffer.get() + put, static_cast<size_t>(got - put),
                                  to.position + static_cast<LONGLONG>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io_error(errno, Direction::kWrite);
        if (n == 0) return ERROR_DISK_FULL;  // a write that moves nothing has no room
        put += n;
        done += static_cast<ULONGLONG>(n);
      }
    }
    return ERROR_SUCCESS;
  }
};

// overlapping - the rest of the copy would read bytes it writes: both
// handles reach one file and the two ranges meet
bool overlapping(const Copy& copy) {
  struct stat in;
  struct stat out;
  if (::fstat(copy.from.fd, &in) != 0 || ::fstat(copy.to.fd, &out) != 0) return false;
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
  const auto left = static_cast<LONGLONG>(copy.left());
  const LONGLONG read_at = copy.from.position + static_cast<LONGLONG>(copy.done);
  const LONGLONG write_at = copy.to.position + static_cast<LONGLONG>(copy.done);
  return read_at < write_at + left && write_at < read_at + left;
}

// copy_data - the copy between two locked files; 0 or the Win32 error
DWORD copy_data(Copy& copy) {
  // A refusal of the kernel (another file system, a kind of file it cannot
  // copy, a full disk, a read error) leaves the rest to the buffer, which
  // either finishes it or meets the failure again and names it as a read or
  // a write.
  if (!copy.from.stream) {
    if (!copy.to.stream && copy.in_kernel()) return ERROR_SUCCESS;
    // Within one file the outcome of overlapping ranges would depend on the
    // size of each step; the caller copies such a range in its own steps.
    if (!copy.to.stream && overlapping(copy)) return ERROR_INVALID_PARAMETER;
    // sendfile writes where the target's descriptor stands, which is right
    // only for a target without positions (a handle learns that it is a
    // stream on its first transfer, so ask the file itself).
    struct stat st;
    if (::fstat(copy.to.fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
      if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) copy.to.stream = true;
      if (copy.by_sendfile()) return ERROR_SUCCESS;
    }
  }
  return copy.by_buffer();
}

}  // namespace
}  // namespace vorrel::file

extern "C" {

// VorrelCopyFileData - count bytes from one handle's position to another's
VORREL_API BOOL VorrelCopyFileData(HANDLE from, HANDLE to, ULONGLONG count, ULONGLONG* copied) {
  using vorrel::file::FileObject;
  if (copied != nullptr) *copied = 0;
  std::shared_ptr<FileObject> source = vorrel::lookup<FileObject>(from);
  std::shared_ptr<FileObject> target = vorrel::lookup<FileObject>(to);
  if (!source || !target) return FALSE;
  // One handle has one position: it cannot be both ends.
  if (source == target) return vorrel::fail(ERROR_INVALID_PARAMETER);
  std::scoped_lock guard(source->lock, target->lock);  // either order, without deadlock
  if (source->fd < 0 || target->fd < 0) return vorrel::fail(ERROR_INVALID_HANDLE);  // closed meanwhile
  if (!source->readable || !target->writable) return vorrel::fail(ERROR_ACCESS_DENIED);
  vorrel::file::Copy copy{*source, *target, count};
  const DWORD error = vorrel::file::copy_data(copy);
  // Both positions move by what reached the target, as a read and a write
  // of those bytes would move them; a stream has no position.
  if (!source->stream) source->position += static_cast<LONGLONG>(copy.done);
  if (!target->stream) target->position += static_cast<LONGLONG>(copy.done);
  if (copied != nullptr) *copied = copy.done;
  if (error != ERROR_SUCCESS) return vorrel::fail(error);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
