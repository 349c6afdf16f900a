// module_locks.cpp - one-time set-up of the module-wide critical sections.
#include "core/module_locks.h"

#include <mutex>

namespace vex::core {

// ensure_module_locks - initialise both sections exactly once
void ensure_module_locks() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeCriticalSection(&UpdateRegistrySection);
    InitializeCriticalSection(&VarCriticalSection);
  });
}

}  // namespace vex::core
