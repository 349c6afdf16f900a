// copy_test.cpp - a second context on a copy of a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vorrel/registry.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::Message;
using vex::msg::test::ReadAll;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// Fixture for each copy test: it points the registry at a scratch file and points TempDir at the
// scratch directory, with a trailing slash. TearDown puts the saved TempDir back and clears the
// registry path.
class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VorrelSetRegistryPath((dir_ / "registry.db").c_str()), ERROR_SUCCESS);
    // The saved TempDir must be restored in TearDown, because TempDir is shared by every later
    // test.
    Strcpy(saved_temp_, TempDir, sizeof saved_temp_);
    Strcpy(TempDir, (dir_.path() + "/").c_str(), sizeof TempDir);
  }
  void TearDown() override {
    Strcpy(TempDir, saved_temp_, sizeof TempDir);
    VorrelSetRegistryPath(nullptr);
  }

  ScratchDir dir_;
  char saved_temp_[kPathSize];
};

TEST_F(CopyTest, CopyReadsBackLineByLine) {
  const std::string one = CrLf({"A: 1", "", "first", "."});
  const std::string two = CrLf({"From: b@example.org", "Subject: second", "", "body", "..dot", "."});
  const std::string path = dir_ / "folder.mbx";
  WriteBytes(path, one + two);
  Message source(path);
  // With this offset the source covers only the second message. The first is "A:
  // 1\r\n\r\nfirst\r\n.\r\n", so StartOffset is 6+2+7+3 = 18.
  source->StartOffset = one.size();
  source->MessageLength = two.size();
  Strcpy(source->PeerHost, "relay.example.net", sizeof source->PeerHost);
  source->PeerAddress = 0x0100007f;
  ASSERT_EQ(MGReadHeader(0, source.get(), nullptr), kOk);
  // MaxLen 0 makes FoldInto store the whole line as one piece, appended after the read header
  // lines.
  ASSERT_EQ(MGAddHeaderClause(0, source.get(), "X-Edited: yes", 0, 1), kOk);
  // The status list is set only so that the copy can be shown not to carry it.
  Strcpy(source->StatusList, "SEEN,", sizeof source->StatusList);
  // The source stands in the middle of its header list.
  char *line = nullptr;
  // Two reads move the source's LineCursor into its header list. The copy must still start at its
  // own first line.
  ASSERT_EQ(MGGetNextLine(0, source.get(), &line), kOk);
  ASSERT_EQ(MGGetNextLine(0, source.get(), &line), kOk);

  MGContext copy;
  ASSERT_EQ(MGCopy(0, source.get(), &copy), kOk);
  EXPECT_EQ(copy.LineCursor, nullptr);
  EXPECT_STRNE(copy.FileName, source->FileName);
  EXPECT_STREQ(copy.PeerHost, "relay.example.net");
  EXPECT_EQ(copy.PeerAddress, source->PeerAddress);
  EXPECT_EQ(copy.StatusList[0], '\0') << "the status list is not copied";
  EXPECT_EQ(ListLines(copy.HeaderHead), ListLines(source->HeaderHead));
  EXPECT_NE(copy.HeaderHead, source->HeaderHead) << "a list of its own";
  // The read gives the header with the added line, the empty separator, and the body as stored.
  // "..dot" keeps its doubled dot.
  const Lines want = {"From: b@example.org", "Subject: second", "X-Edited: yes", "", "body", "..dot", "."};
  int last = kOk;
  EXPECT_EQ(ReadAll(&copy, &last), want);
  EXPECT_EQ(last, kEndOfFile);
  const std::string copied = copy.FileName;
  EXPECT_TRUE(std::filesystem::exists(copied));
  // Closing the handle and then releasing with 1 removes the copy's temporary file, as the last
  // check shows.
  MGCloseHandle(0, &copy);
  MGRelease(0, &copy, 1);
  EXPECT_FALSE(std::filesystem::exists(copied));
}

TEST_F(CopyTest, FailedFileCopyIsReturned) {
  Message source(dir_ / "missing.mbx");
  MGContext copy;
  // The source file is missing, so FHCopyFile fails and MGCopy returns its code. MGInit has
  // already run on the copy, so the copy is still released.
  EXPECT_NE(MGCopy(0, source.get(), &copy), kOk);
  MGRelease(0, &copy, 1);
  // A null source is refused before MGInit touches the copy.
  EXPECT_EQ(MGCopy(0, nullptr, &copy), kInvalidArgument);
}

}  // namespace
