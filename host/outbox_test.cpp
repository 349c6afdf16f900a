// outbox_test.cpp - Maildir delivery and the submission command's arguments.
#include "outbox.h"

#include <gtest/gtest.h>

#include <set>

#include "home.h"
#include "test_home.h"

namespace vex::host {
namespace {

class OutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *sub : {"tmp", "new", "cur"}) ASSERT_TRUE(MakeDirectories(maildir_ + sub, 0700));
  }
  test::TempDir dir_;
  std::string maildir_ = dir_.path() + "/outbox/";
};

TEST_F(OutboxTest, EnvelopeLinesFollowTheMessagesLineEnding) {
  struct Case {
    const char *name;
    std::string message;
    std::string expect;
  } cases[] = {
      {"CR LF message", "Subject: a\r\n\r\nbody\r\n", "Return-Path: <s@x.org>\r\nDelivered-To: r@y.org\r\nSubject: a\r\n\r\nbody\r\n"},
      {"LF message", "Subject: a\n\nbody\n", "Return-Path: <s@x.org>\nDelivered-To: r@y.org\nSubject: a\n\nbody\n"},
      {"empty message", "", "Return-Path: <s@x.org>\nDelivered-To: r@y.org\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir_.path() + "/message";
    test::WriteFile(source, c.message);
    std::string delivered;
    std::string error;
    ASSERT_TRUE(DeliverToMaildir(maildir_, source, "s@x.org", "r@y.org", &delivered, &error)) << error;
    EXPECT_EQ(delivered.rfind(maildir_ + "new/", 0), 0u);
    EXPECT_EQ(test::ReadFile(delivered), c.expect);
  }
}

TEST_F(OutboxTest, HeaderBreaksInTheEnvelopeAreDropped) {
  const std::string source = dir_.path() + "/message";
  test::WriteFile(source, "Subject: a\n\nbody\n");
  std::string delivered;
  std::string error;
  ASSERT_TRUE(DeliverToMaildir(maildir_, source, "s@x.org>\nBcc: <victim@z.org", "", &delivered, &error));
  EXPECT_EQ(test::ReadFile(delivered), "Return-Path: <s@x.org>Bcc: <victim@z.org>\nDelivered-To: \nSubject: a\n\nbody\n");
}

TEST_F(OutboxTest, LargeMessagesArriveWhole) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";
  const std::string source = dir_.path() + "/message";
  test::WriteFile(source, big);
  std::string delivered;
  std::string error;
  ASSERT_TRUE(DeliverToMaildir(maildir_, source, "", "", &delivered, &error)) << error;
  EXPECT_EQ(test::ReadFile(delivered), "Return-Path: <>\r\nDelivered-To: \r\n" + big);
}

TEST_F(OutboxTest, FailuresLeaveNothingBehind) {
  std::string delivered;
  std::string error;
  EXPECT_FALSE(DeliverToMaildir(maildir_, dir_.path() + "/missing", "", "", &delivered, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  const std::string source = dir_.path() + "/message";
  test::WriteFile(source, "x\n");
  EXPECT_FALSE(DeliverToMaildir(dir_.path() + "/no-maildir/", source, "", "", &delivered, &error));
  EXPECT_TRUE(test::FilesIn(maildir_ + "new").empty());
  EXPECT_TRUE(test::FilesIn(maildir_ + "tmp").empty());
}

TEST_F(OutboxTest, NamesAreUnique) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) names.insert(UniqueMaildirName());
  EXPECT_EQ(names.size(), 1000u);
  EXPECT_EQ(names.begin()->find('/'), std::string::npos);
}

TEST(Submission, Argv) {
  struct Case {
    const char *name;
    const char *command;
    const char *sender;
    const char *recipient;
    std::vector<std::string> argv;
  } cases[] = {
      {"program alone", "/usr/local/bin/relay", "a@x.org", "b@y.org", {"/usr/local/bin/relay", "--", "a@x.org", "b@y.org"}},
      {"words at blanks and tabs", "  relay  -i\t-v ", "a@x.org", "b@y.org", {"relay", "-i", "-v", "--", "a@x.org", "b@y.org"}},
      {"empty sender stays an argument", "relay", "", "b@y.org", {"relay", "--", "", "b@y.org"}},
      {"shell characters stay literal", "relay;rm", "$(x)", "`y`", {"relay;rm", "--", "$(x)", "`y`"}},
      {"quotes are not interpreted", "relay 'a b'", "a", "b", {"relay", "'a", "b'", "--", "a", "b"}},
      {"blank command", " \t ", "a", "b", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SubmissionArgv(c.command, c.sender, c.recipient), c.argv);
  }
}

TEST(Submission, RunReportsTheCommandsFailure) {
  test::TempDir dir;
  const std::string input = dir.path() + "/in";
  test::WriteFile(input, "x\n");
  std::string error;
  EXPECT_TRUE(RunSubmission({"true"}, input, &error)) << error;
  EXPECT_FALSE(RunSubmission({"false"}, input, &error));
  EXPECT_NE(error.find("exited with 1"), std::string::npos) << error;
  EXPECT_FALSE(RunSubmission({dir.path() + "/no-such-program"}, input, &error));
  EXPECT_FALSE(RunSubmission({}, input, &error));
}

}  // namespace
}  // namespace vex::host
