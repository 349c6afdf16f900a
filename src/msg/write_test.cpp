// write_test.cpp - writing a message to a file: header, raw body chunks and
// the end-of-message marker, with the byte count the caller gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "msg/message_io.h"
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

// Body - a body of CR LF lines of exactly Bytes bytes (at least 2)
std::string Body(size_t bytes) {
  std::string body;
  // Each pass adds a run of one letter, at most 70 long and never using the last two bytes kept
  // for the closing CR LF. A CR LF follows the run only while two more bytes still fit below
  // Bytes.
  while (body.size() + 2 < bytes) {
    const size_t line = std::min<size_t>(70, bytes - body.size() - 2);
    body += std::string(line, static_cast<char>('a' + body.size() % 26));
    if (body.size() + 2 < bytes) {
      body += "\r\n";
    }
  }
  // Trims or pads with z to exactly Bytes minus 2 before the closing CR LF. Body(5) builds aaa and
  // then adds CR LF, five bytes in all. Bytes under 2 is outside the range this helper takes.
  body.resize(bytes - 2, 'z');
  return body + "\r\n";
}

// The cases fix a chunk of 1952 bytes and a rest limit of 1024. A rest under 1024 joins the last
// chunk, so 1952 + 1023 is one step of 2975. A rest of 1024 or more becomes its own step, and
// three chunks and 1 ends on a step of 1953.
TEST(CopyStep, ChunkPlanAtItsEdges) {
  struct Case {
    const char *label;
    uint64_t data;
    std::vector<uint32_t> steps;
  };
  const Case cases[] = {
      {"less than a chunk", 100, {100}},
      {"exactly a chunk", 1952, {1952}},
      {"a chunk and 500: one step", 1952 + 500, {2452}},
      {"a chunk and 1023: one step, the largest", 1952 + 1023, {2975}},
      {"a chunk and 1024: two steps", 1952 + 1024, {1952, 1024}},
      {"a chunk and 1500: two steps", 1952 + 1500, {1952, 1500}},
      {"three chunks and 1", 3 * 1952 + 1, {1952, 1952, 1953}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint32_t> steps;
    // Replays the plan as a copy loop would, taking off each step until nothing is left.
    for (uint64_t left = c.data; left != 0;) {
      steps.push_back(vex::msg::CopyStep(left));
      left -= steps.back();
    }
    EXPECT_EQ(steps, c.steps);
    // Each step, plus five more bytes, must still fit in kMGCopyBuffer.
    for (uint32_t step : steps) EXPECT_LE(step + 5u, static_cast<uint32_t>(kMGCopyBuffer));
  }
}

// The expected count leaves out the closing dot line, which is three bytes. A file of header,
// empty line and Hello counts as the header plus 9, with or without a stored marker.
TEST(MGWriteToFile, BytesAndCounts) {
  const std::string header = "From: a@example.org\r\nSubject: test\r\n";
  struct Case {
    const char *label;
    std::string file;  // the message file; empty: the context has none
    Lines list;        // header list; empty: none
    std::string want;
    uint64_t want_count;
  };
  // Each body is 2 bytes short, so the data after the header (the empty line plus the body) is
  // 2452, 3452, 2975 and 2976 bytes. These sizes sit on both sides of the one-step limit of the
  // chunk plan.
  const std::string body2452 = Body(1952 + 500 - 2);  // data = empty line + body
  const std::string body3452 = Body(1952 + 1500 - 2);
  const std::string body2975 = Body(1952 + 1023 - 2);
  const std::string body2976 = Body(1952 + 1024 - 2);
  // In the LF case, 12 counts the header rewritten with CR LF and 7 counts the body with the CR LF
  // added to it. Where only a header is written, from a list without a file or from a file with no
  // body, the empty line and dot line after it are not counted.
  const Case cases[] = {
      {"body ends with CR LF: the dot line is appended", header + "\r\nHello\r\n", {},
       header + "\r\nHello\r\n.\r\n", header.size() + 9},
      {"data ends with the marker: nothing appended", header + "\r\nHello\r\n.\r\n", {},
       header + "\r\nHello\r\n.\r\n", header.size() + 9},
      {"body without a last line ending gets one", header + "\r\nHello", {}, header + "\r\nHello\r\n.\r\n",
       header.size() + 9},
      {"LF lines in the header are written as CR LF, the body as it lies", "A: 1\nB: 2\n\nx\ny\n", {},
       "A: 1\r\nB: 2\r\n\nx\ny\n\r\n.\r\n", 12 + 7},
      {"header list and no file: header lines and the marker", "", {"From: x@y", "Subject: s"},
       "From: x@y\r\nSubject: s\r\n\r\n.\r\n", 11 + 12},
      {"edited header list in front of the stored body", header + "\r\nHello\r\n.\r\n",
       {"From: a@example.org", "X-Added: yes", "Subject: test"},
       "From: a@example.org\r\nX-Added: yes\r\nSubject: test\r\n\r\nHello\r\n.\r\n", header.size() + 14 + 9},
      {"header followed by the lone dot: header and dot", header + ".\r\n", {}, header + ".\r\n", header.size()},
      {"header list, file header followed by the lone dot", header + ".\r\nafter\r\n", {"A: b"}, "A: b\r\n.\r\n",
       6},
      {"nothing after a lone dot that ends the header", header + ".\r\nafter\r\n", {}, header + ".\r\n",
       header.size()},
      {"header without empty line or body", header, {}, header + "\r\n.\r\n", header.size()},
      {"data of a chunk and 500", header + "\r\n" + body2452, {}, header + "\r\n" + body2452 + ".\r\n",
       header.size() + 2452},
      {"data of a chunk and 1500", header + "\r\n" + body3452, {}, header + "\r\n" + body3452 + ".\r\n",
       header.size() + 3452},
      {"data of a chunk and 1023", header + "\r\n" + body2975, {}, header + "\r\n" + body2975 + ".\r\n",
       header.size() + 2975},
      {"data of a chunk and 1024", header + "\r\n" + body2976, {}, header + "\r\n" + body2976 + ".\r\n",
       header.size() + 2976},
      {"marker already behind a chunk and 1024", header + "\r\n" + body2976 + ".\r\n", {},
       header + "\r\n" + body2976 + ".\r\n", header.size() + 2976},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string source = dir / "in.msg";
    const std::string target = dir / "out.msg";
    Message msg(c.file.empty() ? "" : source);
    if (!c.file.empty()) WriteBytes(source, c.file);
    if (!c.list.empty()) SetHeader(msg.get(), c.list);
    // Starts at 99 so the check shows that the call sets the count rather than leaving it.
    uint64_t count = 99;
    EXPECT_EQ(MGWriteToFile(0, nullptr, nullptr, target.c_str(), 0, 0, msg.get(), &count), kOk);
    EXPECT_EQ(FileText(target), c.want);
    EXPECT_EQ(count, c.want_count);
    EXPECT_EQ(msg->Handle, nullptr) << "the message file is closed afterwards";
  }
}

TEST(MGWriteToFile, MessageInsideALargerFile) {
  ScratchDir dir;
  const std::string first = CrLf({"A: 1", "", "one", "."});
  const std::string second = CrLf({"B: 2", "", "two", "."});
  const std::string folder = dir / "folder";
  // Three stored messages lie back to back, each ending in its own dot line, and the middle one
  // starts at first.size().
  WriteBytes(folder, first + second + first);
  struct Case {
    const char *label;
    uint64_t length;  // MessageLength; 0: up to the end of the file
    std::string want;
  };
  const Case cases[] = {
      {"the context's length bounds the copy", second.size(), second},
      {"up to the end of the file, less the start offset", 0, second + first},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Message msg(folder);
    msg->StartOffset = first.size();
    msg->MessageLength = c.length;
    const std::string target = dir / "out";
    // Each case starts without an output file.
    std::filesystem::remove(target);
    uint64_t count = 0;
    EXPECT_EQ(MGWriteToFile(0, nullptr, nullptr, target.c_str(), 0, 0, msg.get(), &count), kOk);
    EXPECT_EQ(FileText(target), c.want);
    // Only the last three bytes, the final dot line, are left out. A dot line inside the span,
    // copied along up to the end of the file, counts as data.
    EXPECT_EQ(count, c.want.size() - 3);
  }
}

TEST(MGWriteToFile, AtAnOffsetOfAnOpenFile) {
  ScratchDir dir;
  const std::string source = dir / "in.msg";
  WriteBytes(source, CrLf({"A: 1", "", "body", "."}));
  const std::string target = dir / "out";
  // Ten bytes are already there. The message is written from offset 4 over them and past their
  // end, so only 0123 stays in front.
  WriteBytes(target, "0123456789");
  FileHandleEntry *out = nullptr;
  ASSERT_EQ(FHCreateFile(&out, nullptr, target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  Message msg(source);
  uint64_t count = 0;
  // Offset 4: the message lands there, not behind the file's end.
  EXPECT_EQ(MGWriteToFileEx(0, out, nullptr, nullptr, 4, 0, msg.get(), &count, 0), kOk);
  EXPECT_NE(msg->Handle, nullptr) << "CloseSource 0 leaves the message file open";
  EXPECT_EQ(FHCloseFile(out), kOk);
  EXPECT_EQ(FileText(target), "0123A: 1\r\n\r\nbody\r\n.\r\n");
  // 14 is the header line, the empty line and the body line with their CR LF pairs (6 + 2 + 6),
  // without the dot line.
  EXPECT_EQ(count, 14u);
}

TEST(MGWriteToFile, Failures) {
  ScratchDir dir;
  const std::string source = dir / "in.msg";
  WriteBytes(source, CrLf({"A: 1", "", "body"}));
  WriteBytes(dir / "plain", "x");
  const int saved = FileRetryCount;
  FileRetryCount = 0;  // one attempt: the failing create must not wait
  struct Case {
    const char *label;
    const char *name;
    int want;
  };
  // A path below a regular file, so its directory cannot be made.
  const std::string under_file = dir / "plain/sub/out";
  const Case cases[] = {
      {"null file name", nullptr, kFileNotOpen},
      {"empty file name", "", kFileNotOpen},
      {"file that cannot be created", under_file.c_str(), kFileNotOpen},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Message msg(source);
    uint64_t count = 7;
    EXPECT_EQ(MGWriteToFile(0, nullptr, nullptr, c.name, 0, 0, msg.get(), &count), c.want);
    // Each failure here sets the count from 7 back to 0.
    EXPECT_EQ(count, 0u);
  }
  Message missing(dir / "missing.msg");
  uint64_t count = 0;
  // The source is named but never written, so opening it fails with kNotFound.
  EXPECT_EQ(MGWriteToFile(0, nullptr, nullptr, (dir / "out").c_str(), 0, 0, missing.get(), &count), kNotFound)
      << "a message file that cannot be opened";
  // The retry count is restored before the null-message call, which returns kInvalidArgument.
  FileRetryCount = saved;
  EXPECT_EQ(MGWriteToFile(0, nullptr, nullptr, (dir / "out").c_str(), 0, 0, nullptr, &count), kInvalidArgument);
}

TEST(MGWriteToFile, FullDiskIsReported) {
  ScratchDir dir;
  const std::string source = dir / "in.msg";
  WriteBytes(source, CrLf({"A: 1", "", "body", "."}));
  struct Case {
    const char *label;
    Lines list;
  };
  const Case cases[] = {
      {"raw header", {}},
      {"header list", {"A: 1", "X-More: yes"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Message msg(source);
    if (!c.list.empty()) SetHeader(msg.get(), c.list);
    uint64_t count = 0;
    // Writes to /dev/full fail with no space left, and this comes back as kFHDiskFull for both the
    // raw header and the header list.
    EXPECT_EQ(MGWriteToFile(0, nullptr, nullptr, "/dev/full", 0, 0, msg.get(), &count), kFHDiskFull);
    // Even after the failed write, the message file is closed.
    EXPECT_EQ(msg->Handle, nullptr);
  }
}

}  // namespace
