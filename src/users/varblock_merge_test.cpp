// varblock_merge_test.cpp - merging blocks and comma lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "users/varblock_test_support.h"
#include "vex/users.h"

namespace {

using vex::users::test::entries_of;
using vex::users::test::make_block;

// Tests of MergeVariables and MergeAliases on blocks built by make_block and read back with
// entries_of. Each old entry is written first. It may take one new entry that is not yet taken:
// either the same text or, for Aliases and Password, any new entry of that variable. The untaken
// new entries then follow in their order. MergeAliases is checked for repeats in other case, empty
// items, small sizes and the second NUL. Bytes past the size must stay untouched.
TEST(MergeVariables, OldEntriesFirstThenTheNewOnesNotTaken) {
  struct Case {
    const char *label;
    std::vector<std::string> new_block;
    std::vector<std::string> old_block;
    std::vector<std::string> expected;
  };
  // In one new entry taken once, the first old A=1 takes the only new A=1, so the second old finds
  // nothing left. In new duplicates, the single old A=1 stops at its first match, so the second
  // new A=1 is appended. The kept prefix Password= includes its =, so PasswordChangeDate is
  // compared as whole text.
  const Case cases[] = {
      {"empty old gives new", {"A=1"}, {}, {"A=1"}},
      {"empty new gives old", {}, {"A=1"}, {"A=1"}},
      {"both empty", {}, {}, {}},
      {"old password wins", {"Password=new"}, {"Password=old"}, {"Password=old"}},
      {"old aliases win, ignoring case", {"ALIASES=b"}, {"aliases=a"}, {"aliases=a"}},
      {"identical entries appear once", {"A=1", "B=2"}, {"B=2", "A=1"}, {"B=2", "A=1"}},
      {"changed value is present twice, old first", {"A=2"}, {"A=1"}, {"A=1", "A=2"}},
      {"new entries keep their order", {"C=3", "A=1", "D=4"}, {"A=1"}, {"A=1", "C=3", "D=4"}},
      {"one new entry taken once", {"A=1"}, {"A=1", "A=1"}, {"A=1", "A=1"}},
      {"new duplicates each taken by one old", {"A=1", "A=1"}, {"A=1"}, {"A=1", "A=1"}},
      {"a second old password takes nothing more", {"Password=n"}, {"Password=a", "Password=b"},
       {"Password=a", "Password=b"}},
      {"a longer name is not the password", {"PasswordChangeDate=2"}, {"Password=a"},
       {"Password=a", "PasswordChangeDate=2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string new_block = make_block(c.new_block);
    const std::string old_block = make_block(c.old_block);
    std::vector<char> out(kVarBlockSize, 'z');
    const int length = MergeVariables(out.data(), new_block.c_str(), old_block.c_str());
    EXPECT_EQ(entries_of(out.data(), out.size()), c.expected);
    // The length counts each entry with its NUL but not the closing empty entry, so A=1 gives 4.
    EXPECT_EQ(length, static_cast<int>(make_block(c.expected).size()) - 1);
  }
}

TEST(MergeVariables, OnlyTheFirstNewEntriesCanBeTaken) {
  std::vector<std::string> news;
  // kMergeNewEntries + 2 new entries, so the last sits at index kMergeNewEntries + 1, past the
  // taken flags.
  for (int i = 0; i < kMergeNewEntries + 2; ++i) {
    news.push_back("N" + std::to_string(i) + "=1");
  }
  // The old block repeats the last new entry, which lies beyond the matched ones.
  const std::string last = news.back();
  const std::string new_block = make_block(news);
  // The old copy of last scans only the first kMergeNewEntries new entries and takes none, while
  // N0=1 takes index 0. The result is last, N0=1, then N1 through last again: 1 + news.size()
  // entries.
  const std::string old_block = make_block({last, "N0=1"});
  std::vector<char> out(kVarBlockSize, 'z');
  MergeVariables(out.data(), new_block.c_str(), old_block.c_str());
  const std::vector<std::string> entries = entries_of(out.data(), out.size());
  ASSERT_EQ(entries.size(), 1 + news.size());
  EXPECT_EQ(entries[0], last);
  EXPECT_EQ(entries[1], "N0=1");
  EXPECT_EQ(entries.back(), last);
}

TEST(MergeVariables, ResultIsBoundedByTheWorkingSize) {
  // Two nearly full blocks: the merge keeps what fits in one working buffer.
  const std::string value(kVarBlockSize / 2, 'v');
  const std::string new_block = make_block({"New=" + value});
  const std::string old_block = make_block({"Old=" + value});
  std::vector<char> out(kVarBlockSize + 64, 'z');
  // Each entry takes kVarBlockSize / 2 + 5 bytes. After the old one, the new one needs as many,
  // but only about kVarBlockSize / 2 - 6 remain, so it is dropped.
  const int length = MergeVariables(out.data(), new_block.c_str(), old_block.c_str());
  EXPECT_EQ(entries_of(out.data(), out.size()), (std::vector<std::string>{"Old=" + value}));
  EXPECT_EQ(length, static_cast<int>(value.size()) + 5);
  // The writer is given kVarBlockSize, so the 64 extra bytes past it must stay z.
  for (size_t i = kVarBlockSize; i < out.size(); ++i) {
    ASSERT_EQ(out[i], 'z') << "byte " << i;
  }
}

TEST(MergeAliases, OldItemsThenNewOnesNotAmongThem) {
  struct Case {
    const char *label;
    const char *old_list;
    const char *new_list;
    int size;
    const char *expected;
  };
  // With size 9, anna takes 4 and ,bob needs 4 more while only 9 - 2 - 4 = 3 remain, so bob is
  // dropped; size 10 leaves exactly 4. A dropped item does not stop later ones: ,c needs 2 and
  // fits. With one list and size 6, strnlen stops at 6 - 2 = 4 characters, giving anna.
  const Case cases[] = {
      {"repeat in other case and a third", "anna,bob", "BOB,carl", 64, "anna,bob,carl"},
      {"null new gives old", "anna,bob", nullptr, 64, "anna,bob"},
      {"null old gives new", nullptr, "carl", 64, "carl"},
      {"both null", nullptr, nullptr, 64, ""},
      {"empty items are skipped", ",anna,,bob,", "bob,,dave", 64, "anna,bob,dave"},
      {"empty old", "", "anna", 64, "anna"},
      // "anna,bob" needs 8 bytes and two NULs.
      {"item that does not fit is left out", "anna", "bob", 9, "anna"},
      {"fits exactly", "anna", "bob", 10, "anna,bob"},
      {"a later shorter item still goes in", "anna", "bobby,c", 9, "anna,c"},
      {"single list cut so both NULs fit", "anna,bob", nullptr, 6, "anna"},
      {"size 1", "anna", "bob", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    char out[80];
    memset(out, 'z', sizeof out);
    EXPECT_EQ(MergeAliases(out, c.size, c.old_list, c.new_list), 0);
    EXPECT_STREQ(out, c.expected);
    const size_t length = strlen(c.expected);
    // The second NUL is checked only when it falls inside the size; with size 1 only the first is
    // written.
    if (static_cast<int>(length) + 1 < c.size) {
      EXPECT_EQ(out[length + 1], '\0');
    }
    for (size_t i = c.size; i < sizeof out; ++i) {
      ASSERT_EQ(out[i], 'z') << "byte " << i;
    }
  }
}

TEST(MergeAliases, ListsAreCutToTheirWorkingCopy) {
  // An old list longer than its working copy: only what fits in it takes part.
  std::string old_list(kAliasListWork + 10, 'a');
  // The comma splits the list into kAliasListWork - 3 a's and a second item. As the expected text
  // shows, the work copy ends before index kAliasListWork - 1, so the second item is a single a
  // and the rest of the list takes no part.
  old_list[kAliasListWork - 3] = ',';
  std::vector<char> out(2 * kAliasListWork, 'z');
  EXPECT_EQ(MergeAliases(out.data(), static_cast<int>(out.size()), old_list.c_str(), "b"), 0);
  const std::string expected = std::string(kAliasListWork - 3, 'a') + ",a,b";
  EXPECT_EQ(std::string(out.data()), expected);
}

}  // namespace
