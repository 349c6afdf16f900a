// io.h - single transfers at a file handle's position, shared by ReadFile,
// WriteFile and the copy between two open handles.
#pragma once

#include <sys/types.h>

#include "file/file_object.h"

namespace vorrel::file {

enum class Direction { kRead, kWrite };

// Win32 error for a failed transfer of errno err in direction dir (EIO is a
// read or write fault, EFBIG and ENOSPC a full disk).
DWORD io_error(int err, Direction dir);

// One read or write of at most size bytes at offset (a device without
// positions, found on the first try, is read or written plainly from then
// on and marked as a stream).  The bytes moved, or -1 with errno.  The
// caller holds the file's lock and moves its position.
ssize_t transfer_once(FileObject& f, Direction dir, void* data, size_t size, LONGLONG offset);

}  // namespace vorrel::file
