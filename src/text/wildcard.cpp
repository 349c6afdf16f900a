// wildcard.cpp - the suite's wildcard pattern language.
//
// Host names, addresses and file names in settings and rule files are
// matched with one language: "?" and "*", backslash escapes, and bracket
// lists of items (sets, ranges, quoted literals) that must match, "[...]",
// or may match, "(...)".  Matching walks pattern and text together and, on
// a mismatch, retries only the pattern after the last star one text
// position further on; this keeps every match linear in the common case of
// host-name patterns and is the order existing rule files were written for.
#include <cctype>
#include <cstring>

#include "vex/text.h"

namespace vex::text {
namespace {

// Reading policies: how pattern and text bytes compare.
struct ExactCase {
  static unsigned char pat(char c) { return static_cast<unsigned char>(c); }
  static unsigned char txt(char c) { return static_cast<unsigned char>(c); }
};

// Pattern bytes are lowered by the C library's tolower, as if the whole
// pattern had been lowered into a working copy first; reading them one at
// a time needs no copy, so patterns of any length are safe.  Text bytes
// fold through the fixed table.
struct IgnoreCase {
  static unsigned char pat(char c) { return static_cast<unsigned char>(tolower(static_cast<unsigned char>(c))); }
  static unsigned char txt(char c) { return downCaseArray[static_cast<unsigned char>(c)]; }
};

enum class Outcome { kMismatch, kMatch, kUnclosed };

// One pattern element tried at one text position.
struct Step {
  Outcome outcome;
  const char* pattern;  // after the element
  const char* text;     // after what it consumed
  bool literal;         // a literal character or a list (counts as the start of an attempt)
};

// Item - one comma-separated item of a bracket list, [begin, end).
template <class R>
struct Item {
  const char* begin;
  const char* end;

  size_t size() const { return static_cast<size_t>(end - begin); }
  unsigned char at(size_t i) const { return R::pat(begin[i]); }

  // match - how many text bytes the item consumes at t (t is not at the
  // text's end), or -1 when it does not match there.
  long match(const char* t) const {
    const unsigned char c = R::txt(*t);
    const size_t n = size();
    if (n == 0) return 0;
    if (at(0) == '-') {
      if (n == 1) return 1;
      return c <= at(1) ? 1 : -1;
    }
    if (n >= 2 && at(1) == '-') {
      if (c < at(0)) return -1;
      if (n == 2) return 1;
      size_t bound = 2;
      if (at(bound) == '\\' && n > 3) ++bound;
      return c <= at(bound) ? 1 : -1;
    }
    if (n >= 3 && at(0) == '"' && at(n - 1) == '"') return match_quoted(t);
    for (size_t i = 0; i < n; ++i) {
      unsigned char s = at(i);
      if (s == '\\') {
        // A backslash stands for the next character; a lone one at the end
        // of the item stands for nothing.
        if (++i == n) break;
        s = at(i);
      }
      if (s == c) return 1;
    }
    return -1;
  }

  // match_quoted - the literal between the quotes, consumed whole.
  long match_quoted(const char* t) const {
    const char* start = t;
    const size_t last = size() - 1;
    for (size_t i = 1; i < last; ++i) {
      unsigned char s = at(i);
      if (s == '\\' && i + 1 < last) s = at(++i);
      // The text's NUL never equals a literal byte, so a short text stops here.
      if (*t == '\0' || R::txt(*t) != s) return -1;
      ++t;
    }
    return t - start;
  }
};

// list_step - a "[...]" or "(...)" list at p tried at text position t.
template <class R>
Step list_step(const char* p, const char* t) {
  const unsigned char close = R::pat(*p) == '[' ? ']' : ')';
  const bool optional = close == ')';
  const char* q = p + 1;
  while (*q && R::pat(*q) != close) q += (R::pat(*q) == '\\' && q[1]) ? 2 : 1;
  if (*q == '\0') return {Outcome::kUnclosed, p, t, false};
  const char* after = q + 1;
  const char* body = p + 1;
  if (body == q) return {Outcome::kMatch, after, t, true};
  for (const char* item = body;;) {
    const char* comma = item;
    while (comma < q && R::pat(*comma) != ',') ++comma;
    long used = Item<R>{item, comma}.match(t);
    if (used >= 0) return {Outcome::kMatch, after, t + used, true};
    if (comma == q) break;
    item = comma + 1;
  }
  if (optional) return {Outcome::kMatch, after, t, true};
  return {Outcome::kMismatch, p, t, false};
}

// element_step - the pattern element at p (not a star) tried at t (not the
// text's end).
template <class R>
Step element_step(const char* p, const char* t) {
  const unsigned char pc = R::pat(*p);
  switch (pc) {
    case '\0':
      return {Outcome::kMismatch, p, t, false};
    case '?':
      return {Outcome::kMatch, p + 1, t + 1, false};
    case '[':
    case '(':
      return list_step<R>(p, t);
    case '\\':
      // A backslash ending the pattern has nothing to escape and stands for
      // itself rather than reading past the pattern.
      if (p[1] != '\0') ++p;
      return {R::pat(*p) == R::txt(*t) ? Outcome::kMatch : Outcome::kMismatch, p + 1, t + 1, true};
    default:
      return {pc == R::txt(*t) ? Outcome::kMatch : Outcome::kMismatch, p + 1, t + 1, true};
  }
}

// match - the whole text against the whole pattern.
template <class R>
int match(const char* text, const char* pattern, const char** first_match, const char** star_end) {
  const char* t = text;
  const char* p = pattern;
  const char* star_pattern = nullptr;  // the pattern after the last star run
  const char* star_text = nullptr;     // where in the text that star stands
  const char* first = nullptr;         // where the current attempt began
  while (*t) {
    if (R::pat(*p) == '*') {
      while (R::pat(*p) == '*') ++p;
      if (*p == '\0') {
        if (star_end) *star_end = t;
        if (first_match) *first_match = first;
        return 1;
      }
      star_pattern = p;
      star_text = t;
      continue;
    }
    Step s = element_step<R>(p, t);
    if (s.outcome == Outcome::kUnclosed) return 0;
    if (s.outcome == Outcome::kMatch) {
      if (first == nullptr && s.literal) first = t;
      p = s.pattern;
      t = s.text;
      continue;
    }
    if (star_pattern == nullptr) return 0;
    p = star_pattern;
    t = ++star_text;
    first = nullptr;
  }
  const char* rest = p;
  while (R::pat(*p) == '*') ++p;
  if (*p != '\0') return 0;
  if (star_end && p != rest) *star_end = t;
  if (first_match) *first_match = first;
  return 1;
}

}  // namespace
}  // namespace vex::text

// WildCardExists - whether a text uses any pattern character.
int WildCardExists(const char* text) {
  if (text == nullptr) return 0;
  return strpbrk(text, "(*?[") != nullptr ? 1 : 0;
}

// WildCardMatchEx - whole-text match, optionally ignoring case.
int WildCardMatchEx(const char* text, const char* pattern, int ignoreCase, const char** firstMatch,
                    const char** starEnd) {
  using namespace vex::text;
  if (firstMatch) *firstMatch = nullptr;
  if (starEnd) *starEnd = nullptr;
  if (text == nullptr || pattern == nullptr) return 0;
  return ignoreCase ? match<IgnoreCase>(text, pattern, firstMatch, starEnd)
                    : match<ExactCase>(text, pattern, firstMatch, starEnd);
}

// WildCardMatch - whole-text match ignoring case.
int WildCardMatch(const char* text, const char* pattern) {
  return WildCardMatchEx(text, pattern, 1, nullptr, nullptr);
}
