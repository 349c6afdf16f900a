// fh_file_test.cpp - handle operations on disk files, create failures,
// searches, and delegation of virtual files to the user-manager plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace {

using vex::fh::test::ReadBytes;
using vex::fh::test::ScratchDir;
using vex::fh::test::WriteBytes;

// Replaces one plug-in operation for the life of the object.
template <typename Pointer>
class FakeOperation {
 public:
  // Saves whatever the slot held before installing the fake, and the destructor puts it back, so a
  // later test sees the plug-in operation as it was.
  FakeOperation(Pointer *slot, Pointer fake) : slot_(slot), saved_(*slot) { *slot = fake; }
  ~FakeOperation() { *slot_ = saved_; }
  FakeOperation(const FakeOperation &) = delete;
  FakeOperation &operator=(const FakeOperation &) = delete;

 private:
  Pointer *slot_;
  Pointer saved_;
};

// A trace of the bytes: "hello" (5) plus "12!" (3) makes 8. Reading from offset 1 gives the last
// 7, and cutting at 2 leaves "he".
TEST(FileHandles, ReadWriteSeekSizeAndCut) {
  ScratchDir dir;
  const std::string path = dir / "rw.bin";
  FileHandleEntry *h = nullptr;
  ASSERT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  DWORD count = 5;
  EXPECT_EQ(FHWriteFile(h, "hello", &count), kOk);
  EXPECT_EQ(count, 5u);
  // "%d!" with 12 formats to "12!". No line ending is added, so the count is 3, not 5.
  EXPECT_EQ(FHWriteFileLine(h, &count, "%d!", 12), kOk);
  EXPECT_EQ(count, 3u);
  DWORD size = 0;
  EXPECT_EQ(FHGetFileSize(h, &size), kOk);
  EXPECT_EQ(size, 8u);
  // 99 is a sentinel, so the check below proves FHSetFilePointer stored the new position.
  DWORD position = 99;
  EXPECT_EQ(FHSetFilePointer(h, 1, FILE_BEGIN, &position), kOk);
  EXPECT_EQ(position, 1u);
  char buffer[16] = {};
  count = sizeof(buffer);
  // No line buffer is open, so the read starts at the platform position of 1. It asks for 16 bytes
  // and gets the 7 that remain.
  EXPECT_EQ(FHReadFile(h, buffer, &count), kOk);
  EXPECT_EQ(std::string(buffer, count), "ello12!");
  count = 0;
  // A zero count is refused before ReadFile is reached.
  EXPECT_EQ(FHReadFile(h, buffer, &count), kInvalidArgument);
  EXPECT_EQ(FHSetFilePointer(h, 2, FILE_BEGIN, nullptr), kOk);
  EXPECT_EQ(FHSetEndOfFile(h), kOk);
  int64_t size64 = 0;
  EXPECT_EQ(FHGetFileSizeEx(h, &size64), kOk);
  EXPECT_EQ(size64, 2);
  FILETIME written{};
  // Only the codes can be checked, because the platform's result for file times is not reported.
  EXPECT_EQ(FHGetFileTime(h, nullptr, nullptr, &written), kOk);
  EXPECT_EQ(FHSetFileTime(h, nullptr, nullptr, &written), kOk);
  EXPECT_EQ(FHCloseFile(h), kOk);
  EXPECT_EQ(ReadBytes(path), "he");
}

// A size of 2^32 + 7 is beyond a DWORD. The 32-bit forms must refuse it or leave their output
// untouched, while the 64-bit form reports it.
TEST(FileHandles, SizesBeyond32Bits) {
  ScratchDir dir;
  const std::string path = dir / "big.bin";
  WriteBytes(path, "");
  std::filesystem::resize_file(path, (uint64_t{1} << 32) + 7);  // sparse
  FileHandleEntry *h = nullptr;
  ASSERT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  DWORD size = 1;
  // FHGetFileSize returns before writing through Size, so size keeps its value of 1.
  EXPECT_EQ(FHGetFileSize(h, &size), kFileNotOpen);
  int64_t size64 = 0;
  EXPECT_EQ(FHGetFileSizeEx(h, &size64), kOk);
  EXPECT_EQ(size64, (int64_t{1} << 32) + 7);
  DWORD low = 1234;
  EXPECT_EQ(FHSetFilePointer(h, 0, FILE_END, &low), kOk);
  // The seek still returns kOk. Only the store of a position above UINT32_MAX is skipped.
  EXPECT_EQ(low, 1234u);  // the position does not fit: not stored
  EXPECT_EQ(FHCloseFile(h), kOk);
}

TEST(FileHandles, CreateFailuresMapAndLeaveNothingBehind) {
  ScratchDir dir;
  const std::string existing = dir / "exists.txt";
  WriteBytes(existing, "x");
  // The holder is opened with share mode 0, so the "held without sharing" case later gets a
  // sharing violation, which maps to kFHAccessDenied.
  FileHandleEntry *holder = nullptr;
  ASSERT_EQ(FHCreateFile(&holder, nullptr, existing.c_str(), GENERIC_READ, 0, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  struct Case {
    const char *name;
    std::string path;
    DWORD disposition;
    int code;
  };
  const Case cases[] = {
      {"missing file", dir / "missing.txt", OPEN_EXISTING, kNotFound},
      {"missing directory", dir / "nodir/x.txt", OPEN_EXISTING, kNotFound},
      {"create new over an existing file", dir / "other.txt", CREATE_NEW, kFHFileExists},
      {"held without sharing", existing, OPEN_EXISTING, kFHAccessDenied},
  };
  // other.txt is written before the loop runs, so the CREATE_NEW case finds it already there.
  WriteBytes(dir / "other.txt", "y");
  // The number of in-use entries before the loop. Each failed create must leave it unchanged,
  // which shows the reserved entry was given back.
  int in_use = 0;
  for (const FileHandleEntry &entry : Handles) in_use += entry.InUse != 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null sentinel proves FHCreateFile clears *Handle even when it fails.
    FileHandleEntry *h = reinterpret_cast<FileHandleEntry *>(1);
    EXPECT_EQ(FHCreateFile(&h, nullptr, c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, 0),
              c.code);
    EXPECT_EQ(h, nullptr);
    int now = 0;
    for (const FileHandleEntry &entry : Handles) now += entry.InUse != 0;
    EXPECT_EQ(now, in_use);
  }
  // An OPEN_EXISTING open of a file in a missing directory must not create that directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "nodir"));
  EXPECT_EQ(FHCloseFile(holder), kOk);
}

TEST(FileHandles, CreatingOpensMakeTheMissingParent) {
  ScratchDir dir;
  const DWORD dispositions[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS};
  for (DWORD disposition : dispositions) {
    SCOPED_TRACE(disposition);
    const std::string sub = dir / ("sub" + std::to_string(disposition));
    FileHandleEntry *h = nullptr;
    // The test expects an open with these creating dispositions and one retry to succeed even
    // though the sub directory does not exist yet.
    ASSERT_EQ(FHCreateFile(&h, nullptr, (sub + "/f.txt").c_str(), GENERIC_WRITE, 0, disposition,
                           FILE_ATTRIBUTE_NORMAL, 1),
              kOk);
    EXPECT_EQ(FHCloseFile(h), kOk);
    EXPECT_TRUE(std::filesystem::exists(sub + "/f.txt"));
  }
}

TEST(FileHandles, DirectorySearch) {
  ScratchDir dir;
  WriteBytes(dir / "one.txt", "1");
  WriteBytes(dir / "two.txt", "2");
  WriteBytes(dir / "three.dat", "3");
  FileHandleEntry *h = nullptr;
  WIN32_FIND_DATAA data;
  ASSERT_EQ(FHFindFirstFile(&h, nullptr, (dir / "*.txt").c_str(), &data), kOk);
  // FHFindFirstFile has already filled data with the first match, so counting starts at 1.
  int found = 1;
  while (FHFindNextFile(h, &data) == kOk) ++found;
  EXPECT_EQ(found, 2);
  EXPECT_EQ(FHFindNextFile(h, &data), kFHNoMoreFiles);
  EXPECT_EQ(FHFindClose(h), kOk);
  // The entry was freed by the first close, so LiveEntry rejects it on the second.
  EXPECT_EQ(FHFindClose(h), kBadHandle);
  // When nothing matches, no entry is reserved and the handle stays null.
  EXPECT_EQ(FHFindFirstFile(&h, nullptr, (dir / "*.none").c_str(), &data), kNotFound);
  EXPECT_EQ(h, nullptr);
}

// The plug-in's side of a virtual file, as a test double.
struct PluginCalls {
  std::string name;
  void *context = nullptr;
  int reads = 0;
  int closes = 0;
};
// Shared by all the fakes. Each test resets it before use.
PluginCalls calls;

int FakeCreate(FileHandleEntry **handle, void *context, const char *name, DWORD, DWORD, DWORD, DWORD, int) {
  calls.name = name;
  calls.context = context;
  if (FHGetFreeIndex(handle) != kOk) return kFHTableFull;
  // The third argument marks the entry as virtual, and no platform handle is bound, so every later
  // operation on it must go to the plug-in.
  return FHOpenHandle(*handle, context, 1, INVALID_HANDLE_VALUE);
}
int FakeRead(FileHandleEntry *, void *, DWORD *count) {
  ++calls.reads;
  *count = 0;
  // An unusual code, so the test can see that FHReadFile passes the plug-in's result through
  // unchanged.
  return 77;
}
int FakeClose(FileHandleEntry *handle) {
  ++calls.closes;
  // Frees the entry, so FHGetRealHandle afterwards finds nothing live.
  return FHCloseHandle(handle, 1);
}

TEST(FileHandles, VirtualFilesGoToThePlugin) {
  calls = PluginCalls{};
  FakeOperation create(&MUMCreateFile, &FakeCreate);
  FakeOperation read(&MUMReadFile, &FakeRead);
  FakeOperation close(&MUMCloseFile, &FakeClose);
  int context = 0;
  FileHandleEntry *h = nullptr;
  ASSERT_EQ(FHCreateFile(&h, &context, "inbox/1.msg", GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  EXPECT_EQ(calls.name, "inbox/1.msg");
  EXPECT_EQ(calls.context, &context);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Virtual, 1);
  char buffer[4];
  DWORD count = sizeof(buffer);
  EXPECT_EQ(FHReadFile(h, buffer, &count), 77);  // the plug-in's code, unchanged
  EXPECT_EQ(calls.reads, 1);
  // Plug-in operations that are not bound fail cleanly.
  int64_t size = 0;
  EXPECT_NE(FHGetFileSizeEx(h, &size), kOk);
  EXPECT_EQ(FHCloseFile(h), kOk);
  EXPECT_EQ(calls.closes, 1);
  EXPECT_EQ(FHGetRealHandle(h), INVALID_HANDLE_VALUE);

  // A fully specified name stays on disk even with a context.
  calls = PluginCalls{};
  ScratchDir dir;
  WriteBytes(dir / "disk.txt", "d");
  // The name is fully specified, so the file opens on disk despite the context and FakeCreate is
  // never called.
  ASSERT_EQ(FHCreateFile(&h, &context, (dir / "disk.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  EXPECT_TRUE(calls.name.empty());
  EXPECT_EQ(h->Virtual, 0);
  EXPECT_EQ(FHCloseFile(h), kOk);
}

TEST(FileHandles, UnboundPluginFailsCleanly) {
  int context = 0;
  FileHandleEntry *h = nullptr;
  // No fakes are installed here, so a relative name with a context reaches unbound plug-in
  // operations. These must fail, and the handle must stay null.
  EXPECT_NE(FHCreateFile(&h, &context, "x.txt", GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0), kOk);
  EXPECT_EQ(h, nullptr);
  EXPECT_NE(FHDeleteFile(&context, "x.txt"), kOk);
  WIN32_FIND_DATAA data;
  EXPECT_NE(FHFindFirstFile(&h, &context, "*.txt", &data), kOk);
}

}  // namespace
