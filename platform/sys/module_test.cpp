/*
 * Tests the module layer: loading the test library at VORREL_TESTMOD_PATH, finding and calling one
 * of its functions, failing lookups, files that cannot be loaded, handles the layer never gave
 * out, load counting, and cutting the loader's message to a caller's buffer. ModuleFiles gives
 * tests that need files a fresh directory and removes what they wrote. Error checks clear the last
 * error with SetLastError(0) first.
 */
#include "vorrel/module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using AddFn = int (*)(int, int);

// A private directory for files the tests make, removed afterwards.
class ModuleFiles : public ::testing::Test {
 protected:
  // VEX_TEST_TMP, when set and not empty, replaces /tmp as the root; mkdtemp swaps the XXXXXX for
  // a unique name and creates the directory.
  void SetUp() override {
    const char* base = std::getenv("VEX_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    // Errors are ignored here because a root that cannot be made makes mkdtemp fail, which the
    // assertion reports.
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    std::string pattern = root + "/vorrel-module-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Files are removed first, because rmdir only deletes an empty directory.
  void TearDown() override {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string write_file(const char* name, const char* text) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fputs(text, f);
      std::fclose(f);
    }
    // The path is recorded even if fopen failed; unlinking a file that is not there does no harm.
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST(Module, LoadFindCallAndFree) {
  HMODULE module = LoadLibraryA(VORREL_TESTMOD_PATH);
  ASSERT_NE(module, nullptr);
  FARPROC proc = GetProcAddress(module, "testmod_add");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(reinterpret_cast<AddFn>(proc)(2, 3), 5);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, MissingSymbolsGiveProcNotFound) {
  HMODULE module = LoadLibraryA(VORREL_TESTMOD_PATH);
  ASSERT_NE(module, nullptr);
  // An empty name fails the same way as an unknown one.
  for (const char* name : {"testmod_hidden", "no_such_symbol", ""}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  char why[256] = "";
  // After the failed lookups the thread holds a non-empty loader message.
  EXPECT_GT(VorrelGetModuleErrorA(why, sizeof why), 0u);
  EXPECT_NE(why[0], '\0');
  SetLastError(0);
  // A null name is refused with ERROR_INVALID_PARAMETER before the handle is looked at.
  EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FreeLibrary(module);
}

// Any dlopen failure, whether the file is missing, is not a shared object or is a directory, gives
// ERROR_MOD_NOT_FOUND; empty and null names are refused before dlopen.
TEST_F(ModuleFiles, FilesThatCannotBeLoaded) {
  std::string text = write_file("notalib.so", "this is not a shared object\n");
  std::string missing = dir_ + "/missing.so";
  struct Case {
    const char* what;
    const char* name;
    DWORD error;
  } cases[] = {
      {"missing file", missing.c_str(), ERROR_MOD_NOT_FOUND},
      {"not a shared object", text.c_str(), ERROR_MOD_NOT_FOUND},
      {"directory", dir_.c_str(), ERROR_MOD_NOT_FOUND},
      {"empty name", "", ERROR_INVALID_PARAMETER},
      {"null name", nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The message names the missing file; an 8-byte buffer gets its first 7 characters and a NUL,
// while the return is still the full length.
TEST(Module, LoaderTextIsCutToTheBuffer) {
  std::string missing = "/nonexistent-dir/for-the-module-test.so";
  ASSERT_EQ(LoadLibraryA(missing.c_str()), nullptr);
  char full[512];
  DWORD length = VorrelGetModuleErrorA(full, sizeof full);
  ASSERT_GT(length, 8u);
  EXPECT_NE(std::string(full).find("for-the-module-test.so"), std::string::npos);
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(VorrelGetModuleErrorA(small, sizeof small), length);
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
  EXPECT_EQ(std::string(small), std::string(full, sizeof small - 1));
  // A null buffer asks only for the length.
  EXPECT_EQ(VorrelGetModuleErrorA(nullptr, 0), length);
}

// Only handles in the layer's table are accepted, so even one byte past a real handle is refused
// by both calls.
TEST(Module, HandlesNotGivenOutAreRefused) {
  int local = 0;
  HMODULE loaded = LoadLibraryA(VORREL_TESTMOD_PATH);
  ASSERT_NE(loaded, nullptr);
  struct Case {
    const char* what;
    HMODULE module;
  } cases[] = {
      {"null", nullptr},
      {"all bits set", INVALID_HANDLE_VALUE},
      {"a stack address", &local},
      {"one past a real handle", static_cast<char*>(loaded) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(c.module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, "testmod_add"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_TRUE(FreeLibrary(loaded));
}

// Loading the same library twice gives one handle counted twice, so only the second FreeLibrary
// removes it from the table.
TEST(Module, EachLoadNeedsItsOwnFree) {
  HMODULE first = LoadLibraryA(VORREL_TESTMOD_PATH);
  HMODULE second = LoadLibraryA(VORREL_TESTMOD_PATH);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first, second);  // one library, one handle, as on Win32
  EXPECT_TRUE(FreeLibrary(first));
  // Still loaded once: the symbol is still there.
  EXPECT_NE(GetProcAddress(second, "testmod_add"), nullptr);
  EXPECT_TRUE(FreeLibrary(second));
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(first, "testmod_add"), nullptr);
}

}  // namespace
