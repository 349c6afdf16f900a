// parse_test.cpp - splitting lines into fields, in place and read-only.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vex/codes.h"
#include "vex/text.h"

namespace {

using Strings = std::vector<std::string>;
// Bounds the fields, starts and lengths arrays; every case's slots must stay at or below this.
constexpr int kMaxSlots = 8;
// The result when the last slot takes the rest of the line instead of ending the scan normally.
constexpr int kRanOut = 1;

// With "a b " and 2 slots, the second space is met with one slot left, and nothing follows it, so
// the separator is cut off and the field is "b". With "a b c", the last slot keeps "b c". In the
// three-space line with every separator counting, three separators end three empty fields and the
// line's end adds a fourth. In the row of two quotes, a blank and a quote, unquoting strips the
// first field to empty and the lone quote to empty.
TEST(ParseLine, SplitsIntoSlots) {
  struct Case {
    const char* line;
    int slots;
    const char* separators;
    int flags;
    int result;
    Strings fields;  // the first count slots
  } cases[] = {
      {"a b c", 5, " ", 0, kOk, {"a", "b", "c"}},
      {"  a   b  ", 5, " ", 0, kOk, {"a", "b"}},
      {"x,\ty", 5, ", \t", 0, kOk, {"x", "y"}},
      {"a b", 1, " ", 0, kRanOut, {"a b"}},
      {"a b c", 2, " ", 0, kRanOut, {"a", "b c"}},
      {"a  b", 1, " ", 0, kRanOut, {"a  b"}},
      {"a b ", 2, " ", 0, kRanOut, {"a", "b"}},  // nothing follows the separator
      {"a b", 2, " ", 0, kOk, {"a", "b"}},
      {"a,,b", 5, ",", kParseEverySeparator, kOk, {"a", "", "b"}},
      {",a", 5, ",", kParseEverySeparator, kOk, {"", "a"}},
      {"a,", 5, ",", kParseEverySeparator, kOk, {"a", ""}},
      {",,", 5, ",", kParseEverySeparator, kOk, {"", "", ""}},
      {"a,", 5, ",", 0, kOk, {"a"}},
      {"a,,b", 5, ",", 0, kOk, {"a", "b"}},
      {"", 3, " ", 0, kOk, {}},
      {"", 3, " ", kParseEverySeparator, kOk, {}},
      {"   ", 3, " ", 0, kOk, {}},
      {"\"a b\" c", 5, " ", kParseQuotes, kOk, {"a b", "c"}},
      {"\"a b\" c", 5, " ", kParseKeepQuotes, kOk, {"\"a b\"", "c"}},
      {"\"a b\" c", 5, " ", kParseQuotes | kParseKeepQuotes, kOk, {"\"a b\"", "c"}},
      {"\"a b\" c", 5, " ", 0, kOk, {"\"a", "b\"", "c"}},
      {"\"a \"\" b\" c", 5, " ", kParseQuotes, kOk, {"a \"\" b", "c"}},
      {"\"a b", 5, " ", kParseQuotes, kOk, {"a b"}},  // unterminated quote
      {"x\"a b\"y z", 5, " ", kParseQuotes, kOk, {"x\"a b\"y", "z"}},
      {"\"\" \"", 5, " ", kParseQuotes, kOk, {"", ""}},  // a lone quote loses it
      {"\"a\" \"b\"", 1, " ", kParseQuotes, kRanOut, {"a\" \"b"}},  // the rest loses its outer quotes
      {"   ", 5, " ", kParseEverySeparator, kOk, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.line + "' slots " + std::to_string(c.slots) + " flags " +
                 std::to_string(c.flags));
    // A writable copy, since ParseLine puts terminators into the line.
    std::string line = c.line;
    char* fields[kMaxSlots] = {};
    // The count goes in as the number of slots and comes back as the number of fields found.
    int count = c.slots;
    EXPECT_EQ(ParseLine(line.data(), fields, &count, c.separators, c.flags), c.result);
    // This is an ASSERT because the next line reads count pointers from fields.
    ASSERT_EQ(count, static_cast<int>(c.fields.size()));
    Strings got(fields, fields + count);
    EXPECT_EQ(got, c.fields);
    // Slots without a field point to the empty text at the line's end.
    for (int i = count; i < c.slots; ++i) {
      ASSERT_NE(fields[i], nullptr);
      EXPECT_STREQ(fields[i], "");
      EXPECT_GE(fields[i], line.data());
      EXPECT_LE(fields[i], line.data() + line.size());
    }
  }
}

// A line of only separators makes the scanner write a NUL at the line's start and point every slot
// there.
TEST(ParseLine, BlankLineIsCutToEmpty) {
  std::string line = "  \t ";
  char* fields[3] = {};
  int count = 3;
  EXPECT_EQ(ParseLine(line.data(), fields, &count, " \t", 0), kOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(line[0], '\0');
  for (char* f : fields) EXPECT_EQ(f, line.data());
}

// A count of zero or less returns kTooFewSlots before any other argument is checked, so neither
// the line nor the slots are touched.
TEST(ParseLine, NoSlotsChangesNothing) {
  for (int slots : {0, -1}) {
    SCOPED_TRACE(slots);
    std::string line = "a b";
    char* fields[1] = {nullptr};
    int count = slots;
    EXPECT_EQ(ParseLine(line.data(), fields, &count, " ", 0), kTooFewSlots);
    EXPECT_EQ(count, slots);
    EXPECT_EQ(line, "a b");
    EXPECT_EQ(fields[0], nullptr);
    const char* starts[1] = {nullptr};
    int lengths[1] = {-5};
    // The count here is still 0 or -1, so ParseLineRo is refused in the same way.
    EXPECT_EQ(ParseLineRo("a b", starts, lengths, &count, " ", 0), kTooFewSlots);
    EXPECT_EQ(lengths[0], -5);
  }
  // Once the count is positive, a null line, separator list or count is refused as an invalid
  // argument.
  int count = 2;
  char* fields[2];
  EXPECT_EQ(ParseLine(nullptr, fields, &count, " ", 0), kInvalidArgument);
  std::string line = "a";
  EXPECT_EQ(ParseLine(line.data(), fields, &count, nullptr, 0), kInvalidArgument);
  EXPECT_EQ(ParseLine(line.data(), fields, nullptr, " ", 0), kInvalidArgument);
}

// Unlike ParseLine, the rest slot keeps a trailing separator: "a b " with 2 slots gives offset 2,
// length 2. Unused slots sit at the line's end with length 0. A blank line gives every slot the
// whole line, as in the three-space case with offset 0 and length 3.
TEST(ParseLineRo, GivesStartsAndLengthsAndLeavesTheLine) {
  using Spans = std::vector<std::pair<int, int>>;  // offset, length of every slot
  struct Case {
    const char* line;
    int slots;
    int flags;
    int result;
    int count;
    Spans spans;
  } cases[] = {
      {"a b c", 4, 0, kOk, 3, {{0, 1}, {2, 1}, {4, 1}, {5, 0}}},
      {"a b c", 2, 0, kRanOut, 2, {{0, 1}, {2, 3}}},
      {"a b ", 2, 0, kRanOut, 2, {{0, 1}, {2, 2}}},
      {"  a  ", 3, 0, kOk, 1, {{2, 1}, {5, 0}, {5, 0}}},
      {"   ", 2, 0, kOk, 0, {{0, 3}, {0, 3}}},
      {"", 2, 0, kOk, 0, {{0, 0}, {0, 0}}},
      {"a  b", 3, kParseEverySeparator, kOk, 3, {{0, 1}, {2, 0}, {3, 1}}},
      {" a", 2, kParseEverySeparator, kOk, 2, {{0, 0}, {1, 1}}},
      {"\"a b\" c", 2, kParseQuotes, kOk, 2, {{0, 5}, {6, 1}}},
      {"\"a b\" c", 3, 0, kOk, 3, {{0, 2}, {3, 2}, {6, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.line + "' slots " + std::to_string(c.slots));
    const std::string before = c.line;
    const char* starts[kMaxSlots] = {};
    int lengths[kMaxSlots] = {};
    int count = c.slots;
    EXPECT_EQ(ParseLineRo(c.line, starts, lengths, &count, " ", c.flags), c.result);
    EXPECT_EQ(count, c.count);
    Spans got;
    // Offsets are taken from c.line itself, since ParseLineRo only points into it.
    for (int i = 0; i < c.slots; ++i) got.emplace_back(static_cast<int>(starts[i] - c.line), lengths[i]);
    EXPECT_EQ(got, c.spans);
    EXPECT_EQ(before, c.line);
  }
}

}  // namespace
