// module_locks.cpp - one-time set-up of the module-wide critical sections.
#include "core/module_locks.h"

#include <atomic>
#include <mutex>

namespace vex::core {

// ensure_module_locks - initialise both sections exactly once
void ensure_module_locks() {
  // Every section entry comes through here: once set up, one load answers.
  // (call_once alone sets thread-local state on each call.)
  static std::atomic<bool> ready{false};
  if (ready.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeCriticalSection(&UpdateRegistrySection);
    InitializeCriticalSection(&VarCriticalSection);
  });
  ready.store(true, std::memory_order_release);
}

}  // namespace vex::core
