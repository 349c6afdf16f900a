// module_calls.h - the module's library functions, bound by name for the
// commands that call them directly (template, counter).  vexhost never
// links vexmgr.so: it loads it and takes the addresses of the names its
// public headers declare.
#ifndef VEX_HOST_MODULE_CALLS_H
#define VEX_HOST_MODULE_CALLS_H

#include <memory>
#include <string>

#include "vorrel/module.h"

namespace vex::host {

class ModuleCalls {
 public:
  // Loads the module at path (another reference when it is loaded already).
  // Null with *error set when it cannot be loaded.
  static std::unique_ptr<ModuleCalls> Open(const std::string &path, std::string *error);
  ~ModuleCalls();
  ModuleCalls(const ModuleCalls &) = delete;
  ModuleCalls &operator=(const ModuleCalls &) = delete;

  // Binds *function to the export name, declared in a public header as
  // decltype(*function).  False with *error set when the module lacks it.
  template <typename Function>
  bool Bind(const char *name, Function **function, std::string *error) const {
    *function = reinterpret_cast<Function *>(Address(name));
    if (*function == nullptr) *error = path_ + " does not export " + name;
    return *function != nullptr;
  }

 private:
  ModuleCalls() = default;
  void *Address(const char *name) const;

  HMODULE handle_ = nullptr;
  std::string path_;
};

}  // namespace vex::host

#endif  // VEX_HOST_MODULE_CALLS_H
