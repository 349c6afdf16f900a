// validation_library.cpp - loading the external validation library named by
// the service settings and binding its entry points by export name.
//
// A library lacking a required entry is released at once and every pointer
// cleared, so no pointer ever refers into an unmapped object; the optional
// entries are tested by their callers before each call.
#include <cstring>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vex/udb.h"
#include "vorrel/module.h"

extern "C" {

VEX_API HMODULE UserDLLHandle;
VEX_API UserListProc UserListUser;
VEX_API UserListFreeProc UserListUserFree;
VEX_API UserVerifyUserProc UserVerifyUser;
VEX_API UserVerifyPasswordProc UserVerifyPassword;
VEX_API UserGetMailboxNameProc UserGetMailboxName;
VEX_API UserChangePasswordProc UserChangePassword;
VEX_API UserGetErrorMessageProc UserGetErrorMessage;
VEX_API UserInitLoggingProc UserInitLogging;
VEX_API UserGetVariablesProc UserGetVariables;
VEX_API UserListProc UserListAlias;
VEX_API UserResetDomainCacheProc UserResetDomainCache;
VEX_API UserPassThroughProc UserXChangePasswordProc;
VEX_API UserPassThroughProc UserChangePassword2Proc;

}  // extern "C"

namespace vex::passwords {
namespace {

constexpr const char kLocationSetting[] = "UserDLLLocation";
constexpr int kLogLevel = 2;
constexpr uint32_t kLogMask = 0x81;

// One entry point: its export name, where it is kept, whether the library
// must have it, and the message logged when it lacks it (null: none).
struct EntryPoint {
  const char *export_name;
  void (*bind)(FARPROC function);
  void (*clear)();
  bool required;
  const char *missing;
};

#define VEX_ENTRY(Pointer, Export, Required, Missing)                                                                 \
  {                                                                                                                   \
    Export, [](FARPROC f) { Pointer = reinterpret_cast<decltype(Pointer)>(f); }, [] { Pointer = nullptr; }, Required, \
        Missing                                                                                                       \
  }
const EntryPoint kEntryPoints[] = {
    VEX_ENTRY(UserListUser, "ListUserDomain", false, "ListUserDomain() not in %s"),
    VEX_ENTRY(UserListUserFree, "ListUserFree", false, "ListUserFree() not in %s"),
    VEX_ENTRY(UserVerifyUser, "VerifyUser", true, "VerifyUser() not in %s"),
    VEX_ENTRY(UserVerifyPassword, "VerifyPassword", true, "VerifyPassword() not in %s"),
    VEX_ENTRY(UserGetMailboxName, "GetMailboxName", true, "GetMailboxName() not in %s"),
    VEX_ENTRY(UserChangePassword, "ChangePassword", true, "ChangePassword() not in %s"),
    VEX_ENTRY(UserGetErrorMessage, "GetErrorMessage", true, "GetErrorMessage() not in %s"),
    VEX_ENTRY(UserInitLogging, "InitLogging", false, "InitLogging() not in %s"),
    VEX_ENTRY(UserGetVariables, "GetUserVariables", false, nullptr),
    VEX_ENTRY(UserListAlias, "ListAliasDomain", false, nullptr),
    VEX_ENTRY(UserResetDomainCache, "ResetDomainCache", false, nullptr),
    VEX_ENTRY(UserXChangePasswordProc, "XChangePassword", false, nullptr),
    VEX_ENTRY(UserChangePassword2Proc, "ChangePasswordTUI", false, nullptr),
};
#undef VEX_ENTRY

// Release - free the library and clear every pointer
void Release() {
  for (const EntryPoint &entry : kEntryPoints) entry.clear();
  if (UserDLLHandle != nullptr) FreeLibrary(UserDLLHandle);
  UserDLLHandle = nullptr;
}

// SearchBase - the base directory to search: BaseDir, else the file layer's
const char *SearchBase() { return BaseDir[0] != '\0' ? BaseDir : FHBaseDir; }

}  // namespace
}  // namespace vex::passwords

using namespace vex::passwords;

extern "C" {

// DLLLogMes - the library's messages, through the module's diagnostic hook
VEX_API void DLLLogMes(LogRecord *Log, int Level, uint32_t Mask, const char *Format, ...) {
  // The hook records nothing in this module; the library's lines go where
  // the module's own go.
  (void)Log;
  (void)Level;
  (void)Mask;
  (void)Format;
}

// LoadUserDLL - load the configured validation library and bind it
VEX_API int LoadUserDLL(void *Argument) {
  if (UserDLLHandle != nullptr) UnloadUserDLL();
  char name[kPathSize] = "";
  GetStringValue(SvcGlobalStrings, kLocationSetting, name, sizeof(name));
  if (name[0] == '\0') return 0;
  CorrectFilename(name, 0);
  HMODULE module = nullptr;
  if (!LoadDLL(&module, name, SearchBase(), name) || module == nullptr) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "Failed to load %s.", name);
    return 0;
  }
  UserDLLHandle = module;
  LogMes(&LogInfo, kLogLevel, kLogMask, "Getting fn Pointers for %s", name);
  bool complete = true;
  for (const EntryPoint &entry : kEntryPoints) {
    FARPROC function = GetProcAddress(module, entry.export_name);
    if (function == nullptr) {
      if (entry.missing != nullptr) LogMes(&LogInfo, kLogLevel, kLogMask, entry.missing, name);
      if (entry.required) complete = false;
      continue;
    }
    entry.bind(function);
  }
  if (!complete) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "Releasing DLL %s.", name);
    Release();
    return 0;
  }
  if (UserInitLogging != nullptr) UserInitLogging(DLLLogMes, &LogInfo, Argument);
  LogMes(&LogInfo, kLogLevel, kLogMask, "Loaded %s for validation.", name);
  return 1;
}

// UnloadUserDLL - release the library
VEX_API int UnloadUserDLL(void) {
  if (UserDLLHandle == nullptr) return 0;
  LogMes(&LogInfo, kLogLevel, kLogMask, "Unloading validation library.");
  Release();
  LogMes(&LogInfo, kLogLevel, kLogMask, "Unloaded validation library.");
  return 0;
}

}  // extern "C"
