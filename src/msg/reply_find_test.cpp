// reply_find_test.cpp - the sender and reply-address searches.
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::SetHeader;

// Set as index field 1. Every case expecting it shows that this is the fallback each search copies
// when no clause yields an address.
constexpr const char *kEnvelope = "envelope@example.com";

// A context holding Header and the envelope sender, released at the end.
class Incoming {
 public:
  explicit Incoming(const Lines &header) {
    MGInit(0, &ctx_, nullptr, 0);
    MGSetIndexField(0, &ctx_, 1, kEnvelope);
    SetHeader(&ctx_, header);
  }
  ~Incoming() { MGRelease(0, &ctx_, 0); }
  Incoming(const Incoming &) = delete;
  Incoming &operator=(const Incoming &) = delete;
  MGContext *get() { return &ctx_; }

 private:
  MGContext ctx_;
};

// Reply-To ends the search only when use_reply_to is set. Reply blocks any From or Sender after
// it, and From blocks a later Sender. Each clause taken overwrites the result, so of two From
// clauses the later wins, and a later "From: null" empties the result so the envelope sender fills
// in.
TEST(MGFindSender, Precedence) {
  struct Case {
    const char *label;
    Lines header;
    int use_reply_to;
    const char *want;
  };
  // Classify matches the colon too, so "Fromage:" is no From. The clause walk stops at the first
  // empty line, and a user "null" in any case counts as no address.
  const Case cases[] = {
      {"Sender then From: From", {"Sender: s@example.org", "From: f@example.org"}, 0, "f@example.org"},
      {"From then Sender: From", {"From: f@example.org", "Sender: s@example.org"}, 0, "f@example.org"},
      {"Sender alone", {"Sender: s@example.org", "To: t@example.org"}, 0, "s@example.org"},
      {"Reply-To asked for, last", {"From: f@example.org", "Reply-To: r@example.org"}, 1, "r@example.org"},
      {"Reply-To asked for ends the search", {"Reply-To: r@example.org", "Reply: p@example.org"}, 1,
       "r@example.org"},
      {"Reply-To not asked for", {"Reply-To: r@example.org", "From: f@example.org"}, 0, "f@example.org"},
      {"Reply beats a later From", {"Reply: p@example.org", "From: f@example.org"}, 0, "p@example.org"},
      {"Reply beats an earlier From", {"From: f@example.org", "Reply: p@example.org"}, 0, "p@example.org"},
      {"Sender after Reply is ignored", {"Reply: p@example.org", "Sender: s@example.org"}, 0, "p@example.org"},
      {"the later of two From", {"From: f1@example.org", "From: f2@example.org"}, 0, "f2@example.org"},
      {"names compared without case", {"FROM:   <f@example.org>"}, 0, "f@example.org"},
      {"display name and folding", {"From: \"Fred\"", "\t<fred@example.org>"}, 0, "fred@example.org"},
      {"bare user kept", {"From: fred"}, 0, "fred"},
      {"null user: envelope sender", {"From: null"}, 0, kEnvelope},
      {"NULL user: envelope sender", {"From: <NULL>"}, 0, kEnvelope},
      {"empty From: envelope sender", {"From: <>"}, 0, kEnvelope},
      {"a later null overrides", {"From: f@example.org", "From: null"}, 0, kEnvelope},
      {"no answer field", {"To: t@example.org", "Subject: x"}, 0, kEnvelope},
      {"empty header", {}, 1, kEnvelope},
      {"search stops at the empty line", {"Subject: x", "", "From: f@example.org"}, 0, kEnvelope},
      {"Fromage is no From", {"Fromage: f@example.org"}, 0, kEnvelope},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Incoming in(c.header);
    // The "stale" text would remain visible if the call neither cleared Out nor wrote the answer.
    char out[256] = "stale";
    EXPECT_EQ(MGFindSender(0, in.get(), c.use_reply_to, out, sizeof out), kOk);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(MGFindSender, BoundedAndNullArguments) {
  Incoming in({"From: someone@example.org"});
  char small[9];
  EXPECT_EQ(MGFindSender(0, in.get(), 0, small, sizeof small), kOk);
  EXPECT_STREQ(small, "someone@");
  // The envelope sender needs no header at all.
  MGSetIndexField(0, in.get(), 1, "");
  vex::msg::test::SetHeader(in.get(), {});
  EXPECT_EQ(MGFindSender(0, in.get(), 0, small, sizeof small), kOk);
  EXPECT_STREQ(small, "");
  char out[8] = "stale";
  EXPECT_EQ(MGFindSender(0, nullptr, 0, out, sizeof out), kInvalidArgument);
  // Out is cleared before the context is checked, so even a rejected call leaves it empty.
  EXPECT_STREQ(out, "");
  EXPECT_EQ(MGFindSender(0, in.get(), 0, nullptr, 8), kInvalidArgument);
}

// The reply search takes an address only when it has both a user and a domain, so "From: fred"
// gives empty unless fall_back is set. Sender is never classified as an answer here, and a later
// empty From clears an earlier result. With a name asked for, a bare address becomes its own
// display name, and an encoded name is decoded.
TEST(MGFindReplyToEx, Forms) {
  struct Case {
    const char *label;
    Lines header;
    int fall_back;
    int with_name;
    const char *want;
  };
  const Case cases[] = {
      {"From with a name", {"From: Fred Smith <fred@example.org>"}, 0, 1, "\"Fred Smith\" <fred@example.org>"},
      {"From without asking for the name", {"From: Fred Smith <fred@example.org>"}, 0, 0, "fred@example.org"},
      {"surname first", {"From: \"Smith, Fred\" <fred@example.org>"}, 0, 1, "\"Fred Smith\" <fred@example.org>"},
      {"bare address names itself", {"From: fred@example.org"}, 0, 1, "\"fred@example.org\" <fred@example.org>"},
      {"encoded name decoded", {"Reply-To: =?us-ascii?Q?The_List?= <list@example.org>"}, 0, 1,
       "\"The List\" <list@example.org>"},
      {"Reply-To first ends the search", {"Reply-To: r@example.org", "From: f@example.org"}, 0, 0, "r@example.org"},
      {"Reply-To wins after From", {"From: f@example.org", "Reply-To: r@example.org"}, 0, 0, "r@example.org"},
      {"Reply beats a later From", {"Reply: p@example.org", "From: f@example.org"}, 0, 0, "p@example.org"},
      {"Sender never considered", {"Sender: s@example.org"}, 0, 0, ""},
      {"Sender never considered, falling back", {"Sender: s@example.org"}, 1, 0, kEnvelope},
      {"From without a domain", {"From: fred"}, 0, 1, ""},
      {"From without a domain, falling back", {"From: fred"}, 1, 1, kEnvelope},
      {"a later empty clause empties", {"From: f@example.org", "From: <>"}, 0, 0, ""},
      {"search stops at the empty line", {"", "From: f@example.org"}, 1, 0, kEnvelope},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Incoming in(c.header);
    char out[256] = "stale";
    EXPECT_EQ(MGFindReplyToEx(0, in.get(), c.fall_back, c.with_name, nullptr, out, sizeof out), kOk);
    EXPECT_STREQ(out, c.want);
    // MGFindReplyTo is the form that asks for the name with a null charset, so it must match
    // whenever with_name is 1.
    if (c.with_name) {
      char plain[256] = "stale";
      EXPECT_EQ(MGFindReplyTo(0, in.get(), c.fall_back, plain, sizeof plain), kOk);
      EXPECT_STREQ(plain, c.want);
    }
  }
  char out[8] = "stale";
  EXPECT_EQ(MGFindReplyToEx(0, nullptr, 1, 1, nullptr, out, sizeof out), kInvalidArgument);
  EXPECT_STREQ(out, "");
}

// A request as it arrives: folded clauses, a body line that looks like a field.
TEST(ReplySearches, OnAReadHeader) {
  // The header comes from a fixture file read by MGReadHeader. Its From and Reply-To give
  // different answers, so use_reply_to decides which one the sender search returns.
  vex::msg::test::ScratchDir dir;
  const std::string path = dir / "request.eml";
  vex::msg::test::WriteBytes(path, vex::msg::test::Fixture("reply_request.eml"));
  vex::msg::test::Message request(path);
  MGSetIndexField(0, request.get(), 1, kEnvelope);
  ASSERT_EQ(MGReadHeader(0, request.get(), nullptr), kOk);
  struct Case {
    const char *label;
    int use_reply_to;
    const char *want;
  };
  const Case senders[] = {{"without Reply-To", 0, "john.smith@example.net"},
                          {"with Reply-To", 1, "list@lists.example.net"}};
  for (const Case &c : senders) {
    SCOPED_TRACE(c.label);
    char out[256];
    EXPECT_EQ(MGFindSender(0, request.get(), c.use_reply_to, out, sizeof out), kOk);
    EXPECT_STREQ(out, c.want);
  }
  char out[256];
  // The display name comes out decoded even though no charset is given.
  EXPECT_EQ(MGFindReplyTo(0, request.get(), 1, out, sizeof out), kOk);
  EXPECT_STREQ(out, "\"The List\" <list@lists.example.net>");
}

}  // namespace
