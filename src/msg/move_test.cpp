// move_test.cpp - moving a message towards the front of its folder file.
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/config.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::FileText;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// Sets the FolderBlockSize setting for one scope.
class FolderBlock {
 public:
  // Tests MGWriteFromAndToSameFile on scratch folder files, both through MGWriteToFileEx with the
  // context's own handle and by direct call. FolderBlock sets the FolderBlockSize setting for one
  // scope, so blocks of 1, 7 and 32768 bytes run the read-then-write loop in many steps, a few or
  // one. The cases check the resulting file bytes, the count of moved body bytes, that a line
  // reader buffering the old bytes sees the new ones afterwards, and that bad arguments are
  // refused.
  explicit FolderBlock(int32_t size) { SetIntValue(SvcGlobalInts, "FolderBlockSize", size); }
  // Puts back the default, not whatever value was set before.
  ~FolderBlock() { SetIntValue(SvcGlobalInts, "FolderBlockSize", kMGDefaultFolderBlock); }
  FolderBlock(const FolderBlock &) = delete;
  FolderBlock &operator=(const FolderBlock &) = delete;
};

TEST(MGWriteFromAndToSameFile, MovesWithinAFolderOfThreeMessages) {
  const std::string one = CrLf({"From: one@example.org", "Subject: first", "", "body of the first", "."});
  const std::string two = CrLf({"From: two@example.org", "Subject: second", "", "line a", "..dotted", "."});
  const std::string three =
      CrLf({"From: three@example.org", "Subject: third", "", std::string(100, 'x'), std::string(50, 'y'), "."});
  struct Case {
    const char *label;
    int32_t block;
    uint64_t start;   // the moved message's place
    uint64_t length;  // its MessageLength (0: to the end of the file)
    uint64_t offset;  // where it goes
    std::string want;
  };
  const std::string folder = one + two + three;
  // Moving shortens nothing: bytes past the moved message's new end keep their old contents, which
  // is why each expected file ends with a tail of the original folder.
  const Case cases[] = {
      {"the last message over the second, small blocks", 7, one.size() + two.size(), three.size(), one.size(),
       one + three + folder.substr(one.size() + three.size())},
      {"the second to the front: the third stays as it was", 7, one.size(), two.size(), 0,
       two + folder.substr(two.size())},
      {"one block for the whole message, length to the end of the file", 32768, one.size() + two.size(), 0,
       one.size(), one + three + folder.substr(one.size() + three.size())},
      {"a block of one byte", 1, one.size(), two.size(), 0, two + folder.substr(two.size())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FolderBlock block(c.block);
    ScratchDir dir;
    const std::string path = dir / "folder.mbx";
    WriteBytes(path, folder);
    Message msg(path);
    msg->StartOffset = c.start;
    msg->MessageLength = c.length;
    // Reading the header fills the header list that the move writes first.
    ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    FileHandleEntry *handle = nullptr;
    ASSERT_EQ(FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
              kOk);
    msg->Handle = handle;
    uint64_t count = 0;
    // Through the writer: the context's own handle means a move in place.
    EXPECT_EQ(MGWriteToFileEx(0, handle, nullptr, nullptr, static_cast<DWORD>(c.offset), 0, msg.get(), &count, 0),
              kOk);
    msg->Handle = nullptr;
    EXPECT_EQ(FHCloseFile(handle), kOk);
    EXPECT_EQ(FileText(path), c.want);
    // The header ends after the last header line's CRLF, so the blank line counts as body: for "A:
    // 1\r\n\r\n..." the header is 6 bytes.
    const std::string moved = c.want.substr(c.offset, c.length != 0 ? c.length : folder.size() - c.start);
    const size_t header = moved.find("\r\n\r\n") + 2;
    EXPECT_EQ(count, moved.size() - header) << "only the moved body bytes are counted";
  }
}

TEST(MGWriteFromAndToSameFile, ReaderOnTheHandleSeesTheNewBytes) {
  ScratchDir dir;
  const std::string path = dir / "folder.mbx";
  const std::string one = CrLf({"A: 1", "", "first", "."});
  const std::string two = CrLf({"B: 2", "", "second", "."});
  WriteBytes(path, one + two);
  Message msg(path);
  msg->StartOffset = one.size();
  ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
  FileHandleEntry *handle = nullptr;
  ASSERT_EQ(FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  ASSERT_EQ(FHOpenFileCR(handle, nullptr, 0), kOk);
  char *line = nullptr;
  // A reader opened without a buffer now holds the message's old first line.
  ASSERT_EQ(FHReadFileCR(handle, &line), kOk);  // the reader now buffers the old bytes
  EXPECT_STREQ(line, "A: 1");
  uint64_t count = 0;
  EXPECT_EQ(MGWriteFromAndToSameFile(handle, 0, msg.get(), &count), kOk);
  EXPECT_EQ(FHSetFilePointerEx(handle, 0, FILE_BEGIN, nullptr), kOk);
  ASSERT_EQ(FHReadFileCR(handle, &line), kOk);
  // At offset 0 the moved second message begins, so a stale buffer would still give "A: 1".
  EXPECT_STREQ(line, "B: 2") << "no stale text of the reader";
  EXPECT_EQ(FHCloseFile(handle), kOk);
}

TEST(MGWriteFromAndToSameFile, Refusals) {
  ScratchDir dir;
  const std::string path = dir / "m";
  WriteBytes(path, CrLf({"A: 1", "", "x"}));
  Message msg(path);
  FileHandleEntry *handle = nullptr;
  ASSERT_EQ(FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  // Preset to 5 to show the count is cleared even when the call is refused.
  uint64_t count = 5;
  // An offset past the message's start means a move towards the end.
  EXPECT_EQ(MGWriteFromAndToSameFile(handle, 4, msg.get(), &count), kInvalidArgument)
      << "a move towards the end would overwrite unread bytes";
  EXPECT_EQ(count, 0u);
  // A null handle is refused, and the count is cleared again.
  EXPECT_EQ(MGWriteFromAndToSameFile(nullptr, 0, msg.get(), &count), kInvalidArgument);
  EXPECT_EQ(FHCloseFile(handle), kOk);
}

}  // namespace
