// temp_names.cpp - registry counters and the temporary names made from them.
#include <cstdio>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vorrel/registry.h"

extern "C" {

VEX_API char TempDir[256];

}  // extern "C"

namespace vex::fh {
namespace {

constexpr const char *kCounterKey = VEX_PRIVATE_KEY;
constexpr const char *kCounterMutex = VEX_MESSAGE_NUMBER_MUTEX;
constexpr const char *kMailCounter = "MailNumber";
constexpr const char *kTempSuffix = ".qbx";
constexpr int kFolderLetters = 8;
constexpr int kAlphabet = 26;

// TempNameIn - directory, eight letters and the suffix
char *TempNameIn(char *out, int outSize, const char *directory) {
  if (out == nullptr || outSize < 1) return out;
  char letters[kFHFolderNameSize];
  GetFolderName(kMailCounter, letters);
  std::snprintf(out, static_cast<size_t>(outSize), "%s%s%s", directory != nullptr ? directory : "", letters,
                kTempSuffix);
  return out;
}

}  // namespace

// CounterMutex - the module's mutex, created here when the module has not
// created it yet (programs that use the library without the module's start-up)
HANDLE CounterMutex() {
  HANDLE mutex = __atomic_load_n(&hGetMessageNumber, __ATOMIC_ACQUIRE);
  if (mutex != nullptr) return mutex;
  HANDLE created = CreateMutexA(nullptr, FALSE, kCounterMutex);
  if (created == nullptr) return nullptr;
  HANDLE expected = nullptr;
  if (__atomic_compare_exchange_n(&hGetMessageNumber, &expected, created, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    return created;
  }
  CloseHandle(created);  // another thread was first
  return expected;
}

// CounterLock::CounterLock - wait without limit; a previous owner that
// ended without releasing leaves the mutex to us (WAIT_ABANDONED)
CounterLock::CounterLock() : mutex_(CounterMutex()) {
  if (mutex_ == nullptr) return;
  const DWORD wait = WaitForSingleObject(mutex_, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) mutex_ = nullptr;
}

// CounterLock::~CounterLock - release when held
CounterLock::~CounterLock() {
  if (mutex_ != nullptr) ReleaseMutex(mutex_);
}

}  // namespace vex::fh

extern "C" {

// GetNextNumber - increment a registry counter under the cross-process mutex
VEX_API DWORD GetNextNumber(const char *Name) {
  const vex::fh::CounterLock lock;
  if (!lock.held()) return 0;
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, vex::fh::kCounterKey, &key) != ERROR_SUCCESS) return 1;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExA(key, Name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    value = 0;
  }
  ++value;
  RegSetValueExA(key, Name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
  RegCloseKey(key);
  return value;
}

// GetFolderName - counter value as eight letters, least significant first
VEX_API char *GetFolderName(const char *Name, char *Out) {
  DWORD value = GetNextNumber(Name);
  if (Out == nullptr) return Out;
  for (int i = 0; i < vex::fh::kFolderLetters; ++i) {
    Out[i] = static_cast<char>('a' + value % vex::fh::kAlphabet);
    value /= vex::fh::kAlphabet;
  }
  Out[vex::fh::kFolderLetters] = '\0';
  return Out;
}

// GetTempName - a new temporary file name in TempDir
VEX_API char *GetTempName(char *Out, int OutSize) { return vex::fh::TempNameIn(Out, OutSize, TempDir); }

// GetTempPathName - a new temporary file name in a given directory
VEX_API char *GetTempPathName(char *Out, int OutSize, const char *Directory) {
  return vex::fh::TempNameIn(Out, OutSize, Directory);
}

}  // extern "C"
