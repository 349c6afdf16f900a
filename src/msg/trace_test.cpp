// trace_test.cpp - "Received:" trace lines and their place in the header.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/config.h"
#include "vex/msg.h"
#include "vex/net.h"
#include "vex/text.h"
#include "vorrel/registry.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::TailIsLast;

// A fixed date passed in place of the current time, so every expected line can be compared whole.
constexpr const char *kDate = "Mon, 1 Jan 2024 10:00:00 +0000";
// The fold limit restored after each test and used as one case's limit; MaxLineLen is
// process-wide, so a test that changes it must not leak into the next.
constexpr int kDefaultLineLen = 78;

// A private registry and a known host name for the tests of this file.
class TraceTest : public ::testing::Test {
 protected:
  // The registry goes to a file in the scratch directory, so installation identifiers stored here
  // stay within the test. Hostname is set to a known name because the receiving host, and the
  // sending host when no peer is given, fall back to it.
  void SetUp() override {
    ASSERT_EQ(VorrelSetRegistryPath((dir_ / "registry.db").c_str()), ERROR_SUCCESS);
    Strcpy(saved_host_, Hostname, sizeof saved_host_);
    Strcpy(Hostname, "mail.example.org", sizeof Hostname);
  }
  // Hostname and MaxLineLen are globals shared by all tests, so both are put back before the
  // registry path is reset.
  void TearDown() override {
    Strcpy(Hostname, saved_host_, sizeof Hostname);
    SetIntValue(SvcGlobalInts, "MaxLineLen", kDefaultLineLen);
    VorrelSetRegistryPath(nullptr);
  }

  vex::msg::test::ScratchDir dir_;
  char saved_host_[kHostnameSize];
};

TEST_F(TraceTest, LineForms) {
  struct Case {
    const char *label;
    const char *peer_host;  // null: none given to MGInit
    const char *peer_address;
    // An empty value leaves the receiving host unset, so the call fills it from Hostname.
    const char *local_host;
    const char *for_address;
    int flags;
    const char *want;
  };
  const Case cases[] = {
      {"named peer with a for part", "relay.example.net", "192.0.2.7", "", "<fred@example.org>", 0,
       "Received: from relay.example.net (relay.example.net [192.0.2.7]) by mail.example.org "
       "(Kelm 19.05.4233/vexmgr) with ESMTP id ID1 for <fred@example.org>; Mon, 1 Jan 2024 10:00:00 +0000"},
      {"flag 16 drops the for part", "relay.example.net", "192.0.2.7", "", "<fred@example.org>", kMGReceivedNoFor,
       "Received: from relay.example.net (relay.example.net [192.0.2.7]) by mail.example.org "
       "(Kelm 19.05.4233/vexmgr) with ESMTP id ID1; Mon, 1 Jan 2024 10:00:00 +0000"},
      {"empty for-address: no for part", "relay.example.net", "192.0.2.7", "", "", 0,
       "Received: from relay.example.net (relay.example.net [192.0.2.7]) by mail.example.org "
       "(Kelm 19.05.4233/vexmgr) with ESMTP id ID1; Mon, 1 Jan 2024 10:00:00 +0000"},
      {"peer named by its address", "192.0.2.7", "192.0.2.7", "", "f@x", 0,
       "Received: from 192.0.2.7 by mail.example.org (Kelm 19.05.4233/vexmgr) with ESMTP id ID1 for f@x; "
       "Mon, 1 Jan 2024 10:00:00 +0000"},
      {"peer address without for part", "[192.0.2.7]", "192.0.2.7", "", nullptr, 0,
       "Received: from [192.0.2.7] by mail.example.org (Kelm 19.05.4233/vexmgr) with ESMTP id ID1; "
       "Mon, 1 Jan 2024 10:00:00 +0000"},
      {"no peer: this host from the loopback address", nullptr, nullptr, "", nullptr, 0,
       "Received: from mail.example.org (mail.example.org [127.0.0.1]) by mail.example.org "
       "(Kelm 19.05.4233/vexmgr) with ESMTP id ID1; Mon, 1 Jan 2024 10:00:00 +0000"},
      {"receiving host already set", "relay.example.net", "10.1.2.3", "mx.example.org", "f@x", 0,
       "Received: from relay.example.net (relay.example.net [10.1.2.3]) by mx.example.org "
       "(Kelm 19.05.4233/vexmgr) with ESMTP id ID1 for f@x; Mon, 1 Jan 2024 10:00:00 +0000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, c.peer_host, c.peer_address != nullptr ? inet_addr(c.peer_address) : 0);
    // The final check relies on this call storing the value in ctx.LocalHost.
    MGSetIndexField(0, &ctx, 7, c.local_host);
    char out[kMGReplyLine];
    ASSERT_EQ(MGCreateReceivedLine(0, &ctx, c.for_address, "ID1", kDate, out, sizeof out, c.flags), kOk);
    EXPECT_STREQ(out, c.want);
    // The receiving host is remembered in the context.
    EXPECT_STREQ(ctx.LocalHost, c.local_host[0] != '\0' ? c.local_host : "mail.example.org");
    MGRelease(0, &ctx, 0);
  }
}

// With a null date the current time is written, so a pattern checks only its shape. The zone is
// optional, since the exact format of RFCTime is not fixed here. A null id leaves "id ;" with
// nothing between.
TEST_F(TraceTest, CurrentDateBoundsAndArguments) {
  MGContext ctx;
  MGInit(0, &ctx, "relay.example.net", 0);
  char out[kMGReplyLine];
  ASSERT_EQ(MGCreateReceivedLine(0, &ctx, nullptr, nullptr, nullptr, out, sizeof out, 0), kOk);
  const std::regex form(
      "Received: from relay\\.example\\.net \\(relay\\.example\\.net \\[127\\.0\\.0\\.1\\]\\) by mail\\.example\\.org "
      "\\(Kelm 19\\.05\\.4233/vexmgr\\) with ESMTP id ; (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{1,2} [A-Z][a-z]{2} "
      "[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}( [+-][0-9]{4}| GMT)?");
  EXPECT_TRUE(std::regex_match(std::string(out), form)) << out;

  // A huge for-address is cut at the line buffer, and a small Out at its size.
  const std::string huge(20000, 'f');
  // The for part is first cut at the tail buffer, then the whole line at kMGReplyLine, so the
  // result fills the buffer to one byte short of its size.
  ASSERT_EQ(MGCreateReceivedLine(0, &ctx, huge.c_str(), "id", kDate, out, sizeof out, 0), kOk);
  EXPECT_EQ(std::string(out).size(), static_cast<size_t>(kMGReplyLine - 1));
  char small[16] = {};
  // A sentinel one byte past the size given, to prove nothing is written beyond OutSize.
  small[15] = '#';
  ASSERT_EQ(MGCreateReceivedLine(0, &ctx, "f@x", "id", kDate, small, 15, 0), kOk);
  // OutSize 15 leaves 14 characters and a NUL, exactly "Received: from".
  EXPECT_STREQ(small, "Received: from");
  EXPECT_EQ(small[15], '#');
  // Either a null context or a null Out is refused before anything is written.
  EXPECT_EQ(MGCreateReceivedLine(0, nullptr, "f@x", "id", kDate, out, sizeof out, 0), kInvalidArgument);
  EXPECT_EQ(MGCreateReceivedLine(0, &ctx, "f@x", "id", kDate, nullptr, 10, 0), kInvalidArgument);
  MGRelease(0, &ctx, 0);
}

// Only the first word of the stored value is used: it stops at any byte at or below a blank, or
// DEL. An empty result falls back to the default, and a long value keeps 63 characters, as the
// last case shows.
TEST_F(TraceTest, InstallationIdentifierFromTheRegistry) {
  struct Case {
    const char *label;
    const char *value;  // null: no value stored
    const char *want;
  };
  const Case cases[] = {
      {"absent: the default", nullptr, "/vexmgr)"},
      {"stored", "site42", "/site42)"},
      {"first word only", "site42 second", "/site42)"},
      {"a line break cannot split the trace line", "site42\r\nX-Injected: 1", "/site42)"},
      {"empty: the default", "", "/vexmgr)"},
      {"leading blank leaves nothing: the default", " site42", "/vexmgr)"},
      {"long value cut", "0123456789012345678901234567890123456789012345678901234567890123456789",
       "/012345678901234567890123456789012345678901234567890123456789012)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // All cases share one registry file, so each case stores or deletes the value to start from a
    // known state.
    if (c.value != nullptr) {
      ASSERT_EQ(RegSetString(MG_INSTALLATION_KEY, MG_INSTALLATION_VALUE, c.value), kOk);
    } else {
      RegDelString(MG_INSTALLATION_KEY, MG_INSTALLATION_VALUE);
    }
    MGContext ctx;
    MGInit(0, &ctx, "relay.example.net", 0);
    char out[kMGReplyLine];
    ASSERT_EQ(MGCreateReceivedLine(0, &ctx, nullptr, "id", kDate, out, sizeof out, 0), kOk);
    // The identifier sits between the version and the protocol. "id id;" shows that no for part
    // appears when the address is null.
    EXPECT_NE(std::string(out).find(std::string("(Kelm 19.05.4233") + c.want + " with ESMTP id id;"),
              std::string::npos)
        << out;
    MGRelease(0, &ctx, 0);
  }
}

// TraceId drops everything up to the last '/'. It then removes one ".mbx" or ".qbx" ending, in any
// case, but only at the very end and only when the name is at least as long as the ending.
TEST_F(TraceTest, InsertIdFromTheFileName) {
  struct Case {
    const char *label;
    const char *file;
    const char *id;
  };
  const Case cases[] = {
      {"queue file in capitals", "/var/spool/x/1234.QBX", "1234"},
      {"mailbox file", "/var/mail/u/5678.mbx", "5678"},
      {"no folder", "abcd.qbx", "abcd"},
      {"other ending kept", "/q/1234.txt", "1234.txt"},
      {"ending alone", "/q/.qbx", ""},
      {"too short to hold the ending", "/q/bx", "bx"},
      {"ending not at the end", "/q/1.qbx.old", "1.qbx.old"},
      {"folder only", "/q/", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, "192.0.2.1", 0);
    // MGInsertReceivedLine takes its id from ctx.FileName alone, so the name is set directly.
    Strcpy(ctx.FileName, c.file, sizeof ctx.FileName);
    ASSERT_EQ(MGInsertReceivedLine(0, &ctx, nullptr, kDate, 0), kOk);
    char want[kMGReplyLine];
    // The expected line is built from the expected id, so the comparison depends only on how the
    // id was derived.
    MGCreateReceivedLine(0, &ctx, nullptr, c.id, kDate, want, sizeof want, 0);
    char got[kMGReplyLine];
    EXPECT_EQ(MGGetHeaderClause(0, ctx.HeaderHead, got, sizeof got), nullptr);
    EXPECT_STREQ(got, want);
    MGRelease(0, &ctx, 0);
  }
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  // An empty file name is refused before any line is built, and the header stays empty.
  EXPECT_EQ(MGInsertReceivedLine(0, &ctx, "f@x", kDate, 0), kNotFound);
  EXPECT_EQ(ctx.HeaderHead, nullptr);
  EXPECT_EQ(MGInsertReceivedLine(0, nullptr, "f@x", kDate, 0), kNotFound);
  MGRelease(0, &ctx, 0);
}

// Each piece must fit the limit, and every piece after the first must start with a blank. Joined,
// the pieces must give back the unfolded line, and the old header must follow unchanged.
TEST_F(TraceTest, InsertFoldsInFrontOfTheHeader) {
  struct Case {
    const char *label;
    Lines header;
    int limit;
  };
  const Case cases[] = {
      {"in front of a header", {"From: a@example.org", "To: b@example.org"}, 40},
      {"into an empty header", {}, 40},
      {"at the default limit", {"Subject: x"}, kDefaultLineLen},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    SetIntValue(SvcGlobalInts, "MaxLineLen", c.limit);
    MGContext ctx;
    MGInit(0, &ctx, "relay.example.net", inet_addr("192.0.2.7"));
    Strcpy(ctx.FileName, "/var/spool/x/abcdefgh.qbx", sizeof ctx.FileName);
    vex::msg::test::SetHeader(&ctx, c.header);
    // Remembered to prove that the old nodes are relinked, not copied.
    TextString *old_head = ctx.HeaderHead;
    ASSERT_EQ(MGInsertReceivedLine(0, &ctx, "<fred@example.org>", kDate, 0), kOk);
    char whole[kMGReplyLine];
    MGCreateReceivedLine(0, &ctx, "<fred@example.org>", "abcdefgh", kDate, whole, sizeof whole, 0);

    const Lines lines = ListLines(ctx.HeaderHead);
    ASSERT_GT(lines.size(), c.header.size());
    // Whatever exceeds the old header's length is the folded trace line.
    const size_t pieces = lines.size() - c.header.size();
    std::string joined;
    for (size_t i = 0; i < pieces; ++i) {
      if (i > 0) {
        EXPECT_EQ(lines[i][0], ' ') << lines[i];
      }
      EXPECT_LE(lines[i].size(), static_cast<size_t>(c.limit)) << lines[i];
      joined += lines[i];
    }
    // Breaks fall before white space, so the pieces join to the whole line.
    EXPECT_EQ(joined, whole);
    if (c.limit == 40) {
      // At 40 columns the line, well over a hundred characters, must break at least three times.
      EXPECT_GT(pieces, 3u);
    }
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(pieces), lines.end()), c.header);
    // The old lines are the same nodes, hung behind the new ones.
    TextString *node = ctx.HeaderHead;
    // Skip the new pieces; the node reached must be the old head.
    for (size_t i = 0; i < pieces; ++i) node = node->next;
    EXPECT_EQ(node, old_head);
    // Inserting into an empty header must also set HeaderTail to the last new node.
    EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
    MGRelease(0, &ctx, 0);
  }
}

}  // namespace
