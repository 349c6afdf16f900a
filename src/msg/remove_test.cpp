// remove_test.cpp - removing clauses by name and read-receipt requests.
#include <gtest/gtest.h>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::SetHeader;
using vex::msg::test::TailIsLast;

// The cases show that the name is matched as a case-insensitive prefix of a clause's first line.
// Only the first matching clause goes, and the folded lines after it (" b", "\tb") go with it,
// whether the clause is at the head, in the middle or at the tail.
TEST(MGRemoveClause, FirstMatchWithContinuations) {
  struct Case {
    const char *label;
    Lines header;
    const char *name;
    int want_result;
    Lines want;
  };
  // "X-" removes "X-Mailer: m" because only the name's own length is compared, so a short name can
  // take out any field that begins with it.
  const Case cases[] = {
      {"head", {"Reply-To: a", " b", "From: c"}, "reply-to:", kOk, {"From: c"}},
      {"middle", {"From: c", "Reply-To: a", "\tb", "To: d"}, "Reply-To:", kOk, {"From: c", "To: d"}},
      {"tail", {"From: c", "Reply-To: a", " b"}, "Reply-To:", kOk, {"From: c"}},
      {"only the first", {"Received: 1", "Received: 2"}, "Received:", kOk, {"Received: 2"}},
      {"the only clause", {"Reply-To: a"}, "Reply-To:", kOk, {}},
      {"prefix over the name's length", {"X-Mailer: m", "To: t"}, "X-", kOk, {"To: t"}},
      {"none", {"From: c"}, "Reply-To:", kMGNothingRemoved, {"From: c"}},
      {"empty list", {}, "Reply-To:", kMGNothingRemoved, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    SetHeader(&ctx, c.header);
    EXPECT_EQ(MGRemoveClause(0, &ctx, c.name), c.want_result);
    EXPECT_EQ(ListLines(ctx.HeaderHead), c.want);
    // UnlinkRun resets the tail to the node before the removed run when that run reached the end.
    // In "tail" the tail becomes "From: c", and in "the only clause" it becomes null.
    EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
    MGRelease(0, &ctx, 0);
  }
}

// MGRemoveReceipts does not stop at its first hit. After each removed run it resumes at the node
// that follows, so all four fields, in any case and folded or not, must vanish.
TEST(MGRemoveReceipts, EveryRequestGoes) {
  struct Case {
    const char *label;
    Lines header;
    Lines want;
  };
  // "last clause X-pmrc:" takes the branch where the run ends the list, and the tail moves back to
  // "To: b".
  const Case cases[] = {
      {"last clause X-pmrc:", {"From: a", "To: b", "X-pmrc: 1"}, {"From: a", "To: b"}},
      {"all four, folded, anywhere",
       {"Return-Receipt-To: a", " b", "From: a", "x-confirm-reading-to: c", "X-PMRQC: 1", "To: b", "X-pmrc: 1",
        "\tmore"},
       {"From: a", "To: b"}},
      {"nothing else", {"X-pmrc: 1"}, {}},
      {"none", {"From: a"}, {"From: a"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    SetHeader(&ctx, c.header);
    EXPECT_EQ(MGRemoveReceipts(0, &ctx), kOk);
    EXPECT_EQ(ListLines(ctx.HeaderHead), c.want);
    EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
    MGRelease(0, &ctx, 0);
  }
}

// Three reads leave the cursor on the continuation " c". Removing its clause moves the cursor to
// the node before the run, "From: a", so the next read yields "To: d".
TEST(MGRemoveClause, ReaderOnARemovedLineGoesOnAfterIt) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  SetHeader(&ctx, {"From: a", "Reply-To: b", " c", "To: d"});
  char *line = nullptr;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(MGGetNextLine(0, &ctx, &line), kOk);
  EXPECT_STREQ(line, " c");
  EXPECT_EQ(MGRemoveClause(0, &ctx, "Reply-To:"), kOk);
  EXPECT_EQ(ctx.LineCursor, ctx.HeaderHead);
  ASSERT_EQ(MGGetNextLine(0, &ctx, &line), kOk);
  EXPECT_STREQ(line, "To: d");
  MGRelease(0, &ctx, 0);
}

}  // namespace
