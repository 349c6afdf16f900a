// initialise.cpp - the module's one-time set-up.
#include "ext/initialise.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/module_locks.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/ext.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/net.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vorrel/registry.h"

namespace vex::ext {
namespace {

constexpr const char *kParametersKey = VEX_PARAMETERS_KEY;
constexpr const char *kBaseDirValue = "BaseDir";
constexpr const char *kTempFolder = "tmp/";

// 0 until the set-up has run, then 1.
std::atomic<int> init{0};
// Lets one thread run the set-up while a racing first caller waits for it;
// statically initialised, so no constructor runs at load.
pthread_mutex_t init_mutex = PTHREAD_MUTEX_INITIALIZER;

// RunInitialisation - every step, in the order later steps rely on
void RunInitialisation() {
  ReadBaseDirectory();
  // The layer refuses an empty base directory on its own; set-up goes on.
  FHInitialise(CorvaneBaseDir);
  vex::core::ensure_module_locks();
  // The counters may have created the mutex already; one handle is enough.
  if (hGetMessageNumber == nullptr) hGetMessageNumber = CreateMutexA(nullptr, FALSE, VEX_MESSAGE_NUMBER_MUTEX);
  LoadMUMDLL();
  SvcLoadGlobals();
  // The validation library is named by a service setting: after the settings.
  LoadUserDLL(nullptr);
  if (gethostname(Hostname, sizeof Hostname) != 0) Hostname[0] = '\0';
  // gethostname need not terminate a name it had to cut.
  Hostname[sizeof Hostname - 1] = '\0';
  DeriveTempDirectory();
}

}  // namespace

// ReadBaseDirectory - the server's base directory from the registry
void ReadBaseDirectory() {
  CorvaneBaseDir[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kParametersKey, &key) != ERROR_SUCCESS) return;
  if (RegGetStr(key, kBaseDirValue, CorvaneBaseDir, sizeof CorvaneBaseDir) != kOk) CorvaneBaseDir[0] = '\0';
  const size_t length = std::strlen(CorvaneBaseDir);
  if (length > 0 && CorvaneBaseDir[length - 1] != '/') Strcat(CorvaneBaseDir, "/", sizeof CorvaneBaseDir);
  Strcpy(BaseDir, CorvaneBaseDir, sizeof BaseDir);
  RegCloseKey(key);
}

// DeriveTempDirectory - reply files go under the base directory, never the working directory
void DeriveTempDirectory() {
  if (TempDir[0] != '\0' || CorvaneBaseDir[0] == '\0') return;
  Snprintf(TempDir, sizeof TempDir, "%s%s", CorvaneBaseDir, kTempFolder);
  EnsureDirectoryExists(TempDir);
}

}  // namespace vex::ext

extern "C" {

// Initialise - one-time set-up of the module
VEX_API int Initialise(void) {
  using namespace vex::ext;
  if (init.load(std::memory_order_acquire) != 0) return 1;
  pthread_mutex_lock(&init_mutex);
  if (init.load(std::memory_order_relaxed) == 0) {
    RunInitialisation();
    init.store(1, std::memory_order_release);
  }
  pthread_mutex_unlock(&init_mutex);
  return init.load(std::memory_order_acquire);
}

}  // extern "C"
