// sections_test.cpp - the header of a MIME part, read where the context stands.
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

TEST(MGReadSectionHeader, PartHeaders) {
  struct Case {
    const char *label;
    Lines body;
    int want_result;
    Lines want;
  };
  const Case cases[] = {
      {"ends at the part's empty line", {"Content-Type: text/plain;", " charset=us-ascii", "", "text"}, kOk,
       {"Content-Type: text/plain;", " charset=us-ascii"}},
      {"ends at the message's '.'", {"Content-Type: text/plain", "."}, kMGEndOfMessage, {"Content-Type: text/plain"}},
      {"ends at the end of file", {"Content-Type: text/plain"}, kEndOfFile, {"Content-Type: text/plain"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    // The message header is three lines ended by an empty line; the case's part lines follow it.
    Lines file = {"From: a", "Content-Type: multipart/mixed", ""};
    file.insert(file.end(), c.body.begin(), c.body.end());
    WriteBytes(path, CrLf(file));
    Message msg(path);
    ASSERT_EQ(MGReadHeader(0, msg.get(), nullptr), kOk);
    char *line = nullptr;
    // Three more lines are read after MGReadHeader, so that the next read starts at the part's
    // first line, as the expected lists show.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(MGGetNextLine(0, msg.get(), &line), kOk);
    // Head and tail start as non-null junk to show MGReadSectionHeader sets both to null before
    // reading.
    TextString *head = reinterpret_cast<TextString *>(1);
    TextString *tail = reinterpret_cast<TextString *>(1);
    // The read stops with kOk at the empty line, with kMGEndOfMessage at ".", or with kEndOfFile;
    // lines read before the stop stay in the list.
    EXPECT_EQ(MGReadSectionHeader(0, msg.get(), &head, &tail), c.want_result);
    EXPECT_EQ(ListLines(head), c.want);
    EXPECT_TRUE(vex::msg::test::TailIsLast(head, tail));
    char out[64] = "";
    // The name is matched in lower case. Only the first 10 characters are compared, because the
    // first case's clause continues on a second line.
    EXPECT_EQ(MGFindSectionClause(0, "content-type:", out, sizeof(out), head), 1);
    EXPECT_EQ(std::string(out).substr(0, 10), "text/plain");
    MGClearSectionHeader(&head, &tail);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(tail, nullptr);
  }
  // A null head returns 0 and leaves Out untouched.
  char out[8] = "same";
  EXPECT_EQ(MGFindSectionClause(0, "A:", out, sizeof(out), nullptr), 0);
  EXPECT_STREQ(out, "same");
  MGClearSectionHeader(nullptr, nullptr);
}

}  // namespace
