// io.cpp - ReadFile and WriteFile at the handle's own position.
//
// Data moves with pread/pwrite at the position kept in the handle, under the
// handle's lock, so threads sharing a handle each see a whole transfer and
// the position advances by exactly what moved.
#include <unistd.h>

#include <cerrno>

#include "file/file_object.h"
#include "file/io.h"
#include "vorrel/file.h"

namespace vorrel::file {

// io_error - Win32 error for a failed transfer
DWORD io_error(int err, Direction dir) {
  if (err == EIO) return dir == Direction::kRead ? ERROR_READ_FAULT : ERROR_WRITE_FAULT;
  if (err == EFBIG) return ERROR_DISK_FULL;
  return error_from_errno(err);
}

// transfer_once - one read or write at the handle's position; bytes or -1 with errno
ssize_t transfer_once(FileObject& f, Direction dir, void* data, size_t size, LONGLONG offset) {
  if (!f.stream) {
    ssize_t n = dir == Direction::kRead ? ::pread(f.fd, data, size, offset) : ::pwrite(f.fd, data, size, offset);
    if (n >= 0 || errno != ESPIPE) return n;
    f.stream = true;  // a device without positions: from now on plain calls
  }
  return dir == Direction::kRead ? ::read(f.fd, data, size) : ::write(f.fd, data, size);
}

namespace {

// transfer - move size bytes (fewer only at end of file or from a stream)
BOOL transfer(HANDLE file, Direction dir, void* data, DWORD size, LPDWORD done, LPVOID overlapped) {
  if (done != nullptr) *done = 0;
  LockedFile f(file);
  if (!f) return FALSE;
  // Handles are synchronous; an OVERLAPPED record would be silently ignored.
  if (overlapped != nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (data == nullptr && size != 0) return fail(ERROR_INVALID_PARAMETER);
  if (!(dir == Direction::kRead ? f->readable : f->writable)) return fail(ERROR_ACCESS_DENIED);
  char* bytes = static_cast<char*>(data);
  DWORD total = 0;
  int err = 0;
  while (total < size) {
    ssize_t n = transfer_once(*f, dir, bytes + total, size - total, f->position + total);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      if (dir == Direction::kRead) break;  // end of file
      err = ENOSPC;                         // a write that moves nothing has no room
      break;
    }
    total += static_cast<DWORD>(n);
    if (f->stream && dir == Direction::kRead) break;  // take what a pipe has now
  }
  if (!f->stream) f->position += total;
  if (done != nullptr) *done = total;
  if (err != 0) return fail(io_error(err, dir));
  return TRUE;
}

}  // namespace
}  // namespace vorrel::file

extern "C" {

// ReadFile - read at the handle's position; 0 bytes at end of file
VORREL_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPVOID overlapped) {
  return vorrel::file::transfer(file, vorrel::file::Direction::kRead, buffer, to_read, read, overlapped);
}

// WriteFile - write all bytes at the handle's position
VORREL_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPVOID overlapped) {
  return vorrel::file::transfer(file, vorrel::file::Direction::kWrite, const_cast<void*>(buffer), to_write, written,
                                overlapped);
}

}  // extern "C"
