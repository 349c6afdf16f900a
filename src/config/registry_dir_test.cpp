// registry_dir_test.cpp - directory values come back with one "/" and exist on disk.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/registry_test_fixture.h"
#include "vex/codes.h"
#include "vex/config.h"

namespace vex::config::test {
namespace {

using RegDir = RegistryTest;

// Uses stat, so a path that is missing or is not a directory gives false.
bool is_directory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(RegDir, OneTrailingSlashAndTheDirectoryMade) {
  const std::string base = dir_.string();
  struct Case {
    const char *label;
    std::string value;  // stored as REG_SZ with its terminator
    int want;
    std::string out;
    std::string made;  // directory that must exist afterwards, or ""
  };
  // The cases share one value and run in order, so "already there" depends on "without slash"
  // having created base/a. Directory creation makes only the last level, so a missing parent
  // fails, yet "/" is still appended. An empty value becomes "/".
  const Case cases[] = {
      {"without slash", base + "/a", kOk, base + "/a/", base + "/a"},
      {"with slash", base + "/b/", kOk, base + "/b/", base + "/b"},
      {"already there", base + "/a", kOk, base + "/a/", base + "/a"},
      {"parent missing", base + "/no/such", kRegNoDirectory, base + "/no/such/", ""},
      {"empty value", "", kRegNoDirectory, "/", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    put_text("Dir", REG_SZ, c.value);
    char out[kPathSize];
    EXPECT_EQ(RegGetDir(key_, "Dir", out, sizeof out), c.want);
    EXPECT_EQ(std::string(out), c.out);
    if (!c.made.empty()) {
      EXPECT_TRUE(is_directory(c.made));
    }
  }
  // The failed case created no parent either.
  EXPECT_FALSE(is_directory(base + "/no"));
}

TEST_F(RegDir, RefusedValuesLeaveTheBufferAlone) {
  const std::string base = dir_.string();
  struct Case {
    const char *label;
    DWORD type;
    std::string value;
    int out_size;
  };
  // Each refusal returns kRegNoValue before anything is copied. "/tmp" with its terminator is 5
  // bytes, and that is not less than an OutSize of 5. "/" plus 254 'x' plus the terminator is
  // exactly 256 bytes and is refused.
  const Case cases[] = {
      {"missing", REG_NONE, "", 64},
      {"not a string", REG_EXPAND_SZ, base + "/e", 64},
      {"more than 256 bytes", REG_SZ, base + "/" + std::string(255, 'x'), 1000},
      {"exactly 256 bytes with its terminator", REG_SZ, "/" + std::string(254, 'x'), 1000},
      {"size equals OutSize", REG_SZ, "/tmp", 5},
      {"zero size", REG_SZ, "/tmp", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Deleting first means the "missing" case finds no value, whatever the previous case stored.
    RegDelVal(key_, "Dir");
    if (c.type != REG_NONE) {
      put_text("Dir", c.type, c.value);
    }
    char out[1001];
    std::strcpy(out, "same");
    EXPECT_EQ(RegGetDir(key_, "Dir", out, c.out_size), kRegNoValue);
    EXPECT_STREQ(out, "same");
  }
}

TEST_F(RegDir, ShortBuffersKeepRoomForTheSlash) {
  // Stored without its terminator, a value can be one byte longer than the
  // buffer's text: it is cut by one more so that the "/" still fits.
  const std::string value = dir_.string() + "/cutX";
  put("Dir", REG_SZ, value.data(), static_cast<DWORD>(value.size()));
  char out[300];
  std::memset(out, 'Z', sizeof out);
  // The value has no terminator, so its size is value.size(). That is one below out_size, so it
  // passes the check. Then keep = out_size - 2 = value.size() - 1, which drops the 'X' and leaves
  // room for the "/".
  int out_size = static_cast<int>(value.size()) + 1;
  EXPECT_EQ(RegGetDir(key_, "Dir", out, out_size), kOk);
  EXPECT_EQ(std::string(out), dir_.string() + "/cut/");
  // With the "/" added, the terminator sits at out[out_size - 1], so the byte at out_size must
  // still be 'Z'.
  EXPECT_EQ(out[out_size], 'Z');
  EXPECT_TRUE(is_directory(dir_.string() + "/cut"));

  // A one-byte buffer holds nothing, not even the slash.
  put("Dir", REG_SZ, "", 0);
  std::memset(out, 'Z', sizeof out);
  // An OutSize of 1 gives keep = 0, so Out becomes "". Creating "" fails, and the one-byte buffer
  // has no room for the slash.
  EXPECT_EQ(RegGetDir(key_, "Dir", out, 1), kRegNoDirectory);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], 'Z');
}

// RegGetDirectory opens the key by path and then behaves exactly like RegGetDir.
TEST_F(RegDir, PathFormReadsTheSameWay) {
  const std::string path = std::string(kTestPath) + "\\Dirs";
  ASSERT_EQ(RegSetString(path.c_str(), "Base", (dir_.string() + "/base").c_str()), kOk);
  char out[kPathSize];
  EXPECT_EQ(RegGetDirectory(path.c_str(), "Base", out, sizeof out), kOk);
  EXPECT_EQ(std::string(out), dir_.string() + "/base/");
  EXPECT_TRUE(is_directory(dir_.string() + "/base"));
}

}  // namespace
}  // namespace vex::config::test
