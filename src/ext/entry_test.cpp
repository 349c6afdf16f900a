// entry_test.cpp - the entry points: the version record, one-time set-up,
// and load and unload notifications.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/ext.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/net.h"
#include "vorrel/registry.h"

namespace {

// A scratch home for the whole binary: registry, lock folder and base
// directory, so that set-up never reads the machine's own configuration.
class Home : public ::testing::Environment {
 public:
  // Set once in SetUp; tests compare the directories Initialise reads against it.
  static std::string base;

  void SetUp() override {
    const char *root = std::getenv("VEX_TEST_TMP");
    // VEX_TEST_TMP, when set and not empty, picks the parent folder; otherwise the system
    // temporary folder does.
    std::string parent = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(parent);
    std::string path = parent + "/ext-entry-XXXXXX";
    // mkdtemp overwrites the XXXXXX in path's own buffer with a unique name and creates that
    // folder.
    ASSERT_NE(mkdtemp(path.data()), nullptr);
    dir_ = path;
    base = path + "/base";
    std::filesystem::create_directories(base);
    setenv("VORREL_LOCKDIR", (path + "/locks").c_str(), 1);
    // Through the environment, so that a test that points the registry
    // elsewhere for a while comes back here with VorrelSetRegistryPath(nullptr).
    setenv("VORREL_REGISTRY", (path + "/registry.db").c_str(), 1);
    VorrelSetRegistryPath(nullptr);
    HKEY key = nullptr;
    // The BaseDir value Initialise reads; the length passed counts the terminating zero.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Parameters", &key), ERROR_SUCCESS);
    RegSetValueExA(key, "BaseDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(base.c_str()),
                   static_cast<DWORD>(base.size() + 1));
    RegCloseKey(key);
  }
  void TearDown() override {
    unsetenv("VORREL_REGISTRY");
    VorrelSetRegistryPath(nullptr);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing in TearDown.
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};
std::string Home::base;

// Google Test takes ownership of Home and runs its SetUp before any test of the binary.
[[maybe_unused]] ::testing::Environment *const home = ::testing::AddGlobalTestEnvironment(new Home);

TEST(GetExtensionVersion, Record) {
  auto record = std::make_unique<ExtensionVersion>();
  // The 0x5a fill means every byte compared below had to be written by the call.
  std::memset(record.get(), 0x5a, sizeof *record);
  EXPECT_EQ(GetExtensionVersion(record.get()), 0);
  EXPECT_EQ(record->Version, 19054233u);
  EXPECT_EQ(record->SecondWord, 4u);
  EXPECT_EQ(record->ThirdWord, 0u);
  EXPECT_STREQ(record->Description, "Kelm List Manager");
  EXPECT_STREQ(record->Notice, Copyright);

  auto again = std::make_unique<ExtensionVersion>();
  std::memset(again.get(), 0, sizeof *again);
  EXPECT_EQ(GetExtensionVersion(again.get()), 0);
  // The fields before Description match between a patterned and a zeroed record, so the call
  // writes all of them and gives the same values each time.
  EXPECT_EQ(std::memcmp(record.get(), again.get(), offsetof(ExtensionVersion, Description)), 0);
  EXPECT_STREQ(again->Description, record->Description);
  EXPECT_STREQ(again->Notice, record->Notice);
  EXPECT_EQ(GetExtensionVersion(nullptr), kInvalidArgument);
}

TEST(GetExtensionVersion, LongTextsAreCut) {
  const std::string long_text(2000, 'd');
  const char *saved = Description;
  // Restored right after the call, so later tests see the module's own text.
  Description = long_text.c_str();
  auto record = std::make_unique<ExtensionVersion>();
  std::memset(record.get(), 0x5a, sizeof *record);
  EXPECT_EQ(GetExtensionVersion(record.get()), 0);
  Description = saved;
  // The text is cut to one byte less than the field, leaving room for the terminator.
  EXPECT_EQ(std::strlen(record->Description), 1023u);
  EXPECT_STREQ(record->Notice, Copyright) << "the notice is not overrun";
}

TEST(Initialise, SetsUpOnceFromTheRegistry) {
  EXPECT_EQ(ConfigureExtension(), 0);
  // Initialise returns 1 once set-up has run, here already done through ConfigureExtension.
  EXPECT_EQ(Initialise(), 1);
  // ReadBaseDirectory appends the missing slash, so both directories end in "/".
  const std::string want = Home::base + "/";
  EXPECT_EQ(std::string(CorvaneBaseDir), want);
  EXPECT_EQ(std::string(BaseDir), want);
  EXPECT_NE(FHInitialised, 0);
  EXPECT_NE(hGetMessageNumber, nullptr);
  EXPECT_EQ(std::string(TempDir), want + "tmp/");
  EXPECT_TRUE(std::filesystem::is_directory(want + "tmp"));
  char name[kHostnameSize] = "";
  // The final byte stays zero from the initialiser, so a cut name is still terminated.
  gethostname(name, sizeof name - 1);
  EXPECT_STREQ(Hostname, name);

  // A second call reads nothing again.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Parameters", &key), ERROR_SUCCESS);
  // 11 bytes is "/elsewhere" with its terminator.
  RegSetValueExA(key, "BaseDir", 0, REG_SZ, reinterpret_cast<const BYTE *>("/elsewhere"), 11);
  RegCloseKey(key);
  // The set-up flag is already 1, so the changed value is never read and the directory stays the
  // same.
  EXPECT_EQ(Initialise(), 1);
  EXPECT_EQ(std::string(CorvaneBaseDir), want);
}

TEST(DllMain, ThreadNotificationsChangeNothing) {
  // DllMain acts only on process attach and detach; the thread reasons fall through and still
  // return 1.
  EXPECT_EQ(DllMain(nullptr, kDllProcessAttach, nullptr), 1);
  const HANDLE mutex = hGetMessageNumber;
  const std::string base = CorvaneBaseDir;
  for (uint32_t reason : {kDllThreadAttach, kDllThreadDetach}) {
    SCOPED_TRACE(reason);
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), 1);
    EXPECT_EQ(hGetMessageNumber, mutex);
    EXPECT_EQ(std::string(CorvaneBaseDir), base);
  }
}

TEST(DllMain, DetachReleasesWhatAttachTook) {
  // Initialise has run, so a null context reaches the argument check instead of kModuleNotReady.
  EXPECT_EQ(MailExtension(nullptr), kInvalidArgument);
  // Detaching ends the module's life; it runs in a child process.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The child checks that detaching closed the mutex handle, unloaded the plug-in and released
  // every service string, then leaves through std::_Exit with 0 only if all held, without running
  // exit handlers.
  EXPECT_EXIT(
      {
        bool ok = DllMain(nullptr, kDllProcessAttach, nullptr) == 1 && hGetMessageNumber != nullptr;
        ok = ok && DllMain(nullptr, kDllProcessDetach, nullptr) == 1;
        ok = ok && hGetMessageNumber == nullptr && MUMDLLHandle == nullptr;
        for (const SvcStringEntry *e = SvcGlobalStrings; e->Name != nullptr; ++e) ok = ok && e->Value == nullptr;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
