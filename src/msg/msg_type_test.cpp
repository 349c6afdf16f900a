// msg_type_test.cpp - media type, subtype and multipart boundary from the
// header at the file's position, and the file put back afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Fixture;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// Header - a small message with these header lines
std::string Header(const std::string &contentType) {
  // Every test header starts with a From line, so the clause under test is never the first one; an
  // empty argument leaves the header with no Content-Type clause at all.
  std::string text = "From: a@example.org\r\n";
  if (!contentType.empty()) text += contentType + "\r\n";
  // The blank line ends the header before the body, and the lone "." is the stored end line, so
  // ReadContentType finishes with code 0 and the value gets classified.
  return text + "\r\nbody\r\n.\r\n";
}

// In "weird" and "text" there is no slash after the name, so TEXT/PLAIN stays; "text" still gets
// the text code. The name must match a known type in full, so "textual/x" becomes an other type
// with its name in lower case.
TEST(MGGetMsgType, TypesOfMessages) {
  struct Case {
    std::string file;
    const char *type;
    const char *subtype;
    int code;
  };
  const Case cases[] = {
      {Header("Content-Type: text/html; charset=x"), "TEXT", "HTML", kMGTypeText},
      {Header("Content-Type: application/pdf"), "APPLICATION", "PDF", kMGTypeApplication},
      {Header("Content-Type: x-foo/bar"), "x-foo", "BAR", kMGTypeOther},
      {Header("Content-Type: X-Foo/Bar;name=a"), "x-foo", "BAR", kMGTypeOther},
      {Header(""), "TEXT", "PLAIN", kMGTypeText},
      {Header("Content-Type: weird"), "TEXT", "PLAIN", kMGTypeText},
      {Header("Content-Type: text"), "TEXT", "PLAIN", kMGTypeText},
      {Header("Content-Type: textual/x"), "textual", "X", kMGTypeOther},
      {Header("content-type:  \tMultipart/Alternative; boundary=x"), "MULTIPART", "ALTERNATIVE", kMGTypeMultipart},
      {Header("Content-Type: message/rfc822"), "MESSAGE", "RFC822", kMGTypeMessage},
      {Header("Content-Type: image/jpeg"), "IMAGE", "JPEG", kMGTypeImage},
      {Header("Content-Type: audio/basic"), "AUDIO", "BASIC", kMGTypeAudio},
      {Header("Content-Type: video/mp4 ; x=y"), "VIDEO", "MP4", kMGTypeVideo},
      {Fixture("mime_quoted.eml"), "MULTIPART", "MIXED", kMGTypeMultipart},
      {Fixture("mime_folded.eml"), "MULTIPART", "RELATED", kMGTypeMultipart},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.substr(0, c.file.find("\r\n\r\n")));
    ScratchDir dir;
    WriteBytes(dir / "m", c.file);
    Message msg(dir / "m");
    // The buffers start as "junk" so that an unwritten result would show. Classify writes the
    // TEXT/PLAIN defaults before looking at the value.
    char type[32] = "junk";
    char subtype[32] = "junk";
    int code = -1;
    EXPECT_EQ(MGGetMsgType(0, msg.get(), type, sizeof type, subtype, sizeof subtype, &code), kOk);
    EXPECT_STREQ(type, c.type);
    EXPECT_STREQ(subtype, c.subtype);
    EXPECT_EQ(code, c.code);
    // Message never opens its file. KeepPlace found it closed, so it closes the handle that the
    // header reading opened.
    EXPECT_EQ(msg->Handle, nullptr) << "a file this call opened is closed again";
  }
}

// A 4-byte type holds three characters: CopyOut cuts "APPLICATION" to "APP". The 5-byte subtype
// holds "VND.", upper-cased by CopyCase.
TEST(MGGetMsgType, SmallBuffersAndUnreadableHeaders) {
  ScratchDir dir;
  WriteBytes(dir / "m", Header("Content-Type: application/vnd.example"));
  Message msg(dir / "m");
  char type[4];
  char subtype[5];
  int code = -1;
  EXPECT_EQ(MGGetMsgType(0, msg.get(), type, sizeof type, subtype, sizeof subtype, &code), kOk);
  EXPECT_STREQ(type, "APP");
  EXPECT_STREQ(subtype, "VND.");
  EXPECT_EQ(code, kMGTypeApplication);

  // There is no blank line, so the reader meets the "." end line inside the header.
  // ReadContentType turns that into kEndOfFile, and the classifying callback never runs.
  WriteBytes(dir / "dot", "From: a\r\nContent-Type: image/png\r\n.\r\n");
  Message dot(dir / "dot");
  char keep[8] = "keep";
  code = -1;
  EXPECT_EQ(MGGetMsgType(0, dot.get(), keep, sizeof keep, subtype, sizeof subtype, &code), kEndOfFile)
      << "a header ended by the end line is no complete header";
  // Classify never ran, so the buffer keeps its text. *Code is 0 because MGGetMsgType zeroes it
  // before reading.
  EXPECT_STREQ(keep, "keep");
  EXPECT_EQ(code, 0);
}

TEST(MGGetMsgType, ReadsAtThePositionAndPutsTheFileBack) {
  ScratchDir dir;
  WriteBytes(dir / "m", Fixture("mime_quoted.eml"));
  Message msg(dir / "m");
  char *line = nullptr;
  // The file now stands just after the outer boundary line, at the start of the first part's
  // header.
  while (MGGetNextLine(0, msg.get(), &line) == kOk && std::strcmp(line, "--outer boundary;1") != 0) {
  }
  uint64_t before = 0;
  // The pointer is taken here because the file is open: KeepPlace moves it back with
  // MGSetMsgPointer after each call.
  ASSERT_EQ(MGGetMsgPointer(msg.get(), &before), kOk);
  char type[32];
  char subtype[32];
  int code = -1;
  char boundary[kHeaderWork];
  EXPECT_EQ(MGGetMsgType(0, msg.get(), type, sizeof type, subtype, sizeof subtype, &code), kOk);
  EXPECT_STREQ(type, "TEXT") << "the part's header, where the file stands";
  EXPECT_EQ(MGGetMsgBoundary(0, msg.get(), boundary), kOk);
  // The part's header has no boundary parameter, so the result is the empty string from CopyOut.
  EXPECT_STREQ(boundary, "");
  uint64_t after = 0;
  ASSERT_EQ(MGGetMsgPointer(msg.get(), &after), kOk);
  EXPECT_EQ(after, before);
  // The next line is the part's first header line. Both the file position and LineCursor were
  // restored after two header readings.
  ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
  EXPECT_STREQ(line, "Content-Type: text/plain; charset=us-ascii");
}

TEST(MGGetMsgBoundary, FirstBoundaryParameter) {
  // The 3000 characters still fit in kHeaderWork and come back whole.
  const std::string long_boundary(3000, 'b');  // one physical line within the reader's buffer
  struct Case {
    std::string file;
    std::string want;
  };
  const Case cases[] = {
      {Header("Content-Type: multipart/mixed; boundary=\"abc\""), "abc"},
      {Header("Content-Type: multipart/mixed; boundary=simple-42; charset=x"), "simple-42"},
      {Header("Content-Type: multipart/mixed; boundary=first; boundary=second"), "first"},
      {Header("Content-Type: multipart/mixed;BOUNDARY = \"with space\""), "with space"},
      {Header("Content-Type: multipart/mixed; boundaryx=no; boundary=yes"), "yes"},
      {Header("Content-Type: multipart/mixed"), ""},
      {Header(""), ""},
      {Fixture("mime_quoted.eml"), "outer boundary;1"},
      {Fixture("mime_folded.eml"), "----=_Part_12_34.5678"},
      {Header("Content-Type: multipart/mixed; boundary=" + long_boundary), long_boundary},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.substr(0, std::min<size_t>(200, c.file.find("\r\n\r\n"))));
    ScratchDir dir;
    WriteBytes(dir / "m", c.file);
    Message msg(dir / "m");
    // MGGetMsgBoundary writes at most kHeaderWork bytes through CopyOut, so the 16 extra 'G' bytes
    // reveal any overrun.
    std::vector<char> out(kHeaderWork + 16, 'G');
    EXPECT_EQ(MGGetMsgBoundary(0, msg.get(), out.data()), kOk);
    EXPECT_EQ(std::string(out.data()), c.want);
    for (size_t i = kHeaderWork; i < out.size(); ++i) EXPECT_EQ(out[i], 'G') << "written past the buffer at " << i;
  }
}

TEST(MGGetMsgBoundary, BoundOverlongValue) {
  // A clause longer than the work buffer: the copy stops at kHeaderWork - 1.
  ScratchDir dir;
  // 12000 characters are more than the work buffers hold. So only the length bound and the
  // untouched tail are checked, not the content.
  WriteBytes(dir / "m", Header("Content-Type: multipart/mixed; boundary=" + std::string(12000, 'q')));
  Message msg(dir / "m");
  std::vector<char> out(kHeaderWork + 16, 'G');
  EXPECT_EQ(MGGetMsgBoundary(0, msg.get(), out.data()), kOk);
  EXPECT_LT(std::strlen(out.data()), static_cast<size_t>(kHeaderWork));
  for (size_t i = kHeaderWork; i < out.size(); ++i) EXPECT_EQ(out[i], 'G');
}

}  // namespace
