// entry.cpp - the entry points the host calls.
#include <cstring>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/ext.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/text.h"
#include "vex/udb.h"

namespace vex::ext {
namespace {

// Detach - give back what Initialise took, in an order where nothing uses a deleted lock
void Detach() {
  // The settings release takes UpdateRegistrySection: it runs while the
  // section still exists, and the plug-in goes before the file layer's lock.
  SvcUnloadGlobals(1);
  UnloadUserDLL();
  UnloadMUMDLL();
  if (FHInitialised != 0) DeleteCriticalSection(&UpdateFileSection);
  DeleteCriticalSection(&UpdateRegistrySection);
  if (hGetMessageNumber != nullptr) {
    CloseHandle(hGetMessageNumber);
    hGetMessageNumber = nullptr;
  }
}

}  // namespace
}  // namespace vex::ext

extern "C" {

// DllMain - load and unload notification
VEX_API int32_t DllMain(void *Instance, uint32_t Reason, void *Reserved) {
  (void)Instance;
  (void)Reserved;
  if (Reason == kDllProcessAttach) {
    Initialise();
  } else if (Reason == kDllProcessDetach) {
    vex::ext::Detach();
  }
  return 1;
}

// GetExtensionVersion - the module describes itself
VEX_API int GetExtensionVersion(ExtensionVersion *Record) {
  Initialise();
  if (Record == nullptr) return kInvalidArgument;
  Record->Version = kExtensionVersion;
  Record->SecondWord = kExtensionSecondWord;
  Record->ThirdWord = kExtensionThirdWord;
  Strcpy(Record->Description, Description != nullptr ? Description : "", sizeof Record->Description);
  Strcpy(Record->Notice, Copyright != nullptr ? Copyright : "", sizeof Record->Notice);
  return kOk;
}

// ConfigureExtension - nothing to configure beyond the set-up
VEX_API int ConfigureExtension(void) {
  Initialise();
  return kOk;
}

// MailExtension - one message for the list-manager account
VEX_API int MailExtension(HostContext *Context) {
  if (Initialise() == 0) return kModuleNotReady;
  if (Context == nullptr) return kInvalidArgument;
  return MessageToManager(Context);
}

}  // extern "C"
