// initialise_test.cpp - the base directory read from the registry and the
// temporary folder derived from it.
#include "ext/initialise.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "vex/ext.h"
#include "vex/fh.h"
#include "vex/text.h"
#include "vorrel/registry.h"

namespace vex::ext {
namespace {

// Scratch - a private folder, removed afterwards
struct Scratch {
  std::string path;
  Scratch() {
    const char *root = std::getenv("VEX_TEST_TMP");
    std::string base = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(base);
    path = base + "/ext-init-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// SavedGlobals - the directories as they were before a test changed them
struct SavedGlobals {
  std::string corvane = CorvaneBaseDir;
  std::string base = BaseDir;
  std::string temp = TempDir;
  ~SavedGlobals() {
    Strcpy(CorvaneBaseDir, corvane.c_str(), sizeof CorvaneBaseDir);
    Strcpy(BaseDir, base.c_str(), sizeof BaseDir);
    Strcpy(TempDir, temp.c_str(), sizeof TempDir);
  }
};

// SetBaseDir - the registry's "BaseDir", or only the key when Value is null
void SetBaseDir(const char *value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Parameters", &key), ERROR_SUCCESS);
  if (value != nullptr) {
    RegSetValueExA(key, "BaseDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
  }
  RegCloseKey(key);
}

TEST(Initialise, BaseDirectoryFromTheRegistry) {
  SavedGlobals saved;
  struct Case {
    const char *label;
    bool key;
    const char *value;
    const char *want_corvane;
    const char *want_base;  // BaseDir starts as "previous"
  };
  const Case cases[] = {
      {"a slash is appended", true, "/srv/vex", "/srv/vex/", "/srv/vex/"},
      {"a final slash is kept", true, "/srv/vex/", "/srv/vex/", "/srv/vex/"},
      {"key without the value", true, nullptr, "", ""},
      {"no key: BaseDir keeps its value", false, nullptr, "", "previous"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Scratch scratch;
    ASSERT_EQ(VorrelSetRegistryPath((scratch.path + "/registry.db").c_str()), ERROR_SUCCESS);
    if (c.key) SetBaseDir(c.value);
    Strcpy(CorvaneBaseDir, "stale", sizeof CorvaneBaseDir);
    Strcpy(BaseDir, "previous", sizeof BaseDir);
    ReadBaseDirectory();
    EXPECT_STREQ(CorvaneBaseDir, c.want_corvane);
    EXPECT_STREQ(BaseDir, c.want_base);
    // Back to the registry the binary's other tests use.
    VorrelSetRegistryPath(nullptr);
  }
}

TEST(Initialise, TemporaryFolderUnderTheBaseDirectory) {
  SavedGlobals saved;
  struct Case {
    const char *label;
    bool base;          // CorvaneBaseDir is the scratch folder
    const char *temp;   // TempDir before
    bool want_derived;  // TempDir becomes <base>tmp/
  };
  const Case cases[] = {
      {"derived and created", true, "", true},
      {"the host's choice stays", true, "/host/tmp/", false},
      {"no base directory: left empty", false, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Scratch scratch;
    const std::string base = scratch.path + "/";
    Strcpy(CorvaneBaseDir, c.base ? base.c_str() : "", sizeof CorvaneBaseDir);
    Strcpy(TempDir, c.temp, sizeof TempDir);
    DeriveTempDirectory();
    if (c.want_derived) {
      EXPECT_EQ(std::string(TempDir), base + "tmp/");
      EXPECT_TRUE(std::filesystem::is_directory(base + "tmp"));
    } else {
      EXPECT_STREQ(TempDir, c.temp);
    }
  }
}

}  // namespace
}  // namespace vex::ext
