// reply_header_test.cpp - the six lines that open a reply.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/config.h"
#include "vex/msg.h"
#include "vex/net.h"
#include "vex/text.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::TailIsLast;

// Sets the machine's host name, ShowRealHost and RealDomain for one scope.
class HostIdentity {
 public:
  // Saves the current Hostname, RealDomain and ShowRealHost before overwriting them, so the
  // destructor can put the machine identity back when the scope ends.
  HostIdentity(const char *host, int showRealHost, const char *realDomain) : show_(ShowRealHost) {
    Strcpy(host_, Hostname, sizeof host_);
    Strcpy(real_, RealDomain, sizeof real_);
    Strcpy(Hostname, host, sizeof Hostname);
    Strcpy(RealDomain, realDomain, sizeof RealDomain);
    ShowRealHost = showRealHost;
  }
  // Restores the three saved globals, so later cases and tests see the identity they had before
  // this object existed.
  ~HostIdentity() {
    Strcpy(Hostname, host_, sizeof Hostname);
    Strcpy(RealDomain, real_, sizeof RealDomain);
    ShowRealHost = show_;
  }
  // Copying is deleted so that no two objects hold the same saved values and restore them twice.
  HostIdentity(const HostIdentity &) = delete;
  HostIdentity &operator=(const HostIdentity &) = delete;

 private:
  char host_[kHostnameSize];
  char real_[kRealDomainSize];
  int show_;
};

// Each case sets a different ShowRealHost and RealDomain, then checks the six lines in order and
// the host used in Message-Id.
TEST(MGCreateHeader, SixLinesInOrder) {
  struct Case {
    const char *label;
    int show_real_host;
    const char *real_domain;
    const char *from;
    const char *to;
    const char *want_from;
    const char *want_to;
    const char *want_id_host;
  };
  const Case cases[] = {
      {"the list manager's reply", 2, "", "lists@example.org", "fred@example.net",
       "From: \"List Manager\" <lists@example.org>", "To: \"fred@example.net\" <fred@example.net>",
       "mail.example.org"},
      {"the real host name asked for", 1, "real.example", "lists@example.org", "fred@example.net",
       "From: \"List Manager\" <lists@example.org>", "To: \"fred@example.net\" <fred@example.net>",
       "mail.real.example"},
      {"a domain the host name already ends with", 2, "", "lists@Mail.Example.Org", "fred", "From: \"List Manager\" <lists@Mail.Example.Org>",
       "To: fred <fred@to.example>", "mail.example.org"},
      {"no originator: the host name itself", 0, "", "", "", "From: PostMaster <null@>", "To: PostMaster <null@>",
       "mail.example.org"},
  };
  const std::regex date(
      "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}( [+-][0-9]{4}| GMT)?");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // For show_real_host 1 the machine name is the bare "mail", and the case expects
    // "mail.real.example": that short name followed by RealDomain. The other cases keep the full
    // "mail.example.org".
    HostIdentity identity(c.show_real_host == 2 || c.show_real_host == 0 ? "mail.example.org" : "mail",
                          c.show_real_host, c.real_domain);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    MGSetIndexField(0, &ctx, 4, "to.example");
    ASSERT_EQ(MGCreateHeader(0, &ctx, "List Manager", c.from, c.to, "Message Processing Results."), kOk);
    const Lines lines = ListLines(ctx.HeaderHead);
    // Six lines means the fresh context's header held nothing before the call.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], c.want_from);
    EXPECT_EQ(lines[1], c.want_to);
    EXPECT_EQ(lines[2], "Subject: Message Processing Results.");
    // The date depends on the clock, so only its form is checked. That form is a day name, day,
    // month, four-digit year and time, with an optional numeric zone or "GMT".
    EXPECT_TRUE(std::regex_match(lines[3], date)) << lines[3];
    // The identifier's local part must be fourteen digits. The dots in the expected host are
    // escaped so they match only a literal dot.
    const std::regex id(std::string("Message-Id: <[0-9]{14}@") + std::regex_replace(c.want_id_host, std::regex("\\."), "\\.") + ">");
    EXPECT_TRUE(std::regex_match(lines[4], id)) << lines[4];
    EXPECT_EQ(lines[5], "X-Mailer: Halvern Messaging Services v19.05.4233");
    // HeaderTail must still point at the last node after six appends, or a later append would link
    // in the wrong place.
    EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
    MGRelease(0, &ctx, 0);
  }
}

// Two calls on one context must append behind the existing line and behind each other.
TEST(MGCreateHeader, AppendsBehindExistingLinesAndIdsDiffer) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  vex::msg::test::SetHeader(&ctx, {"X-First: 1"});
  ASSERT_EQ(MGCreateHeader(0, &ctx, "A", "a@example.org", "b@example.org", nullptr), kOk);
  ASSERT_EQ(MGCreateHeader(0, &ctx, "A", "a@example.org", "b@example.org", "again"), kOk);
  const Lines lines = ListLines(ctx.HeaderHead);
  // 1 existing line + 6 + 6 = 13.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "X-First: 1");
  // A null Subject gives "Subject: " with empty text rather than a failure.
  EXPECT_EQ(lines[3], "Subject: ");
  EXPECT_EQ(lines[9], "Subject: again");
  EXPECT_NE(lines[5], lines[11]);  // every message gets its own identifier
  MGRelease(0, &ctx, 0);
  // The null context is rejected before anything is composed.
  EXPECT_EQ(MGCreateHeader(0, nullptr, "A", "a@b", "c@d", "s"), kInvalidArgument);
}

TEST(MGCreateHeader, LongSubjectIsCutAtTheLineBuffer) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  const std::string subject(20000, 's');
  ASSERT_EQ(MGCreateHeader(0, &ctx, "A", "a@example.org", "b@example.org", subject.c_str()), kOk);
  const Lines lines = ListLines(ctx.HeaderHead);
  ASSERT_EQ(lines.size(), 6u);
  // The 20000-character subject is cut by Snprintf to kMGComposeLine - 1 characters, leaving room
  // for the terminator. The cut line is still stored and the call returns kOk.
  EXPECT_EQ(lines[2].size(), static_cast<size_t>(kMGComposeLine - 1));
  EXPECT_EQ(lines[2].rfind("Subject: sss", 0), 0u);
  MGRelease(0, &ctx, 0);
}

}  // namespace
