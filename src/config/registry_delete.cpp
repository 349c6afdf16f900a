// registry_delete.cpp - deleting values and whole subtrees of keys.

#include "vex/codes.h"
#include "vex/config.h"

namespace vex::config {
namespace {

// delete_tree - deletes subkey of parent with everything under it; true when it is gone
bool delete_tree(HKEY parent, const char *subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyA(parent, subkey, &key) != ERROR_SUCCESS) {
    return false;
  }
  // A child that cannot be removed would come back at the same index for
  // ever; stepping past it lets the walk end and its siblings still go.
  DWORD index = 0;
  for (;;) {
    char name[kRegNameSize] = {};
    LSTATUS rc = RegEnumKeyA(key, index, name, sizeof name);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) {
      break;
    }
    if (!delete_tree(key, name)) {
      ++index;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, subkey) == ERROR_SUCCESS;
}

}  // namespace
}  // namespace vex::config

// RegDelVal - deletes one value
int RegDelVal(HKEY Key, const char *Name) {
  if (RegDeleteValueA(Key, Name) != ERROR_SUCCESS) {
    return kRegDeleteFailed;
  }
  return kOk;
}

// RegDelValues - deletes every value of a type (0: of any type)
int RegDelValues(HKEY Key, uint32_t Type) {
  DWORD index = 0;
  for (;;) {
    char name[kRegNameSize] = {};
    DWORD name_size = sizeof name;
    DWORD type = REG_NONE;
    LSTATUS rc = RegEnumValueA(Key, index, name, &name_size, nullptr, &type, nullptr, nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) {
      break;
    }
    // A deleted value shifts the next one into this index; a value that will
    // not go (a name too long for the buffer) is stepped over, not retried.
    if ((Type != REG_NONE && type != Type) || RegDeleteValueA(Key, name) != ERROR_SUCCESS) {
      ++index;
    }
  }
  return kOk;
}

// RegDelKeyValues - deletes every value of one subkey
int RegDelKeyValues(HKEY Root, const char *Path) {
  HKEY key = nullptr;
  if (RegOpenKeyA(Root, Path, &key) != ERROR_SUCCESS) {
    return kRegDeleteFailed;
  }
  RegDelValues(key, REG_NONE);
  RegCloseKey(key);
  return kOk;
}

// RegDelSubKeys - deletes a subkey with everything under it
int RegDelSubKeys(HKEY Root, const char *Path) {
  HKEY probe = nullptr;
  if (RegOpenKeyA(Root, Path, &probe) != ERROR_SUCCESS) {
    return kRegDeleteFailed;
  }
  RegCloseKey(probe);
  vex::config::delete_tree(Root, Path);
  return kOk;
}
