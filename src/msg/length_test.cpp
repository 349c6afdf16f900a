// length_test.cpp - lengths, sizes, dotted lines and MIME part counts,
// checked against counts made here from the fixture's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Fixture;
using vex::msg::test::Lines;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// Counts of a CR LF message text, made from its bytes alone.
struct ByteCount {
  // Equals the byte length of the whole text, line ends included, because Count takes text.size()
  // directly rather than summing lines.
  uint64_t octets = 0;
  uint64_t lines = 0;
  uint64_t dots = 0;  // lines beginning with "." other than the lone "."
};

// Count - octets and lines of Text (whole CR LF lines)
ByteCount Count(std::string_view text) {
  ByteCount count;
  count.octets = text.size();
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    // A line is dotted when it starts with "." and its CR LF does not follow the dot at once:
    // "..\r\n" has end = at + 2 and counts, ".\r\n" has end = at + 1 and does not.
    if (text[at] == '.' && end != at + 1) ++count.dots;
    ++count.lines;
    // Skip the line and its two-byte CR LF; callers pass only whole CR LF lines.
    at = end + 2;
  }
  return count;
}

TEST(MGGetLength, EachFlagAgainstTheBytes) {
  // The line added after the end line must not be counted; the substr keeps everything up to and
  // including "\r\n.\r\n", which is five bytes from where find matched.
  const std::string file = Fixture("mime_quoted.eml") + "after: the end line\r\n";
  const std::string message = file.substr(0, file.find("\r\n.\r\n") + 5);
  const size_t split = message.find("\r\n\r\n");
  // The header keeps its last line's CR LF and the body starts after the blank line, so the blank
  // line belongs to neither: head plus rest is one line and two octets short of all.
  const std::string header = message.substr(0, split + 2);
  const std::string body = message.substr(split + 4);
  const ByteCount all = Count(message);
  const ByteCount head = Count(header);
  const ByteCount rest = Count(body);
  // Exactly one dotted body line, so each WithoutDots case differs from its plain case by one
  // octet and no lines.
  ASSERT_EQ(rest.dots, 1u);
  struct Case {
    const char *label;
    bool list;  // the header read into the list first
    bool open;  // the file open before the call
    int flags;
    uint64_t octets;
    uint64_t lines;
  };
  // Taking the dots off lowers only the octet counts; a dotted line still counts as a line.
  const Case cases[] = {
      {"whole message", false, false, 0, all.octets, all.lines},
      {"header only", false, false, kMGLengthHeaderOnly, head.octets, head.lines},
      {"body only", false, false, kMGLengthBodyOnly, rest.octets, rest.lines},
      {"without the transparency dots", false, false, kMGLengthWithoutDots, all.octets - rest.dots, all.lines},
      {"body only without dots", false, false, kMGLengthBodyOnly | kMGLengthWithoutDots, rest.octets - rest.dots,
       rest.lines},
      {"body only, file open: the header is still skipped", false, true, kMGLengthBodyOnly, rest.octets, rest.lines},
      {"header list: whole message", true, false, 0, all.octets, all.lines},
      {"header list: header only", true, false, kMGLengthHeaderOnly, head.octets, head.lines},
      {"header list: body only", true, false, kMGLengthBodyOnly, rest.octets, rest.lines},
      {"header list, file open: body only", true, true, kMGLengthBodyOnly, rest.octets, rest.lines},
      {"header list, file open: whole message", true, true, 0, all.octets, all.lines},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    WriteBytes(dir / "m", file);
    Message msg(dir / "m");
    if (c.list) {
      // Read the header into the context's list, so MGGetLength walks the list rather than the raw
      // header bytes.
      ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    }
    if (c.open) {
      ASSERT_EQ(MGOpenHandle(0, msg.get(), nullptr), kOk);
      char *line = nullptr;
      // Reading one line leaves the open file past its start; the expected counts show the
      // measurement still starts at the message's beginning.
      ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);  // anywhere but at the start
    }
    // Preset to 99 so that a count the call never writes shows up as a mismatch.
    uint64_t octets = 99;
    uint64_t lines = 99;
    EXPECT_EQ(MGGetLength(0, msg.get(), &octets, &lines, c.flags), kOk);
    EXPECT_EQ(octets, c.octets);
    EXPECT_EQ(lines, c.lines);
    // The open state after the call must match the state before it: an open file stays open, and a
    // file opened by the call is closed again.
    EXPECT_EQ(msg->Handle != nullptr, c.open) << "a file this call opened is closed again";
  }
}

TEST(MGGetLength, EditedHeaderAndMessageWithoutEndLine) {
  ScratchDir dir;
  WriteBytes(dir / "m", CrLf({"A: 1", "", "x"}));
  Message msg(dir / "m");
  ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
  // The added clause is only in the list, not in the file, so the length must include text that is
  // not yet on disk.
  ASSERT_EQ(MGAddHeaderClause(0, msg.get(), "X-Added: 12345", 0, 1), kOk);
  uint64_t octets = 0;
  uint64_t lines = 0;
  EXPECT_EQ(MGGetLength(0, msg.get(), &octets, &lines, 0), kOk);
  // Traced: "A: 1" plus CR LF is 6, the 14-byte clause plus CR LF is 16, the blank line is 2 and
  // "x" plus CR LF is 3; with no end line the count runs to end of file, giving four lines.
  EXPECT_EQ(octets, 6u + 16u + 2u + 3u);
  EXPECT_EQ(lines, 4u);
}

TEST(MGGetSize, EditedHeaderInsideAFolder) {
  ScratchDir dir;
  const std::string one = CrLf({"A: 1", "", "first", "."});
  const std::string two = CrLf({"From: b@example.org", "Subject: s", "", "body", "."});
  // The folder holds the messages one, two, one; StartOffset and MessageLength at 326 and 327
  // select the middle message.
  WriteBytes(dir / "folder", one + two + one);
  struct Case {
    const char *label;
    bool edit;
    uint64_t want;
  };
  const Case cases[] = {
      {"raw header: the message's own length", false, two.size()},
      {"an added header line counts", true, two.size() + std::strlen("X-Added: yes") + 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Message msg(dir / "folder");
    msg->StartOffset = one.size();
    msg->MessageLength = two.size();
    if (c.edit) {
      ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
      ASSERT_EQ(MGAddHeaderClause(0, msg.get(), "X-Added: yes", 0, 1), kOk);
    }
    uint64_t size = 0;
    EXPECT_EQ(MGGetSize(0, msg.get(), &size), kOk);
    // The edited case adds 12 bytes of clause plus its CR LF to the message's own length.
    EXPECT_EQ(size, c.want);
    EXPECT_EQ(msg->Handle, nullptr);
    // After MGGetSize, no handle is left open and no line buffer is left attached to the context.
    EXPECT_EQ(msg->LineBuffer, nullptr) << "the lent buffer is given back";
  }
  MGContext composed;
  MGInit(0, &composed, nullptr, 0);
  uint64_t size = 5;
  EXPECT_EQ(MGGetSize(0, &composed, &size), kOk);
  // A context with no file name gives size 0 rather than an error.
  EXPECT_EQ(size, 0u) << "no file name and no open file";
  MGRelease(0, &composed, 0);
}

TEST(MGCalcNumDots, DottedLinesBeforeTheEnd) {
  struct Case {
    std::string file;
    uint64_t want;
  };
  const Case cases[] = {
      {Fixture("mime_quoted.eml") + "..after the end\r\n", 1},
      {CrLf({"A: 1", "", "..", ".x", "y", ".."}), 3},
      {CrLf({"A: 1", "", "plain"}), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    ScratchDir dir;
    WriteBytes(dir / "m", c.file);
    Message msg(dir / "m");
    uint64_t count = 99;
    EXPECT_EQ(MGCalcNumDots(0, msg.get(), &count), kOk);
    EXPECT_EQ(count, c.want);
    EXPECT_EQ(msg->Handle, nullptr);
  }
}

TEST(MGCalcNumOctetsAndLines, PartsOfARealMessage) {
  const std::string file = Fixture("mime_quoted.eml");
  const std::string delimiter = "--outer boundary;1";
  // The first part's body: after its header, up to the line end before the next delimiter.
  const size_t first_part = file.find(delimiter + "\r\n");
  // Plus 4 skips the blank line that ends the part's header; the part body starts there.
  const size_t first_body = file.find("\r\n\r\n", first_part) + 4;
  // Plus 2 keeps the CR LF before the delimiter inside the range, so the range ends at the
  // delimiter's first dash.
  const size_t second = file.find("\r\n" + delimiter + "\r\n", first_body) + 2;
  const size_t closing = file.find("\r\n" + delimiter + "--\r\n") + 2;
  // Without a boundary the range ends just before the lone "." line, which is excluded.
  const size_t end = file.find("\r\n.\r\n") + 2;
  const ByteCount part = Count(std::string_view(file).substr(first_body, second - first_body));
  const ByteCount to_close = Count(std::string_view(file).substr(first_body, closing - first_body));
  const ByteCount to_end = Count(std::string_view(file).substr(first_body, end - first_body));
  struct Case {
    const char *label;
    const char *boundary;
    int last;
    ByteCount want;
  };
  const Case cases[] = {
      {"up to the next delimiter", "outer boundary;1", 0, part},
      {"up to the closing delimiter", "outer boundary;1", 1, to_close},
      {"no boundary: up to the end line", "", 0, to_end},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    WriteBytes(dir / "m", file);
    Message msg(dir / "m");
    char *line = nullptr;
    // Reads up to and including the first delimiter line; the loop has an empty body and the
    // comparison is std::string against char *.
    while (MGGetNextLine(0, msg.get(), &line) == kOk && delimiter != line) {
    }
    TextString *head = nullptr;
    TextString *tail = nullptr;
    ASSERT_EQ(MGReadSectionHeader(0, msg.get(), &head, &tail), kOk);
    // The section header is read only to move the context to the first body line of the part, then
    // it is discarded.
    MGClearSectionHeader(&head, &tail);
    uint64_t octets = 0;
    uint64_t lines = 0;
    uint64_t dots = 0;
    // The boundary is passed without its leading dashes; last set to 1 counts up to the closing
    // "--" delimiter instead of the next one.
    EXPECT_EQ(MGCalcNumOctetsAndLines(0, msg.get(), c.boundary, c.last, 0, &octets, &lines, &dots), kOk);
    // The reported octets leave the transparency dots out, while the dots are returned separately
    // in their own count.
    EXPECT_EQ(octets, c.want.octets - c.want.dots);
    EXPECT_EQ(lines, c.want.lines);
    EXPECT_EQ(dots, c.want.dots);
    ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
    EXPECT_STREQ(line, "Hello Bob,") << "the context is put back";
  }
}

TEST(MGCalcNumHdrOctetsAndLines, SectionLists) {
  struct Case {
    const char *label;
    Lines list;
    const char *boundary;
    int last;
    uint64_t octets;
    uint64_t lines;
  };
  const Case cases[] = {
      {"up to a delimiter, its line end taken off", {"Content-Type: text/plain", "", "body", "--b", "more"}, "b", 0,
       26 + 2 + 6 - 2, 2},
      {"a delimiter first: nothing", {"--b", "x"}, "b", 0, 0, 0},
      {"closing delimiter adds its own length", {"a", "--b", "--b--", "z"}, "b", 1, 3 + 5 + 5, 2},
      {"no boundary: every line", {"a", "--b"}, "", 0, 3 + 5, 2},
      {"a line without the dashes is no delimiter", {"a", "xxb", "--b"}, "b", 0, 3 + 5 - 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    TextString *head = nullptr;
    TextString *tail = nullptr;
    // Builds a TextString list from the case lines; it is freed at the end of each iteration.
    vex::msg::test::MakeList(c.list, &head, &tail);
    uint64_t octets = 99;
    uint64_t lines = 99;
    EXPECT_EQ(MGCalcNumHdrOctetsAndLines(head, c.boundary, c.last, &octets, &lines), kOk);
    EXPECT_EQ(octets, c.octets);
    EXPECT_EQ(lines, c.lines);
    FreeTextStrings(&head, &tail);
  }
}

}  // namespace
