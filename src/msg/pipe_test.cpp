// pipe_test.cpp - sending a message line by line to a raw handle whose
// reader takes a line "." as the end of the message.
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::FileText;
using vex::msg::test::Lines;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::SetHeader;
using vex::msg::test::WriteBytes;

// A raw handle on a file with its line writer, as a pipe would have.
class RawOut {
 public:
  // CREATE_ALWAYS starts each output file empty. The FileCR writer buffers the lines that
  // MGFileToPipe writes through WriteFileCR.
  explicit RawOut(const std::string &path) : path_(path) {
    handle_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenFileCR(0, handle_, &writer_), kOk);
  }
  // The destructor still flushes and closes when Text was never called.
  ~RawOut() { Close(); }
  RawOut(const RawOut &) = delete;
  RawOut &operator=(const RawOut &) = delete;
  HANDLE handle() const { return handle_; }
  FileCR *writer() { return &writer_; }
  // Text - everything written, once the writer is flushed and closed
  std::string Text() {
    // Closing flushes the writer's buffer, so the file read back holds every line written.
    Close();
    return FileText(path_);
  }

 private:
  void Close() {
    // Close sets the handle to INVALID_HANDLE_VALUE, so a second call (Text, then the destructor)
    // does nothing.
    if (handle_ == INVALID_HANDLE_VALUE) return;
    CloseFileCR(0, handle_, &writer_);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  FileCR writer_{};
};

TEST(MGFileToPipe, LinesAsStoredEndedByOneDot) {
  struct Case {
    const char *label;
    std::string file;
    Lines list;       // header list; empty: none
    bool open_first;  // the message file is open (at its start) before the call
    std::string want;
  };
  const std::string header = CrLf({"From: a@example.org", "Subject: dots"});
  // The stored body keeps its transparency dots: ".." is a body line ".",
  // "..x" a body line ".x".
  const std::string body = CrLf({"first", "..", "..x", ".y", "last", "."});
  const Case cases[] = {
      {"raw message with dotted lines", header + "\r\n" + body, {}, false, header + "\r\n" + body},
      {"nothing after the stored end is sent", header + "\r\n" + body + "junk\r\n.\r\n", {}, false,
       header + "\r\n" + body},
      {"a message file without its end line still ends with one dot", header + "\r\nonly\r\n", {}, false,
       header + "\r\nonly\r\n.\r\n"},
      {"edited header list first, then the stored body", header + "\r\n" + body, {"X-New: 1", "Subject: edited"},
       false, "X-New: 1\r\nSubject: edited\r\n\r\n" + body},
      {"header list with the file open: its raw header is not sent again", header + "\r\n" + body, {"X-New: 1"},
       true, "X-New: 1\r\n\r\n" + body},
      {"header followed by the end line", header + ".\r\n", {}, false, header + ".\r\n"},
      {"header list, file header followed by the end line", header + ".\r\nafter\r\n", {"X-New: 1"}, true,
       "X-New: 1\r\n.\r\n"},
      {"the same with the file closed", header + ".\r\nafter\r\n", {"X-New: 1"}, false, "X-New: 1\r\n.\r\n"},
      {"composed message without a file", "", {"From: a@example.org", "Subject: s"}, false,
       "From: a@example.org\r\nSubject: s\r\n\r\n.\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    // With no file, FileName is empty. SendLines then treats kNotFound as the end of a message
    // composed in memory, whose header list is all there is.
    const std::string path = c.file.empty() ? "" : dir / "in.msg";
    if (!path.empty()) WriteBytes(path, c.file);
    Message msg(path);
    if (!c.list.empty()) SetHeader(msg.get(), c.list);
    if (c.open_first) {
      // The call must leave an already open file open, because it only closes handles it opened or
      // that sit on its lent buffer.
      ASSERT_EQ(MGOpenHandle(0, msg.get(), nullptr), kOk);
    }
    RawOut out(dir / "pipe");
    uint64_t count = 0;
    EXPECT_EQ(MGFileToPipe(0, out.handle(), out.writer(), msg.get(), &count), kOk);
    const std::string sent = out.Text();
    EXPECT_EQ(sent, c.want);
    // The final "." goes out with no written count, so ByteCount covers every byte but that line's
    // three. A stored end line is never sent: reading stops there.
    EXPECT_EQ(count, sent.size() - 3) << "every line but the final dot";
    EXPECT_EQ(msg->Handle != nullptr, c.open_first) << "the file is left as it was found";
    EXPECT_EQ(msg->LineBuffer, nullptr) << "the lent buffer is given back";
  }
}

TEST(MGFileToPipe, Refusals) {
  ScratchDir dir;
  const std::string path = dir / "in.msg";
  WriteBytes(path, CrLf({"A: 1", "", "x", "."}));
  Message msg(path);
  RawOut out(dir / "pipe");
  uint64_t count = 5;
  // ByteCount is zeroed first, so even this refusal resets the 5 to 0.
  EXPECT_EQ(MGFileToPipe(0, out.handle(), nullptr, msg.get(), &count), kOutOfMemory);
  EXPECT_EQ(count, 0u);
  FileCR unopened{};
  // A zeroed FileCR has no Buffer, which is refused the same way as a null writer.
  EXPECT_EQ(MGFileToPipe(0, out.handle(), &unopened, msg.get(), &count), kOutOfMemory);
  EXPECT_EQ(MGFileToPipe(0, INVALID_HANDLE_VALUE, out.writer(), msg.get(), &count), kFileNotOpen);
  Message missing(dir / "missing.msg");
  const int saved = FileRetryCount;
  // With no retries the missing file fails at once. The kNotFound comes back because FileName is
  // not empty. The old count is restored afterwards.
  FileRetryCount = 0;
  EXPECT_EQ(MGFileToPipe(0, out.handle(), out.writer(), missing.get(), &count), kNotFound);
  FileRetryCount = saved;
  // None of the refusals wrote anything, not even the "." line.
  EXPECT_EQ(out.Text(), "") << "no end line after a failure: the reader must not take nothing for a message";
}

TEST(MGFileToPipe, FailedWriteIsReturned) {
  ScratchDir dir;
  const std::string path = dir / "in.msg";
  // More than the writer's buffer, so lines reach the device during the transfer.
  WriteBytes(path, CrLf({"A: 1", "", std::string(3000, 'x'), std::string(3000, 'y'), "."}));
  Message msg(path);
  // Every write to /dev/full fails with disk full. The 3000-character lines overflow the writer's
  // buffer, so the failure surfaces during SendLines.
  HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  FileCR writer{};
  ASSERT_EQ(OpenFileCR(0, full, &writer), kOk);
  uint64_t count = 0;
  EXPECT_EQ(MGFileToPipe(0, full, &writer, msg.get(), &count), kFHDiskFull);
  // The file was closed before the call, so it is closed again even after a failed transfer.
  EXPECT_EQ(msg->Handle, nullptr);
  CloseFileCR(0, full, &writer);
  CloseHandle(full);
}

}  // namespace
