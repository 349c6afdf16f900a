// module.cpp - loading shared objects through the system loader.
//
// The table of handles given out lives behind one lock.  dlopen and dlclose run
// outside it, because a library's constructors and destructors may load or
// free other modules; dlsym runs inside it, so a lookup can never race with
// the last FreeLibrary of the same handle.
#include "vorrel/module.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace vorrel::module {
namespace {

// Longest loader message kept for diagnostics; longer ones are cut.
constexpr size_t kErrorTextSize = 512;

struct Table {
  std::mutex lock;
  std::unordered_map<void*, unsigned long> loads;  // handle -> outstanding loads
};

// table - the process's handle table; null only when memory ran out at first use
Table* table() {
  // Never destroyed: plug-ins may be freed from atexit handlers.
  static Table* t = new (std::nothrow) Table;
  return t;
}

thread_local char t_error_text[kErrorTextSize];

// remember_error - keep the loader's message for VorrelGetModuleErrorA
void remember_error(const char* text) {
  if (!text) text = "";
  size_t n = strnlen(text, kErrorTextSize - 1);
  std::memcpy(t_error_text, text, n);
  t_error_text[n] = '\0';
}

}  // namespace
}  // namespace vorrel::module

extern "C" {

// LoadLibraryA - dlopen a library and count the load
VORREL_API HMODULE LoadLibraryA(LPCSTR name) {
  using namespace vorrel::module;
  if (!name || !*name) {
    remember_error("no module name given");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    remember_error(dlerror());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Table* t = table();
  try {
    if (!t) throw std::bad_alloc();
    std::lock_guard<std::mutex> guard(t->lock);
    ++t->loads[handle];
  } catch (...) {
    // The table could not grow; an untracked handle could never be freed.
    dlclose(handle);
    remember_error("out of memory");
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handle;
}

// GetProcAddress - dlsym in a module the layer loaded
VORREL_API FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  using namespace vorrel::module;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Table* t = table();
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(t->lock);
  if (!t->loads.count(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  dlerror();  // clear a stale message so a failure below is ours
  void* address = dlsym(module, name);
  if (!address) {
    // A symbol may exist with a null value; callers could not use it anyway.
    const char* why = dlerror();
    remember_error(why ? why : "symbol has a null address");
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc;
  static_assert(sizeof proc == sizeof address);
  std::memcpy(&proc, &address, sizeof proc);
  return proc;
}

// FreeLibrary - drop one load, dlclose outside the lock
VORREL_API BOOL FreeLibrary(HMODULE module) {
  using namespace vorrel::module;
  Table* t = table();
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(t->lock);
    auto it = t->loads.find(module);
    if (it == t->loads.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->second == 0) t->loads.erase(it);
  }
  // Each LoadLibraryA made one dlopen, so the loader's own count matches ours.
  if (dlclose(module) != 0) {
    remember_error(dlerror());
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  return TRUE;
}

// VorrelGetModuleErrorA - the thread's last loader message
VORREL_API DWORD VorrelGetModuleErrorA(LPSTR buffer, DWORD size) {
  using namespace vorrel::module;
  size_t length = strnlen(t_error_text, kErrorTextSize);
  if (buffer && size > 0) {
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, t_error_text, n);
    buffer[n] = '\0';
  }
  return static_cast<DWORD>(length);
}

}  // extern "C"
