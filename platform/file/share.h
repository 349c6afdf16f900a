// share.h - share modes between every open of a file, across processes.
//
// Each open of a regular file with read or write access holds shared
// open-file-description locks (F_OFD_SETLK, F_RDLCK) on single bytes far
// beyond any real file size, one byte per fact about it:
//
//   kHasRead    the open may read        kDeniesRead   it refuses other readers
//   kHasWrite   the open may write       kDeniesWrite  it refuses other writers
//
// A new open first places its own marks and then asks (F_OFD_GETLK with
// F_WRLCK) whether any other open holds the bytes that contradict it:
// wanting read access against kDeniesRead, refusing readers against
// kHasRead, and so on; on a conflict it takes its marks back and fails.
// OFD locks belong to the open file description, so two opens in one
// process see each other exactly as two processes do, and the kernel drops
// them when the last descriptor of the open goes, also when a process dies.
// Placing marks before looking means two conflicting opens can never both
// succeed; a short flock(LOCK_EX) on the same descriptor around the two
// steps keeps racing opens from both failing.  Shared read locks need a
// descriptor open for reading; the caller supplies one.
#pragma once

#include "vorrel/types.h"

namespace vorrel::file {

// Checks an open with the given access against every other open of the file
// behind lock_fd and, when they agree, records its own access and share mode
// on lock_fd.  Returns ERROR_SUCCESS, ERROR_SHARING_VIOLATION, or another
// Win32 error when locking failed.  A file system without OFD locks is not
// an error: the open then takes no part in share modes.
DWORD share_join(int lock_fd, bool read, bool write, DWORD share);

}  // namespace vorrel::file
