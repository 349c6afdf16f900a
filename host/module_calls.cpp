// module_calls.cpp - the module's library functions, bound by name.
#include "module_calls.h"

namespace vex::host {

// ModuleCalls::Open - one more reference to the module
std::unique_ptr<ModuleCalls> ModuleCalls::Open(const std::string &path, std::string *error) {
  std::unique_ptr<ModuleCalls> calls(new ModuleCalls());
  calls->path_ = path;
  calls->handle_ = LoadLibraryA(path.c_str());
  if (calls->handle_ == nullptr) {
    char text[512] = "";
    VorrelGetModuleErrorA(text, sizeof text);
    *error = "cannot load " + path + ": " + text;
    return nullptr;
  }
  return calls;
}

// ModuleCalls::~ModuleCalls - give the reference back
ModuleCalls::~ModuleCalls() {
  if (handle_ != nullptr) FreeLibrary(handle_);
}

// ModuleCalls::Address - an export's address, null when absent
void *ModuleCalls::Address(const char *name) const { return reinterpret_cast<void *>(GetProcAddress(handle_, name)); }

}  // namespace vex::host
