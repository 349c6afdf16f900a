// varblock_test.cpp - getting, finding, setting and appending variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "users/varblock_test_support.h"
#include "vex/users.h"

namespace {

using vex::users::test::entries_of;
using vex::users::test::make_block;

// Tests of lookup and edit calls on variable blocks. MUMVarGet returns a pointer into the block
// and MUMVarFind copies a value into a bounded buffer. UpdateVariable writes an edited block into
// a separate buffer, MUMVarSet edits a block in place, and AddOption appends one entry. kAccount
// holds Type and Types and an empty value, to check that a name matches only when = follows it.
// Buffers are filled with z first, so any byte written past the size shows.
const std::vector<std::string> kAccount = {"Type=1", "Password=secret", "Mailbox=InBox", "Types=9", "Empty="};

TEST(MUMVarGet, FindsFirstEntryByNameIgnoringCase) {
  struct Case {
    const char *name;
    int result;
    const char *value;  // null: no value
  };
  // Typ fails because Type=1 has e where the = would fall. Type= fails because Types differs from
  // it in the fifth character. An empty name would need an entry starting with =. InBox is only a
  // value.
  const Case cases[] = {
      {"Type", 0, "1"},          {"type", 0, "1"},       {"TYPE", 0, "1"},
      {"Typ", kVarNotFound, nullptr},                   {"Types", 0, "9"},
      {"Empty", 0, ""},          {"Type=", kVarNotFound, nullptr},
      {"", kVarNotFound, nullptr},                      {"Missing", kVarNotFound, nullptr},
      {"InBox", kVarNotFound, nullptr},
  };
  std::string block = make_block(kAccount);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null sentinel, so the test sees that a miss sets the value to null instead of leaving
    // it.
    char *value = reinterpret_cast<char *>(1);
    EXPECT_EQ(MUMVarGet(block.data(), c.name, &value), c.result);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
      // The value points into the block itself, after at least its name and =.
      EXPECT_TRUE(value > block.data() && value < block.data() + block.size());
    }
  }
}

TEST(MUMVarGet, DuplicateNamesGiveTheFirst) {
  // Both spellings match aliases; the first one in the block wins.
  std::string block = make_block({"Aliases=a", "ALIASES=b"});
  char *value = nullptr;
  ASSERT_EQ(MUMVarGet(block.data(), "aliases", &value), 0);
  EXPECT_STREQ(value, "a");
}

TEST(MUMVarGet, StopsAtTheWorkingSizeWhenTheBlockIsNotClosed) {
  // A full working buffer with no NUL at all: nothing is found, nothing read past it.
  std::vector<char> block(kVarBlockSize, 'x');
  memcpy(block.data(), "Type=1", 6);
  char *value = nullptr;
  EXPECT_EQ(MUMVarGet(block.data(), "Type", &value), kVarNotFound);
  // The last entry ends exactly at the buffer's end, without the closing empty entry.
  std::fill(block.begin(), block.end(), 'y');
  const std::string last = "Last=1";
  memcpy(block.data(), "A=", 2);
  // For Last=1, the first entry's NUL is at kVarBlockSize - 8 and Last=1 runs to kVarBlockSize -
  // 2. Its NUL is the final byte, so no closing empty entry fits, yet the entry is found.
  block[kVarBlockSize - last.size() - 2] = '\0';
  memcpy(block.data() + kVarBlockSize - last.size() - 1, last.c_str(), last.size() + 1);
  ASSERT_EQ(MUMVarGet(block.data(), "Last", &value), 0);
  EXPECT_STREQ(value, "1");
}

TEST(MUMVarGet, OverlongNameIsNotFound) {
  // A name as long as the whole working size cannot be followed by = inside the block.
  std::string name(kVarBlockSize, 'n');
  std::string block = make_block({"n=1"});
  char *value = nullptr;
  EXPECT_EQ(MUMVarGet(block.data(), name.c_str(), &value), kVarNotFound);
  // A null name and a null block both report not found instead of failing.
  EXPECT_EQ(MUMVarGet(block.data(), nullptr, &value), kVarNotFound);
  EXPECT_EQ(MUMVarGet(nullptr, "n", &value), kVarNotFound);
}

TEST(MUMVarFind, CopiesTheValueBounded) {
  struct Case {
    const char *name;
    int size;
    int result;
    const char *out;
  };
  // The result is 1 when the name is found and 0 when not. Size 7 holds secret and its NUL, size 6
  // cuts it to secre, and size 1 leaves only the NUL. Size 0, or a missing name, leaves out
  // unchanged.
  const Case cases[] = {
      {"password", 64, 1, "secret"}, {"Password", 7, 1, "secret"}, {"Password", 6, 1, "secre"},
      {"Password", 1, 1, ""},        {"Password", 0, 1, "untouched"}, {"Nope", 64, 0, "untouched"},
      {"Empty", 64, 1, ""},
  };
  const std::string block = make_block(kAccount);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.size));
    char out[64] = "untouched";
    EXPECT_EQ(MUMVarFind(block.data(), c.name, out, c.size), c.result);
    EXPECT_STREQ(out, c.out);
  }
}

TEST(UpdateVariable, ReplacesDeletesAndAppends) {
  struct Case {
    const char *label;
    std::vector<std::string> block;
    const char *name;
    const char *value;
    std::vector<std::string> expected;
  };
  // A replacement takes the place of each matching entry and uses the caller's spelling, as in
  // type=7. A longer name such as Types stays, and the new entry is appended. An empty value still
  // makes an entry. An empty name matches nothing, so the block is copied.
  const Case cases[] = {
      {"new entry in an empty block", {}, "Type", "1", {"Type=1"}},
      {"delete in an empty block", {}, "Type", nullptr, {}},
      {"replace keeps position", {"A=1", "Type=2", "B=3"}, "type", "7", {"A=1", "type=7", "B=3"}},
      {"replace every entry of the name", {"Type=1", "A=1", "TYPE=2"}, "Type", "3", {"Type=3", "A=1", "Type=3"}},
      {"delete every entry of the name", {"Type=1", "A=1", "TYPE=2"}, "Type", nullptr, {"A=1"}},
      {"append when absent", {"A=1"}, "B", "2", {"A=1", "B=2"}},
      {"a longer name is another variable", {"Types=1"}, "Type", "2", {"Types=1", "Type=2"}},
      {"empty value is kept", {"A=1"}, "A", "", {"A="}},
      {"empty name copies unchanged", {"A=1", "B=2"}, "", "x", {"A=1", "B=2"}},
      {"entry without = is copied", {"junk", "A=1"}, "A", "2", {"junk", "A=2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string block = make_block(c.block);
    char out[256];
    memset(out, 'z', sizeof out);
    const int length = UpdateVariable(out, sizeof out, block.c_str(), c.name, c.value);
    EXPECT_EQ(entries_of(out, sizeof out), c.expected);
    const std::string expected = make_block(c.expected);
    // The length counts the entries, the closing empty entry not included.
    EXPECT_EQ(length, static_cast<int>(expected.size()) - 1);
    // The closing empty entry sits right at the returned length.
    EXPECT_EQ(out[length], '\0');
    // A second NUL follows only for an empty block; otherwise the byte after the closing entry
    // keeps its z.
    EXPECT_EQ(out[length + 1], length == 0 ? '\0' : 'z');
  }
}

TEST(UpdateVariable, TypeOneInAnEmptyBlockIsSixCharactersAndTwoNuls) {
  char out[kVarBlockSize];
  memset(out, 'z', sizeof out);
  const char empty[2] = {0, 0};
  const int length = UpdateVariable(out, sizeof out, empty, "Type", "1");
  // Six characters and their NUL; the closing NUL is the eighth byte and is not counted.
  EXPECT_EQ(length, 7);
  EXPECT_EQ(std::string(out, 9), std::string("Type=1\0\0z", 9));
}

TEST(UpdateVariable, DropsEntriesThatDoNotFitAndNeverWritesPastSize) {
  struct Case {
    int size;
    std::vector<std::string> expected;
  };
  // "A=1" and "B=22" take 4 and 5 bytes; an entry fits while the entries stay below size - 1.
  const Case cases[] = {
      {1, {}}, {2, {}}, {5, {}}, {6, {"A=1"}}, {10, {"A=1"}}, {11, {"A=1", "B=22"}},
  };
  const std::string block = make_block({"A=1", "B=22"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    char out[32];
    memset(out, 'z', sizeof out);
    UpdateVariable(out, c.size, block.c_str(), "C", nullptr);
    EXPECT_EQ(entries_of(out, c.size), c.expected);
    for (size_t i = c.size; i < sizeof out; ++i) {
      ASSERT_EQ(out[i], 'z') << "byte " << i;
    }
  }
}

TEST(MUMVarSet, ChangesTheBlockInPlace) {
  char block[64];
  memset(block, 'z', sizeof block);
  block[0] = '\0';
  block[1] = '\0';
  // An empty block of two NULs gets its first entry, closed by two NULs again.
  EXPECT_EQ(MUMVarSet(block, sizeof block, "Type", "1"), 0);
  EXPECT_EQ(std::string(block, 8), std::string("Type=1\0\0", 8));
  EXPECT_EQ(MUMVarSet(block, sizeof block, "Mailbox", "InBox"), 0);
  // TYPE=2 replaces Type=1 at its place before Mailbox, in the caller's spelling, and deleting
  // with yet another case removes it.
  EXPECT_EQ(MUMVarSet(block, sizeof block, "TYPE", "2"), 0);
  EXPECT_EQ(entries_of(block, sizeof block), (std::vector<std::string>{"TYPE=2", "Mailbox=InBox"}));
  EXPECT_EQ(MUMVarSet(block, sizeof block, "type", nullptr), 0);
  EXPECT_EQ(entries_of(block, sizeof block), (std::vector<std::string>{"Mailbox=InBox"}));
}

TEST(MUMVarSet, ReadsOnlyWithinItsSize) {
  // Six bytes of a block whose entry runs on past them: the cut entry is not part of it.
  char block[16];
  // Within 6 bytes Long=e has no NUL, so the block counts as empty. A=1 and two NULs take 5 bytes,
  // and entry from byte 5 on is left as it was.
  memcpy(block, "Long=entry\0\0zzzz", 16);
  EXPECT_EQ(MUMVarSet(block, 6, "A", "1"), 0);
  EXPECT_EQ(std::string(block, 5), std::string("A=1\0\0", 5));
  EXPECT_EQ(std::string(block + 5, 5), "entry");
}

TEST(MUMVarSet, FullBlockDropsWhatDoesNotFitAndStillSucceeds) {
  char block[8];
  memcpy(block, "A=1\0B=2\0", 8);  // no closing entry inside its size
  // B=2 ends at the last byte, so it counts as an entry. After A=1 takes 4 bytes, only 8 - 1 - 4 =
  // 3 remain, so B=2 and C=3 are dropped, as the expected result shows, and the call still returns
  // 0.
  EXPECT_EQ(MUMVarSet(block, sizeof block, "C", "3"), 0);
  EXPECT_EQ(entries_of(block, sizeof block), (std::vector<std::string>{"A=1"}));
}

TEST(MUMVarSet, BlockLargerThanTheWorkingSize) {
  std::vector<char> block(kVarBlockSize * 2, '\0');
  const std::string big(kVarBlockSize + 100, 'v');
  // The entry is longer than kVarBlockSize yet kept whole, so the size passed to MUMVarSet, not
  // the working size, bounds it here.
  EXPECT_EQ(MUMVarSet(block.data(), static_cast<int>(block.size()), "Big", big.c_str()), 0);
  EXPECT_EQ(entries_of(block.data(), block.size()), (std::vector<std::string>{"Big=" + big}));
}

TEST(AddOption, AppendsWhenThereIsRoom) {
  struct Case {
    const char *label;
    std::vector<std::string> block;
    const char *entry;
    int size;
    int result;
    std::vector<std::string> expected;
  };
  // A refused entry returns the size it would need: block length plus entry plus two. So size 1
  // with an empty block gives 0 + 3 + 2 = 5. An empty entry returns 0 and leaves the block as it
  // was.
  const Case cases[] = {
      {"empty block", {}, "A=1", 16, 0, {"A=1"}},
      {"after entries", {"A=1"}, "B=2", 16, 0, {"A=1", "B=2"}},
      {"empty entry", {"A=1"}, "", 16, 0, {"A=1"}},
      // 4 + 3 + 2 = 9 reaches the size: refused with the size needed.
      {"exactly reaching the size", {"A=1"}, "B=2", 9, 9, {"A=1"}},
      {"one byte more", {"A=1"}, "B=2", 10, 0, {"A=1", "B=2"}},
      {"size 1", {}, "A=1", 1, 5, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::string block = make_block(c.block);
    // z padding past the block shows any byte AddOption writes beyond what it should.
    block.resize(32, 'z');
    EXPECT_EQ(AddOption(block.data(), c.entry, c.size), c.result);
    EXPECT_EQ(entries_of(block.data(), c.size), c.expected);
    for (size_t i = c.size; i < 32; ++i) {
      // Bytes of the original block lying past the size belong to it, so only bytes past both are
      // checked.
      if (i >= make_block(c.block).size()) {
        ASSERT_EQ(block[i], 'z') << "byte " << i;
      }
    }
  }
}

TEST(AddOption, EntryCutByTheSizeIsNotPartOfTheBlock) {
  char block[8];
  memcpy(block, "A=1\0xxxx", 8);
  // The block is "A=1" alone: 4 + 3 + 2 reaches the size.
  EXPECT_EQ(AddOption(block, "B=2", sizeof block), 9);
  EXPECT_EQ(std::string(block, 8), std::string("A=1\0xxxx", 8));
  // B needs 4 + 1 + 2 = 7, below 8, so it goes in at offset 4 with two NULs and the last x stays.
  EXPECT_EQ(AddOption(block, "B", sizeof block), 0);
  EXPECT_EQ(std::string(block, 8), std::string("A=1\0B\0\0x", 8));
}

}  // namespace
