// reply_to_test.cpp - composing, replacing, adding and removing "Reply-To:".
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/config.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::SetHeader;
using vex::msg::test::TailIsLast;

// LineLen's destructor writes this value back; it does not save or restore whatever value was set
// before.
constexpr int kDefaultLineLen = 78;

// Sets the MaxLineLen setting for one scope.
class LineLen {
 public:
  // Sets the global MaxLineLen for the scope; the destructor resets it to kDefaultLineLen.
  explicit LineLen(int value) { SetIntValue(SvcGlobalInts, "MaxLineLen", value); }
  ~LineLen() { SetIntValue(SvcGlobalInts, "MaxLineLen", kDefaultLineLen); }
  LineLen(const LineLen &) = delete;
  LineLen &operator=(const LineLen &) = delete;
};

TEST(MGCreateReplyToLine, Forms) {
  struct Case {
    const char *label;
    const char *address;
    const char *from_domain;
    const char *want;
  };
  const Case cases[] = {
      {"address given", "list@example.org", "from.example", "Reply-To: <list@example.org>"},
      {"no address: null at the from-domain", "", "from.example", "Reply-To: <null@from.example>"},
      {"null address reads as empty", nullptr, "from.example", "Reply-To: <null@from.example>"},
      {"neither: no line", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    // Field 3 is set as the from-domain. The cases with no address expect "null@" followed by this
    // value, and with neither set no line is made.
    MGSetIndexField(0, &ctx, 3, c.from_domain);
    // Out starts as "stale" so the last case proves Out is emptied rather than left as it was.
    char out[kMGReplyLine] = "stale";
    EXPECT_EQ(MGCreateReplyToLine(0, &ctx, c.address, out, sizeof out), kOk);
    EXPECT_STREQ(out, c.want);
    // An 8-byte buffer holds 7 characters plus the terminator, e.g. "Reply-T"; the empty result
    // stays empty.
    char small[8];
    EXPECT_EQ(MGCreateReplyToLine(0, &ctx, c.address, small, sizeof small), kOk);
    EXPECT_EQ(std::string(small), std::string(c.want).substr(0, 7));
    MGRelease(0, &ctx, 0);
  }
  // Both Ctx and Out are null here; the check rejects either one alone with kInvalidArgument.
  EXPECT_EQ(MGCreateReplyToLine(0, nullptr, "a", nullptr, 1), kInvalidArgument);
}

TEST(MGInsertReplyToLine, ReplacesAddsOrRemoves) {
  struct Case {
    const char *label;
    Lines header;
    const char *address;
    const char *from_domain;
    int want_code;
    Lines want;
  };
  // A replaced clause loses its continuation lines (" more"), and so does a removed one
  // ("\tmore"). The field name is matched without case. An absent clause is appended at the end,
  // and removing one that is not there returns kMGNothingRemoved with the header unchanged.
  const Case cases[] = {
      {"replaced in place with its continuation", {"From: a", "Reply-To: old", " more", "To: b"}, "new@example",
       "", kOk, {"From: a", "Reply-To: <new@example>", "To: b"}},
      {"field name compared without case", {"reply-to: old", "To: b"}, "new@example", "", kOk,
       {"Reply-To: <new@example>", "To: b"}},
      {"appended when missing", {"From: a"}, "new@example", "", kOk, {"From: a", "Reply-To: <new@example>"}},
      {"from-domain form", {"From: a"}, "", "from.example", kOk, {"From: a", "Reply-To: <null@from.example>"}},
      {"empty line removes the clause", {"From: a", "Reply-To: old", "\tmore", "To: b"}, "", "", kOk,
       {"From: a", "To: b"}},
      {"nothing to remove", {"From: a", "To: b"}, "", "", kMGNothingRemoved, {"From: a", "To: b"}},
      {"nothing to remove from an empty header", {}, nullptr, "", kMGNothingRemoved, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    MGSetIndexField(0, &ctx, 3, c.from_domain);
    SetHeader(&ctx, c.header);
    EXPECT_EQ(MGInsertReplyToLine(0, &ctx, c.address), c.want_code);
    EXPECT_EQ(ListLines(ctx.HeaderHead), c.want);
    // After replacement, append or removal, HeaderTail must still be the last node.
    EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
    MGRelease(0, &ctx, 0);
  }
  EXPECT_EQ(MGInsertReplyToLine(0, nullptr, "a@b"), kInvalidArgument);
}

// The composed line is "Reply-To: <" (11) + the 44-character address + ">" (1) = 56 characters.
// Above the limit of 30 it must be split into at least two pieces.
TEST(MGInsertReplyToLine, FoldedAtMaxLineLen) {
  LineLen limit(30);
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  SetHeader(&ctx, {"From: a", "Reply-To: old", "To: b"});
  const std::string address = "a-rather-long-list-address@lists.example.org";
  ASSERT_EQ(MGInsertReplyToLine(0, &ctx, address.c_str()), kOk);
  const Lines lines = ListLines(ctx.HeaderHead);
  ASSERT_GE(lines.size(), 4u);  // at least two pieces between From and To
  EXPECT_EQ(lines.front(), "From: a");
  EXPECT_EQ(lines.back(), "To: b");
  // The folded pieces stand where the old clause stood; each later piece
  // begins with the one space folding put in front of it.
  std::string joined = lines[1];
  EXPECT_EQ(joined.rfind("Reply-To: <", 0), 0u);
  // Stripping each continuation's single leading space and joining the pieces must give back the
  // unfolded line, so folding adds only those spaces.
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    ASSERT_EQ(lines[i][0], ' ');
    joined += lines[i].substr(1);
  }
  // Every piece, the first included, must stay within the 30-character limit.
  for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_LE(lines[i].size(), 30u) << lines[i];
  EXPECT_EQ(joined, "Reply-To: <" + address + ">");
  EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
  MGRelease(0, &ctx, 0);
}

}  // namespace
