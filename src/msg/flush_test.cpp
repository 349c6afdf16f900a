// flush_test.cpp - writing an edited message back over its file, and what a
// crash in the middle of that leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vorrel/registry.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::FileText;
using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// Names of the files in a directory.
std::vector<std::string> Names(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  // The sort makes the comparisons independent of directory order.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own scratch registry, set in SetUp and cleared in TearDown.
class FlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VorrelSetRegistryPath((registry_ / "registry.db").c_str()), ERROR_SUCCESS);
  }
  void TearDown() override { VorrelSetRegistryPath(nullptr); }

  ScratchDir registry_;
};

TEST_F(FlushTest, ReplacesOrKeepsTheTemporaryFile) {
  const std::string stored = CrLf({"From: a@example.org", "Subject: old", "", "body line", "..dotted", "."});
  const std::string edited = CrLf({"From: a@example.org", "Subject: new", "", "body line", "..dotted", "."});
  struct Case {
    const char *label;
    int keep_header;
    int keep_temporary;
  };
  // These cases cover KeepHeader and KeepTemporary: freeing or keeping the header list, and
  // replacing the file or keeping the temporary file.
  const Case cases[] = {
      {"replace, header freed", 0, 0},
      {"replace, header kept", 1, 0},
      {"keep the temporary file", 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "msg.mbx";
    WriteBytes(path, stored);
    Message msg(path);
    ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    ASSERT_EQ(MGReplaceInHeader(0, msg.get(), "Subject: new", 1, 0, 1), kOk);
    ASSERT_EQ(MGFlushToFile(0, 0, msg.get(), c.keep_header, c.keep_temporary), kOk);
    EXPECT_EQ(msg->HeaderHead != nullptr, c.keep_header != 0);
    EXPECT_EQ(msg->Handle, nullptr);
    // With KeepTemporary the context switches to the temporary file, made beside the message by
    // TempBeside, and the old file stays as it was.
    if (c.keep_temporary) {
      EXPECT_EQ(FileText(path), stored) << "the old file is untouched";
      EXPECT_NE(std::string(msg->FileName), path);
      EXPECT_EQ(std::filesystem::path(msg->FileName).parent_path(), std::filesystem::path(dir.path()));
      EXPECT_EQ(FileText(msg->FileName), edited);
    } else {
      EXPECT_EQ(std::string(msg->FileName), path);
      EXPECT_EQ(FileText(path), edited);
      // After the replacing rename, no temporary file is left in the directory.
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"msg.mbx"}) << "no temporary file left behind";
    }
    // The context reads the new message.
    EXPECT_EQ(vex::msg::test::ReadAll(msg.get())[1], "Subject: new");
  }
}

// A context with an empty FileName gets its file from GetTempName, in TempDir. It holds the
// header, the empty separator and the closing "." line.
TEST_F(FlushTest, ComposedMessageGetsAFileInTheTemporaryDirectory) {
  ScratchDir temp;
  char saved[kPathSize];
  Strcpy(saved, TempDir, sizeof saved);
  Strcpy(TempDir, (temp.path() + "/").c_str(), sizeof TempDir);
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  vex::msg::test::SetHeader(&ctx, {"From: a@example.org", "Subject: composed"});
  EXPECT_EQ(MGFlushToFile(0, 0, &ctx, 0, 1), kOk);
  EXPECT_EQ(std::filesystem::path(ctx.FileName).parent_path(), std::filesystem::path(temp.path()));
  EXPECT_EQ(FileText(ctx.FileName), "From: a@example.org\r\nSubject: composed\r\n\r\n.\r\n");
  MGRelease(0, &ctx, 1);
  Strcpy(TempDir, saved, sizeof TempDir);
}

TEST_F(FlushTest, WithoutHeaderListNothingHappens) {
  ScratchDir dir;
  const std::string path = dir / "msg.mbx";
  const std::string stored = CrLf({"A: 1", "", "x", "."});
  WriteBytes(path, stored);
  Message msg(path);
  // Without a read header, HeaderHead is null, and the flush returns kOk without touching the
  // disk.
  EXPECT_EQ(MGFlushToFile(0, 0, msg.get(), 0, 0), kOk);
  EXPECT_EQ(FileText(path), stored);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"msg.mbx"});
  EXPECT_EQ(MGFlushToFile(0, 0, nullptr, 0, 0), kInvalidArgument);
}

TEST_F(FlushTest, FailedMoveLeavesContextAndTemporaryFile) {
  ScratchDir dir;
  const std::string path = dir / "msg.mbx";
  WriteBytes(path, CrLf({"A: 1", "", "x", "."}));
  Message msg(path);
  ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
  // The message file gives way to a directory: the replacing move is refused.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  const Lines header = ListLines(msg->HeaderHead);
  const int saved = FileRetryCount;
  FileRetryCount = 0;  // the directory cannot be opened as a message: no waiting for it
  EXPECT_NE(MGFlushToFile(0, 0, msg.get(), 0, 0), kOk);
  FileRetryCount = saved;
  EXPECT_EQ(ListLines(msg->HeaderHead), header);
  EXPECT_EQ(std::string(msg->FileName), path);
  // The two entries are the directory standing at the message path and the temporary file.
  EXPECT_EQ(Names(dir.path()).size(), 2u) << "the temporary file stays for the caller";
}

// A child that flushes the message again and again, toggling its subject,
// is killed at a random moment; the file must then hold one of the two
// messages, byte for byte.  Many rounds, each bounded in time.
TEST_F(FlushTest, KilledFlushLeavesTheOldOrTheNewMessage) {
  // The body is about 8000 bytes, so a write takes time. The two subjects differ in length, so a
  // torn file matches neither message.
  const std::string body = std::string(3000, 'b') + "\r\n" + std::string(5000, 'c') + "\r\n..dot\r\n.\r\n";
  const std::string first = CrLf({"From: a@example.org", "Subject: first"}) + "\r\n" + body;
  const std::string second = CrLf({"From: a@example.org", "Subject: second version"}) + "\r\n" + body;
  ScratchDir dir;
  const std::string path = dir / "msg.mbx";
  const std::string registry = registry_ / "registry.db";
  WriteBytes(path, first);
  // A fixed seed repeats the same kill moments on every run.
  std::mt19937 random(20261213);
  constexpr int kRounds = 40;
  int changed = 0;
  std::string last = first;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A process of its own: its own registry connection and counter mutex.
      hGetMessageNumber = nullptr;
      if (VorrelSetRegistryPath(registry.c_str()) != ERROR_SUCCESS) _exit(2);
      // The child flushes until it is killed. Exit codes 2 to 5 name the step that failed, and the
      // check after waitpid reports them.
      for (int flush = 0;; ++flush) {
        MGContext ctx;
        MGInit(0, &ctx, nullptr, 0);
        Strcpy(ctx.FileName, path.c_str(), sizeof ctx.FileName);
        if (MGReadHeader(0, &ctx, nullptr) != kOk) _exit(3);
        const char *subject = flush % 2 == 0 ? "Subject: second version" : "Subject: first";
        if (MGReplaceInHeader(0, &ctx, subject, 1, 0, 1) != kOk) _exit(4);
        // KeepHeader 0 and KeepTemporary 0 force a write-through replacing move on every flush.
        if (MGFlushToFile(0, 0, &ctx, 0, 0) != kOk) _exit(5);
        MGRelease(0, &ctx, 0);
      }
    }
    // The child is killed after a random delay of 0 to 29999 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFSIGNALED confirms that the kill ended the child, not an exit of its own.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    const std::string now = FileText(path);
    ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    // This counts the rounds whose file differs from the previous round's.
    if (now != last) ++changed;
    last = now;
  }
  // The rounds must have caught flushes at work, not only idle files.
  EXPECT_GT(changed, 0);
}

}  // namespace
