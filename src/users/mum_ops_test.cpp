// mum_ops_test.cpp - every operation fails cleanly while no plug-in is bound.
#include <gtest/gtest.h>

#include "vex/mum.h"

namespace {

TEST(MUMOperations, StandInsFailWithoutTouchingTheirArguments) {
  // These non-null values are only compared, never dereferenced here. If an operation wrote
  // through &handle, &count, &position or &line, the checks after the loop would see a changed
  // value.
  FileHandleEntry *handle = reinterpret_cast<FileHandleEntry *>(1);
  DWORD count = 7;
  int64_t position = 5;
  char *line = reinterpret_cast<char *>(2);
  struct Case {
    const char *name;
    int code;
  };
  // Each operation runs while the array is built, before any check, so the loop only inspects the
  // stored codes.
  const Case cases[] = {
      {"MUMCreateFile", MUMCreateFile(&handle, nullptr, "x", 0, 0, 0, 0, 0)},
      {"MUMCloseFile", MUMCloseFile(nullptr)},
      {"MUMReadFile", MUMReadFile(nullptr, nullptr, &count)},
      {"MUMWriteFile", MUMWriteFile(nullptr, nullptr, &count)},
      {"MUMSetFilePointerEx", MUMSetFilePointerEx(nullptr, 0, 0, &position)},
      {"MUMGetFileSizeEx", MUMGetFileSizeEx(nullptr, &position)},
      {"MUMSetEndOfFile", MUMSetEndOfFile(nullptr)},
      {"MUMGetFileTime", MUMGetFileTime(nullptr, nullptr, nullptr, nullptr)},
      {"MUMSetFileTime", MUMSetFileTime(nullptr, nullptr, nullptr, nullptr)},
      {"MUMFindFirstFile", MUMFindFirstFile(&handle, nullptr, "*", nullptr)},
      {"MUMFindNextFile", MUMFindNextFile(nullptr, nullptr)},
      {"MUMFindClose", MUMFindClose(nullptr)},
      {"MUMDeleteFile", MUMDeleteFile(nullptr, "x")},
      {"MUMDeleteDirectory", MUMDeleteDirectory(nullptr, "x")},
      {"MUMMoveFile", MUMMoveFile(nullptr, "a", nullptr, "b", 0)},
      {"MUMCopyFile", MUMCopyFile(nullptr, "a", nullptr, "b", 0)},
      {"MUMSetFileAttributes", MUMSetFileAttributes(nullptr, "x", 0)},
      {"MUMGetFileAttributes", MUMGetFileAttributes(nullptr, "x", &count)},
      {"MUMCreateDirectory", MUMCreateDirectory(nullptr, "x")},
      {"MUMOpenFileCR", MUMOpenFileCR(nullptr, nullptr, 0)},
      {"MUMReadFileCR", MUMReadFileCR(nullptr, &line)},
      {"MUMWriteFileCR", MUMWriteFileCR(nullptr, "x", &count)},
      {"MUMFlushFileCR", MUMFlushFileCR(nullptr)},
      {"MUMCloseFileCR", MUMCloseFileCR(nullptr)},
  };
  for (const Case &c : cases) {
    // Names the operation in a failure message, since all the codes are checked in one loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, kMUMNotLoaded);
  }
  // These are checked once, after every call, so a write shows up here without telling which
  // operation made it.
  EXPECT_EQ(handle, reinterpret_cast<FileHandleEntry *>(1));
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(line, reinterpret_cast<char *>(2));
}

}  // namespace
