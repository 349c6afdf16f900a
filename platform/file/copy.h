// copy.h - copying one file's data, mode and write time to another name.
#pragma once

#include "vorrel/types.h"

namespace vorrel::file {

// Copies from to to as CopyFileA does: the source opened for reading with
// FILE_SHARE_READ, the target for writing unshared, created new when
// fail_if_exists (ERROR_FILE_EXISTS when it is there) or replaced.  The copy
// takes the source's permission bits (so read-only stays read-only) and last
// write time.  A failed copy removes the partial target.  With write_through
// the data reaches the disk before the call returns.  Returns FALSE with the
// last error set on failure.
BOOL copy_file(const char* from, const char* to, bool fail_if_exists, bool write_through);

}  // namespace vorrel::file
