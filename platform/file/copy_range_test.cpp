// copy_range_test.cpp - VorrelCopyFileData between open handles, and GetFileType.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "file/test_dir.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::read_text;
using vorrel::file::testing::TempDir;
using vorrel::file::testing::write_text;

// Reads and writes are both shared so a test can open one file twice, as WithinOneFile and the
// refusal test do.
HANDLE open_file(const std::string& name, DWORD access, DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
  return CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, flags, nullptr);
}

// Moving by zero from FILE_CURRENT reports the position without changing it.
LONGLONG position_of(HANDLE h) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER now{};
  EXPECT_TRUE(SetFilePointerEx(h, zero, &now, FILE_CURRENT));
  return now.QuadPart;
}

// An ASSERT failure here returns only from this helper; the calling test goes on.
void seek(HANDLE h, LONGLONG to) {
  LARGE_INTEGER target{};
  target.QuadPart = to;
  ASSERT_TRUE(SetFilePointerEx(h, target, nullptr, FILE_BEGIN));
}

// Pattern - Size bytes that differ from page to page
std::string pattern(size_t size) {
  std::string text(size, '\0');
  // Byte i is 'a' + (7i + i/4096) mod 26, so each 4096-byte page shifts the cycle by one. For
  // example, i=1 gives 'h' and i=4096 gives 'v'. A copy that lands a page in the wrong place then
  // shows up.
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return text;
}

TEST(VorrelCopyFileData, CopiesBetweenPositionsAsReadAndWriteWould) {
  // At 3 MiB the data is far larger than one 64 KiB buffer step and spans many pages.
  const std::string big = pattern(3 << 20);
  struct Case {
    const char* label;
    std::string source;
    LONGLONG from;        // source position before
    std::string target;   // target content before
    LONGLONG to;          // target position before
    ULONGLONG count;
    // copied is min(count, source size - from). For example, from 6 in 10 bytes asking 100 gives
    // 4.
    ULONGLONG copied;     // bytes moved
  } cases[] = {
      {"whole file into an empty one", "hello world", 0, "", 0, 11, 11},
      {"a middle part", "0123456789", 3, "", 0, 4, 4},
      {"more than the source holds: up to its end", "0123456789", 6, "", 0, 100, 4},
      {"at the source's end: nothing", "0123456789", 10, "", 0, 5, 0},
      {"nothing asked", "0123456789", 0, "abc", 1, 0, 0},
      {"into the middle of a longer file", "XYZ", 0, "abcdefgh", 2, 3, 3},
      {"beyond the target's end: the gap is zeros", "XY", 0, "ab", 4, 2, 2},
      {"several MiB across pages", big, 5, "head", 4, big.size(), big.size() - 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    write_text(dir / "in", c.source);
    write_text(dir / "out", c.target);
    HANDLE in = open_file(dir / "in", GENERIC_READ);
    HANDLE out = open_file(dir / "out", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    seek(in, c.from);
    seek(out, c.to);
    // The 99 is preset so the test shows the function overwrites copied even when it is 0.
    ULONGLONG copied = 99;
    EXPECT_TRUE(VorrelCopyFileData(in, out, c.count, &copied));
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(position_of(in), c.from + static_cast<LONGLONG>(c.copied));
    EXPECT_EQ(position_of(out), c.to + static_cast<LONGLONG>(c.copied));
    EXPECT_TRUE(CloseHandle(in));
    EXPECT_TRUE(CloseHandle(out));
    std::string want = c.target;
    const std::string moved = c.source.substr(static_cast<size_t>(c.from), c.copied);
    // The expected target is the old content with the moved bytes laid over at `to`, zero-filled
    // past the end. For example, "ab" with "XY" at 4 gives "ab\0\0XY".
    if (want.size() < c.to + moved.size()) want.resize(static_cast<size_t>(c.to) + moved.size(), '\0');
    want.replace(static_cast<size_t>(c.to), moved.size(), moved);
    EXPECT_EQ(read_text(dir / "out"), want);
  }
}

// The reader thread must exist because opening a FIFO only for writing waits until a reader opens
// it. The reader sees end of file only once the pipe handle closes, so join comes after
// CloseHandle.
TEST(VorrelCopyFileData, IntoAPipeAndADevice) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string data = pattern(300000);
  write_text(dir / "in", data);
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[8192];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
    if (fd >= 0) ::close(fd);
  });
  HANDLE in = open_file(dir / "in", GENERIC_READ);
  HANDLE pipe = open_file(fifo, GENERIC_WRITE);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  seek(in, 10);
  ULONGLONG copied = 0;
  EXPECT_TRUE(VorrelCopyFileData(in, pipe, data.size(), &copied));
  // After seek(in, 10), 300000 - 10 bytes go across, and the source position ends at the file's
  // size.
  EXPECT_EQ(copied, data.size() - 10);
  EXPECT_EQ(position_of(in), static_cast<LONGLONG>(data.size()));
  // The pipe goes on taking ordinary writes after the copy.
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(pipe, "END", 3, &written, nullptr));
  EXPECT_TRUE(CloseHandle(pipe));
  reader.join();
  EXPECT_EQ(received, data.substr(10) + "END");

  // /dev/null is neither a regular file nor a block device, so this copy takes the sendfile path
  // and all 1000 bytes are accepted.
  HANDLE null = open_file("/dev/null", GENERIC_WRITE);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  seek(in, 0);
  EXPECT_TRUE(VorrelCopyFileData(in, null, 1000, &copied));
  EXPECT_EQ(copied, 1000u);
  EXPECT_EQ(position_of(in), 1000);
  EXPECT_TRUE(CloseHandle(null));
  EXPECT_TRUE(CloseHandle(in));
}

// Every case fails before a byte moves. So copied ends at 0 and the source position stays 0, which
// each iteration re-seeks and checks.
TEST(VorrelCopyFileData, RefusalsAndFailuresSetTheLastError) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_text(dir / "in", pattern(10000));
  write_text(dir / "out", "");
  HANDLE in = open_file(dir / "in", GENERIC_READ);
  HANDLE out = open_file(dir / "out", GENERIC_WRITE);
  HANDLE read_only = open_file(dir / "out", GENERIC_READ);
  // Writes to /dev/full fail for lack of space. When the kernel path refuses, the buffer path
  // meets that failure again and names it as a write.
  HANDLE full = open_file("/dev/full", GENERIC_WRITE);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_NE(read_only, INVALID_HANDLE_VALUE);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  // This is an address the layer never registered, so the lookup refuses it.
  int not_a_handle = 0;
  struct Case {
    const char* label;
    HANDLE from;
    HANDLE to;
    DWORD error;
  } cases[] = {
      {"target not open for writing", in, read_only, ERROR_ACCESS_DENIED},
      {"source not open for reading", out, in, ERROR_ACCESS_DENIED},
      {"one handle for both ends", in, in, ERROR_INVALID_PARAMETER},
      {"not a handle", &not_a_handle, out, ERROR_INVALID_HANDLE},
      {"a full device", in, full, ERROR_DISK_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    seek(in, 0);
    ULONGLONG copied = 99;
    SetLastError(0);
    EXPECT_FALSE(VorrelCopyFileData(c.from, c.to, 10000, &copied));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(copied, 0u);
    EXPECT_EQ(position_of(in), 0) << "nothing moved, so the source stays";
  }
  for (HANDLE h : {in, out, read_only, full}) EXPECT_TRUE(CloseHandle(h));
}

// Two handles on one file: ranges apart are copied; overlapping ones are
// refused before anything moves (their outcome would depend on the steps).
TEST(VorrelCopyFileData, WithinOneFile) {
  // A 100000-byte file is used. Two handles on it have separate positions, so from and to are set
  // independently.
  const std::string text = pattern(100000);
  struct Case {
    const char* label;
    LONGLONG from;
    LONGLONG to;
    ULONGLONG count;
    bool copies;
  } cases[] = {
      {"forward, apart", 0, 50000, 40000, true},
      {"backward, apart", 60000, 0, 40000, true},
      {"touching ends", 0, 40000, 40000, true},
      {"forward by less than the count", 0, 100, 40000, false},
      {"backward by less than the count", 100, 0, 40000, false},
      {"onto itself", 500, 500, 10, false},
      {"backward by one byte", 1, 0, 40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    write_text(dir / "f", text);
    HANDLE in = open_file(dir / "f", GENERIC_READ);
    HANDLE out = open_file(dir / "f", GENERIC_WRITE);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    seek(in, c.from);
    seek(out, c.to);
    ULONGLONG copied = 99;
    SetLastError(0);
    // Touching ends (read [0,40000), write [40000,80000)) do not meet, because 40000 < 40000 is
    // false. Onto itself (500 and 500, count 10) meets, because 500 < 510 holds both ways.
    EXPECT_EQ(VorrelCopyFileData(in, out, c.count, &copied) != FALSE, c.copies);
    std::string want = text;
    const std::string moved = text.substr(static_cast<size_t>(c.from), c.count);
    if (c.copies) {
      EXPECT_EQ(copied, moved.size());
      if (want.size() < c.to + moved.size()) want.resize(static_cast<size_t>(c.to) + moved.size(), '\0');
      want.replace(static_cast<size_t>(c.to), moved.size(), moved);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      EXPECT_EQ(copied, 0u);
    }
    // For a refused case copied was reset to 0, so this checks that both positions are unchanged.
    EXPECT_EQ(position_of(in), c.from + static_cast<LONGLONG>(copied));
    EXPECT_EQ(position_of(out), c.to + static_cast<LONGLONG>(copied));
    EXPECT_TRUE(CloseHandle(in));
    EXPECT_TRUE(CloseHandle(out));
    // EXPECT_TRUE on == avoids printing two 100000-byte strings when the comparison fails.
    EXPECT_TRUE(read_text(dir / "f") == want) << "the file's bytes";
  }
}

// A file grown past the process's size limit fails as a full disk after the
// bytes that fit; both positions stand after them.
TEST(VorrelCopyFileData, FileSizeLimitStopsTheCopyAsAFullDisk) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string data = pattern(200000);
  write_text(dir / "in", data);
  write_text(dir / "out", "0123456789");
  HANDLE in = open_file(dir / "in", GENERIC_READ);
  HANDLE out = open_file(dir / "out", GENERIC_WRITE);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  seek(out, 10);
  // The limit is 65659 bytes. "out" already holds 10 and the copy writes from 10, so 65649 bytes
  // fit. That is the expected copied count and source position, and the target position ends at
  // 65659.
  constexpr rlim_t kLimit = 65536 + 123;
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {};
  struct sigaction old_action {};
  ignore.sa_handler = SIG_IGN;
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it back to the saved value
  // afterwards.
  limited.rlim_cur = kLimit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  ULONGLONG copied = 0;
  SetLastError(0);
  const BOOL ok = VorrelCopyFileData(in, out, data.size(), &copied);
  // The error is read at once, before the limit and the signal action are restored.
  const DWORD error = GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(copied, kLimit - 10);
  EXPECT_EQ(position_of(in), static_cast<LONGLONG>(kLimit - 10));
  EXPECT_EQ(position_of(out), static_cast<LONGLONG>(kLimit));
  EXPECT_TRUE(CloseHandle(in));
  EXPECT_TRUE(CloseHandle(out));
  EXPECT_EQ(read_text(dir / "out"), "0123456789" + data.substr(0, kLimit - 10));
}

TEST(GetFileType, KindsOfFile) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  write_text(dir / "plain", "x");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* label;
    std::string name;
    DWORD access;
    DWORD flags;
    DWORD type;
  } cases[] = {
      {"regular file", dir / "plain", GENERIC_READ, 0, FILE_TYPE_DISK},
      {"directory", dir.path(), 0, FILE_FLAG_BACKUP_SEMANTICS, FILE_TYPE_DISK},
      {"character device", "/dev/null", GENERIC_WRITE, 0, FILE_TYPE_CHAR},
      {"named pipe", dir / "fifo", GENERIC_READ | GENERIC_WRITE, 0, FILE_TYPE_PIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HANDLE h = open_file(c.name, c.access, OPEN_EXISTING, c.flags);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 12345 is preset so the check below proves GetFileType sets success itself.
    SetLastError(12345);
    EXPECT_EQ(GetFileType(h), c.type);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(CloseHandle(h));
  }
  int not_a_handle = 0;
  // An unregistered address gives FILE_TYPE_UNKNOWN, with ERROR_INVALID_HANDLE as the last error.
  EXPECT_EQ(GetFileType(&not_a_handle), FILE_TYPE_UNKNOWN);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
