// module_locks.h - the module-wide critical sections, ready on first use.
//
// UpdateRegistrySection and VarCriticalSection are exported globals that the
// module sets up when it initialises.  Library code can run before that (in
// another module of the suite, or in tests), so every user takes them
// through these helpers, which initialise both exactly once.
#pragma once

#include "vex/core.h"

namespace vex::core {

// Initialises UpdateRegistrySection and VarCriticalSection once per process.
void ensure_module_locks();

// Holds a critical section for the lifetime of the guard.
class SectionLock {
 public:
  explicit SectionLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~SectionLock() { LeaveCriticalSection(&section_); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  CRITICAL_SECTION& section_;
};

// UpdateRegistrySection, initialised.
inline CRITICAL_SECTION& registry_section() {
  ensure_module_locks();
  return UpdateRegistrySection;
}

// VarCriticalSection, initialised.
inline CRITICAL_SECTION& var_section() {
  ensure_module_locks();
  return VarCriticalSection;
}

}  // namespace vex::core
