// file_shims_test.cpp - 64-bit positions and sizes with and without the
// platform's SetFilePointerEx, and opening with retries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

using vex::fh::test::ScratchDir;
using vex::fh::test::WriteBytes;

// A sparse file of 2^32 + 3 bytes makes the high half of each position matter. Every seek case
// runs first through the SetFilePointer fallback, then again after InitFileIO installs
// SetFilePointerEx.
TEST(FileShims, PositionsAndSizesThroughBothSeeks) {
  ScratchDir dir;
  const std::string path = dir / "big.bin";
  WriteBytes(path, "");
  const int64_t big = (int64_t{1} << 32) + 3;
  std::filesystem::resize_file(path, static_cast<uintmax_t>(big));
  HANDLE file = RetryCreateFile(0, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  int64_t size = 0;
  EXPECT_EQ(GetFileSizeExEx(file, &size), 1);
  EXPECT_EQ(size, big);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "32-bit fallback" : "SetFilePointerEx");
    if (pass == 1) {
      EXPECT_NE(InitFileIO(), nullptr);
    }
    struct Case {
      DWORD low;
      LONG high;
      DWORD method;
      int64_t position;
    };
    // Low 0xFFFFFFFF with high -1 is the distance -1, so FILE_END lands at big - 1. The same low
    // half with high 0 is the valid position 0xFFFFFFFF. The fallback must not take it for
    // INVALID_SET_FILE_POINTER, since the last error stays ERROR_SUCCESS.
    const Case cases[] = {
        {0, 1, FILE_BEGIN, int64_t{1} << 32},
        {2, 0, FILE_CURRENT, (int64_t{1} << 32) + 2},
        {0xFFFFFFFFu, -1, FILE_END, big - 1},
        {0xFFFFFFFFu, 0, FILE_BEGIN, 0xFFFFFFFFll},
    };
    for (const Case &c : cases) {
      int64_t position = -1;
      EXPECT_EQ(SetFilePointerExEx(file, c.low, c.high, &position, c.method), 1);
      EXPECT_EQ(position, c.position);
    }
    // Low 0xFFFFFFF0 and high -1 make the distance -16, which both paths must report as failure
    // with 0.
    EXPECT_EQ(SetFilePointerExEx(file, 0xFFFFFFF0u, -1, nullptr, FILE_BEGIN), 0);  // before the start
  }
  // Clears the process-wide pointer set by InitFileIO, so seeks use the fallback again.
  SetFilePointerExProc = nullptr;
  CloseHandle(file);
  // An invalid handle leaves a failing last error, so the size call returns 0 and size is not
  // relied on.
  EXPECT_EQ(GetFileSizeExEx(INVALID_HANDLE_VALUE, &size), 0);
}

// Only CREATE_NEW, CREATE_ALWAYS and OPEN_ALWAYS make a missing parent, and only one level.
// 'g/h/f' still fails because only 'g/h' is attempted and its own parent is missing. The failure
// leaves ERROR_PATH_NOT_FOUND as the last error.
TEST(FileShims, RetryCreateFileMakesOneMissingLevelForCreatingOpens) {
  ScratchDir dir;
  struct Case {
    const char *name;
    DWORD disposition;
    bool opened;
  };
  const Case cases[] = {
      {"a/f", CREATE_NEW, true},   {"b/f", CREATE_ALWAYS, true},   {"c/f", OPEN_ALWAYS, true},
      {"d/f", OPEN_EXISTING, false}, {"e/f", TRUNCATE_EXISTING, false}, {"g/h/f", CREATE_ALWAYS, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Retries 0 means one attempt, so a failure returns without any pause.
    HANDLE file = RetryCreateFile(0, (dir / c.name).c_str(), GENERIC_WRITE, 0, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL, 0);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opened);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
  }
  // A null name fails before any platform call is made.
  EXPECT_EQ(RetryCreateFile(0, nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
}

}  // namespace
