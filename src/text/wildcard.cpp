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
//
// Most patterns in settings are host names and addresses made of literals,
// "?" and "*" only ("*.domain", "mx?.*.domain", a plain name).  Such a
// pattern is a head the text must start with, a tail it must end with and
// parts between star runs it must hold in order: the fast path compares
// those 16 bytes at a time instead of walking byte by byte through branches
// that a processor cannot predict, and gives the walk's answers.  A bracket
// or a backslash hands the match to the full matcher, as does a pattern
// whose case folding the fast path cannot copy (see
// locale_folds_as_fixed_table).  VEX_SCALAR=1 keeps every match on the full
// matcher.
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "text/simd.h"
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

// ---- The fast path: literals, "?" and "*" ----

// How the fast path reads a pattern byte.
enum class Simple : unsigned char { kLiteral, kAny, kStar, kEnd, kFull };

// kFull: a bracket list or an escape, which only the full matcher reads.
constexpr struct SimpleClasses {
  Simple of[256] = {};
  constexpr SimpleClasses() {
    of[static_cast<unsigned char>('?')] = Simple::kAny;
    of[static_cast<unsigned char>('*')] = Simple::kStar;
    of[0] = Simple::kEnd;
    for (unsigned char c : {'[', '(', '\\'}) of[c] = Simple::kFull;
  }
} kSimple;

// Folding policies of the fast path: both sides read through one table.
struct SameBytes {
  static unsigned char at(char c) { return static_cast<unsigned char>(c); }
};
struct FixedFold {
  static unsigned char at(char c) { return downCaseArray[static_cast<unsigned char>(c)]; }
};

constexpr int kNeedsFullMatcher = -1;

#if defined(__GLIBC__)
// Locale tables of tolower known to fold every byte as downCaseArray does,
// and known not to.  The C library keeps a locale's tables unchanged while
// any locale object uses them, and those of the C locale and of setlocale
// for the process's lifetime, so an address once checked keeps its answer.
// (Only a table freed with its last locale object and another loaded at the
// same address later could differ; no program of this suite frees locales.)
std::atomic<const int32_t*> fixed_fold_table{nullptr};
std::atomic<const int32_t*> other_fold_table{nullptr};

// locale_folds_as_fixed_table - whether tolower in the calling thread's
// locale agrees with downCaseArray on every byte, so that the fast path may
// fold the pattern through the fixed table too.
bool locale_folds_as_fixed_table() {
  const int32_t* table = *__ctype_tolower_loc();
  if (table == fixed_fold_table.load(std::memory_order_relaxed)) return true;
  if (table == other_fold_table.load(std::memory_order_relaxed)) return false;
  for (int c = 0; c < 256; ++c) {
    if (table[c] != downCaseArray[c]) {
      other_fold_table.store(table, std::memory_order_relaxed);
      return false;
    }
  }
  fixed_fold_table.store(table, std::memory_order_relaxed);
  return true;
}
#else
bool locale_folds_as_fixed_table() { return false; }
#endif

// ---- Head and tail, 16 bytes at a time ----

// The smallest page x86_64 maps: a load that stays inside one such page
// reads only memory the string's own page makes readable.
constexpr uintptr_t kPage = 4096;

// load16 - the 16 bytes at p, which lies inside a NUL-terminated text.  The
// bytes after its NUL are of no meaning and may be anything; the load never
// touches a page the text does not reach.  (Not instrumented: the sanitizer
// would take the bytes after the NUL for an overflow.)
[[gnu::no_sanitize_address]] inline __m128i load16(const char* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  if ((at & (kPage - 1)) <= kPage - 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // The block would cross into the next page.  When the text ends in this
  // page, read the aligned block holding p instead and move p to its front;
  // when it does not, the next page is the text's own.
  const __m128i aligned = _mm_load_si128(reinterpret_cast<const __m128i*>(at & ~uintptr_t{15}));
  const unsigned shift = at & 15;
  const auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(aligned, _mm_setzero_si128())));
  if ((nul >> shift) == 0) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  alignas(16) char moved[32] = {};
  _mm_store_si128(reinterpret_cast<__m128i*>(moved), aligned);
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(moved + shift));
}

// fold16 - A to Z lowered, every other byte kept: downCaseArray, 16 at once
inline __m128i fold16(__m128i bytes) {
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
  return _mm_or_si128(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}

// byte_mask - one bit per byte of block equal to c
inline uint32_t byte_mask(__m128i block, char c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}

// Patterns whose part after the first star is longer than this are left to
// the full matcher: the stars of that part are kept as bits of one word.
constexpr size_t kShapeMax = 64;

// same_run - whether the n text bytes at t match the n pattern bytes at p,
// which hold literals and "?" only
template <bool Fold>
[[gnu::always_inline]] inline bool same_run(const char* t, const char* p, size_t n) {
  for (size_t i = 0; i < n; i += 16) {
    __m128i pat = load16(p + i);
    __m128i txt = load16(t + i);
    if (Fold) {
      pat = fold16(pat);
      txt = fold16(txt);
    }
    const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(pat, txt))) | byte_mask(pat, '?');
    const size_t left = n - i;
    const uint32_t wanted = left >= 16 ? 0xFFFFu : (1u << left) - 1;
    if ((equal & wanted) != wanted) return false;
  }
  return true;
}

// text_length - strlen, 16 bytes a step
inline size_t text_length(const char* text) {
  for (size_t at = 0;; at += 16) {
    const uint32_t nul = byte_mask(load16(text + at), '\0');
    if (nul != 0) return at + static_cast<size_t>(__builtin_ctz(nul));
  }
}

// find_run - the first position at or after from where the n pattern bytes
// at p (literals and "?") match the text at t and end by limit, or -1
template <class F, bool Fold>
long find_run(const char* t, size_t from, size_t limit, const char* p, size_t n) {
  const bool lead_literal = *p != '?';
  const unsigned char lead = F::at(*p);
  for (size_t at = from; at + n <= limit; ++at) {
    if (lead_literal && F::at(t[at]) != lead) continue;
    if (same_run<Fold>(t + at, p, n)) return static_cast<long>(at);
  }
  return -1;
}

// match_head_tail - the answer for a pattern of literals, "?" and "*", or
// kNeedsFullMatcher.  Such a pattern is a head, parts between star runs and
// a tail.  It matches exactly when the text starts with the head, ends with
// the tail and holds the parts in order in between, each found at its first
// place: the walk of match() gives the same answers, since it retries the
// pattern after the last star at every text position and only the one
// where the tail ends with the text can succeed.  The head is compared byte
// by byte, as most texts a pattern is tried on differ from it in their
// first bytes.
template <class F, bool Fold>
int match_head_tail(const char* text, const char* pattern) {
  const char* t = text;
  const char* p = pattern;
  for (;; ++p, ++t) {
    const Simple kind = kSimple.of[static_cast<unsigned char>(*p)];
    if (kind == Simple::kLiteral) {
      if (F::at(*p) != F::at(*t)) return 0;  // a text's NUL is never a literal
    } else if (kind == Simple::kAny) {
      if (*t == '\0') return 0;
    } else if (kind == Simple::kEnd) {
      return *t == '\0' ? 1 : 0;
    } else if (kind == Simple::kStar) {
      break;
    } else {
      return kNeedsFullMatcher;
    }
  }
  while (*p == '*') ++p;
  if (*p == '\0') return 1;
  // The rest: its stars as bits, and its length.
  uint64_t stars = 0;
  size_t length = 0;
  for (size_t at = 0;; at += 16) {
    if (at == kShapeMax) return kNeedsFullMatcher;
    const __m128i block = load16(p + at);
    const uint32_t nul = byte_mask(block, '\0');
    const uint32_t before_nul = nul != 0 ? (nul & -nul) - 1 : 0xFFFFu;
    const uint32_t full = byte_mask(block, '[') | byte_mask(block, '(') | byte_mask(block, '\\');
    if ((full & before_nul) != 0) return kNeedsFullMatcher;
    stars |= uint64_t{byte_mask(block, '*') & before_nul} << at;
    if (nul != 0) {
      length = at + static_cast<size_t>(__builtin_ctz(nul));
      break;
    }
  }
  const size_t tail_start = stars != 0 ? static_cast<size_t>(64 - __builtin_clzll(stars)) : 0;
  const size_t tail = length - tail_start;
  const size_t n = text_length(t);
  if (n < tail || !same_run<Fold>(t + n - tail, p + tail_start, tail)) return 0;
  // The parts between star runs, each at its first place before the tail.
  const size_t limit = n - tail;
  size_t from = 0;
  for (size_t part = 0; part < tail_start;) {
    const uint64_t ahead = stars >> part;
    if ((ahead & 1) != 0) {
      part += static_cast<size_t>(__builtin_ctzll(~ahead));
      continue;
    }
    const auto part_length = static_cast<size_t>(__builtin_ctzll(ahead));
    const long at = find_run<F, Fold>(t, from, limit, p + part, part_length);
    if (at < 0) return 0;
    from = static_cast<size_t>(at) + part_length;
    part += part_length;
  }
  return 1;
}

// match_fast - the fast path's answer, or kNeedsFullMatcher
int match_fast(const char* text, const char* pattern, int ignore_case) {
  if (!ignore_case) return match_head_tail<SameBytes, false>(text, pattern);
  if (!locale_folds_as_fixed_table()) return kNeedsFullMatcher;
  return match_head_tail<FixedFold, true>(text, pattern);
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
  // The fast path reports no positions.
  if (firstMatch == nullptr && starEnd == nullptr && simd_level() != SimdLevel::kScalar) {
    const int fast = match_fast(text, pattern, ignoreCase);
    if (fast != kNeedsFullMatcher) return fast;
  }
  if (ignoreCase) return match(IgnoreCase(), text, pattern, firstMatch, starEnd);
  return match(ExactCase(), text, pattern, firstMatch, starEnd);
}

// WildCardMatch - whole-text match ignoring case.
int WildCardMatch(const char* text, const char* pattern) {
  return WildCardMatchEx(text, pattern, 1, nullptr, nullptr);
}
