// file_test.cpp - CreateFileA dispositions and flags, I/O, positions, times, handles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "file/test_dir.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::exists;
using vorrel::file::testing::read_text;
using vorrel::file::testing::TempDir;
using vorrel::file::testing::write_text;

// Allows both reading and writing by other handles on the same file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE open_file(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileA(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// Each case runs in a fresh TempDir; a null content means no file may exist afterwards. CREATE_NEW
// on an existing file fails with ERROR_FILE_EXISTS, while CREATE_ALWAYS and OPEN_ALWAYS on one
// succeed and still set ERROR_ALREADY_EXISTS; only CREATE_ALWAYS empties it. With the parent
// missing every disposition gives ERROR_PATH_NOT_FOUND, and the values 0 and 6 are refused with
// ERROR_INVALID_PARAMETER, leaving an existing file untouched.
TEST(CreateFile, DispositionsOnExistingAndMissingFiles) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool missing_parent;
    bool opens;
    DWORD error;          // last error after the call
    const char* content;  // file content afterwards (null: no file)
  } cases[] = {
      {CREATE_NEW, true, false, false, ERROR_FILE_EXISTS, "hello"},
      {CREATE_NEW, false, false, true, 0, ""},
      {CREATE_ALWAYS, true, false, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, false, true, 0, ""},
      {OPEN_EXISTING, true, false, true, 0, "hello"},
      {OPEN_EXISTING, false, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, false, true, ERROR_ALREADY_EXISTS, "hello"},
      {OPEN_ALWAYS, false, false, true, 0, ""},
      {TRUNCATE_EXISTING, true, false, true, 0, ""},
      {TRUNCATE_EXISTING, false, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {CREATE_NEW, false, true, false, ERROR_PATH_NOT_FOUND, nullptr},
      {CREATE_ALWAYS, false, true, false, ERROR_PATH_NOT_FOUND, nullptr},
      {OPEN_EXISTING, false, true, false, ERROR_PATH_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, false, true, false, ERROR_PATH_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, false, true, false, ERROR_PATH_NOT_FOUND, nullptr},
      {0, false, false, false, ERROR_INVALID_PARAMETER, nullptr},
      {6, true, false, false, ERROR_INVALID_PARAMETER, "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists << " parent missing "
                                    << c.missing_parent);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string name = c.missing_parent ? dir / "nowhere/f.txt" : dir / "f.txt";
    if (c.exists) write_text(name, "hello");
    // A nonzero seed shows that an open expected to report 0 really cleared the last error rather
    // than leaving it alone.
    SetLastError(12345);
    HANDLE h = open_file(name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.content == nullptr) {
      EXPECT_FALSE(exists(name));
    } else {
      EXPECT_EQ(read_text(name), c.content);
    }
  }
}

// TRUNCATE_EXISTING without GENERIC_WRITE is refused with ERROR_INVALID_PARAMETER and keeps the
// content, while CREATE_ALWAYS empties the file even with read-only or no access and reports
// ERROR_ALREADY_EXISTS.
TEST(CreateFile, EmptyingWithoutWriteAccess) {
  struct Case {
    DWORD access;
    DWORD disposition;
    bool opens;
    const char* content;
  } cases[] = {
      {GENERIC_READ, TRUNCATE_EXISTING, false, "keep"},  // Win32 insists on write access here
      {0, TRUNCATE_EXISTING, false, "keep"},
      {GENERIC_READ, CREATE_ALWAYS, true, ""},  // ... but not here
      {0, CREATE_ALWAYS, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access << " " << c.disposition);
    TempDir dir;
    write_text(dir / "f", "keep");
    HANDLE h = open_file(dir / "f", c.access, kShareAll, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
      CloseHandle(h);
    }
    EXPECT_EQ(read_text(dir / "f"), c.content);
  }
}

// Without FILE_FLAG_BACKUP_SEMANTICS a directory gives ERROR_ACCESS_DENIED for every disposition,
// OPEN_ALWAYS and CREATE_ALWAYS included; with the flag even access 0 opens it, and
// FILE_ATTRIBUTE_NORMAL alongside changes nothing. One TempDir serves every case since no case
// alters it.
TEST(CreateFile, DirectoryOpensOnlyWithBackupSemantics) {
  TempDir dir;
  struct Case {
    DWORD access;
    DWORD disposition;
    DWORD flags;
    bool opens;
  } cases[] = {
      {GENERIC_READ, OPEN_EXISTING, 0, false},
      {GENERIC_WRITE, OPEN_EXISTING, 0, false},
      {GENERIC_READ, OPEN_ALWAYS, 0, false},
      {GENERIC_WRITE, CREATE_ALWAYS, 0, false},
      {0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, true},
      {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access << " " << c.disposition << " " << c.flags);
    HANDLE h = open_file(dir.path(), c.access, FILE_SHARE_READ, c.disposition, c.flags);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      continue;
    }
    // A directory handle answers about times but moves no data.
    FILETIME written{};
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    char byte;
    // Preset so the test sees the failed read reset the count to 0.
    DWORD n = 7;
    EXPECT_FALSE(ReadFile(h, &byte, 1, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(h));
  }
}

// FILE_ATTRIBUTE_READONLY at creation leaves the file with no write bit for anyone, yet the
// creating handle still writes. Afterwards every open asking for write access fails with
// ERROR_ACCESS_DENIED, and neither CREATE_ALWAYS nor TRUNCATE_EXISTING may empty the file, so
// "data" survives each case.
TEST(CreateFile, ReadOnlyAttributeMakesAFileWithoutWriteBits) {
  TempDir dir;
  std::string name = dir / "ro";
  HANDLE h = open_file(name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // The handle that created it may still write, as on Win32.
  EXPECT_TRUE(WriteFile(h, "data", 4, &n, nullptr));
  EXPECT_TRUE(CloseHandle(h));
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  // 0222 covers the owner, group and other write bits.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(GetFileAttributesA(name.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

  struct Case {
    DWORD access;
    DWORD disposition;
    bool opens;
  } cases[] = {
      {GENERIC_READ, OPEN_EXISTING, true},
      {GENERIC_WRITE, OPEN_EXISTING, false},
      {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, false},
      {GENERIC_WRITE, CREATE_ALWAYS, false},
      {GENERIC_WRITE, TRUNCATE_EXISTING, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access << " " << c.disposition);
    HANDLE r = open_file(name, c.access, kShareAll, c.disposition);
    EXPECT_EQ(r != INVALID_HANDLE_VALUE, c.opens);
    if (r != INVALID_HANDLE_VALUE) {
      CloseHandle(r);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(read_text(name), "data");
  }
}

TEST(CreateFile, DeleteOnCloseRemovesTheFileAtClose) {
  TempDir dir;
  std::string name = dir / "temp.qbx";
  HANDLE h = open_file(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(exists(name));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(exists(name));
}

// The handle records the file's device and inode at open; after the rename a different file holds
// the name, so at close the identity comparison in FileObject::release fails and nothing is
// unlinked. The renamed file itself is not checked.
TEST(CreateFile, DeleteOnCloseSparesAFileThatTookTheNameMeanwhile) {
  TempDir dir;
  std::string name = dir / "temp.qbx";
  HANDLE h = open_file(name, GENERIC_WRITE, kShareAll, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(MoveFileExA(name.c_str(), (dir / "moved").c_str(), 0));
  write_text(name, "new file under the old name");
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(read_text(name), "new file under the old name");
}

// The position belongs to the handle: after 12 bytes are written it sits at 12, and moving it to 7
// makes the read return the last 5 bytes.
TEST(ReadWrite, DataRoundTripsAtTheHandlePosition) {
  TempDir dir;
  HANDLE h = open_file(dir / "f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "Hello, world", 12, &n, nullptr));
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(SetFilePointer(h, 7, nullptr, FILE_BEGIN), 7u);
  char buf[16] = {};
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  // At the end of the file a read succeeds with nothing.
  n = 99;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // Writing past the end leaves a gap of zero bytes.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_END), 14u);
  // FILE_END plus 2 on the 12-byte file gives 14; the one-byte write there makes the size 15 and
  // leaves bytes 12 and 13 as zeros.
  EXPECT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), 15u);
  EXPECT_TRUE(WriteFile(h, "", 0, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(CloseHandle(h));
  // The length 15 is given because the embedded NUL bytes would end a plain C string at 12.
  EXPECT_EQ(read_text(dir / "f"), std::string("Hello, world\0\0!", 15));
}

// GENERIC_ALL counts as both read and write, access 0 as neither; SetEndOfFile and
// FlushFileBuffers follow write access just as WriteFile does.
TEST(ReadWrite, AccessIsCheckedPerHandle) {
  TempDir dir;
  write_text(dir / "f", "abc");
  struct Case {
    DWORD access;
    bool reads;
    bool writes;
  } cases[] = {
      {GENERIC_READ, true, false},
      {GENERIC_WRITE, false, true},
      {GENERIC_READ | GENERIC_WRITE, true, true},
      {GENERIC_ALL, true, true},
      {0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access);
    HANDLE h = open_file(dir / "f", c.access, kShareAll, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[4];
    DWORD n = 0;
    EXPECT_EQ(ReadFile(h, buf, 1, &n, nullptr), c.reads ? TRUE : FALSE);
    if (!c.reads) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(WriteFile(h, "x", 1, &n, nullptr), c.writes ? TRUE : FALSE);
    if (!c.writes) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(SetEndOfFile(h), c.writes ? TRUE : FALSE);
    EXPECT_EQ(FlushFileBuffers(h), c.writes ? TRUE : FALSE);
    // Every handle, even one without access, can tell the size.
    EXPECT_NE(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_TRUE(CloseHandle(h));
    // The write and SetEndOfFile alter the file, so it is restored before the next access mode is
    // tried.
    write_text(dir / "f", "abc");
  }
}

// A zeroed buffer is passed as the overlapped record; a non-null one is refused with
// ERROR_INVALID_PARAMETER, the count is zeroed and nothing reaches the file.
TEST(ReadWrite, OverlappedRecordsAreRefused) {
  TempDir dir;
  HANDLE h = open_file(dir / "f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char overlapped[32] = {};
  DWORD n = 5;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
}

TEST(ReadWrite, FullDiskGivesDiskFull) {
  // /dev/full refuses every write with ENOSPC; it also shows that devices
  // take no part in share modes.
  HANDLE a = open_file("/dev/full", GENERIC_WRITE, 0, OPEN_EXISTING);
  if (a == INVALID_HANDLE_VALUE) GTEST_SKIP() << "/dev/full is not available";
  // A second exclusive open of the same device succeeds, which is the share-mode point made above.
  HANDLE b = open_file("/dev/full", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  DWORD n = 9;
  EXPECT_FALSE(WriteFile(a, "data", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(n, 0u);
  CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
}

// Four threads write 200 records of 16 bytes each through one handle, with no locking of their
// own. Each write must use and advance the shared position as one step, so the size comes out at 4
// * 200 * 16 = 12800 and no record overwrites or splits another.
TEST(ReadWrite, ThreadsSharingAHandleNeverMixTheirRecords) {
  TempDir dir;
  HANDLE h = open_file(dir / "log", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  constexpr int kThreads = 4;
  constexpr int kRecords = 200;
  constexpr DWORD kRecordSize = 16;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([h, t] {
      std::string record(kRecordSize, static_cast<char>('a' + t));
      for (int i = 0; i < kRecords; ++i) {
        DWORD n = 0;
        WriteFile(h, record.data(), kRecordSize, &n, nullptr);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(GetFileSize(h, nullptr), kThreads * kRecords * kRecordSize);
  CloseHandle(h);
  std::string text = read_text(dir / "log");
  // Walks the file in 16-byte slots; each must be one thread's letter repeated, so a slot mixing
  // letters means two writes interleaved.
  for (size_t at = 0; at + kRecordSize <= text.size(); at += kRecordSize) {
    ASSERT_EQ(text.substr(at, kRecordSize), std::string(kRecordSize, text[at])) << "record at " << at;
  }
}

// Without a high pointer the distance is a signed 32-bit value and the result must fit in 32 bits:
// from 0xFFFFFFF0, +15 reaches 0xFFFFFFFF, but +0x20 would reach 0x100000010 and is refused with
// ERROR_INVALID_PARAMETER, the position unchanged. With one, high and distance form a 64-bit
// distance: high 1, low 5 gives 0x100000005; high -1, low -1 gives -1, so 10 becomes 9 and high
// comes back 0. The low half is returned and the new high half written back.
TEST(FilePointer, ThirtyTwoBitFormWithHighHalf) {
  constexpr LONG kNone = 0x7777;  // marks "no high half passed"
  struct Case {
    const char* label;
    LONGLONG start;
    LONG distance;
    LONG high_in;
    DWORD method;
    DWORD result;
    DWORD error;
    LONG high_out;
    LONGLONG position;  // afterwards
  } cases[] = {
      {"plain move", 0, 10, kNone, FILE_BEGIN, 10, 0, kNone, 10},
      {"back from current", 10, -4, kNone, FILE_CURRENT, 6, 0, kNone, 6},
      {"before the start", 10, -20, kNone, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, kNone, 10},
      {"before the start, 64-bit", 10, -20, -1, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, -1, 10},
      {"high half sets 4 GiB", 0, 5, 1, FILE_BEGIN, 5, 0, 1, 0x100000005LL},
      {"minus one as 64 bits", 10, -1, -1, FILE_CURRENT, 9, 0, 0, 9},
      {"real 0xFFFFFFFF", 0, -1, 0, FILE_BEGIN, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFLL},
      {"real 0xFFFFFFFF without high", 0xFFFFFFF0LL, 15, kNone, FILE_CURRENT, 0xFFFFFFFFu, 0, kNone, 0xFFFFFFFFLL},
      {"beyond 32 bits without high", 0xFFFFFFF0LL, 0x20, kNone, FILE_CURRENT, INVALID_SET_FILE_POINTER,
       ERROR_INVALID_PARAMETER, kNone, 0xFFFFFFF0LL},
      {"beyond 32 bits with high", 0xFFFFFFF0LL, 0x20, 0, FILE_CURRENT, 0x10, 0, 1, 0x100000010LL},
      {"from the end", 0, -2, kNone, FILE_END, 3, 0, kNone, 3},
      {"unknown method", 4, 0, kNone, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, kNone, 4},
  };
  TempDir dir;
  write_text(dir / "f", "12345");
  HANDLE h = open_file(dir / "f", GENERIC_READ, kShareAll, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LARGE_INTEGER start;
    start.QuadPart = c.start;
    // The one handle is reused, so each case first sets its own starting position; positions past
    // the 5-byte end are allowed.
    ASSERT_TRUE(SetFilePointerEx(h, start, nullptr, FILE_BEGIN));
    LONG high = c.high_in;
    SetLastError(12345);
    // A result of 0xFFFFFFFF equals INVALID_SET_FILE_POINTER, so only a last error of 0 marks it
    // as a real position, as in the two cases that reach 0xFFFFFFFF. A move before the start fails
    // with ERROR_NEGATIVE_SEEK and leaves both the position and the passed high half as they were.
    EXPECT_EQ(SetFilePointer(h, c.distance, c.high_in == kNone ? nullptr : &high, c.method), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(high, c.high_out);
    LARGE_INTEGER zero, now;
    zero.QuadPart = 0;
    // Moving by 0 from the current position reads it back without changing it.
    ASSERT_TRUE(SetFilePointerEx(h, zero, &now, FILE_CURRENT));
    EXPECT_EQ(now.QuadPart, c.position);
  }
  CloseHandle(h);
}

TEST(FilePointer, LargeFilesUseSixtyFourBitSizes) {
  TempDir dir;
  HANDLE h = open_file(dir / "big", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  constexpr LONGLONG kFiveGiB = 5LL << 30;
  LARGE_INTEGER to, at;
  to.QuadPart = kFiveGiB;
  ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, kFiveGiB);
  // The file stays sparse: no data is written.
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD high = 0;
  // 5 << 30 is 0x140000000: the low half 0x40000000 is returned and the high half 1 written out.
  EXPECT_EQ(GetFileSize(h, &high), static_cast<DWORD>(kFiveGiB & 0xFFFFFFFF));
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(GetLastError(), 0u);
  // A size whose low half is all ones is told from a failure by the last error.
  to.QuadPart = 0x1FFFFFFFFLL;
  ASSERT_TRUE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  SetLastError(12345);
  EXPECT_EQ(GetFileSize(h, &high), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(high, 1u);
  to.QuadPart = -1;
  EXPECT_FALSE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  CloseHandle(h);
}

TEST(FileTime, SetAndGetRoundTripInHundredNanosecondUnits) {
  TempDir dir;
  HANDLE h = open_file(dir / "f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 1970-01-01 is 116444736000000000 ticks after 1601-01-01.
  constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;
  // 10^9 seconds at 10^7 ticks per second, plus 1234567 ticks, which is 0.1234567 s: the round
  // trip must keep every 100 ns tick.
  constexpr ULONGLONG kWritten = kUnixEpoch + 1000000000ULL * 10000000ULL + 1234567ULL;  // 2001-09-09 + 0.1234567 s
  // 86400 seconds, one day, after the epoch.
  constexpr ULONGLONG kAccessed = kUnixEpoch + 86400ULL * 10000000ULL;
  // FILETIME takes the low 32 bits first, then the high 32.
  FILETIME write_time{static_cast<DWORD>(kWritten), static_cast<DWORD>(kWritten >> 32)};
  FILETIME access_time{static_cast<DWORD>(kAccessed), static_cast<DWORD>(kAccessed >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, &access_time, &write_time));
  FILETIME got_write{}, got_access{}, got_created{};
  ASSERT_TRUE(GetFileTime(h, &got_created, &got_access, &got_write));
  EXPECT_EQ(got_write.dwLowDateTime, write_time.dwLowDateTime);
  EXPECT_EQ(got_write.dwHighDateTime, write_time.dwHighDateTime);
  EXPECT_EQ(got_access.dwLowDateTime, access_time.dwLowDateTime);
  EXPECT_EQ(got_access.dwHighDateTime, access_time.dwHighDateTime);
  // The creation time is never set here; only a nonzero high half is required of it.
  EXPECT_NE(got_created.dwHighDateTime, 0u);
  // Zero and all-ones leave the times alone.
  FILETIME zero{0, 0}, ones{0xFFFFFFFFu, 0xFFFFFFFFu};
  ASSERT_TRUE(SetFileTime(h, nullptr, &ones, &zero));
  ASSERT_TRUE(GetFileTime(h, nullptr, &got_access, &got_write));
  EXPECT_EQ(got_write.dwLowDateTime, write_time.dwLowDateTime);
  EXPECT_EQ(got_access.dwLowDateTime, access_time.dwLowDateTime);
  CloseHandle(h);

  HANDLE r = open_file(dir / "f", GENERIC_READ, kShareAll, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  // A handle opened for reading only may not change times, and fails with ERROR_ACCESS_DENIED.
  EXPECT_FALSE(SetFileTime(r, nullptr, nullptr, &write_time));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(r);
}

// Every value that is not a live file handle must give ERROR_INVALID_HANDLE from each file call:
// null, INVALID_HANDLE_VALUE, the address of a local never handed out, a handle already closed,
// and a search handle from FindFirstFileA. The Find calls likewise reject everything but the
// search handle, the open file handle included.
TEST(Handles, UnknownClosedAndForeignHandlesGiveInvalidHandle) {
  TempDir dir;
  HANDLE closed = open_file(dir / "f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(closed));
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((dir / "*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  HANDLE file = open_file(dir / "g", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  int local = 0;

  struct Handle {
    const char* label;
    HANDLE h;
    bool is_search;
  } handles[] = {
      {"null", nullptr, false},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE, false},
      {"never given out", &local, false},
      {"closed", closed, false},
      {"search handle", search, true},
      {"file handle", file, false},
  };
  for (const Handle& x : handles) {
    SCOPED_TRACE(x.label);
    char buf[4];
    DWORD n = 0;
    LONG high = 0;
    LARGE_INTEGER li{};
    FILETIME ft{};
    auto expect_invalid = [](BOOL ok) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    };
    // The live file handle is left out of the file calls, which would succeed on it.
    if (x.h != file) {
      expect_invalid(ReadFile(x.h, buf, 1, &n, nullptr));
      expect_invalid(WriteFile(x.h, "x", 1, &n, nullptr));
      EXPECT_EQ(SetFilePointer(x.h, 0, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
      expect_invalid(SetFilePointerEx(x.h, li, nullptr, FILE_BEGIN));
      EXPECT_EQ(GetFileSize(x.h, nullptr), INVALID_FILE_SIZE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
      expect_invalid(SetEndOfFile(x.h));
      expect_invalid(FlushFileBuffers(x.h));
      expect_invalid(GetFileTime(x.h, &ft, &ft, &ft));
      expect_invalid(SetFileTime(x.h, &ft, &ft, &ft));
    }
    if (!x.is_search) {
      expect_invalid(FindNextFileA(x.h, &data));
      expect_invalid(FindClose(x.h));
    }
    // The live file and search handles are kept open here; the closed one must fail a second
    // CloseHandle.
    if (x.h != file && !x.is_search) expect_invalid(CloseHandle(x.h));
  }
  EXPECT_TRUE(FindClose(search));
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
