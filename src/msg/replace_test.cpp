// replace_test.cpp - replacing a clause in place, or adding it.
#include <gtest/gtest.h>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::MakeList;
using vex::msg::test::TailIsLast;

// Every case folds at a maximum of 30. The 43-character Reply-To line therefore comes out as
// "Reply-To: <new@example> and" (27) plus " then some words", both when replaced and when
// appended.
TEST(MGReplaceSectionClause, InPlaceOrAppended) {
  struct Case {
    const char *label;
    Lines list;
    const char *line;
    int by_name;
    int compare_length;
    int replace;
    Lines want;
  };
  // With by_name 0 and compare_length 2, only "X-" is compared, so the first clause,
  // "X-ListManager: 1", is the one replaced. Without a colon, the whole of "marker" (6 characters)
  // is compared without case. Replace 0 only matters when a clause is found, since a missing
  // clause is appended either way.
  const Case cases[] = {
      {"clause with continuations, in the middle", {"From: a", "Reply-To: old", " more", "\tand more", "To: b"},
       "Reply-To: <new@example> and then some words", 1, 0, 1, {"From: a", "Reply-To: <new@example> and", " then some words", "To: b"}},
      {"at the head", {"reply-to: old", "To: b"}, "Reply-To: x", 1, 0, 1, {"Reply-To: x", "To: b"}},
      {"at the tail", {"From: a", "Reply-To: old", " more"}, "Reply-To: x", 1, 0, 1, {"From: a", "Reply-To: x"}},
      {"missing: appended, folded", {"From: a"}, "Reply-To: <new@example> and then some words", 1, 0, 1,
       {"From: a", "Reply-To: <new@example> and", " then some words"}},
      {"found, replace not asked", {"Reply-To: old"}, "Reply-To: x", 1, 0, 0, {"Reply-To: old"}},
      {"missing, replace not asked: appended", {"From: a"}, "Reply-To: x", 1, 0, 0, {"From: a", "Reply-To: x"}},
      {"compare length instead of the name", {"X-ListManager: 1", "X-Mailer: m"}, "X-Mailer: new", 0, 2, 1,
       {"X-Mailer: new", "X-Mailer: m"}},
      {"only the first match", {"Received: 1", "Received: 2"}, "Received: 3", 1, 0, 1, {"Received: 3", "Received: 2"}},
      {"line without colon compares whole", {"Marker", "Other"}, "marker", 1, 0, 1, {"marker", "Other"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    TextString *head = nullptr;
    TextString *tail = nullptr;
    MakeList(c.list, &head, &tail);
    // The cursor argument is null here, so the loop that looks for a reader on the old clause
    // never runs.
    EXPECT_EQ(MGReplaceSectionClause(0, c.line, c.by_name, c.compare_length, 30, c.replace, &head, &tail, nullptr),
              kOk);
    EXPECT_EQ(ListLines(head), c.want);
    // The tail check matters most for a middle replacement. The code cuts the list at the
    // predecessor, appends the new clause there, splices the rest back and then restores the old
    // tail.
    EXPECT_TRUE(TailIsLast(head, tail));
    FreeTextStrings(&head, &tail);
  }
}

// Three reads put the cursor on " more", a continuation of the old clause. After the replacement
// it rests on the last node of the new clause, here the single line "Reply-To: new", so the next
// read gives "To: b".
TEST(MGReplaceInHeaderEx, CursorOnTheOldClauseMovesToTheNewOne) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  vex::msg::test::SetHeader(&ctx, {"From: a", "Reply-To: old", " more", "To: b"});
  char *line = nullptr;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(MGGetNextLine(0, &ctx, &line), kOk);
  EXPECT_STREQ(line, " more");
  EXPECT_EQ(MGReplaceInHeaderEx(0, &ctx, "Reply-To: new", 1, 0, 78, 1), kOk);
  EXPECT_STREQ(ctx.LineCursor->text, "Reply-To: new");
  ASSERT_EQ(MGGetNextLine(0, &ctx, &line), kOk);
  EXPECT_STREQ(line, "To: b");
  // The configured folding limit (78 unless set) keeps a short line whole.
  EXPECT_EQ(MGReplaceInHeader(0, &ctx, "To: c", 1, 0, 1), kOk);
  EXPECT_EQ(ListLines(ctx.HeaderHead), (Lines{"From: a", "Reply-To: new", "To: c"}));
  EXPECT_TRUE(TailIsLast(ctx.HeaderHead, ctx.HeaderTail));
  // A null context is rejected by MGReplaceInHeaderEx's own check.
  EXPECT_EQ(MGReplaceInHeader(0, nullptr, "To: c", 1, 0, 1), kInvalidArgument);
  MGRelease(0, &ctx, 0);
}

}  // namespace
