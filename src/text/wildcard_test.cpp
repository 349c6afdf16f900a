// wildcard_test.cpp - the wildcard pattern language.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "text/simd.h"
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

// A case whose texts are built at run time.
struct BuiltCase {
  std::string text;
  std::string pattern;
  int ignore_case;
  int result;
};

TEST(WildCardMatch, PatternsLongerThanTheWorkingLine) {
  // Longer than any working copy of the pattern would hold.
  const std::string as(20000, 'a');
  const std::string upper(20000, 'A');
  const BuiltCase cases[] = {
      {as + "b", upper + "*", kFold, 1},
      {as + "b", upper + "c", kFold, 0},
      {as + "b", upper + "B", kExact, 0},
      {as, "*" + as, kExact, 1},
      {as, "[" + as, kFold, 0},
  };
  for (const BuiltCase& c : cases) {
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

// The fast path for patterns of literals, "?" and "*" against the full
// matcher (VEX_SCALAR's path), which stays the reference.

// Answers - one match on the full matcher and on the fast path
struct Answers {
  int full;
  int fast;
};

Answers both_paths(const char* text, const char* pattern, int ignore_case) {
  vex::text::force_simd_level(vex::text::SimdLevel::kScalar);
  const int full = WildCardMatchEx(text, pattern, ignore_case, nullptr, nullptr);
  vex::text::force_simd_level(vex::text::supported_simd_level());
  const int fast = WildCardMatchEx(text, pattern, ignore_case, nullptr, nullptr);
  return {full, fast};
}

TEST(WildCardPaths, HeadsAndTailsOfEveryShape) {
  const std::string long_tail(70, 'x');
  const BuiltCase cases[] = {
      // Head and tail must not overlap in the text.
      {"aba", "ab*ba", kExact, 0},
      {"abba", "ab*ba", kExact, 1},
      {"ababa", "aba*aba", kExact, 0},
      {"abaaba", "aba*aba", kExact, 1},
      {"mx1.eu.example.com", "mx?.*.example.com", kFold, 1},
      {"mx1.example.com", "mx?.*.example.com", kFold, 0},
      {"MX1.EU.EXAMPLE.COM", "mx?.*.example.com", kExact, 0},
      // Question marks in the tail, stars only, nothing but a head.
      {"host.example.com", "*.ex?mple.c?m", kFold, 1},
      {"host.example.co", "*.ex?mple.c?m", kFold, 0},
      {"", "***", kFold, 1},
      {"abc", "a**", kFold, 1},
      {"a", "a*b", kFold, 0},
      {"Smtp.Example.Com", "smtp.example.com", kFold, 1},
      {"smtp.example.com.", "smtp.example.com", kFold, 0},
      {"smtp.example.co", "smtp.example.com", kFold, 0},
      // Tails of 16 bytes and more are compared block by block.
      {"x.abcdefghijklmnop", "*.abcdefghijklmnop", kFold, 1},
      {"x.abcdefghijklmnoq", "*.abcdefghijklmnop", kFold, 0},
      {"y" + long_tail, "*" + long_tail, kExact, 1},
      {"y" + long_tail + "z", "*" + long_tail, kExact, 0},
      // Only A to Z fold; other bytes compare as they are.
      {"\xe4.example", "*\xc4.example", kFold, 0},
      {"\xc4.example", "*\xc4.example", kFold, 1},
      {"@[`{.example", "*@[`{.example", kFold, 0},  // "[" starts a list here
      {"@.example", "*`.example", kFold, 0},
      // Several star runs, lists and escapes after the head.
      {"a.b.net", "*.*.net", kFold, 1},
      {"b.net", "*.*.net", kFold, 0},
      {"mail.example", "m*[a-c]*.example", kFold, 1},
      {"a*b", "a\\*b", kExact, 1},
      {"axb", "a\\*b", kExact, 0},
  };
  for (const BuiltCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' pattern '" + c.pattern + "' fold " + std::to_string(c.ignore_case));
    const Answers answers = both_paths(c.text.c_str(), c.pattern.c_str(), c.ignore_case);
    EXPECT_EQ(answers.full, c.result);
    EXPECT_EQ(answers.fast, c.result);
  }
}

TEST(WildCardPaths, FastPathAgreesWithTheFullMatcherOnRandomPatterns) {
  std::mt19937 random(1717);
  // Mostly literals, stars and question marks; now and then a byte only the
  // full matcher reads, or one outside ASCII.
  const std::string pattern_bytes = "aAbB.-xX*?*?";
  const std::string rare_bytes = "[]()\\,\"\xc4\xe4";
  const std::string text_bytes = "aAbB.-xX\xc4\xe4";
  auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    const size_t pattern_length = random() % 8 == 0 ? random() % 90 : random() % 12;
    for (size_t i = 0; i < pattern_length; ++i) pattern.push_back(random() % 40 == 0 ? pick(rare_bytes) : pick(pattern_bytes));
    // Half the texts are drawn from the pattern, so that many match.
    std::string text;
    if (random() % 2 == 0) {
      for (char c : pattern) {
        if (c == '*') {
          for (size_t n = random() % 4; n > 0; --n) text.push_back(pick(text_bytes));
        } else if (c == '?') {
          text.push_back(pick(text_bytes));
        } else if (random() % 30 != 0) {
          text.push_back(random() % 2 == 0 ? c : static_cast<char>(downCaseArray[static_cast<unsigned char>(c)]));
        }
      }
    } else {
      for (size_t n = random() % 20; n > 0; --n) text.push_back(pick(text_bytes));
    }
    for (int ignore_case : {kExact, kFold}) {
      const Answers answers = both_paths(text.c_str(), pattern.c_str(), ignore_case);
      ASSERT_EQ(answers.fast, answers.full)
          << "text '" << text << "' pattern '" << pattern << "' fold " << ignore_case;
    }
  }
}

// A page the test can read followed by one it cannot: texts and patterns
// that end at the boundary show that the 16-byte reads stay on the pages
// the strings reach.
class GuardedPage {
 public:
  GuardedPage() {
    size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char*>(map);
    if (mprotect(base_ + size_, size_, PROT_NONE) != 0) {
      munmap(base_, 2 * size_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) munmap(base_, 2 * size_);
  }
  bool ready() const { return base_ != nullptr; }
  // s copied so that its terminator is the last readable byte, less back bytes
  const char* at_end(const std::string& s, size_t back) {
    char* start = base_ + size_ - s.size() - 1 - back;
    std::memcpy(start, s.c_str(), s.size() + 1);
    return start;
  }
 private:
  size_t size_ = 0;
  char* base_ = nullptr;
};

TEST(WildCardPaths, ReadsNoPageTheStringsDoNotReach) {
  GuardedPage text_page;
  GuardedPage pattern_page;
  ASSERT_TRUE(text_page.ready() && pattern_page.ready());
  const char* const patterns[] = {"*.example.com", "mx?.*.example.com", "*", "a*", "*.abcdefghijklmnopqrstu", "*A?",
                                  "host.example.com", "*.*.com"};
  const char* const texts[] = {"", "a", "host.example.com", "mx1.eu.example.com", "x.abcdefghijklmnopqrstu", "aBc"};
  for (const char* pattern_text : patterns) {
    for (const char* text_text : texts) {
      for (size_t back : {0, 1, 7, 15, 16, 17}) {
        SCOPED_TRACE(std::string(text_text) + " / " + pattern_text + " back " + std::to_string(back));
        const char* text = text_page.at_end(text_text, back);
        const char* pattern = pattern_page.at_end(pattern_text, back);
        for (int ignore_case : {kExact, kFold}) {
          const Answers answers = both_paths(text, pattern, ignore_case);
          EXPECT_EQ(answers.fast, answers.full);
        }
      }
    }
  }
}

}  // namespace
