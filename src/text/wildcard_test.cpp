// wildcard_test.cpp - the wildcard pattern language.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "vex/text.h"

namespace {

constexpr int kNone = -1;
constexpr int kExact = 0;
constexpr int kFold = 1;

TEST(WildCardExists, OnlyPatternCharactersCount) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {{"", 0},    {"abc", 0},   {"a*", 1},     {"a?", 1},  {"[a]", 1},
               {"(a)", 1}, {"a\\b", 0},  {"a]b)", 0},   {"a,b-c", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WildCardExists(c.text), c.result);
  }
}

struct MatchCase {
  const char* text;
  const char* pattern;
  int ignore_case;
  int result;
};

void check(const MatchCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const MatchCase& c = cases[i];
    SCOPED_TRACE(std::string("text '") + c.text + "' pattern '" + c.pattern + "' fold " +
                 std::to_string(c.ignore_case));
    EXPECT_EQ(WildCardMatchEx(c.text, c.pattern, c.ignore_case, nullptr, nullptr), c.result);
    if (c.ignore_case) {
      EXPECT_EQ(WildCardMatch(c.text, c.pattern), c.result);
    }
  }
}

TEST(WildCardMatch, StarsAndQuestionMarks) {
  const MatchCase cases[] = {
      {"host.example", "*.example", kFold, 1},
      {"example", "*.example", kFold, 0},
      {"a.b.example", "*.example", kFold, 1},
      {"mail1.example.org", "mail?.example.org", kFold, 1},
      {"mail12.example.org", "mail?.example.org", kFold, 0},
      {"mail.example.org", "mail?.example.org", kFold, 0},
      {"", "", kFold, 1},
      {"", "*", kFold, 1},
      {"", "**", kFold, 1},
      {"a", "", kFold, 0},
      {"", "a", kFold, 0},
      {"", "?", kFold, 0},
      {"abc", "a**c", kFold, 1},
      {"abc", "?*", kFold, 1},
      {"", "?*", kFold, 0},
      {"abc", "*?", kFold, 1},
      {"abbc", "a*b*c", kFold, 1},
      {"acb", "a*b*c", kFold, 0},
      {"abab", "*ab", kFold, 1},
      {"aab", "*ab", kFold, 1},
      {"abc", "abc", kFold, 1},
      {"abcd", "abc", kFold, 0},
      {"abc", "abcd", kFold, 0},
      {"a.b.net", "*.*.net", kFold, 1},
      {"b.net", "*.*.net", kFold, 0},
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, CaseIsIgnoredOnlyWhenAsked) {
  const MatchCase cases[] = {
      {"HOST.Example.COM", "*.example.com", kFold, 1},
      {"HOST.Example.COM", "*.example.com", kExact, 0},
      {"host.example.com", "*.example.com", kExact, 1},
      {"host.example.com", "*.EXAMPLE.COM", kFold, 1},
      {"B", "[a-c]", kFold, 1},
      {"B", "[a-c]", kExact, 0},
      {"b", "[A-C]", kFold, 1},
      {"XFOOY", "x[\"foo\"]y", kFold, 1},
      {"XFOOY", "x[\"foo\"]y", kExact, 0},
      {"\xC4", "\xE4", kFold, 0},  // only A to Z fold
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, BackslashMakesTheNextCharacterLiteral) {
  const MatchCase cases[] = {
      {"a*c", "a\\*c", kExact, 1},
      {"abc", "a\\*c", kExact, 0},
      {"a?", "a\\?", kFold, 1},
      {"ab", "a\\?", kFold, 0},
      {"a[b", "a\\[b", kFold, 1},
      {"a\\b", "a\\\\b", kFold, 1},
      // A backslash ending the pattern stands for itself.
      {"a\\", "a\\", kExact, 1},
      {"ab", "a\\", kExact, 0},
      {"a", "a\\", kExact, 0},
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, SquareBracketListsMustMatchOneItem) {
  const MatchCase cases[] = {
      {"a", "[a-c,x]", kFold, 1},
      {"b", "[a-c,x]", kFold, 1},
      {"c", "[a-c,x]", kFold, 1},
      {"x", "[a-c,x]", kFold, 1},
      {"d", "[a-c,x]", kFold, 0},
      {"", "[a-c,x]", kFold, 0},
      {"z", "[-]", kFold, 1},          // a hyphen alone: anything
      {"5", "[-9]", kFold, 1},         // up to 9
      {"a", "[-9]", kFold, 0},
      {"z", "[m-]", kFold, 1},         // no upper bound
      {"a", "[m-]", kFold, 0},
      {"b", "[a-\\c]", kFold, 1},      // backslash before the bound skipped
      {"d", "[a-\\c]", kFold, 0},
      {"q", "[xyz,pq]", kFold, 1},     // a set of single characters
      {"pq", "[xyz,pq]", kFold, 0},
      {"]", "[\\]]", kFold, 1},        // escaped closing bracket
      {"\\", "[\\\\,x]", kExact, 1},   // a doubled backslash stands for one
      {"\\", "[x\\,y]", kExact, 0},    // a lone one matches nothing
      {"y", "[x\\,y]", kExact, 1},     // and the comma still separates
      {"ab", "a[]b", kFold, 1},        // empty brackets: the empty string
      {"ab", "a[,x]b", kFold, 1},      // an empty item matches first
      {"xfooy", "x[\"foo\",b]y", kFold, 1},
      {"xby", "x[\"foo\",b]y", kFold, 1},
      {"xfoy", "x[\"foo\",b]y", kFold, 0},
      {"xfo", "x[\"foo\"]", kFold, 0}, // literal longer than the text left
      {"a\"b", "[\"a\\\"b\"]", kExact, 1},
      {"\"", "[\"\"]", kExact, 1},     // two quotes alone are a set
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, RoundBracketListsMayMatchNothing) {
  const MatchCase cases[] = {
      {"alpha.example", "(\"alpha.\",\"beta.\")example", kFold, 1},
      {"beta.example", "(\"alpha.\",\"beta.\")example", kFold, 1},
      {"example", "(\"alpha.\",\"beta.\")example", kFold, 1},
      {"gamma.example", "(\"alpha.\",\"beta.\")example", kFold, 0},
      {"ab", "a(x)b", kFold, 1},
      {"axb", "a(x)b", kFold, 1},
      {"ayb", "a(x)b", kFold, 0},
      {"host.example.com", "*(\"mx.\")example.com", kFold, 1},
      // Once the text is used up the rest of the pattern must be stars.
      {"example", "example(\".com\")", kFold, 0},
      {"example.com", "example(\".com\")", kFold, 1},
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, UnclosedListsNeverMatch) {
  const MatchCase cases[] = {
      {"abc", "abc[", kFold, 0}, {"a", "[a", kFold, 0},    {"ab", "*[", kFold, 0},
      {"a]", "[a\\]", kFold, 0}, {"x", "(x", kFold, 0},    {"", "[", kFold, 0},
      {"ab", "a[b,c\\", kFold, 0}, {"zzz", "*(", kFold, 0},
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, OnlyTheLastStarIsRetriedAndItemsAreTriedInOrder) {
  const MatchCase cases[] = {
      // The first matching item is taken; the others are not tried again.
      {"abc", "[\"ab\",a]bc", kFold, 0},
      {"abc", "[a,\"ab\"]bc", kFold, 1},
      {"xabc", "*[\"ab\",a]bc", kFold, 0},
      {"xyzabc", "x*z*c", kFold, 1},
  };
  check(cases, std::size(cases));
}

TEST(WildCardMatch, PatternsLongerThanTheWorkingLine) {
  // Longer than any working copy of the pattern would hold.
  const std::string as(20000, 'a');
  const std::string upper(20000, 'A');
  struct Case {
    std::string text;
    std::string pattern;
    int ignore_case;
    int result;
  } cases[] = {
      {as + "b", upper + "*", kFold, 1},
      {as + "b", upper + "c", kFold, 0},
      {as + "b", upper + "B", kExact, 0},
      {as, "*" + as, kExact, 1},
      {as, "[" + as, kFold, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 3) + "... fold " + std::to_string(c.ignore_case));
    EXPECT_EQ(WildCardMatchEx(c.text.c_str(), c.pattern.c_str(), c.ignore_case, nullptr, nullptr), c.result);
  }
}

TEST(WildCardMatch, AgreesWithFnmatchOnStarAndQuestionMarkPatterns) {
  // With only "*" and "?" retrying the last star is complete, so every
  // answer must be fnmatch's.  Short texts over a small alphabet reach the
  // retry paths (a star followed by a literal that recurs) quickly.
  std::mt19937 random(20240611);
  const std::string text_bytes = "aAb.";
  const std::string pattern_bytes = "aAb.*?";
  auto draw = [&](const std::string& from, int max_length) {
    std::string s(random() % (max_length + 1), ' ');
    for (char& c : s) c = from[random() % from.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string text = draw(text_bytes, 8);
    const std::string pattern = draw(pattern_bytes, 6);
    SCOPED_TRACE("text '" + text + "' pattern '" + pattern + "'");
    EXPECT_EQ(WildCardMatchEx(text.c_str(), pattern.c_str(), kExact, nullptr, nullptr),
              fnmatch(pattern.c_str(), text.c_str(), 0) == 0);
    EXPECT_EQ(WildCardMatch(text.c_str(), pattern.c_str()),
              fnmatch(pattern.c_str(), text.c_str(), FNM_CASEFOLD) == 0);
  }
}

TEST(WildCardMatchEx, ReportsWhereTheAttemptBeganAndTheTrailingStar) {
  struct Case {
    const char* text;
    const char* pattern;
    int result;
    int first;
    int star;
  } cases[] = {
      {"host.example.com", "*.example.com", 1, 4, kNone},
      {"a.b.example.com", "*.example.com", 1, 3, kNone},
      {"abc", "abc", 1, 0, kNone},
      {"abcdef", "abc*", 1, 0, 3},
      {"abc", "abc*", 1, 0, 3},
      {"abc", "*", 1, kNone, 0},
      {"", "*", 1, kNone, 0},
      {"axxb", "a*b", 1, 3, kNone},
      {"xab", "?ab", 1, 1, kNone},  // "?" is not a literal
      {"mx.example", "(\"mx.\")*", 1, 0, 3},
      {"abc", "x*", 0, kNone, kNone},
      {"abc", "a*x", 0, kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    const char* first = c.text + 99;  // must be reset
    const char* star = c.text + 99;
    EXPECT_EQ(WildCardMatchEx(c.text, c.pattern, kFold, &first, &star), c.result);
    EXPECT_EQ(first ? first - c.text : kNone, c.first);
    EXPECT_EQ(star ? star - c.text : kNone, c.star);
  }
}

}  // namespace
