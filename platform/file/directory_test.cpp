// directory_test.cpp - CreateDirectoryA, RemoveDirectoryA and file attributes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "file/test_dir.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::exists;
using vorrel::file::testing::TempDir;
using vorrel::file::testing::write_text;

// Each case gets a fresh TempDir holding a directory "existing" and a regular file "file".
// CreateDirectoryA reports mkdir's EEXIST as ERROR_ALREADY_EXISTS even when the name is a file,
// and reports both ENOENT (missing parent) and ENOTDIR (a file as parent) as ERROR_PATH_NOT_FOUND;
// a trailing slash still creates the directory.
TEST(Directories, CreateOneLevel) {
  struct Case {
    const char* name;
    bool creates;
    DWORD error;
  } cases[] = {
      {"new", true, 0},
      {"new/", true, 0},
      {"existing", false, ERROR_ALREADY_EXISTS},
      {"file", false, ERROR_ALREADY_EXISTS},
      {"missing/new", false, ERROR_PATH_NOT_FOUND},
      {"file/new", false, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ::mkdir((dir / "existing").c_str(), 0755);
    write_text(dir / "file", "x");
    // Cleared first because the success path returns TRUE without touching the last error, so the
    // expected 0 holds only if nothing is left over from an earlier case.
    SetLastError(0);
    EXPECT_EQ(CreateDirectoryA((dir / c.name).c_str(), nullptr), c.creates ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.creates) {
      EXPECT_EQ(GetFileAttributesA((dir / c.name).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
  }
  // The empty name is passed as is, without the TempDir prefix, and must fail with
  // ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryA("", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A fresh tree per case, since a removal would change the later ones. "full" holds one file, so
// rmdir fails with ENOTEMPTY or EEXIST, giving ERROR_DIR_NOT_EMPTY; "file" fails with ENOTDIR and
// lstat finds no directory, giving ERROR_DIRECTORY. A missing last component must give
// ERROR_FILE_NOT_FOUND, a missing parent ERROR_PATH_NOT_FOUND.
TEST(Directories, RemoveOnlyWhenEmpty) {
  struct Case {
    const char* name;
    bool removes;
    DWORD error;
  } cases[] = {
      {"empty", true, 0},
      {"full", false, ERROR_DIR_NOT_EMPTY},
      {"file", false, ERROR_DIRECTORY},
      {"missing", false, ERROR_FILE_NOT_FOUND},
      {"missing/deeper", false, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ::mkdir((dir / "empty").c_str(), 0755);
    ::mkdir((dir / "full").c_str(), 0755);
    write_text(dir / "full/x", "x");
    write_text(dir / "file", "x");
    SetLastError(0);
    EXPECT_EQ(RemoveDirectoryA((dir / c.name).c_str()), c.removes ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.removes) {
      EXPECT_FALSE(exists(dir / c.name));
    }
  }
}

// One tree serves every case because the lookups change nothing. Read-only is expected only when
// no write bit is left: 0444 is read-only, but 0464 is normal because the group may still write
// though the owner may not. A 0555 directory adds the read-only bit, and a path through a regular
// file gives ERROR_PATH_NOT_FOUND.
TEST(Attributes, FromTheMode) {
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD error;
  } cases[] = {
      {"plain", FILE_ATTRIBUTE_NORMAL, 0},
      {"readonly", FILE_ATTRIBUTE_READONLY, 0},
      {"group-writable", FILE_ATTRIBUTE_NORMAL, 0},
      {"dir", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"rodir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, 0},
      {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {"missing/deeper", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"plain/deeper", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  TempDir dir;
  write_text(dir / "plain", "x");
  write_text(dir / "readonly", "x");
  ::chmod((dir / "readonly").c_str(), 0444);
  write_text(dir / "group-writable", "x");
  ::chmod((dir / "group-writable").c_str(), 0464);
  ::mkdir((dir / "dir").c_str(), 0755);
  ::mkdir((dir / "rodir").c_str(), 0555);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA((dir / c.name).c_str()), c.attributes);
    EXPECT_EQ(GetLastError(), c.error);
  }
  ::chmod((dir / "rodir").c_str(), 0755);
}

// Setting the read-only attribute clears every write bit (0666 becomes 0444, the archive bit
// ignored). Clearing it on a file with no write bit adds only the owner's (0400 becomes 0600), and
// a value of 0 counts as clearing. A file that some write bit already allows keeps its mode, as
// does one given only the hidden bit.
TEST(Attributes, ReadOnlyTogglesTheWriteBits) {
  struct Case {
    mode_t before;
    DWORD set;
    mode_t after;
  } cases[] = {
      {0644, FILE_ATTRIBUTE_READONLY, 0444},
      {0666, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0444},
      {0444, FILE_ATTRIBUTE_NORMAL, 0644},
      {0400, 0, 0600},
      {0640, FILE_ATTRIBUTE_NORMAL, 0640},  // already writable: left as it is
      {0664, FILE_ATTRIBUTE_HIDDEN, 0664},
  };
  TempDir dir;
  std::string name = dir / "f";
  write_text(name, "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.before << " " << std::hex << c.set);
    ASSERT_EQ(::chmod(name.c_str(), c.before), 0);
    EXPECT_TRUE(SetFileAttributesA(name.c_str(), c.set));
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // 07777 keeps the permission, set-id and sticky bits and drops the file type.
    EXPECT_EQ(st.st_mode & 07777, c.after);
  }
  // A directory stays writable, so files can still be made in it.
  ::mkdir((dir / "d").c_str(), 0755);
  EXPECT_TRUE(SetFileAttributesA((dir / "d").c_str(), FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ASSERT_EQ(::stat((dir / "d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(SetFileAttributesA((dir / "missing").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
