// registry_test_fixture.h - a fresh registry file and temporary folder per test.
#ifndef VEX_CONFIG_REGISTRY_TEST_FIXTURE_H
#define VEX_CONFIG_REGISTRY_TEST_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "vex/config.h"

namespace vex::config::test {

// The key path every test works under, below HKEY_LOCAL_MACHINE.
inline constexpr const char *kTestPath = "SOFTWARE\\Tessaryn\\Mail\\Test";

// RegistryTest - points the registry at a new file in a new folder, opens kTestPath
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *base = getenv("VEX_TEST_TMP");
    std::filesystem::path root = base != nullptr && *base != '\0' ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(VorrelSetRegistryPath((dir_ / "registry.db").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kTestPath, &key_), ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
    VorrelSetRegistryPath(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // put - stores raw bytes under name, as another program might have
  void put(const char *name, DWORD type, const void *data, DWORD size) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
  }
  void put_text(const char *name, DWORD type, const std::string &text) {
    put(name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }

  // stored - the raw bytes and type of a value; false when it is absent
  bool stored(const char *name, DWORD *type, std::string *bytes) {
    BYTE data[20000];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key_, name, nullptr, type, data, &size) != ERROR_SUCCESS) {
      return false;
    }
    bytes->assign(reinterpret_cast<const char *>(data), size);
    return true;
  }

  HKEY key_ = nullptr;
  std::filesystem::path dir_;
};

}  // namespace vex::config::test

#endif  // VEX_CONFIG_REGISTRY_TEST_FIXTURE_H
