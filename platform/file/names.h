// names.h - Win32 error numbers for failures of name-based calls.
//
// Linux reports a missing file and a missing directory on its way alike
// (ENOENT); Win32 callers tell them apart (ERROR_FILE_NOT_FOUND against
// ERROR_PATH_NOT_FOUND), so the parent of the name is examined to choose.
#pragma once

#include <string>
#include <string_view>

#include "vorrel/types.h"

namespace vorrel::file {

// The directory part of name ("." when it has none, "/" for the root).
std::string parent_of(std::string_view name);

// Win32 error for errno err raised by a call on name.
DWORD name_error(const char* name, int err);

// Sets the last error from errno err for name and returns FALSE.
BOOL fail_name(const char* name, int err);

// True when name is usable; otherwise sets ERROR_PATH_NOT_FOUND (as Win32
// does for an empty name) and returns false.
bool name_given(const char* name);

}  // namespace vorrel::file
