// find.cpp - FindFirstFileA, FindNextFileA, FindClose.
//
// A search reads its directory as it goes (readdir), so a large mail folder
// is never held in memory; names are matched by wildcard.h and each match is
// described from its own status.  "." and ".." come as readdir gives them,
// which is where Win32 lists them too (first, for patterns they match),
// except at the root, which has neither on Win32.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "core/object.h"
#include "file/names.h"
#include "file/status.h"
#include "file/wildcard.h"
#include "vorrel/file.h"

namespace vorrel::file {
namespace {

class FindObject : public Object {
 public:
  ~FindObject() override { release(); }
  BOOL close() override {
    std::lock_guard<std::mutex> g(lock);
    release();
    return TRUE;
  }
  void release() {
    if (dir != nullptr) ::closedir(dir);
    dir = nullptr;
  }

  std::mutex lock;
  DIR* dir = nullptr;  // null once the search has nothing more to read
  std::string pattern;
  bool at_root = false;
};

// fill - a find record from a status and a name
void fill(WIN32_FIND_DATAA* data, const Status& st, std::string_view name) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = st.attributes;
  data->ftCreationTime = st.creation;
  data->ftLastAccessTime = st.last_access;
  data->ftLastWriteTime = st.last_write;
  data->nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(st.size);
  size_t n = name.size() < sizeof data->cFileName - 1 ? name.size() : sizeof data->cFileName - 1;
  std::memcpy(data->cFileName, name.data(), n);
}

// status_of - status of an entry, following links; a dangling link as itself
int status_of(int dirfd, const char* name, Status* st) {
  int err = status_at(dirfd, name, 0, st);
  if (err == ENOENT) err = status_at(dirfd, name, AT_SYMLINK_NOFOLLOW, st);
  return err;
}

// next_match - advance the search to its next matching entry; ERROR_SUCCESS,
// ERROR_NO_MORE_FILES at the end, or the error that stopped the reading
DWORD next_match(FindObject& f, WIN32_FIND_DATAA* data) {
  while (f.dir != nullptr) {
    errno = 0;
    struct dirent* entry = ::readdir(f.dir);
    if (entry == nullptr) {
      DWORD result = errno == 0 ? ERROR_NO_MORE_FILES : error_from_errno(errno);
      f.release();
      return result;
    }
    std::string_view name = entry->d_name;
    if (f.at_root && (name == "." || name == "..")) continue;
    if (!match_name(f.pattern, name)) continue;
    Status st;
    // An entry removed since readdir saw it is no longer there to report.
    if (status_of(::dirfd(f.dir), entry->d_name, &st) != 0) continue;
    fill(data, st, name);
    return ERROR_SUCCESS;
  }
  return ERROR_NO_MORE_FILES;
}

// find_exact - a pattern without wildcards names one file
HANDLE find_exact(const char* pattern, std::string_view last, WIN32_FIND_DATAA* data) {
  Status st;
  if (int err = status_of(AT_FDCWD, pattern, &st)) {
    fail_name(pattern, err);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FindObject> f(new (std::nothrow) FindObject);
  if (!f) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  fill(data, st, last);
  return register_object(std::move(f));
}

// find_first - FindFirstFileA
HANDLE find_first(const char* pattern, WIN32_FIND_DATAA* data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (pattern == nullptr || *pattern == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string_view text = pattern;
  size_t slash = text.rfind('/');
  std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  std::string_view folder = slash == std::string_view::npos ? std::string_view(".") : text.substr(0, slash + 1);
  if (has_wildcards(folder)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if (last.empty()) {  // "dir/" names no file to look for
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!has_wildcards(last)) return find_exact(pattern, last, data);

  std::shared_ptr<FindObject> f(new (std::nothrow) FindObject);
  if (!f) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder_name(folder);
  f->pattern = last;
  f->dir = ::opendir(folder_name.c_str());
  if (f->dir == nullptr) {
    int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : error_from_errno(err));
    return INVALID_HANDLE_VALUE;
  }
  struct stat dir_st;
  struct stat root_st;
  f->at_root = ::fstat(::dirfd(f->dir), &dir_st) == 0 && ::stat("/", &root_st) == 0 &&
               dir_st.st_dev == root_st.st_dev && dir_st.st_ino == root_st.st_ino;
  DWORD first = next_match(*f, data);
  if (first != ERROR_SUCCESS) {
    SetLastError(first == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : first);
    return INVALID_HANDLE_VALUE;
  }
  return register_object(std::move(f));
}

}  // namespace
}  // namespace vorrel::file

extern "C" {

// FindFirstFileA - start a search; the first match in data
VORREL_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  try {
    return vorrel::file::find_first(pattern, data);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

// FindNextFileA - the next match, or ERROR_NO_MORE_FILES
VORREL_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  auto f = vorrel::lookup<vorrel::file::FindObject>(find);
  if (!f) return FALSE;
  if (data == nullptr) return vorrel::fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(f->lock);
  DWORD result = vorrel::file::next_match(*f, data);
  return result == ERROR_SUCCESS ? TRUE : vorrel::fail(result);
}

// FindClose - end a search
VORREL_API BOOL FindClose(HANDLE find) {
  if (!vorrel::lookup<vorrel::file::FindObject>(find)) return FALSE;
  std::shared_ptr<vorrel::Object> obj = vorrel::unregister_object(find);
  if (!obj) return vorrel::fail(ERROR_INVALID_HANDLE);  // closed by another thread meanwhile
  return obj->close();
}

}  // extern "C"
