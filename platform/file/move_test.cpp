// move_test.cpp - MoveFileA/MoveFileExA, CopyFileA and DeleteFileA.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "file/test_dir.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::exists;
using vorrel::file::testing::read_text;
using vorrel::file::testing::TempDir;
using vorrel::file::testing::write_text;

// Layouts of the destination "to"; kMissingParent puts it inside a directory that is never
// created.
enum class Target { kMissing, kFile, kReadOnlyFile, kDirectory, kMissingParent };

// prepare - lay out "to" in the scratch directory and return its name
std::string prepare(const TempDir& dir, Target target) {
  std::string to = dir / "to";
  switch (target) {
    case Target::kMissing: break;
    case Target::kFile: write_text(to, "old"); break;
    case Target::kReadOnlyFile:
      write_text(to, "old");
      ::chmod(to.c_str(), 0444);
      break;
    case Target::kDirectory: ::mkdir(to.c_str(), 0755); break;
    // Only the returned path changes here; nothing is created, so the move or copy fails on the
    // missing directory.
    case Target::kMissingParent: to = dir / "nowhere/to"; break;
  }
  return to;
}

// "copy allowed, same disk" fails with ERROR_ALREADY_EXISTS because the rename refuses with
// EEXIST, not EXDEV, so no copy is tried. A directory target gives ERROR_ALREADY_EXISTS without
// the replace flag but ERROR_ACCESS_DENIED with it, since only then is the target's type checked.
// Flag 4 lies outside the accepted flags and is refused before anything is touched.
TEST(MoveFile, ReplaceAndNoReplace) {
  struct Case {
    const char* label;
    DWORD flags;
    Target target;
    bool moves;
    DWORD error;
  } cases[] = {
      {"rename", 0, Target::kMissing, true, 0},
      {"existing target kept", 0, Target::kFile, false, ERROR_ALREADY_EXISTS},
      {"existing target replaced", MOVEFILE_REPLACE_EXISTING, Target::kFile, true, 0},
      {"replace with write-through", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, Target::kFile, true, 0},
      {"copy allowed, same disk", MOVEFILE_COPY_ALLOWED, Target::kFile, false, ERROR_ALREADY_EXISTS},
      {"read-only target", MOVEFILE_REPLACE_EXISTING, Target::kReadOnlyFile, false, ERROR_ACCESS_DENIED},
      {"directory target", MOVEFILE_REPLACE_EXISTING, Target::kDirectory, false, ERROR_ACCESS_DENIED},
      {"directory target, no replace", 0, Target::kDirectory, false, ERROR_ALREADY_EXISTS},
      {"missing target directory", 0, Target::kMissingParent, false, ERROR_PATH_NOT_FOUND},
      {"unknown flag", 4, Target::kMissing, false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory per case keeps one case's leftovers from changing the next.
    TempDir dir;
    std::string from = dir / "from";
    write_text(from, "new");
    std::string to = prepare(dir, c.target);
    // Success sets no error, so clearing it first lets successful cases expect 0.
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), c.flags), c.moves ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(exists(from), !c.moves);
    if (c.moves) {
      EXPECT_EQ(read_text(to), "new");
    }
    // A refused move must leave the old target's contents in place.
    if (!c.moves && (c.target == Target::kFile || c.target == Target::kReadOnlyFile)) {
      EXPECT_EQ(read_text(to), "old");
    }
  }
}

// The source is checked first, so a missing file and a missing parent directory give different
// errors even though the target is fine.
TEST(MoveFile, MissingSourceAndDirectories) {
  TempDir dir;
  EXPECT_FALSE(MoveFileA((dir / "none").c_str(), (dir / "to").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileA((dir / "no/none").c_str(), (dir / "to").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Folders move by name, with what they hold.
  ASSERT_TRUE(CreateDirectoryA((dir / "d").c_str(), nullptr));
  write_text(dir / "d/x", "x");
  // Within one file system a directory moves with a single rename, so its contents come along.
  EXPECT_TRUE(MoveFileA((dir / "d").c_str(), (dir / "e").c_str()));
  EXPECT_EQ(read_text(dir / "e/x"), "x");
}

// /dev/shm counts as a second file system only when its device number differs from the scratch
// directory's; otherwise every case would take the rename path and the test is skipped.
TEST(MoveFile, AcrossFileSystemsOnlyWithCopyAllowed) {
  TempDir here;
  TempDir there("/dev/shm");
  struct stat a, b;
  if (!there.ok() || ::stat(here.path().c_str(), &a) != 0 || ::stat(there.path().c_str(), &b) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  struct Case {
    const char* label;
    DWORD flags;
    bool target_exists;
    bool moves;
    DWORD error;
  } cases[] = {
      {"refused without copy", 0, false, false, ERROR_NOT_SAME_DEVICE},
      {"copied and removed", MOVEFILE_COPY_ALLOWED, false, true, 0},
      {"existing target kept", MOVEFILE_COPY_ALLOWED, true, false, ERROR_ALREADY_EXISTS},
      {"existing target replaced", MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The same two names serve every case, so the source is rewritten and the target removed or
    // recreated each time; a moving case deletes the source.
    std::string from = here / "msg";
    std::string to = there / "msg";
    write_text(from, "message body");
    ::chmod(from.c_str(), 0640);
    if (c.target_exists) {
      write_text(to, "old");
    } else {
      ::unlink(to.c_str());
    }
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), c.flags), c.moves ? TRUE : FALSE);
    // "existing target kept" expects ERROR_ALREADY_EXISTS even though the copy reports
    // ERROR_FILE_EXISTS; move_file rewrites it.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(exists(from), !c.moves);
    if (c.moves) {
      EXPECT_EQ(read_text(to), "message body");
      struct stat st;
      ASSERT_EQ(::stat(to.c_str(), &st), 0);
      // The copy must carry the source's permission bits, not the target's defaults.
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
  }
  // A directory cannot move by copying.
  ASSERT_TRUE(CreateDirectoryA((here / "d").c_str(), nullptr));
  // MoveFileA allows copying, but only regular files are copied, so the rename's EXDEV is what is
  // reported.
  EXPECT_FALSE(MoveFileA((here / "d").c_str(), (there / "d").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
}

// Unlike a move, an existing target here reports ERROR_FILE_EXISTS.
TEST(CopyFile, FailIfExistsAndReplace) {
  struct Case {
    const char* label;
    BOOL fail_if_exists;
    Target target;
    bool copies;
    DWORD error;
  } cases[] = {
      {"new target", TRUE, Target::kMissing, true, 0},
      {"existing target kept", TRUE, Target::kFile, false, ERROR_FILE_EXISTS},
      {"existing target replaced", FALSE, Target::kFile, true, 0},
      {"read-only target", FALSE, Target::kReadOnlyFile, false, ERROR_ACCESS_DENIED},
      {"directory target", FALSE, Target::kDirectory, false, ERROR_ACCESS_DENIED},
      {"missing target directory", FALSE, Target::kMissingParent, false, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string from = dir / "from";
    write_text(from, "new");
    std::string to = prepare(dir, c.target);
    SetLastError(0);
    EXPECT_EQ(CopyFileA(from.c_str(), to.c_str(), c.fail_if_exists), c.copies ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    // The source must stay unchanged whether or not the copy happens.
    EXPECT_EQ(read_text(from), "new");
    if (c.copies) {
      EXPECT_EQ(read_text(to), "new");
    }
    if (!c.copies && (c.target == Target::kFile || c.target == Target::kReadOnlyFile)) {
      EXPECT_EQ(read_text(to), "old");
    }
  }
}

TEST(CopyFile, KeepsReadOnlyStateAndWriteTime) {
  TempDir dir;
  std::string from = dir / "from";
  write_text(from, std::string(200000, 'x'));
  // 500 ns is a whole number of 100 ns FILETIME ticks, so the expected nanoseconds stay exact
  // whether or not the time passes through FILETIME.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
  // The source is made read-only before copying; the target must come out read-only with no other
  // attribute.
  ASSERT_TRUE(SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CopyFileA(from.c_str(), (dir / "to").c_str(), TRUE));
  EXPECT_EQ(read_text(dir / "to"), std::string(200000, 'x'));
  EXPECT_EQ(GetFileAttributesA((dir / "to").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ASSERT_EQ(::stat((dir / "to").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500);
}

TEST(CopyFile, MissingSourceAndDirectorySource) {
  TempDir dir;
  struct Case {
    const char* from;
    DWORD error;
  } cases[] = {{"none", ERROR_FILE_NOT_FOUND}, {"no/none", ERROR_PATH_NOT_FOUND}, {"", ERROR_ACCESS_DENIED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_FALSE(CopyFileA((dir / c.from).c_str(), (dir / "to").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), c.error);
    // No failed copy may leave a partial target behind.
    EXPECT_FALSE(exists(dir / "to"));
  }
}

TEST(DeleteFile, Outcomes) {
  struct Case {
    const char* label;
    Target target;
    bool deletes;
    DWORD error;
  } cases[] = {
      {"file", Target::kFile, true, 0},
      {"missing", Target::kMissing, false, ERROR_FILE_NOT_FOUND},
      {"missing directory", Target::kMissingParent, false, ERROR_PATH_NOT_FOUND},
      {"directory", Target::kDirectory, false, ERROR_ACCESS_DENIED},
      {"read-only", Target::kReadOnlyFile, false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string name = prepare(dir, c.target);
    SetLastError(0);
    EXPECT_EQ(DeleteFileA(name.c_str()), c.deletes ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.deletes) {
      EXPECT_FALSE(exists(name));
    }
  }
}

// The handle is opened with share mode 0, yet deletion is not refused; the descriptor still
// reaches the unlinked file, so the write and the size of 3 succeed.
TEST(DeleteFile, AnOpenFileIsRemovedAndItsHandleKeepsWorking) {
  TempDir dir;
  std::string name = dir / "f";
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeleteFileA(name.c_str()));
  EXPECT_FALSE(exists(name));
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  CloseHandle(h);
}

}  // namespace
