// object.cpp - the handle table and the thread's last error.
#include "object.h"

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace vorrel {
namespace {

// Each thread's copy starts at 0 (ERROR_SUCCESS), so a thread that never called SetLastError reads
// success.
thread_local DWORD last_error = 0;

// The map owns one reference to each registered object and keeps it alive between calls; the mutex
// guards every find, insert and erase.
struct Table {
  std::mutex lock;
  std::unordered_map<HANDLE, std::shared_ptr<Object>> objects;
};

Table& table() {
  // Never destroyed: handles may still be closed from atexit handlers.
  static Table* t = new Table;
  return *t;
}

}  // namespace

HANDLE register_object(std::shared_ptr<Object> obj) {
  // The handle is the object's own address, so two objects held in the table at once never get the
  // same value.
  HANDLE h = obj.get();
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.objects.emplace(h, std::move(obj));
  return h;
}

std::shared_ptr<Object> lookup_object(HANDLE handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The shared_ptr is returned by value, so the caller keeps the object alive even if another
  // thread's CloseHandle erases the entry meanwhile.
  return it->second;
}

std::shared_ptr<Object> unregister_object(HANDLE handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return nullptr;
  // The object is moved out before the erase, so it outlives its table entry and is returned to
  // the caller.
  std::shared_ptr<Object> obj = std::move(it->second);
  t.objects.erase(it);
  return obj;
}

// Several errno values become one Win32 code: EACCES, EPERM, EROFS and EISDIR all give
// ERROR_ACCESS_DENIED. Any value not listed gives ERROR_GEN_FAILURE.
DWORD error_from_errno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EBUSY: return ERROR_BUSY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ELOOP: return ERROR_INVALID_NAME;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL fail_errno() {
  SetLastError(error_from_errno(errno));
  return FALSE;
}

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace vorrel

extern "C" {

VORREL_API DWORD GetLastError(void) { return vorrel::last_error; }

VORREL_API void SetLastError(DWORD code) { vorrel::last_error = code; }

VORREL_API BOOL CloseHandle(HANDLE handle) {
  // Removing the handle first means a second CloseHandle on it finds nothing and fails, so close()
  // runs at most once. close() also runs after the table lock is released.
  std::shared_ptr<vorrel::Object> obj = vorrel::unregister_object(handle);
  if (!obj) return vorrel::fail(ERROR_INVALID_HANDLE);
  return obj->close();
}

}  // extern "C"
