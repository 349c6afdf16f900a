// varblock_iter_test.cpp - walking the entries of a block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "users/varblock_test_support.h"
#include "vex/users.h"

namespace {

using vex::users::test::make_block;

// Tests of MUMVarNext and MUMVarNextLike on blocks built by make_block. A walk hands its position
// back through the caller's pointer, and the tests check the result, entry and value of every call
// until the end is reported. MUMVarNext returns the last entry together with kVarEndOfBlock.
// MUMVarNextLike returns each match with 0 and reports the end on a further call that gives no
// entry.
struct Step {
  int result;
  const char *entry;  // null: no entry
  const char *value;  // null: no value
};

// walk - every step of MUMVarNext until it reports the end
std::vector<Step> walk(char *block) {
  std::vector<Step> steps;
  char *position = nullptr;
  // At most 16 calls, so a walk whose position never reaches null still ends; the tables need far
  // fewer.
  for (int i = 0; i < 16; ++i) {
    // Reset before each call, so a step that leaves them unset shows null rather than the previous
    // entry.
    char *entry = nullptr;
    char *value = nullptr;
    const int result = MUMVarNext(block, &position, &entry, &value);
    steps.push_back({result, entry, value});
    // Any nonzero result ends the walk, and each end path of MUMVarNext sets the position to null.
    if (result != 0) {
      EXPECT_EQ(position, nullptr);
      break;
    }
  }
  return steps;
}

TEST(MUMVarNext, ReturnsEachEntryAndEndsOnTheLast) {
  struct Case {
    const char *label;
    std::vector<std::string> block;
    std::vector<Step> steps;
  };
  // An entry without = ends the walk at that entry with a null value, so C=3 after it is never
  // reached; a single entry comes back in the same call that reports the end.
  const Case cases[] = {
      {"one entry ends at once", {"Type=1"}, {{kVarEndOfBlock, "Type=1", "1"}}},
      {"three entries",
       {"A=1", "B=", "C=x=y"},
       {{0, "A=1", "1"}, {0, "B=", ""}, {kVarEndOfBlock, "C=x=y", "x=y"}}},
      {"empty block", {}, {{kVarEndOfBlock, nullptr, nullptr}}},
      {"entry without =", {"A=1", "junk", "C=3"}, {{0, "A=1", "1"}, {kVarEndOfBlock, "junk", nullptr}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    std::string block = make_block(c.block);
    const std::vector<Step> steps = walk(block.data());
    ASSERT_EQ(steps.size(), c.steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(steps[i].result, c.steps[i].result);
      if (c.steps[i].entry == nullptr) {
        EXPECT_EQ(steps[i].entry, nullptr);
      } else {
        EXPECT_STREQ(steps[i].entry, c.steps[i].entry);
      }
      if (c.steps[i].value == nullptr) {
        EXPECT_EQ(steps[i].value, nullptr);
      } else {
        EXPECT_STREQ(steps[i].value, c.steps[i].value);
      }
    }
  }
}

TEST(MUMVarNext, AWalkCanStartAgainAfterTheEnd) {
  std::string block = make_block({"A=1", "B=2"});
  // Each walk starts from its own null position, so the second gives the same two steps only if
  // walking leaves the block as it was.
  EXPECT_EQ(walk(block.data()).size(), 2u);
  EXPECT_EQ(walk(block.data()).size(), 2u);
}

TEST(MUMVarNext, PositionOutsideTheBlockEndsTheWalk) {
  std::vector<char> buffer(64, '\0');
  const std::string entries = make_block({"A=1", "B=2"});
  char *block = buffer.data() + 16;
  memcpy(block, entries.data(), entries.size());
  // Sixteen bytes before the block, so start_offset rejects it and entry and position come back
  // null.
  char *position = buffer.data();
  char *entry = nullptr;
  char *value = nullptr;
  EXPECT_EQ(MUMVarNext(block, &position, &entry, &value), kVarEndOfBlock);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(position, nullptr);
}

TEST(MUMVarNextLike, ReturnsTheEntriesWhoseNameMatches) {
  struct Case {
    const char *pattern;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"Last*", {"LastMailSent=2024", "lastclientaccess=x"}},
      {"*", {"Type=1", "LastMailSent=2024", "Mailbox=InBox", "lastclientaccess=x", "junk"}},
      {"type", {"Type=1"}},
      {"Typ", {}},
      {"junk", {"junk"}},
      {"[M,T]*", {"Type=1", "Mailbox=InBox"}},
      {"InBox", {}},
  };
  // One block serves every pattern: only names are matched, so InBox, a value, finds nothing; Typ
  // finds nothing because the whole name must match; Last* also finds lastclientaccess, so case is
  // ignored.
  std::string block = make_block({"Type=1", "LastMailSent=2024", "Mailbox=InBox", "lastclientaccess=x", "junk"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> found;
    char *position = nullptr;
    for (int i = 0; i < 16; ++i) {
      char *entry = nullptr;
      char *value = nullptr;
      // The position from the previous match points just past it, so each call resumes the search
      // there.
      const int result = MUMVarNextLike(block.data(), c.pattern, &position, &entry, &value);
      if (result != 0) {
        EXPECT_EQ(result, kVarEndOfBlock);
        EXPECT_EQ(position, nullptr);
        EXPECT_EQ(entry, nullptr);
        break;
      }
      found.emplace_back(entry);
      const std::string text(entry);
      const size_t equals = text.find('=');
      // An entry without =, such as junk, gets a value pointing at its own NUL, hence the empty
      // string.
      EXPECT_STREQ(value, equals == std::string::npos ? "" : text.c_str() + equals + 1);
    }
    EXPECT_EQ(found, c.entries);
  }
}

}  // namespace
