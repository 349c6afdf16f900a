// variable_test.cpp - 'name = value' lines in a message body.
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Lines;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

// The header itself sets "From" and "owner", but lines are read with kMGSkipHeader, so only body
// lines can match. Out starts as "junk" to show it is cleared even when nothing matches.
TEST(MGFindVariable, LastMatchingBodyLineWins) {
  struct Case {
    const char *label;
    Lines body;
    const char *name;
    std::string want;
  };
  const Case cases[] = {
      {"plain", {"owner = fred"}, "owner", "fred"},
      {"case and blanks", {" \t OWNER=\t fred smith"}, "owner", "fred smith"},
      {"last one wins", {"owner = a", "x", "owner = b"}, "owner", "b"},
      {"value keeps its own '='", {"owner = a=b"}, "owner", "a=b"},
      {"name ends at a space", {"owner name = x"}, "owner", "x"},
      {"longer name is another", {"owners = x"}, "owner", ""},
      {"no '=' sets nothing", {"owner"}, "owner", ""},
      {"header lines are skipped", {}, "From", ""},
      {"empty value", {"owner ="}, "owner", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    Lines file = {"From = header", "owner = header", ""};
    file.insert(file.end(), c.body.begin(), c.body.end());
    WriteBytes(path, CrLf(file));
    Message msg(path);
    char out[64] = "junk";
    EXPECT_EQ(MGFindVariable(0, msg.get(), c.name, out, sizeof(out)), kOk);
    EXPECT_EQ(std::string(out), c.want);
    // After the search, the context is expected to hold no open file handle.
    EXPECT_EQ(msg->Handle, nullptr);
  }
}

// A 4-byte Out keeps three characters and the NUL, so "abcdefgh" becomes "abc".
TEST(MGFindVariable, ValueIsCutToTheBuffer) {
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, CrLf({"Subject: x", "", "owner = abcdefgh"}));
  Message msg(path);
  char out[4];
  EXPECT_EQ(MGFindVariable(0, msg.get(), "owner", out, sizeof(out)), kOk);
  EXPECT_STREQ(out, "abc");
}

}  // namespace
