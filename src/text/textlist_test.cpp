// textlist_test.cpp - text-string lists: order, head and tail, replacement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vex/codes.h"
#include "vex/text.h"

namespace {

using Strings = std::vector<std::string>;

// A caller's list, freed at the end of the test.
struct List {
  TextString* head = nullptr;
  TextString* tail = nullptr;
  ~List() { FreeTextStrings(&head, &tail); }

  // The texts in order; also checks that tail is the last node.
  Strings texts() const {
    Strings out;
    const TextString* last = nullptr;
    for (const TextString* n = head; n; n = n->next) {
      out.push_back(n->text);
      last = n;
    }
    EXPECT_EQ(tail, last);
    return out;
  }
  TextString* at(int i) const {
    TextString* n = head;
    while (i-- > 0) n = n->next;
    return n;
  }
};

TEST(AddTextStringEx, AppendsAtTailAndPrependsAtHead) {
  struct Case {
    std::vector<std::pair<const char*, int>> adds;  // text, append
    Strings want;
  } cases[] = {
      {{{"a", 1}, {"b", 1}, {"c", 1}}, {"a", "b", "c"}},
      {{{"a", 0}}, {"a"}},
      {{{"a", 0}, {"b", 0}}, {"b", "a"}},
      {{{"a", 1}, {"b", 0}, {"c", 1}}, {"b", "a", "c"}},
      {{{"", 1}}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.size());
    List l;
    for (auto [text, append] : c.adds) ASSERT_EQ(AddTextStringEx(&l.head, &l.tail, text, append), kOk);
    EXPECT_EQ(l.texts(), c.want);
  }
}

TEST(AddTextString, CopiesTheText) {
  List l;
  char text[] = "abc";
  ASSERT_EQ(AddTextString(&l.head, &l.tail, text), kOk);
  text[0] = 'x';
  EXPECT_EQ(l.texts(), Strings{"abc"});
  EXPECT_EQ(AddTextString(&l.head, &l.tail, nullptr), kInvalidArgument);
  EXPECT_EQ(AddTextString(&l.head, nullptr, "x"), kInvalidArgument);
  EXPECT_EQ(l.texts(), Strings{"abc"});
}

TEST(AddTextStringLine, FormatsAndCutsAtTheScratchLine) {
  List l;
  ASSERT_EQ(AddTextStringLine(&l.head, &l.tail, "%s: %d", "Count", 3), kOk);
  std::string huge(12000, 'q');
  ASSERT_EQ(AddTextStringLine(&l.head, &l.tail, "%s", huge.c_str()), kOk);
  EXPECT_EQ(l.texts(), (Strings{"Count: 3", std::string(kFormatLine - 1, 'q')}));
}

TEST(AddSortedTextString, InsertsWhereTheCallerChose) {
  struct Case {
    int previous;  // index of previous in "a","c" or -1 for none
    int next;      // index of next or -1 for none
    Strings want;
  } cases[] = {
      {-1, 0, {"b", "a", "c"}},
      {0, 1, {"a", "b", "c"}},
      {1, -1, {"a", "c", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous);
    List l;
    AddTextString(&l.head, &l.tail, "a");
    AddTextString(&l.head, &l.tail, "c");
    TextString* previous = c.previous < 0 ? nullptr : l.at(c.previous);
    TextString* next = c.next < 0 ? nullptr : l.at(c.next);
    ASSERT_EQ(AddSortedTextString(&l.head, &l.tail, previous, next, "b"), kOk);
    EXPECT_EQ(l.texts(), c.want);
  }
  List empty;
  ASSERT_EQ(AddSortedTextString(&empty.head, &empty.tail, nullptr, nullptr, "x"), kOk);
  EXPECT_EQ(empty.texts(), Strings{"x"});
}

TEST(AddAddress, SkipsAddressesAlreadyListedInAnyCase) {
  List l;
  const char* adds[] = {"Joe@Example.COM", "ann@example.com", "joe@example.com", "JOE@EXAMPLE.COM", "joe@example.co"};
  for (const char* a : adds) EXPECT_EQ(AddAddress(&l.head, &l.tail, a), kOk);
  EXPECT_EQ(l.texts(), (Strings{"Joe@Example.COM", "ann@example.com", "joe@example.co"}));
}

TEST(CopyTextStrings, ReplacesTheDestinationWithACopy) {
  List source;
  for (const char* t : {"one", "two", "three"}) AddTextString(&source.head, &source.tail, t);
  List dest;
  AddTextString(&dest.head, &dest.tail, "old");
  ASSERT_EQ(CopyTextStrings(source.head, &dest.head, &dest.tail), kOk);
  EXPECT_EQ(dest.texts(), (Strings{"one", "two", "three"}));
  EXPECT_NE(dest.head, source.head);
  // A list copied onto itself stays as it was.
  ASSERT_EQ(CopyTextStrings(dest.head, &dest.head, &dest.tail), kOk);
  EXPECT_EQ(dest.texts(), (Strings{"one", "two", "three"}));
  // An empty source empties the destination.
  ASSERT_EQ(CopyTextStrings(nullptr, &dest.head, &dest.tail), kOk);
  EXPECT_EQ(dest.texts(), Strings{});
}

TEST(TextStringReplace, InPlaceWhenNotLongerOutOfLineWhenLonger) {
  List l;
  AddTextString(&l.head, &l.tail, "medium");
  TextString* node = l.head;
  char* own = node->text;
  struct Case {
    const char* text;
    bool in_own_storage;
  } cases[] = {
      {"medium", true},
      {"short", true},
      // Longer than the current text, though the node's storage would hold
      // it: moved out of line.
      {"shorts", false},
      {"a much longer text", false},  // frees the previous copy
      {"tiny", false},                // copied over the out-of-line text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(TextStringReplace(node, c.text), kOk);
    EXPECT_STREQ(node->text, c.text);
    EXPECT_EQ(node->text == own, c.in_own_storage);
  }
  // A part of the node's own text may be the new text.
  ASSERT_EQ(TextStringReplace(node, node->text + 2), kOk);
  EXPECT_STREQ(node->text, "ny");
  EXPECT_EQ(TextStringReplace(node, nullptr), kInvalidArgument);
  EXPECT_EQ(TextStringReplace(nullptr, "x"), kInvalidArgument);
}

TEST(FreeTextStrings, EmptiesHeadAndTailWhenGiven) {
  TextString* head = nullptr;
  TextString* tail = nullptr;
  AddTextString(&head, &tail, "a");
  AddTextString(&head, &tail, "b");
  TextStringReplace(head, "a longer text than before");
  FreeTextStrings(&head, nullptr);
  EXPECT_EQ(head, nullptr);
  EXPECT_NE(tail, nullptr);  // left to the caller when not given
  tail = nullptr;
  FreeTextStrings(&head, &tail);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
}

}  // namespace
