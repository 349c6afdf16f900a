// wildcard.cpp - the suite's wildcard pattern language.
//
// Host names, addresses and file names in settings and rule files are
// matched with one language: "?" and "*", backslash escapes, and bracket
// lists of items (sets, ranges, quoted literals) that must match, "[...]",
// or may match, "(...)".  Matching walks pattern and text together and, on
// a mismatch, retries only the pattern after the last star one text
// position further on.  There is no deeper backtracking: the first item of
// a list that matches is kept, and a match costs at most text length times
// pattern length steps.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "vex/text.h"

namespace vex::text {
namespace {

// Reading policies: how pattern and text bytes compare.
struct ExactCase {
  unsigned char pat(char c) const { return static_cast<unsigned char>(c); }
  unsigned char txt(char c) const { return static_cast<unsigned char>(c); }
};

// Ignoring case, pattern bytes are lowered as the C library's tolower does
// and text bytes fold through the fixed table.  Lowering each pattern byte
// as it is read behaves as lowering a working copy of the pattern first, but
// needs no copy, so patterns of any length are safe.
class IgnoreCase {
 public:
  unsigned char pat(char c) const { return lower(static_cast<unsigned char>(c)); }
  unsigned char txt(char c) const { return downCaseArray[static_cast<unsigned char>(c)]; }

 private:
#if defined(__GLIBC__)
  // The current locale's table, looked up once per match instead of once
  // per pattern byte: tolower itself is an out-of-line call.
  const int32_t* table_ = *__ctype_tolower_loc();
  unsigned char lower(unsigned char c) const { return static_cast<unsigned char>(table_[c]); }
#else
  static unsigned char lower(unsigned char c) { return static_cast<unsigned char>(tolower(c)); }
#endif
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
  const R& r;
  const char* begin;
  const char* end;

  size_t size() const { return static_cast<size_t>(end - begin); }
  unsigned char at(size_t i) const { return r.pat(begin[i]); }

  // match - how many text bytes the item consumes at t (t is not at the
  // text's end), or -1 when it does not match there.
  long match(const char* t) const {
    const unsigned char c = r.txt(*t);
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
      if (*t == '\0' || r.txt(*t) != s) return -1;
      ++t;
    }
    return t - start;
  }
};

// list_step - a "[...]" or "(...)" list at p tried at text position t.
template <class R>
Step list_step(const R& r, const char* p, const char* t) {
  const unsigned char close = r.pat(*p) == '[' ? ']' : ')';
  const bool optional = close == ')';
  const char* q = p + 1;
  while (*q && r.pat(*q) != close) q += (r.pat(*q) == '\\' && q[1]) ? 2 : 1;
  if (*q == '\0') return {Outcome::kUnclosed, p, t, false};
  const char* after = q + 1;
  const char* body = p + 1;
  if (body == q) return {Outcome::kMatch, after, t, true};
  for (const char* item = body;;) {
    const char* comma = item;
    while (comma < q && r.pat(*comma) != ',') ++comma;
    long used = Item<R>{r, item, comma}.match(t);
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
Step element_step(const R& r, const char* p, const char* t) {
  const unsigned char pc = r.pat(*p);
  switch (pc) {
    case '\0':
      return {Outcome::kMismatch, p, t, false};
    case '?':
      return {Outcome::kMatch, p + 1, t + 1, false};
    case '[':
    case '(':
      return list_step(r, p, t);
    case '\\':
      // A backslash ending the pattern has nothing to escape and stands for
      // itself rather than reading past the pattern.
      if (p[1] != '\0') ++p;
      return {r.pat(*p) == r.txt(*t) ? Outcome::kMatch : Outcome::kMismatch, p + 1, t + 1, true};
    default:
      return {pc == r.txt(*t) ? Outcome::kMatch : Outcome::kMismatch, p + 1, t + 1, true};
  }
}

// Pattern bytes with a meaning of their own; every other byte is a literal.
constexpr struct SpecialBytes {
  bool is[256] = {};
  constexpr SpecialBytes() {
    constexpr unsigned char kBytes[] = {'\0', '*', '?', '[', '(', '\\'};
    for (unsigned char c : kBytes) is[c] = true;
  }
} kSpecial;

// match - the whole text against the whole pattern.
template <class R>
int match(const R& r, const char* text, const char* pattern, const char** first_match, const char** star_end) {
  const char* t = text;
  const char* p = pattern;
  const char* star_pattern = nullptr;  // the pattern after the last star run
  const char* star_text = nullptr;     // where in the text that star stands
  const char* first = nullptr;         // where the current attempt began
  while (*t) {
    const unsigned char pc = r.pat(*p);
    if (!kSpecial.is[pc]) {
      // Literals are most of every host-name pattern: compared here, not
      // through the general element step.
      if (pc == r.txt(*t)) {
        if (first == nullptr) first = t;
        ++p;
        ++t;
        continue;
      }
    } else if (pc == '*') {
      while (r.pat(*p) == '*') ++p;
      if (*p == '\0') {
        if (star_end) *star_end = t;
        if (first_match) *first_match = first;
        return 1;
      }
      star_pattern = p;
      star_text = t;
      continue;
    } else {
      Step s = element_step(r, p, t);
      if (s.outcome == Outcome::kUnclosed) return 0;
      if (s.outcome == Outcome::kMatch) {
        if (first == nullptr && s.literal) first = t;
        p = s.pattern;
        t = s.text;
        continue;
      }
    }
    if (star_pattern == nullptr) return 0;
    // Retry the pattern after the star one position further on.  When that
    // pattern starts with a literal, positions where the text differs from
    // it would fail at once and are passed over in one scan.
    t = ++star_text;
    const unsigned char lead = r.pat(*star_pattern);
    if (!kSpecial.is[lead]) {
      while (*t && r.txt(*t) != lead) ++t;
      star_text = t;
    }
    p = star_pattern;
    first = nullptr;
  }
  const char* rest = p;
  while (r.pat(*p) == '*') ++p;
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
  if (ignoreCase) return match(IgnoreCase(), text, pattern, firstMatch, starEnd);
  return match(ExactCase(), text, pattern, firstMatch, starEnd);
}

// WildCardMatch - whole-text match ignoring case.
int WildCardMatch(const char* text, const char* pattern) {
  return WildCardMatchEx(text, pattern, 1, nullptr, nullptr);
}
