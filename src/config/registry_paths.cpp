// registry_paths.cpp - the Reg... operations on a key path under HKEY_LOCAL_MACHINE.
//
// Each opens (readers) or creates (writers) the key, runs the operation on the
// open key and closes it again, so callers never hold a registry handle.

#include "vex/codes.h"
#include "vex/config.h"

namespace vex::config {
namespace {

// How the key of a path operation is reached.
enum class Reach { kOpen, kCreate };

// KeyHandle - a key of HKEY_LOCAL_MACHINE, closed when it goes out of scope
class KeyHandle {
 public:
  KeyHandle(const char *path, Reach reach) {
    LSTATUS rc = reach == Reach::kOpen ? RegOpenKeyA(HKEY_LOCAL_MACHINE, path, &key_)
                                       : RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &key_);
    if (rc != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~KeyHandle() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
  }
  KeyHandle(const KeyHandle &) = delete;
  KeyHandle &operator=(const KeyHandle &) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// on_key - runs op on the key of path, or answers no_key when it cannot be reached
template <typename Op>
int on_key(const char *path, Reach reach, int no_key, Op op) {
  KeyHandle key(path, reach);
  return key.get() == nullptr ? no_key : op(key.get());
}

}  // namespace
}  // namespace vex::config

using vex::config::on_key;
using vex::config::Reach;

// RegGetString - RegGetStr on a key path
int RegGetString(const char *Path, const char *Name, char *Out, int OutSize) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetStr(k, Name, Out, OutSize); });
}

// RegGetExpString - RegGetExpStr on a key path
int RegGetExpString(const char *Path, const char *Name, char *Out, int OutSize) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetExpStr(k, Name, Out, OutSize); });
}

// RegGetDirectory - RegGetDir on a key path
int RegGetDirectory(const char *Path, const char *Name, char *Out, int OutSize) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetDir(k, Name, Out, OutSize); });
}

// RegGetInteger - RegGetInt on a key path
int RegGetInteger(const char *Path, const char *Name, int32_t *Value) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetInt(k, Name, Value); });
}

// RegGetLongInteger - RegGetLong on a key path
int RegGetLongInteger(const char *Path, const char *Name, uint32_t *Value) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetLong(k, Name, Value); });
}

// RegGetInteger64 - RegGetInt64 on a key path
int RegGetInteger64(const char *Path, const char *Name, int64_t *Value) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetInt64(k, Name, Value); });
}

// RegGetMultiString - RegGetMultiStr on a key path
int RegGetMultiString(const char *Path, const char *Name, char *Out, int OutSize) {
  return on_key(Path, Reach::kOpen, kRegNoValue, [&](HKEY k) { return RegGetMultiStr(k, Name, Out, OutSize); });
}

// RegSetString - RegSetStr on a key path, creating the key
int RegSetString(const char *Path, const char *Name, const char *Text) {
  return on_key(Path, Reach::kCreate, kRegNoValue, [&](HKEY k) { return RegSetStr(k, Name, Text); });
}

// RegSetExpString - RegSetExpStr on a key path, creating the key
int RegSetExpString(const char *Path, const char *Name, const char *Text) {
  return on_key(Path, Reach::kCreate, kRegNoValue, [&](HKEY k) { return RegSetExpStr(k, Name, Text); });
}

// RegSetMultiString - RegSetMultiStr on a key path, creating the key
int RegSetMultiString(const char *Path, const char *Name, const char *List, int MaxLength) {
  return on_key(Path, Reach::kCreate, kRegNoValue,
                [&](HKEY k) { return RegSetMultiStr(k, Name, List, MaxLength); });
}

// RegSetLongInteger - RegSetLong on a key path, creating the key
int RegSetLongInteger(const char *Path, const char *Name, uint32_t Value) {
  return on_key(Path, Reach::kCreate, kRegNoValue, [&](HKEY k) { return RegSetLong(k, Name, Value); });
}

// RegSetInteger64 - RegSetInt64 on a key path, creating the key
int RegSetInteger64(const char *Path, const char *Name, uint32_t Low, uint32_t High) {
  return on_key(Path, Reach::kCreate, kRegNoValue, [&](HKEY k) { return RegSetInt64(k, Name, Low, High); });
}

// RegSetInteger - RegSetInt on a key path; a key that cannot be created answers 0
int RegSetInteger(const char *Path, const char *Name, int32_t Value) {
  return on_key(Path, Reach::kCreate, kOk, [&](HKEY k) { return RegSetInt(k, Name, Value); });
}

// RegDelString - RegDelVal on a key path; a key that cannot be created answers 0
int RegDelString(const char *Path, const char *Name) {
  return on_key(Path, Reach::kCreate, kOk, [&](HKEY k) { return RegDelVal(k, Name); });
}

// RegDelInteger - the same operation as RegDelString, under the name integer callers use
int RegDelInteger(const char *Path, const char *Name) {
  return RegDelString(Path, Name);
}
