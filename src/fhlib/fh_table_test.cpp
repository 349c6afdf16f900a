// fh_table_test.cpp - the handle table: start-up, validation, shared
// references and a full table.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

using vex::fh::test::BaseDirectory;
using vex::fh::test::OpenDescriptorCount;
using vex::fh::test::ReadBytes;
using vex::fh::test::ScratchDir;
using vex::fh::test::WriteBytes;

// EntriesInUse - how many entries of the table are taken
int EntriesInUse() {
  // Reserved entries count as well as open ones. Other tests may still hold entries, so callers
  // compare against a count taken earlier.
  int count = 0;
  for (const FileHandleEntry &entry : Handles) count += entry.InUse != 0;
  return count;
}

// OpenRead - open an existing file for shared reading
FileHandleEntry *OpenRead(const std::string &path) {
  // h starts null so the caller can check it, since a failing EXPECT does not stop the test.
  FileHandleEntry *h = nullptr;
  EXPECT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  return h;
}

// FHInitialise stores the base only on its first successful call, so '/somewhere/else' returns kOk
// while FHBaseDir keeps the environment's base. Null or empty names are refused before anything
// changes. Every successful call also zeroes the whole handle table.
TEST(HandleTable, InitialiseKeepsTheFirstBaseDirectory) {
  EXPECT_EQ(FHInitialise(nullptr), kFHNoBaseDir);
  EXPECT_EQ(FHInitialise(""), kFHNoBaseDir);
  EXPECT_EQ(FHInitialise("/somewhere/else"), kOk);
  EXPECT_EQ(std::string(FHBaseDir), BaseDirectory());
  EXPECT_NE(FHInitialised, 0);
  EXPECT_EQ(FHSetHandleTable(), kOk);
  EXPECT_EQ(FHReleaseHandleTable(), kOk);
  EXPECT_EQ(FileRetryCount, 20);
}

// Each bad pointer must get kBadHandle, or INVALID_HANDLE_VALUE from FHGetRealHandle, from every
// call, and nothing may be written through it.
TEST(HandleTable, InvalidHandlesAreRefusedWithoutBeingTouched) {
  ScratchDir dir;
  WriteBytes(dir / "f.txt", "data\r\n");
  FileHandleEntry *live = OpenRead(dir / "f.txt");
  ASSERT_NE(live, nullptr);
  // The copy carries the field values of a live entry, so the layer has to reject it by its
  // address, not its contents.
  FileHandleEntry copy = *live;  // looks live, but is not in the table
  const FileHandleEntry before = copy;
  // This entry is opened and closed at once, so the pointer names a free slot inside the table.
  FileHandleEntry *freed = OpenRead(dir / "f.txt");
  ASSERT_EQ(FHCloseFile(freed), kOk);
  const uintptr_t table = reinterpret_cast<uintptr_t>(&Handles[0]);
  struct Case {
    const char *name;
    FileHandleEntry *handle;
  };
  const Case cases[] = {
      {"copy outside the table", &copy},
      {"inside an entry", reinterpret_cast<FileHandleEntry *>(reinterpret_cast<char *>(live) + 4)},
      {"just before the table", reinterpret_cast<FileHandleEntry *>(table - sizeof(FileHandleEntry))},
      {"just past the table", reinterpret_cast<FileHandleEntry *>(table + sizeof(Handles))},
      {"far away", reinterpret_cast<FileHandleEntry *>(static_cast<uintptr_t>(0x10))},
      {"a freed entry", freed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[8];
    DWORD count = sizeof(buffer);
    int64_t position = 0;
    char *line = nullptr;
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FHCloseFile(c.handle), kBadHandle);
    EXPECT_EQ(FHReadFile(c.handle, buffer, &count), kBadHandle);
    EXPECT_EQ(FHWriteFile(c.handle, "x", &count), kBadHandle);
    EXPECT_EQ(FHSetFilePointerEx(c.handle, 0, FILE_BEGIN, &position), kBadHandle);
    EXPECT_EQ(FHGetFileSizeEx(c.handle, &position), kBadHandle);
    EXPECT_EQ(FHSetEndOfFile(c.handle), kBadHandle);
    EXPECT_EQ(FHGetFileTime(c.handle, nullptr, nullptr, nullptr), kBadHandle);
    EXPECT_EQ(FHFindNextFile(c.handle, &data), kBadHandle);
    EXPECT_EQ(FHFindClose(c.handle), kBadHandle);
    EXPECT_EQ(FHOpenFileCR(c.handle, nullptr, 0), kBadHandle);
    EXPECT_EQ(FHReadFileCR(c.handle, &line), kBadHandle);
    EXPECT_EQ(FHWriteFileCR(c.handle, "x", &count), kBadHandle);
    EXPECT_EQ(FHFlushFileCR(c.handle), kBadHandle);
    EXPECT_EQ(FHCloseFileCR(c.handle), kBadHandle);
    EXPECT_EQ(FHCloseHandle(c.handle, 0), kBadHandle);
    EXPECT_EQ(FHOpenHandle(c.handle, nullptr, 0, nullptr), kBadHandle);
    EXPECT_EQ(FHGetRealHandle(c.handle), INVALID_HANDLE_VALUE);
  }
  // The copy is byte-for-byte unchanged, so no call wrote through the invalid pointer.
  EXPECT_EQ(std::memcmp(&copy, &before, sizeof(copy)), 0);
  // A null handle: 56 where that is the contract, 115 elsewhere.
  EXPECT_EQ(FHSetEndOfFile(nullptr), kNotFound);
  EXPECT_EQ(FHFindNextFile(nullptr, nullptr), kNotFound);
  EXPECT_EQ(FHFindClose(nullptr), kNotFound);
  EXPECT_EQ(FHCloseFile(nullptr), kBadHandle);
  // Closing the real handle frees the entry opened at the start.
  EXPECT_EQ(FHCloseFile(live), kOk);
}

// A second reference from FHOpenHandle means the first close only decrements RefCount and the
// platform handle stays open. The second close shuts it and frees the entry, and a third is
// refused. The descriptor count confirms nothing leaked.
TEST(HandleTable, SharedReferencesCloseOnTheLastClose) {
  ScratchDir dir;
  WriteBytes(dir / "shared.txt", "x");
  const int descriptors = OpenDescriptorCount();
  FileHandleEntry *h = OpenRead(dir / "shared.txt");
  ASSERT_NE(h, nullptr);
  HANDLE file = FHGetRealHandle(h);
  ASSERT_EQ(FHOpenHandle(h, nullptr, 0, file), kOk);
  EXPECT_EQ(h->RefCount, 2);
  EXPECT_EQ(FHCloseFile(h), kOk);
  EXPECT_EQ(FHGetRealHandle(h), file);  // still open
  EXPECT_EQ(FHCloseFile(h), kOk);
  EXPECT_EQ(FHGetRealHandle(h), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FHCloseFile(h), kBadHandle);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);

  // A reserved entry has no reference to drop.
  FileHandleEntry *reserved = nullptr;
  ASSERT_EQ(FHGetFreeIndex(&reserved), kOk);
  // A fresh reservation has RefCount 0. FHCloseHandle takes it to -1, resets it to 0 and returns
  // kBadHandle, leaving the entry reserved until FHOpenHandle adds a reference that can then be
  // dropped.
  EXPECT_EQ(FHCloseHandle(reserved, 1), kBadHandle);
  EXPECT_EQ(reserved->RefCount, 0);
  ASSERT_EQ(FHOpenHandle(reserved, nullptr, 0, INVALID_HANDLE_VALUE), kOk);
  // Dropping that single reference frees the reserved entry, so it does not stay taken.
  EXPECT_EQ(FHCloseHandle(reserved, 0), kOk);
}

TEST(HandleTable, ClosingTheFileFlushesAForgottenLineBuffer) {
  ScratchDir dir;
  const std::string path = dir / "forgot.txt";
  FileHandleEntry *h = nullptr;
  ASSERT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  ASSERT_EQ(FHOpenFileCR(h, nullptr, 0), kOk);
  DWORD count = 0;
  ASSERT_EQ(FHWriteFileCR(h, "kept", &count), kOk);
  // Only FHCloseFile is called, never FHCloseFileCR, yet the file shows the buffered line written
  // out and ended by CR LF.
  EXPECT_EQ(FHCloseFile(h), kOk);
  EXPECT_EQ(ReadBytes(path), "kept\r\n");
}

// Fills every free entry, then checks that a further open or find fails with kFHTableFull, writes
// null to the out pointer and opens no descriptor. Afterwards every entry is closed and the counts
// return to their starting values.
TEST(HandleTable, FullTableRefusesTheNextOpenAndLeaksNothing) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlim_t needed = kFHTableSize * 2 + 256;  // room for a platform that keeps two descriptors per open
  // The test skips when even the hard limit is too low. Otherwise it raises the soft limit for its
  // duration.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
    GTEST_SKIP() << "the hard limit of open files (" << limit.rlim_max << ") is below " << needed;
  }
  const rlimit saved = limit;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur < needed) {
    // When the hard limit is unlimited, the soft limit becomes exactly needed, which also replaces
    // an unlimited soft limit. Otherwise the soft limit is raised to the hard limit.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ScratchDir dir;
  const std::string path = dir / "many.txt";
  WriteBytes(path, "x");
  const int descriptors = OpenDescriptorCount();
  const int in_use = EntriesInUse();
  std::vector<FileHandleEntry *> opened;
  // The loop starts from in_use because entries already taken elsewhere count toward kFHTableSize.
  for (int i = in_use; i < kFHTableSize; ++i) {
    FileHandleEntry *h = OpenRead(path);
    ASSERT_NE(h, nullptr) << "open " << i;
    opened.push_back(h);
  }
  const int full = OpenDescriptorCount();
  // The non-null starting value lets the check below prove that the failing call wrote null into
  // it.
  FileHandleEntry *extra = reinterpret_cast<FileHandleEntry *>(1);
  EXPECT_EQ(FHCreateFile(&extra, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kFHTableFull);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(OpenDescriptorCount(), full);
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FHFindFirstFile(&extra, nullptr, path.c_str(), &data), kFHTableFull);
  EXPECT_EQ(OpenDescriptorCount(), full);
  for (FileHandleEntry *h : opened) ASSERT_EQ(FHCloseFile(h), kOk);
  EXPECT_EQ(EntriesInUse(), in_use);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  // Puts back the limits saved before the test raised them.
  setrlimit(RLIMIT_NOFILE, &saved);
}

// FHCloseOpenHandles drops one reference from every entry in use. a, holding one, is closed and
// freed, while b, holding two, stays open until its own close. EXPECT_LE allows for other tests'
// entries that the sweep also closed.
TEST(HandleTable, CloseOpenHandlesDropsOneReferenceEach) {
  ScratchDir dir;
  WriteBytes(dir / "a.txt", "a");
  const int in_use = EntriesInUse();
  FileHandleEntry *a = OpenRead(dir / "a.txt");
  FileHandleEntry *b = OpenRead(dir / "a.txt");
  ASSERT_EQ(FHOpenHandle(b, nullptr, 0, FHGetRealHandle(b)), kOk);
  EXPECT_EQ(FHCloseOpenHandles(), kOk);
  EXPECT_EQ(FHGetRealHandle(a), INVALID_HANDLE_VALUE);
  EXPECT_NE(FHGetRealHandle(b), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FHCloseFile(b), kOk);
  EXPECT_LE(EntriesInUse(), in_use);
}

}  // namespace
