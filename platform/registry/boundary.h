// boundary.h - keeps C++ failures inside the registry's C calls.
#pragma once

#include <new>

#include "vorrel/registry.h"

namespace vorrel::registry {

// Runs body and turns an allocation failure into its Win32 result.
template <class F>
LSTATUS guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

}  // namespace vorrel::registry
