// header_test.cpp - reading a header into the list: validation modes, the
// end of the header, bad input and refills at every place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::EnforceMode;
using vex::msg::test::Fixture;
using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// want_listed counts the lines MGReadHeader put in the list before it stopped. With mode 1,
// missing fields give kEndOfFile and the flags stay 0. Any other mode reports what is missing
// through the flag bits it asks for, so 7, which is not exactly 1, is not strict and gives 6. In
// strict mode a line with neither a colon nor leading white space gives kInvalidArgument, and the
// lines before it stay listed.
TEST(MGReadHeader, ValidationModes) {
  struct Case {
    const char *label;
    int mode;
    Lines header;
    int want_result;
    int want_flags;
    size_t want_listed;
  };
  const Lines bare = {"Subject: x", "Date: today"};
  const Case cases[] = {
      {"6, no originator, no recipient", 6, bare, kOk, 6, 2},
      {"1, no originator, no recipient", 1, bare, kEndOfFile, 0, 2},
      {"2 asks only for the originator", 2, bare, kOk, 2, 2},
      {"4 asks only for a recipient", 4, bare, kOk, 4, 2},
      {"0 checks nothing", 0, {"no colon here"}, kOk, 0, 1},
      {"6, complete", 6, {"From: a", "To: b"}, kOk, 0, 2},
      {"6, Cc counts as recipient", 6, {"From: a", "cc: b"}, kOk, 0, 2},
      {"6, Resent-To counts", 6, {"Resent-To: b"}, kOk, 2, 1},
      {"6, Sender is no From", 6, {"Sender: a", "To: b"}, kOk, 2, 2},
      {"1, Sender and Bcc will do", 1, {"Sender: a", "Bcc: b"}, kOk, 0, 2},
      {"1, Cc is not enough", 1, {"From: a", "Cc: b"}, kEndOfFile, 0, 2},
      {"1, line without colon first", 1, {"letters only", "From: a", "To: b"}, kInvalidArgument, 0, 0},
      {"1, line without colon later", 1, {"From: a", "To: b", "letters only"}, kInvalidArgument, 0, 2},
      {"1, tab continuation accepted", 1, {"From: a", "To: b,", "\tc"}, kOk, 0, 3},
      {"6, line without colon accepted", 6, {"From: a", "To: b", "letters only"}, kOk, 0, 3},
      {"7 is not strict", 7, {"letters only"}, kOk, 6, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EnforceMode mode(c.mode);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    Lines file = c.header;
    // An empty line and a body are added so that every header ends where a header may end.
    file.insert(file.end(), {"", "body"});
    WriteBytes(path, CrLf(file));
    Message msg(path);
    // Flags start at -1, so a result of 0 proves MGReadHeader wrote them.
    int flags = -1;
    EXPECT_EQ(MGReadHeader(0, msg.get(), &flags), c.want_result);
    EXPECT_EQ(flags, c.want_flags);
    const Lines listed = ListLines(msg->HeaderHead);
    EXPECT_EQ(listed.size(), c.want_listed);
    // The listed lines must equal the first want_listed lines of the header as written.
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), c.header.begin()));
    // MGReadHeader opened the file itself, so it must have closed it again.
    EXPECT_EQ(msg->Handle, nullptr);
  }
}

// The header ends at an empty line, at a lone ".", or at the end of the file, with or without a
// final line end, and each result is kOk. A NUL byte inside a line is expected to come back as
// '?'. In the last case want is empty, which selects the branch that checks the pieces.
TEST(MGReadHeader, WhereTheHeaderEnds) {
  struct Case {
    const char *label;
    std::string file;
    int want_result;
    Lines want;
  };
  const std::string long_value(20000, 'a');
  const Case cases[] = {
      {"empty line", CrLf({"From: a", "", "Not: header"}), kOk, {"From: a"}},
      {"lone '.'", CrLf({"From: a", ".", "Not: header"}), kOk, {"From: a"}},
      {"end of file: a header that never ends", CrLf({"From: a", "To: b"}), kOk, {"From: a", "To: b"}},
      {"no line end at all", "From: a", kOk, {"From: a"}},
      {"empty file", "", kOk, {}},
      {"NUL bytes", std::string("From: a\0\r\n\r\n", 12), kOk, {"From: a?"}},
      {"a line longer than any work buffer comes in reader pieces", CrLf({"X-Long: " + long_value, "", "b"}), kOk,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EnforceMode mode(6);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    WriteBytes(path, c.file);
    Message msg(path);
    EXPECT_EQ(MGReadHeader(0, msg.get(), nullptr), c.want_result);
    const Lines listed = ListLines(msg->HeaderHead);
    // An empty want with a non-empty file marks the long-line case.
    if (!c.want.empty() || c.file.empty()) {
      EXPECT_EQ(listed, c.want);
    } else {
      // The long line is listed in pieces of the 4000-byte reader; joined
      // they give the line back.
      std::string joined;
      for (const std::string &piece : listed) joined += piece;
      EXPECT_EQ(joined, "X-Long: " + long_value);
      char value[kHeaderWork];
      // The clause read from the first node is expected to hand back the second node as where
      // reading goes on.
      EXPECT_EQ(MGGetHeaderClause(0, msg->HeaderHead, value, sizeof(value)), msg->HeaderHead->next);
    }
    EXPECT_TRUE(vex::msg::test::TailIsLast(msg->HeaderHead, msg->HeaderTail));
  }
}

// Before the call, the caller has opened the file and read its first line.
TEST(MGReadHeader, OncePerContextAndFileStateKept) {
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, CrLf({"To: b", "", "body"}));
  Message msg(path);
  ASSERT_EQ(MGOpenHandle(0, msg.get(), nullptr), kOk);
  char *line = nullptr;
  ASSERT_EQ(MGGetNextFileLine(0, msg.get(), &line, 0), kOk);
  int flags = -1;
  // A file the caller opened is rewound, read and left open.
  EXPECT_EQ(MGReadHeader(0, msg.get(), &flags), kOk);
  EXPECT_EQ(flags, kMGNoOriginator);
  EXPECT_NE(msg->Handle, nullptr);
  EXPECT_EQ(ListLines(msg->HeaderHead), (Lines{"To: b"}));
  // The second call finds the list already present, so it returns at once with flags reset to 0
  // and the list unchanged.
  EXPECT_EQ(MGReadHeader(0, msg.get(), &flags), kOk);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(ListLines(msg->HeaderHead), (Lines{"To: b"}));
  EXPECT_EQ(MGReadHeader(0, nullptr, &flags), kInvalidArgument);
}

// The reference list comes from the default reader. Then every buffer size is tried, from the
// longest line plus 3 bytes up to the whole file plus 2, so that refills land at every place in
// the header. Each size must produce the same 16 lines.
TEST(MGReadHeader, SameListWhereverTheRefillsFall) {
  const std::string text = Fixture("hdr_refill.eml");
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, text);
  Lines reference;
  {
    Message msg(path);
    ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    reference = ListLines(msg->HeaderHead);
  }
  ASSERT_EQ(reference.size(), 16u);
  size_t longest = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    // The length includes the line's LF.
    longest = std::max(longest, end - at + 1);
    at = end + 1;
  }
  // The reader needs room for a line, its ending and a terminator.
  for (size_t size = longest + 3; size <= text.size() + 2; ++size) {
    SCOPED_TRACE(size);
    Message msg(path);
    ASSERT_EQ(MGAttachBuffer(0, msg.get(), static_cast<uint32_t>(size)), kOk);
    ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    EXPECT_EQ(ListLines(msg->HeaderHead), reference);
    char *line = nullptr;
    // These reference.size() + 1 reads step over the listed lines and one line more. The next read
    // must return the fixture's first line after them.
    for (size_t i = 0; i <= reference.size(); ++i) ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
    ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
    EXPECT_STREQ(line, "password secret");
  }
}

// The first line, "skip", is read before MGMakeHeader runs, so the header starts where the file
// stands. Lines without a colon are kept. An empty line ends with kOk, while a lone "." or the end
// of the file ends with kEndOfFile. In every case LineCursor is left at MG_END_OF_HEADER.
TEST(MGMakeHeader, FromTheCurrentPositionWithoutChecks) {
  struct Case {
    const char *label;
    std::string file;
    int want_result;
    Lines want;
    const char *next_line;
  };
  const Case cases[] = {
      {"empty line", CrLf({"skip", "Part: 1", "no colon", "", "body"}), kOk, {"Part: 1", "no colon"}, "body"},
      {"lone '.'", CrLf({"skip", "Part: 1", ".", "after"}), kEndOfFile, {"Part: 1"}, "after"},
      {"end of file", CrLf({"skip", "Part: 1"}), kEndOfFile, {"Part: 1"}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    WriteBytes(path, c.file);
    Message msg(path);
    char *line = nullptr;
    ASSERT_EQ(MGGetNextFileLine(0, msg.get(), &line, 0), kOk);
    EXPECT_EQ(MGMakeHeader(0, msg.get()), c.want_result);
    EXPECT_EQ(ListLines(msg->HeaderHead), c.want);
    EXPECT_EQ(msg->LineCursor, MG_END_OF_HEADER);
    if (c.next_line != nullptr) {
      ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
      EXPECT_STREQ(line, c.next_line);
    }
  }
}

// MGFromList only matches lines that begin with "X-List", in any letter case. "X-Lis" is too
// short, "X-List" inside a value does not count, and an empty list gives 0.
TEST(MGFromList, XListLines) {
  struct Case {
    Lines header;
    int want;
  };
  const Case cases[] = {
      {{"From: a", "X-ListManager: 1"}, 1},
      {{"x-listmember: a"}, 1},
      {{"From: a", "X-Lis: 1"}, 0},
      {{"Subject: X-List"}, 0},
      {{}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.header.empty() ? "" : c.header.back());
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    vex::msg::test::SetHeader(&ctx, c.header);
    EXPECT_EQ(MGFromList(0, &ctx), c.want);
    MGRelease(0, &ctx, 0);
  }
}

}  // namespace
