// varblock_paths_test.cpp - an account's directory and mailbox from its variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "users/varblock_test_support.h"
#include "vex/users.h"

namespace {

using vex::users::test::make_block;

// Tests of MUMVarGetPath and MUMVarGetMailbox sharing one table; each case gives a block with the
// directory and mailbox file it should yield. Both calls are also run with small sizes, to check
// that output is cut, stays terminated and never passes the size.
struct Case {
  const char *label;
  std::vector<std::string> block;
  const char *path;
  const char *mailbox;
};

// ./ann counts as fully specified, so no home goes before it. ann.MBX already ends in the suffix
// when case is ignored, so none is added. An empty HomeDir falls back to the directory of the
// mailbox.
const Case kCases[] = {
    {"relative mailbox under a home without its slash", {"HomeDir=/home/ann", "Mailbox=mail/In"},
     "/home/ann/", "/home/ann/mail/In.mbx"},
    {"home with its slash", {"HomeDir=/home/ann/"}, "/home/ann/", "/home/ann/InBox.mbx"},
    {"absolute mailbox", {"HomeDir=/home/ann", "Mailbox=/var/mail/ann.MBX"}, "/home/ann/", "/var/mail/ann.MBX"},
    {"dotted relative mailbox is fully specified", {"HomeDir=/h", "Mailbox=./ann"}, "/h/", "./ann.mbx"},
    {"directory from the mailbox", {"Mailbox=/var/mail/ann.mbx"}, "/var/mail/", "/var/mail/ann.mbx"},
    {"mailbox without a directory", {"Mailbox=ann"}, "", "ann.mbx"},
    {"nothing set", {"Type=1"}, "", "InBox.mbx"},
    {"empty home is no home", {"HomeDir=", "Mailbox=/m/box"}, "/m/", "/m/box.mbx"},
    {"empty mailbox is the default", {"HomeDir=/h", "Mailbox="}, "/h/", "/h/InBox.mbx"},
    {"names ignore case", {"homedir=/h", "MAILBOX=x.mbx"}, "/h/", "/h/x.mbx"},
};

TEST(MUMVarGetPath, HomeDirectoryElseTheMailboxDirectory) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string block = make_block(c.block);
    // Starts as non-empty text, so an expected empty result shows that the function wrote it.
    char out[256] = "untouched";
    EXPECT_EQ(MUMVarGetPath(block.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, c.path);
  }
}

TEST(MUMVarGetMailbox, MailboxUnderThePathEndingInMbx) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string block = make_block(c.block);
    char out[256] = "untouched";
    EXPECT_EQ(MUMVarGetMailbox(block.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, c.mailbox);
  }
}

TEST(MUMVarGetPath, SmallBuffersAreNeverOverrun) {
  struct Small {
    int size;
    const char *path;
    const char *mailbox;
  };
  // With HomeDir=/home and size 5, room is 4 and one byte is kept for the separator, so the
  // directory is cut to /ho and / is appended. At size 8, x fits after /home/ but .mbx does not.
  // Size 12 holds /home/x.mbx and its NUL exactly.
  const Small cases[] = {
      {1, "", ""}, {2, "/", "/"}, {4, "/h/", "/h/"}, {5, "/ho/", "/ho/"}, {8, "/home/", "/home/x"},
      {12, "/home/", "/home/x.mbx"},
  };
  const std::string block = make_block({"HomeDir=/home", "Mailbox=x"});
  for (const Small &c : cases) {
    SCOPED_TRACE(c.size);
    char out[32];
    memset(out, 'z', sizeof out);
    MUMVarGetPath(block.c_str(), out, c.size);
    EXPECT_STREQ(out, c.path);
    // Bytes from the size on were filled with z and must stay so.
    for (size_t i = c.size; i < sizeof out; ++i) {
      ASSERT_EQ(out[i], 'z');
    }
    memset(out, 'z', sizeof out);
    MUMVarGetMailbox(block.c_str(), out, c.size);
    EXPECT_STREQ(out, c.mailbox);
    for (size_t i = c.size; i < sizeof out; ++i) {
      ASSERT_EQ(out[i], 'z');
    }
  }
}

}  // namespace
