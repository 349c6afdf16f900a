// volume_test.cpp - GetDiskFreeSpaceExA and GetComputerNameA.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "file/test_dir.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::TempDir;

// The test runs against a fresh temporary directory, so the figures come from whatever file system
// holds it. Only their order can be checked: caller ≤ free ≤ total, matching f_bavail, f_bfree and
// f_blocks scaled by one block unit.
TEST(DiskSpace, FiguresOfTheFileSystem) {
  TempDir dir;
  ULARGE_INTEGER caller{}, total{}, free_bytes{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), &caller, &total, &free_bytes));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(caller.QuadPart, free_bytes.QuadPart);
  EXPECT_LE(free_bytes.QuadPart, total.QuadPart);
  // Every output pointer may be null; the call then only checks that the directory exists.
  EXPECT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), nullptr, nullptr, nullptr));
  // statvfs on an absent directory gives ENOENT, which the call reports as ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(GetDiskFreeSpaceExA((dir / "missing").c_str(), &caller, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(ComputerName, FirstLabelOfTheHostNameWithSizeProtocol) {
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  // The expected name is the host name cut at its first dot. For example, "build.lan" gives
  // "build" and needed 6, so sizes 0 and 5 fail while 6 and 16 fit.
  std::string expected(host, std::strcspn(host, "."));
  const DWORD needed = static_cast<DWORD>(expected.size() + 1);
  struct Case {
    DWORD size;
    bool fits;
  } cases[] = {{0, false}, {needed - 1, false}, {needed, true}, {needed + 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buf[300];
    std::memset(buf, '#', sizeof buf);
    DWORD size = c.size;
    EXPECT_EQ(GetComputerNameA(buf, &size), c.fits ? TRUE : FALSE);
    if (c.fits) {
      // On success, size is the length without the NUL. On overflow it is the full need, NUL
      // included.
      EXPECT_EQ(size, expected.size());
      EXPECT_EQ(std::string(buf), expected);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
      EXPECT_EQ(size, needed);
      EXPECT_EQ(buf[0], '#');  // nothing written
    }
  }
}

}  // namespace
