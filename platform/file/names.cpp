// names.cpp - Win32 error numbers for failures of name-based calls.
#include "file/names.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/object.h"

namespace vorrel::file {

// parent_of - directory part of a name, trailing slashes ignored
std::string parent_of(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(name.substr(0, slash));
}

// name_error - ENOENT split into file-not-found and path-not-found
DWORD name_error(const char* name, int err) {
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  if (err != ENOENT) return error_from_errno(err);
  if (name == nullptr || *name == '\0') return ERROR_PATH_NOT_FOUND;
  struct stat st;
  std::string parent = parent_of(name);
  if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

// fail_name - last error for a failed call on a name
BOOL fail_name(const char* name, int err) { return fail(name_error(name, err)); }

// name_given - refuse null and empty names
bool name_given(const char* name) {
  if (name != nullptr && *name != '\0') return true;
  SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

}  // namespace vorrel::file
