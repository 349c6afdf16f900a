// loader.cpp - loading the user-manager plug-in chosen by the registry,
// checking its version and binding its operations; releasing it again.
//
// Every failure leaves no plug-in loaded and every operation pointer on its
// stand-in: a pointer bound before the failure would otherwise point into an
// object that FreeLibrary has just unmapped, and the settings load calls
// MUMUserFind right after a failed load.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>

#include "users/mum_ops.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vorrel/module.h"
#include "vorrel/tls.h"

extern "C" {

VEX_API HMODULE MUMDLLHandle;
VEX_API char MUMDLLLocation[256];
VEX_API DWORD MUMEnumStateExIndex = TLS_OUT_OF_INDEXES;

}  // extern "C"

namespace vex::users {
namespace {

constexpr const char kPrivateKey[] = VEX_PRIVATE_KEY;
constexpr const char kTypeValue[] = "MUMDLLType";
constexpr int32_t kFileStoreType = 2;
constexpr const char kFileStorePlugin[] = "qbxuserfile.so";
constexpr const char kRegistryStorePlugin[] = "qbxuserreg.so";

// LogMes - diagnostics of the loader; the module's diagnostic hook records nothing
template <typename... Args>
void LogMes(const char * /*format*/, Args... /*args*/) {}

// PluginName - the plug-in file the registry chooses
const char *PluginName() {
  int32_t type = 0;
  if (RegGetInteger(kPrivateKey, kTypeValue, &type) != 0) type = 0;
  return type == kFileStoreType ? kFileStorePlugin : kRegistryStorePlugin;
}

// SearchBase - the base directory to search: BaseDir, else the file layer's
const char *SearchBase() { return BaseDir[0] != '\0' ? BaseDir : FHBaseDir; }

// Release - free the plug-in and put every operation back on its stand-in
void Release() {
  ResetMUMOperations();
  if (MUMEnumStateExIndex != TLS_OUT_OF_INDEXES) {
    TlsFree(MUMEnumStateExIndex);
    MUMEnumStateExIndex = TLS_OUT_OF_INDEXES;
  }
  if (MUMDLLHandle != nullptr) {
    FreeLibrary(MUMDLLHandle);
    MUMDLLHandle = nullptr;
  }
}

// OwnSymbol - the address of name in the plug-in itself, or null.
// A lookup through a library handle also searches the libraries it depends
// on, and the plug-in depends on this module, whose pointers carry the very
// same names: a plug-in lacking an operation would otherwise be "bound" to
// the module's own pointer variable, and a call would jump into data.
FARPROC OwnSymbol(HMODULE module, const char *name) {
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) return nullptr;
  link_map *own = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
  Dl_info info;
  link_map *holder = nullptr;
  if (dladdr1(reinterpret_cast<void *>(address), &info, reinterpret_cast<void **>(&holder), RTLD_DL_LINKMAP) == 0) {
    return nullptr;
  }
  return holder == own ? address : nullptr;
}

// VersionAccepted - the plug-in has MUMGetVersion and it reports 0
bool VersionAccepted(HMODULE module) {
  FARPROC address = OwnSymbol(module, kMUMOperations[0].export_name);
  if (address == nullptr) return false;
  auto get_version = reinterpret_cast<int (*)(uint32_t *, uint32_t *)>(address);
  uint32_t version = 0;
  uint32_t revision = 0;
  return get_version(&version, &revision) == 0;
}

// BindAll - look up every operation; false at the first one missing
bool BindAll(HMODULE module) {
  FARPROC found[kMUMOperationCount];
  for (size_t i = 0; i < kMUMOperationCount; ++i) {
    found[i] = OwnSymbol(module, kMUMOperations[i].export_name);
    if (found[i] == nullptr) return false;
  }
  // Only a complete plug-in is bound: no pointer ever refers to a plug-in that
  // is about to be released.
  for (size_t i = 0; i < kMUMOperationCount; ++i) kMUMOperations[i].bind(found[i]);
  return true;
}

}  // namespace
}  // namespace vex::users

extern "C" {

// LoadMUMDLL - find, check, load and bind the chosen plug-in
VEX_API int LoadMUMDLL(void) {
  using namespace vex::users;
  UnloadMUMDLL();
  const char *name = PluginName();
  char path[kPathSize];
  path[0] = '\0';
  FindDLL(name, SearchBase(), MUMDLLLocation, path, sizeof(path));
  HMODULE module = nullptr;
  if (!LoadDLL(&module, name, SearchBase(), MUMDLLLocation) || module == nullptr) return 0;
  MUMDLLHandle = module;
  if (!VersionAccepted(module)) {
    LogMes("Incorrect version - releasing %s.", path);
    Release();
    return 0;
  }
  if (!BindAll(module)) {
    LogMes("Releasing %s.", path);
    Release();
    return 0;
  }
  MUMEnumStateExIndex = TlsAlloc();
  if (MUMEnumStateExIndex == TLS_OUT_OF_INDEXES) {
    LogMes("Cannot start - out of TLS slots (%d)", static_cast<int>(GetLastError()));
    LogMes("Releasing %s.", path);
    Release();
    return 0;
  }
  LogMes("Loaded %s.", path);
  return MUMDLLHandle != nullptr ? 1 : 0;
}

// UnloadMUMDLL - release the plug-in and restore the stand-ins
VEX_API int UnloadMUMDLL(void) {
  vex::users::Release();
  return 0;
}

}  // extern "C"
