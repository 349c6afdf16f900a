// object.h - kernel objects behind the layer's HANDLE values.
//
// Every handle the layer gives out (files, find handles, mutexes) is the
// address of an Object registered in one process-wide table.  A call looks its
// handle up and holds a shared reference while it works, so a handle closed by
// another thread meanwhile is never used after free, and a value the layer
// never gave out is refused with ERROR_INVALID_HANDLE instead of dereferenced.
#pragma once

#include <memory>

#include "vorrel/types.h"

namespace vorrel {

class Object {
 public:
  virtual ~Object() = default;
  // Called once by CloseHandle when the handle leaves the table.  Returns
  // FALSE with the last error set when closing failed; the handle is gone
  // either way.
  virtual BOOL close() { return TRUE; }
};

// Registers obj and returns its handle value.
HANDLE register_object(std::shared_ptr<Object> obj);

// The object behind handle, or null (last error ERROR_INVALID_HANDLE) when
// handle is unknown or of another type.
std::shared_ptr<Object> lookup_object(HANDLE handle);

template <class T>
std::shared_ptr<T> lookup(HANDLE handle) {
  auto obj = std::dynamic_pointer_cast<T>(lookup_object(handle));
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

// Removes handle from the table and returns its object (null when unknown).
std::shared_ptr<Object> unregister_object(HANDLE handle);

// Win32 error number for a POSIX errno value.
DWORD error_from_errno(int err);

// Sets the last error from errno and returns FALSE, for one-line failure paths.
BOOL fail_errno();
BOOL fail(DWORD code);

}  // namespace vorrel
