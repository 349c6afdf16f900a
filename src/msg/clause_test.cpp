// clause_test.cpp - unfolding clauses and finding them by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Lines;
using vex::msg::test::MakeList;

// Each case builds the given lines into a fresh context and searches from HeaderHead; Out starts
// as "unchanged" so a miss also proves nothing was written.
TEST(MGFindClause, NamesAndValues) {
  struct Case {
    const char *label;
    Lines header;
    const char *name;
    int want_found;
    std::string want;  // "unchanged" when nothing is written
  };
  // For "From:  x" the name ends in a colon, so the value starts at "  x" and dropping one space
  // leaves " x"; for an empty name "no colon" has no colon and is passed over, then " b" loses its
  // space; for "Fr om:" CannotMatch stops at the end of "Fr" without refusing, and the unfolded
  // "Fr om: x" matches.
  const Case cases[] = {
      {"folded To: joined, white space kept", {"To: a@x,", "\tb@y,", "  c@z", "Cc: d"}, "To:", 1, "a@x,\tb@y,  c@z"},
      {"no space after the colon", {"From:x"}, "From:", 1, "x"},
      {"only one white-space character dropped", {"From:  x"}, "From:", 1, " x"},
      {"case ignored", {"FROM: x"}, "from:", 1, "x"},
      {"'Fromage:' is not 'From:'", {"Fromage: y"}, "From:", 0, "unchanged"},
      {"'Fromage:' is not 'From'", {"Fromage: y"}, "From", 0, "unchanged"},
      {"name without colon", {"From: x"}, "From", 1, "x"},
      {"name without colon, spaces and colons", {"From \t::y"}, "From", 1, "y"},
      {"name without colon, no colon follows", {"From x"}, "From", 0, "unchanged"},
      {"name with trailing space", {"From: x"}, "From: ", 1, "x"},
      {"empty Subject: counts as found", {"Subject:"}, "Subject:", 1, ""},
      {"Subject: with one space", {"Subject: "}, "Subject:", 1, ""},
      {"empty name takes the first clause with a colon", {"no colon", "A: b"}, "", 1, "b"},
      {"stops at the empty line", {"Subject: a", "", "From: body"}, "From:", 0, "unchanged"},
      {"first of two", {"Received: one", "Received: two"}, "Received:", 1, "one"},
      {"continuation does not start a clause", {"Subject: a", " From: b"}, "From:", 0, "unchanged"},
      {"name longer than the first line", {"Fr", " om: x"}, "Fr om:", 1, "x"},
      {"empty list", {}, "From:", 0, "unchanged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    vex::msg::test::SetHeader(&ctx, c.header);
    char out[128] = "unchanged";
    EXPECT_EQ(MGFindClause(0, &ctx, c.name, out, sizeof(out)), c.want_found);
    EXPECT_EQ(std::string(out), c.want);
    // MGFindClause searches from a local copy of HeaderHead without updating it, so the cursor
    // keeps the null MGInit gave it.
    EXPECT_EQ(ctx.LineCursor, nullptr);
    MGRelease(0, &ctx, 0);
  }
}

// Out gets eight '#' guard bytes past out_size, and want_next counts nodes from the head to the
// node MGGetHeaderClause returns.
TEST(MGGetHeaderClause, UnfoldsAndCutsAtTheBuffer) {
  struct Case {
    const char *label;
    Lines list;
    int out_size;
    std::string want;
    size_t want_next;  // index of the returned node; the list size for null
  };
  // With out_size 8 there is room for 7 characters: "A: 1" takes 4, " 234" is cut to " 23", " 5"
  // is walked past unread, and "B: 6" at index 3 comes back; with out_size 7, "A: 1 2" fills the 6
  // characters exactly and is no overflow.
  const Case cases[] = {
      {"single line", {"A: 1", "B: 2"}, 64, "A: 1", 1},
      {"continuations joined", {"A: 1", " 2", "\t3", "B: 4"}, 64, "A: 1 2\t3", 3},
      {"continuations to the end", {"A: 1", " 2"}, 64, "A: 1 2", 2},
      {"cut inside a continuation, rest passed over", {"A: 1", " 234", " 5", "B: 6"}, 8, "A: 1 23", 3},
      {"cut inside the first line", {"Abcdefgh", " x", "B"}, 4, "Abc", 2},
      {"exact fit", {"A: 1", " 2"}, 7, "A: 1 2", 2},
      {"empty line is no continuation", {"A: 1", "", " 2"}, 64, "A: 1", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    TextString *head = nullptr;
    TextString *tail = nullptr;
    MakeList(c.list, &head, &tail);
    std::string out(static_cast<size_t>(c.out_size) + 8, '#');
    TextString *next = MGGetHeaderClause(0, head, out.data(), c.out_size);
    EXPECT_EQ(std::string(out.c_str()), c.want);
    EXPECT_EQ(out.substr(static_cast<size_t>(c.out_size)), std::string(8, '#'));  // nothing past the buffer
    TextString *want_next = head;
    for (size_t i = 0; i < c.want_next; ++i) want_next = want_next->next;
    EXPECT_EQ(next, want_next);
    FreeTextStrings(&head, &tail);
  }
  char out[4] = "xyz";
  EXPECT_EQ(MGGetHeaderClause(0, nullptr, out, sizeof(out)), nullptr);
  EXPECT_STREQ(out, "");
}

TEST(MGFindClauseFromPosition, PositionAfterTheSearch) {
  TextString *head = nullptr;
  TextString *tail = nullptr;
  MakeList({"Received: 1", " more", "Subject: s", "Received: 2", "", "Received: body"}, &head, &tail);
  TextString *subject = head->next->next;
  TextString *second = subject->next;
  TextString *empty = second->next;
  char out[32];
  TextString *position = head;
  EXPECT_EQ(MGFindClauseFromPosition(0, "Received:", &position, 1, out, sizeof(out)), 1);
  EXPECT_STREQ(out, "1 more");
  EXPECT_EQ(position, subject);
  // From Subject, CannotMatch sees 'S' against 'R' and skips straight to the second Received
  // clause, after which the position is the empty line.
  EXPECT_EQ(MGFindClauseFromPosition(0, "Received:", &position, 1, out, sizeof(out)), 1);
  EXPECT_STREQ(out, "2");
  EXPECT_EQ(position, empty);
  // A search that meets the empty line at once finds nothing and ends at the null.
  EXPECT_EQ(MGFindClauseFromPosition(0, "Received:", &position, 1, out, sizeof(out)), 0);
  EXPECT_EQ(position, nullptr);
  position = head;
  // A miss walks every header clause and leaves the position at the empty line, where the last
  // skip set it.
  EXPECT_EQ(MGFindClauseFromPosition(0, "Missing:", &position, 1, out, sizeof(out)), 0);
  EXPECT_EQ(position, empty);
  position = second;
  EXPECT_EQ(MGFindClauseFromPosition(0, "Received:", &position, 0, out, sizeof(out)), 1);
  EXPECT_EQ(position, second);
  EXPECT_EQ(MGFindClauseFromPosition(0, "Received:", nullptr, 1, out, sizeof(out)), 0);
  // A clause longer than the 1024-byte work buffer is cut.
  FreeTextStrings(&head, &tail);
  // The unfolded clause is cut to the work buffer's size less the terminator, and Out then loses
  // the four characters of "To: ", however large Out is.
  MakeList({"To: " + std::string(2000, 'a')}, &head, &tail);
  std::string big(4096, '\0');
  position = head;
  EXPECT_EQ(MGFindClauseFromPosition(0, "To:", &position, 0, big.data(), static_cast<int>(big.size())), 1);
  EXPECT_EQ(std::strlen(big.c_str()), size_t{kMGClauseWork - 1 - 4});
  // A 16-byte work buffer keeps 15 characters: "To: " and 11 of the a's.
  char work[16];
  EXPECT_EQ(MGFindClauseFromPositionEx(0, "To:", &position, 0, work, sizeof(work), big.data(),
                                       static_cast<int>(big.size())),
            1);
  EXPECT_EQ(std::string(big.c_str()), std::string(11, 'a'));
  FreeTextStrings(&head, &tail);
}

// Nodes are Received, Subject, Received folded with " two", To; each call starts at the cursor and
// leaves it on the node after the clause found.
TEST(MGFindNextClause, WalksWithTheCursor) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  vex::msg::test::SetHeader(&ctx, {"Received: 1", "Subject: s", "Received: 2", " two", "To: t"});
  char out[32];
  EXPECT_EQ(MGFindNextClause(0, &ctx, "Received:", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "1");
  EXPECT_EQ(ctx.LineCursor, ctx.HeaderHead->next);
  EXPECT_EQ(MGFindNextClause(0, &ctx, "Received:", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "2 two");
  EXPECT_EQ(ctx.LineCursor, ctx.HeaderTail);
  // The To clause does not match and nothing follows it, so the search ends at null and the cursor
  // becomes the end-of-header mark; a further call then returns 0 at once.
  EXPECT_EQ(MGFindNextClause(0, &ctx, "Received:", out, sizeof(out)), 0);
  EXPECT_EQ(ctx.LineCursor, MG_END_OF_HEADER);
  EXPECT_EQ(MGFindNextClause(0, &ctx, "Received:", out, sizeof(out)), 0);
  EXPECT_EQ(ctx.LineCursor, MG_END_OF_HEADER);
  MGRelease(0, &ctx, 0);
}

// The last line matches, so the second find already sets the end-of-header mark and the third call
// ends the loop; the cap of 10 only bounds the test if the cursor went back to null and the search
// restarted at the head.
TEST(MGFindNextClause, ALoopEndsWhenTheLastLineMatches) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  vex::msg::test::SetHeader(&ctx, {"Subject: s", "Received: 1", "Received: 2"});
  char out[32];
  int found = 0;
  while (MGFindNextClause(0, &ctx, "Received:", out, sizeof(out)) == 1 && found < 10) ++found;
  EXPECT_EQ(found, 2);
  EXPECT_EQ(ctx.LineCursor, MG_END_OF_HEADER);
  MGRelease(0, &ctx, 0);
}

}  // namespace
