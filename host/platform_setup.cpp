// platform_setup.cpp - pointing the platform layer at a home.
#include "platform_setup.h"

#include <cstdlib>

#include "vorrel/registry.h"

namespace vex::host {
namespace {

// SetValue - create the key and store one value
bool SetValue(const char *key_path, const char *name, DWORD type, const void *data, DWORD size, std::string *error) {
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyA(HKEY_LOCAL_MACHINE, key_path, &key);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) {
    *error = std::string("cannot write registry value ") + name + " (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

}  // namespace

// UseHome - registry file, lock folder, base directory
bool UseHome(const Home &home, std::string *error) {
  // Set before the module or the plug-ins create their first named mutex.
  setenv("VORREL_LOCKDIR", home.locks().c_str(), 1);
  if (VorrelSetRegistryPath(home.registry().c_str()) != ERROR_SUCCESS) {
    *error = "cannot open the registry " + home.registry();
    return false;
  }
  const std::string base = home.base();
  return SetValue(kParametersKey, kBaseDirValue, REG_SZ, base.c_str(), static_cast<DWORD>(base.size() + 1), error);
}

// SetPluginType - the account store the module's plug-in loader picks
bool SetPluginType(unsigned type, std::string *error) {
  const DWORD value = type;
  return SetValue(kPrivateKey, kPluginTypeValue, REG_DWORD, &value, sizeof value, error);
}

}  // namespace vex::host
