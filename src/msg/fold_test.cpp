// fold_test.cpp - folding a clause at a line length into a list.
#include <gtest/gtest.h>

#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::MakeList;
using vex::msg::test::TailIsLast;

// Every case goes through MGAddSectionClause with append set to 1 onto an empty list. Pieces after
// the first start with one space. A pass checks three things: the pieces, in order, equal want;
// the tail still marks the last node; the list is freed, so no case sees another's nodes.
TEST(MGAddSectionClause, Folding) {
  struct Case {
    const char *label;
    std::string line;
    int max_len;
    Lines want;
  };
  const Case cases[] = {
      {"short line as it stands", "Subject: hello", 78, {"Subject: hello"}},
      {"exactly the limit", "Subject: 12345", 14, {"Subject: 12345"}},
      {"To: breaks after the second comma", "To: aaa@x.com, bbb@y.com, ccc@z.com", 30,
       {"To: aaa@x.com, bbb@y.com,", " ccc@z.com"}},
      {"Cc: breaks after the comma nearest the limit", "Cc: a1@x, b2@y, c3@z, d4@w", 12, {"Cc: a1@x,", " b2@y, c3@z,", " d4@w"}},
      {"white space break in other fields", "Subject: one two three four", 16, {"Subject: one two", " three four"}},
      {"no break point: pieces of the limit minus one", "X-Id:" + std::string(30, 'a'), 10,
       {"X-Id:aaaa", " aaaaaaaa", " aaaaaaaa", " aaaaaaaa", " aa"}},
      {"space right after the colon is no break", "Subject: " + std::string(20, 'b'), 10,
       {"Subject: ", " bbbbbbbb", " bbbbbbbb", " bbbb"}},
      {"To: without a comma falls back to white space", "To: a@b.c other words here", 15,
       {"To: a@b.c other", " words here"}},
      {"To: without any break point is cut", "To: someone@example.com other", 20,
       {"To: someone@example", " .com other"}},
      {"no colon at all", "aaaa bbbb cccc", 6, {"aaaa", " bbbb", " cccc"}},
      {"limit below 1: one piece", "Subject: " + std::string(100, 'c'), 0, {"Subject: " + std::string(100, 'c')}},
      {"limit 1 comes to an end", "A:bcd", 1, {"A", " :", " b", " cd"}},
      {"limit 2 comes to an end", "A:bcd", 2, {"A", " :", " b", " cd"}},
      {"blank pieces are dropped", "Subject: a      ", 10, {"Subject: a"}},
      {"empty line adds nothing", "", 10, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    TextString *head = nullptr;
    TextString *tail = nullptr;
    // The fourth argument, 1, appends; AppendOrPrepend covers 0.
    EXPECT_EQ(MGAddSectionClause(0, c.line.c_str(), c.max_len, 1, &head, &tail), kOk);
    EXPECT_EQ(ListLines(head), c.want);
    EXPECT_TRUE(TailIsLast(head, tail));
    FreeTextStrings(&head, &tail);
  }
}

// The same clause, "Received: from x by y" at limit 17, folds to "Received: from x" (16
// characters) and " by y". With 1 both pieces go behind the existing nodes; with 0 both go in
// front, in their own order, and prepending to an empty list must also set the tail.
TEST(MGAddSectionClause, AppendOrPrepend) {
  struct Case {
    const char *label;
    Lines list;
    int append;
    Lines want;
  };
  const Case cases[] = {
      {"append", {"From: a"}, 1, {"From: a", "Received: from x", " by y"}},
      {"prepend", {"From: a", "To: b"}, 0, {"Received: from x", " by y", "From: a", "To: b"}},
      {"prepend to an empty list", {}, 0, {"Received: from x", " by y"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    TextString *head = nullptr;
    TextString *tail = nullptr;
    MakeList(c.list, &head, &tail);
    EXPECT_EQ(MGAddSectionClause(0, "Received: from x by y", 17, c.append, &head, &tail), kOk);
    EXPECT_EQ(ListLines(head), c.want);
    EXPECT_TRUE(TailIsLast(head, tail));
    FreeTextStrings(&head, &tail);
  }
  TextString *head = nullptr;
  TextString *tail = nullptr;
  MakeList({"From: a"}, &head, &tail);
  // The list has one node, so it is both the head and the tail that must survive unchanged.
  TextString *old_head = head;
  // Nothing produced: the list stays as it was.
  EXPECT_EQ(MGAddSectionClause(0, "   ", 10, 0, &head, &tail), kOk);
  EXPECT_EQ(head, old_head);
  EXPECT_EQ(tail, old_head);
  // A null clause is refused outright rather than treated as empty.
  EXPECT_EQ(MGAddSectionClause(0, nullptr, 10, 0, &head, &tail), kInvalidArgument);
  FreeTextStrings(&head, &tail);
}

// A line three times kHeaderWork long must not be truncated or refused. At limit 0 it becomes a
// single node equal to the line. Folded at 5000 it is appended as pieces of at most 5000
// characters each.
TEST(MGAddHeaderClause, LongLinesAreNotLimitedByAWorkBuffer) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  const std::string line = "X-Long: " + std::string(3 * kHeaderWork, 'z');
  EXPECT_EQ(MGAddHeaderClause(0, &ctx, line.c_str(), 0, 1), kOk);
  EXPECT_EQ(ListLines(ctx.HeaderHead), (Lines{line}));
  EXPECT_EQ(MGAddHeaderClause(0, &ctx, line.c_str(), 5000, 1), kOk);
  std::string joined;
  // The walk starts after the first node, which holds the unfolded copy from the call above.
  for (const TextString *node = ctx.HeaderHead->next; node != nullptr; node = node->next) {
    EXPECT_LE(std::string(node->text).size(), 5000u);
    joined += node->text;
  }
  // Joined pieces come out longer than the line because each continuation piece brings its leading
  // space.
  EXPECT_GT(joined.size(), line.size());
  MGRelease(0, &ctx, 0);
}

}  // namespace
