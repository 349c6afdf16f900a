// line_cursor_test.cpp - the line cursor: listed header, one empty line,
// body from the reopened file; flags of the file reader; positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Lines;
using vex::msg::test::Message;
using vex::msg::test::ReadAll;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// Reader - which line operation a case loops on
enum class Reader { kNextLine, kMsgLine };

// Drain - every line of one reader until it fails
Lines Drain(MGContext *ctx, Reader reader, int *last) {
  Lines lines;
  char *line = nullptr;
  int code;
  for (;;) {
    code = reader == Reader::kNextLine ? MGGetNextLine(0, ctx, &line) : MGGetNextMsgLine(0, ctx, &line);
    // The 1000-line cap stops a reader that never fails; in that case *last holds kOk.
    if (code != kOk || lines.size() > 1000) break;
    lines.emplace_back(line);
  }
  *last = code;
  return lines;
}

TEST(MGGetNextLine, HeaderListEmptyLineThenBody) {
  struct Case {
    const char *label;
    std::string file;
    bool read_header;
    Reader reader;
    Lines want;
    int want_last;
  };
  // Each listed case reopens the file with the header skipped, so "header without blank line"
  // reads to end of file after the supplied empty line. A "." that ends the header is delivered by
  // the plain reader, and the message reader turns it into kMGEndOfMessage.
  const Case cases[] = {
      {"no list: the raw file", CrLf({"From: a", "To: b", "", "body"}), false, Reader::kNextLine,
       {"From: a", "To: b", "", "body"}, kEndOfFile},
      {"listed header, then the body", CrLf({"From: a", "To: b", "", "body 1", "body 2"}), true, Reader::kNextLine,
       {"From: a", "To: b", "", "body 1", "body 2"}, kEndOfFile},
      {"continuation lines stay lines", CrLf({"To: a,", "\tb", "", "x"}), true, Reader::kNextLine,
       {"To: a,", "\tb", "", "x"}, kEndOfFile},
      {"header without blank line", CrLf({"From: a", "To: b"}), true, Reader::kNextLine, {"From: a", "To: b", ""},
       kEndOfFile},
      {"'.' right after the header, plain reader", CrLf({"From: a", "."}), true, Reader::kNextLine,
       {"From: a", "", "."}, kEndOfFile},
      {"'.' right after the header, message reader", CrLf({"From: a", "."}), true, Reader::kMsgLine, {"From: a", ""},
       kMGEndOfMessage},
      {"ending '.', plain reader delivers it", CrLf({"From: a", "", "body", "."}), true, Reader::kNextLine,
       {"From: a", "", "body", "."}, kEndOfFile},
      {"ending '.', message reader stops with 187", CrLf({"From: a", "", "body", "."}), true, Reader::kMsgLine,
       {"From: a", "", "body"}, kMGEndOfMessage},
      {"ending '.', no list, message reader", CrLf({"From: a", "", "body", ".", "after"}), false, Reader::kMsgLine,
       {"From: a", "", "body"}, kMGEndOfMessage},
      {"NUL bytes read as '?'", std::string("From: a\0b\r\n\r\nx\0\r\n", 17), true, Reader::kNextLine,
       {"From: a?b", "", "x?"}, kEndOfFile},
      {"empty file", "", false, Reader::kNextLine, {}, kEndOfFile},
      {"bare LF endings", "From: a\nTo: b\n\nbody\n", true, Reader::kNextLine, {"From: a", "To: b", "", "body"},
       kEndOfFile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    WriteBytes(path, c.file);
    Message msg(path);
    if (c.read_header) {
      ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    }
    int last = -1;
    // Compares every line returned before the first failing code, then checks that code
    // separately.
    EXPECT_EQ(Drain(msg.get(), c.reader, &last), c.want);
    EXPECT_EQ(last, c.want_last);
  }
}

TEST(MGGetNextLine, RescanAfterTheEndStartsAtTheHeader) {
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, CrLf({"From: a", "", "body"}));
  for (bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed header" : "raw file");
    Message msg(path);
    if (listed) {
      ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    }
    int last = 0;
    const Lines first = ReadAll(msg.get(), &last);
    EXPECT_EQ(last, kEndOfFile);
    // Reaching end of file closes the handle and resets the cursor to null, so the next ReadAll
    // walks the listed header again.
    EXPECT_EQ(msg->Handle, nullptr);
    EXPECT_EQ(msg->LineCursor, nullptr);
    EXPECT_EQ(ReadAll(msg.get(), &last), first);
    EXPECT_EQ(first, (Lines{"From: a", "", "body"}));
  }
}

TEST(MGGetNextLine, ListEditsAreSeenAndLinesAreNotCopied) {
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, CrLf({"From: a", "Subject: old", "", "body"}));
  Message msg(path);
  // Lends a 256-byte buffer, so body lines must be read into it, as checked at 685 and 686.
  ASSERT_EQ(MGAttachBuffer(0, msg.get(), 256), kOk);
  ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
  ASSERT_EQ(TextStringReplace(msg->HeaderTail, "Subject: new"), kOk);
  char *line = nullptr;
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  // Header lines are handed out as the list's own text pointers, so edits to the list show up
  // without any copying.
  EXPECT_EQ(line, msg->HeaderHead->text);
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "Subject: new");
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "");
  // Once the empty line is handed out, the cursor holds MG_END_OF_HEADER, and the next call reads
  // the body from the file with the header skipped.
  EXPECT_EQ(msg->LineCursor, MG_END_OF_HEADER);
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "body");
  // Body lines point into the attached reader buffer.
  EXPECT_GE(line, msg->LineBuffer);
  EXPECT_LT(line, msg->LineBuffer + msg->LineBufferSize);
}

TEST(MGGetNextFileLine, Flags) {
  struct Case {
    const char *label;
    std::string file;
    int flags;
    Lines want;
    int want_last;
    bool want_open;
  };
  const std::string message = CrLf({"From: a", "", "body", "."});
  // Flag values appear in the labels: 2 skips the header, 16 stops at the lone ".", and 32 keeps
  // the file open. A stop at "." also returns without closing the file.
  const Case cases[] = {
      {"0: whole file, closed at the end", message, 0, {"From: a", "", "body", "."}, kEndOfFile, false},
      {"2: header skipped", message, kMGSkipHeader, {"body", "."}, kEndOfFile, false},
      {"2|16: stops at '.'", message, kMGSkipHeader | kMGStopAtDot, {"body"}, kMGEndOfMessage, true},
      {"32: stays open at the end", message, kMGKeepOpen, {"From: a", "", "body", "."}, kEndOfFile, true},
      {"2|16 with '.' ending the header", CrLf({"From: a", ".", "x"}), kMGSkipHeader | kMGStopAtDot, {},
       kMGEndOfMessage, true},
      {"2 with '.' ending the header", CrLf({"From: a", ".", "x"}), kMGSkipHeader, {".", "x"}, kEndOfFile, false},
      {"2 on a header that never ends", CrLf({"From: a", "To: b"}), kMGSkipHeader, {}, kEndOfFile, false},
      {"other bits ignored", message, 1 | 4 | 8 | 64, {"From: a", "", "body", "."}, kEndOfFile, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    WriteBytes(path, c.file);
    Message msg(path);
    Lines lines;
    char *line = nullptr;
    int code;
    while ((code = MGGetNextFileLine(0, msg.get(), &line, c.flags)) == kOk && lines.size() < 100) {
      lines.emplace_back(line);
    }
    // The failing call still sets the line pointer to null, because the reader clears *Line before
    // doing anything else.
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(lines, c.want);
    EXPECT_EQ(code, c.want_last);
    EXPECT_EQ(msg->Handle != nullptr, c.want_open);
  }
}

TEST(MGGetNextFileLine, FilesThatCannotBeRead) {
  // FileRetryCount is global, so its value is restored at the end so that other tests are not
  // affected.
  const int saved_retries = FileRetryCount;
  FileRetryCount = 0;  // a missing file is not waited for
  ScratchDir dir;
  {
    SCOPED_TRACE("no file name");
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    char *line = nullptr;
    // An empty FileName returns kNotFound before any attempt to open the file.
    EXPECT_EQ(MGGetNextFileLine(0, &ctx, &line, 0), kNotFound);
    EXPECT_EQ(MGGetNextLine(0, &ctx, &line), kNotFound);
    int opened = 1;
    EXPECT_EQ(MGOpenHandle(0, &ctx, &opened), kNotFound);
    // When the open fails, opened is still written, with 0.
    EXPECT_EQ(opened, 0);
    MGRelease(0, &ctx, 0);
  }
  {
    SCOPED_TRACE("missing file");
    Message msg(dir / "missing.eml");
    char *line = nullptr;
    EXPECT_EQ(MGGetNextFileLine(0, msg.get(), &line, 0), kNotFound);
    EXPECT_EQ(msg->Handle, nullptr);
  }
  {
    SCOPED_TRACE("file vanishes between opens");
    const std::string path = dir / "m.eml";
    WriteBytes(path, CrLf({"From: a", "", "body"}));
    Message msg(path);
    ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    // Removing the file after the header is listed: the listed lines and the empty line still come
    // out, then reopening the file fails with kNotFound.
    std::filesystem::remove(path);
    int last = 0;
    EXPECT_EQ(ReadAll(msg.get(), &last), (Lines{"From: a", ""}));
    EXPECT_EQ(last, kNotFound);
    EXPECT_EQ(msg->Handle, nullptr);
    // Trying again meets the same missing file, and nothing else happens.
    char *line = nullptr;
    EXPECT_EQ(MGGetNextLine(0, msg.get(), &line), kNotFound);
  }
  FileRetryCount = saved_retries;
}

TEST(MGLocateBody, OffsetOfTheFirstBodyLine) {
  struct Case {
    const char *label;
    std::string file;
    uint64_t start;
    uint64_t want_offset;
    int want_result;
  };
  const Case cases[] = {
      {"CR LF", CrLf({"From: a", "To: b", "", "body"}), 0, 18, kOk},
      {"LF", "From: a\nTo: b\n\nbody\n", 0, 15, kOk},
      {"message inside a folder", "skip\r\n" + CrLf({"From: a", "", "body"}), 6, 11, kOk},
      {"'.' ends the header", CrLf({"From: a", ".", "body"}), 0, 12, kOk},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    WriteBytes(path, c.file);
    Message msg(path);
    msg->StartOffset = c.start;
    ASSERT_EQ(MGOpenHandle(0, msg.get(), nullptr), kOk);
    uint64_t offset = 999;
    EXPECT_EQ(MGLocateBody(0, msg.get(), &offset), c.want_result);
    EXPECT_EQ(offset, c.want_offset);
    char *line = nullptr;
    uint64_t position = 0;
    EXPECT_EQ(MGGetMsgPointer(msg.get(), &position), kOk);
    // MGGetMsgPointer reports the same offset measured from the message start, so the next line
    // read is "body".
    EXPECT_EQ(position, c.want_offset);
    ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
    EXPECT_STREQ(line, "body");
  }
}

TEST(MGPositions, ScanHeaderAndPointers) {
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, "prefix\r\n" + CrLf({"From: a", "", "one", "two"}));
  Message msg(path);
  msg->StartOffset = 8;
  int not_open = -1;
  EXPECT_EQ(MGInitialiseScan(0, msg.get(), &not_open), kOk);
  // MGInitialiseScan sets not_open to 1 while no file is open; at 829 it reports 0 and moves back
  // to the header start.
  EXPECT_EQ(not_open, 1);
  int opened = 0;
  ASSERT_EQ(MGOpenHandle(0, msg.get(), &opened), kOk);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(MGOpenHandle(0, msg.get(), &opened), kOk);
  // A second MGOpenHandle on an open file succeeds and reports that it opened nothing.
  EXPECT_EQ(opened, 0);
  char *line = nullptr;
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "From: a");
  uint64_t position = 0;
  MGGetMsgPointer(msg.get(), &position);
  // Offsets are relative to StartOffset, so the 8-byte prefix is not counted.
  EXPECT_EQ(position, 9u);
  // Jump to "two" (9 + 2 + 5 bytes into the message) and back.
  EXPECT_EQ(MGSetMsgPointer(msg.get(), 16), kOk);
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "two");
  EXPECT_EQ(MGInitialiseScan(0, msg.get(), &not_open), kOk);
  EXPECT_EQ(not_open, 0);
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "From: a");
  // With a listed header, MGLocateHeader still reads the raw file.
  vex::msg::test::SetHeader(msg.get(), {"Subject: listed"});
  EXPECT_EQ(MGLocateHeader(0, msg.get()), kOk);
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "From: a");
  EXPECT_EQ(MGCloseHandle(0, msg.get()), kOk);
  // Closing the handle also resets the cursor; a second close still returns kOk, and the pointer
  // then reads 0.
  EXPECT_EQ(msg->LineCursor, nullptr);
  EXPECT_EQ(MGCloseHandle(0, msg.get()), kOk);
  MGGetMsgPointer(msg.get(), &position);
  EXPECT_EQ(position, 0u);
}

}  // namespace
