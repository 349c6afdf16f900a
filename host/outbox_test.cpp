// outbox_test.cpp - Maildir delivery and the submission command's arguments.
#include "outbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "home.h"
#include "test_home.h"

namespace vex::host {
namespace {

// Each test gets a temporary directory holding an outbox Maildir with tmp/, new/ and cur/.
// maildir_ ends in "/" because the outbox functions build paths by plain concatenation, such as
// maildir_ + "new/" + name.
class OutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT inside SetUp ends the test early when a folder cannot be made, so no test runs
    // against a half-built Maildir.
    for (const char *sub : {"tmp", "new", "cur"}) ASSERT_TRUE(MakeDirectories(maildir_ + sub, 0700));
  }
  test::TempDir dir_;
  // Members are initialized in the order they are declared, so dir_ already exists when its path()
  // is read here.
  std::string maildir_ = dir_.path() + "/outbox/";
};

// The copy reads in 65536-byte chunks. With 65535 'a' bytes, a CR is the last byte of the first
// read and is held over. If the next read starts with "\nb\r", the pair becomes "\n". The final CR
// is held again, and the empty read that follows writes it out. If the next read starts with 'b',
// the held CR is written back before it.
TEST_F(OutboxTest, TheCopyHasLocalLineEnds) {
  struct Case {
    const char *name;
    std::string message;
    std::string expect;
  } cases[] = {
      {"CR LF message", "Subject: a\r\n\r\nbody\r\n", "Return-Path: <s@x.org>\nSubject: a\n\nbody\n"},
      {"a lone CR stays", "Subject: a\r\n\r\nx\ry\r\r\n", "Return-Path: <s@x.org>\nSubject: a\n\nx\ry\r\n"},
      {"CR LF across a read", std::string(65535, 'a') + "\r\nb\r", "Return-Path: <s@x.org>\n" + std::string(65535, 'a') + "\nb\r"},
      {"CR alone at a read's end", std::string(65535, 'a') + "\rb", "Return-Path: <s@x.org>\n" + std::string(65535, 'a') + "\rb"},
      {"LF message", "Subject: a\n\nbody\n", "Return-Path: <s@x.org>\nSubject: a\n\nbody\n"},
      {"empty message", "", "Return-Path: <s@x.org>\n"},
  };
  // Every pass delivers under a fresh unique name, so the files from earlier cases stay in new/
  // and do not clash.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir_.path() + "/message";
    test::WriteFile(source, c.message);
    std::string delivered;
    std::string error;
    ASSERT_TRUE(DeliverToMaildir(maildir_, source, "s@x.org", "r@y.org", &delivered, &error)) << error;
    // rfind(prefix, 0) == 0 is a starts-with test: the delivered path lies in new/.
    EXPECT_EQ(delivered.rfind(maildir_ + "new/", 0), 0u);
    EXPECT_EQ(test::ReadFile(delivered), c.expect);
  }
}

TEST_F(OutboxTest, HeaderBreaksInTheEnvelopeAreDropped) {
  const std::string source = dir_.path() + "/message";
  test::WriteFile(source, "Subject: a\n\nbody\n");
  std::string delivered;
  std::string error;
  // The sender holds an LF. HeaderSafe drops control bytes, so the text after the LF stays inside
  // the Return-Path line and never starts a header of its own.
  ASSERT_TRUE(DeliverToMaildir(maildir_, source, "s@x.org>\nBcc: <victim@z.org", "", &delivered, &error));
  EXPECT_EQ(test::ReadFile(delivered), "Return-Path: <s@x.org>Bcc: <victim@z.org>\nSubject: a\n\nbody\n");
}

// About 20000 lines of roughly 10 bytes each span several 65536-byte reads. An empty sender is
// written as "Return-Path: <>".
TEST_F(OutboxTest, LargeMessagesArriveWhole) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n";
  const std::string source = dir_.path() + "/message";
  test::WriteFile(source, big);
  std::string delivered;
  std::string error;
  ASSERT_TRUE(DeliverToMaildir(maildir_, source, "", "", &delivered, &error)) << error;
  EXPECT_EQ(test::ReadFile(delivered), "Return-Path: <>\n" + big);
}

// The first call fails at opening the source, and the second fails at creating the tmp/ file in a
// Maildir that does not exist. The fixture's new/ and tmp/ must stay empty.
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

// RequestMaildirName gives the same name for the same request and index. A second store finds
// new/<name> and returns kAlreadyStored before it opens the source, so the first copy stays.
TEST_F(OutboxTest, ARequestIsStoredOnce) {
  const std::string source = dir_.path() + "/reply";
  test::WriteFile(source, "Subject: first\n\nbody\n");
  const std::string name = RequestMaildirName("0123abcd", 1);
  EXPECT_EQ(name.rfind("R0123abcd.1.", 0), 0u) << name;
  EXPECT_EQ(RequestMaildirName("0123abcd", 1), name);
  std::string error;
  EXPECT_FALSE(StoredInMaildir(maildir_, name));
  ASSERT_EQ(StoreInMaildir(maildir_, name, source, "s@x.org", "r@y.org", &error), StoreResult::kStored) << error;
  EXPECT_TRUE(StoredInMaildir(maildir_, name));
  // A second delivery of the same request keeps the first copy.
  test::WriteFile(source, "Subject: second\n\nbody\n");
  EXPECT_EQ(StoreInMaildir(maildir_, name, source, "s@x.org", "r@y.org", &error), StoreResult::kAlreadyStored);
  EXPECT_NE(test::ReadFile(maildir_ + "new/" + name).find("Subject: first"), std::string::npos);
  // Sent (or read), it is still the request's reply.
  ASSERT_TRUE(MarkSent(maildir_, name, &error)) << error;
  EXPECT_EQ(test::FilesIn(maildir_ + "cur").size(), 1u);
  // After MarkSent the only entry is cur/<name>:2,S. StoredInMaildir misses cur/<name> itself and
  // finds this file through its scan for the "<name>:" prefix.
  EXPECT_EQ(test::FilesIn(maildir_ + "cur")[0], maildir_ + "cur/" + name + ":2,S");
  EXPECT_TRUE(StoredInMaildir(maildir_, name));
  EXPECT_EQ(StoreInMaildir(maildir_, name, source, "", "", &error), StoreResult::kAlreadyStored);
  EXPECT_TRUE(test::FilesIn(maildir_ + "new").empty());
  // The tmp/ folder is empty because the stored check comes before any temporary file is created.
  EXPECT_TRUE(test::FilesIn(maildir_ + "tmp").empty());
}

// A thousand names made within a few microseconds can share the same seconds, microseconds and
// pid. The Q counter keeps them distinct, and SafeHostName leaves no "/" in them.
TEST_F(OutboxTest, NamesAreUnique) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) names.insert(UniqueMaildirName());
  EXPECT_EQ(names.size(), 1000u);
  EXPECT_EQ(names.begin()->find('/'), std::string::npos);
}

// The "--" tail appears only when no word held a placeholder. A blank command gives an empty
// vector, with no tail. "{recipient" without its closing brace is not a placeholder. The scan
// resumes after each filled-in address, so braces inside a sender stay literal.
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
      {"sendmail template", "/usr/sbin/sendmail -i -f {sender} -- {recipient}", "a@x.org", "b@y.org",
       {"/usr/sbin/sendmail", "-i", "-f", "a@x.org", "--", "b@y.org"}},
      {"null sender as sendmail takes it", "sendmail -f {sender} -- {recipient}", "", "b@y.org",
       {"sendmail", "-f", "<>", "--", "b@y.org"}},
      {"placeholder inside a word", "relay --from={sender} {recipient}", "a@x.org", "b@y.org",
       {"relay", "--from=a@x.org", "b@y.org"}},
      {"an address is one argument and never filled in again", "relay {sender} {recipient}", "{recipient} x", "$(y)",
       {"relay", "{recipient} x", "$(y)"}},
      {"other braces stay", "relay {other} {recipient", "a", "b", {"relay", "{other}", "{recipient", "--", "a", "b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SubmissionArgv(c.command, c.sender, c.recipient), c.argv);
  }
}

// posix_spawnp finds "true" and "false" through PATH. A missing program fails at spawn, and an
// empty argv fails before anything is opened.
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

// The script copies its standard input to got. The envelope scan matches prefixes in any case and
// ends each line at its LF, so CR LF lines are skipped as well. The scan stops at the first other
// line, so a Delivered-To: in the body is kept. A file of envelope lines only gives empty input.
TEST(Submission, TheCommandReadsTheMessageWithoutTheEnvelopeLines) {
  test::TempDir dir;
  const std::string script = dir.path() + "/record.sh";
  const std::string got = dir.path() + "/got";
  test::WriteFile(script, "#!/bin/sh\ncat > " + got + "\n", 0700);
  struct Case {
    const char *name;
    std::string file;
    std::string submitted;
  } cases[] = {
      {"outbox copy", "Return-Path: <a@x.org>\nSubject: a\n\nb\n", "Subject: a\n\nb\n"},
      {"put there by hand", "return-path: <a@x.org>\r\nDelivered-To: b@y.org\r\nSubject: a\r\n\r\nb\r\n",
       "Subject: a\r\n\r\nb\r\n"},
      {"no envelope lines", "Subject: a\n\nDelivered-To: x\n", "Subject: a\n\nDelivered-To: x\n"},
      {"envelope only", "Return-Path: <>\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir.path() + "/in";
    test::WriteFile(input, c.file);
    std::string error;
    ASSERT_TRUE(RunSubmission({script}, input, &error)) << error;
    EXPECT_EQ(test::ReadFile(got), c.submitted);
  }
}

TEST(Submission, AHangingCommandIsKilledWithWhatItStarted) {
  test::TempDir dir;
  const std::string input = dir.path() + "/in";
  const std::string late = dir.path() + "/late";
  test::WriteFile(input, "x\n");
  // The shell's child would outlive a kill of the shell alone.
  const std::string script = dir.path() + "/hang.sh";
  // The backgrounded subshell shares the process group made for the script, so killing the group
  // at the 1-second limit also ends it.
  test::WriteFile(script, "#!/bin/sh\n(sleep 3; touch " + late + ") &\nsleep 30\n", 0700);
  std::string error;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunSubmission({script}, input, &error, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_NE(error.find("was killed"), std::string::npos) << error;
  // Waiting 3 more seconds takes the run past the subshell's own 3-second sleep. The file exists
  // only if the subshell survived the kill.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(std::filesystem::exists(late)) << "the command's own child was left running";
}

}  // namespace
}  // namespace vex::host
