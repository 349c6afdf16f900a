// strip_rules.cpp - the fixed rules that blank executable HTML.
//
// These rules are the floor the sanitiser never goes below: scripts,
// applets, embedded objects, script styles and links, refresh headers and
// the event handlers of anchors, images and the body.  They match text, not
// tags; allowlist.cpp then reads the result as a browser does.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "html/html_internal.h"
#include "html/sanitize.h"
#include "text/simd.h"
#include "vex/html.h"

namespace vex::html {
namespace {

constexpr const char* kAnchorEvents[] = {"onblur",      "onclick",     "ondblclick", "onfocus",
                                         "onkeydown",   "onkeypress",  "onkeyup",    "onmousedown",
                                         "onmousemove", "onmouseout",  "onmouseover", "onmouseup"};
constexpr const char* kImageEvents[] = {"onabort",     "onclick",     "ondblclick", "onerror",    "onkeydown",
                                        "onkeypress",  "onkeyup",     "onload",     "onmousedown", "onmousemove",
                                        "onmouseout",  "onmouseover", "onmouseup"};
constexpr const char* kBodyEvents[] = {"onload", "onunload"};
constexpr const char* kType[] = {"type"};
constexpr const char* kSrc[] = {"src"};
constexpr const char* kHttpEquiv[] = {"http-equiv"};
constexpr const char* kHref[] = {"href"};

struct Rule {
  const char* open;
  const char* close;
  const char* const* names;
  int count;
  const char* value;
  int value_length;
  int mode;
};

template <size_t N>
constexpr int count_of(const char* const (&)[N]) {
  return static_cast<int>(N);
}

constexpr Rule kRules[] = {
    {"<script", "</script>", nullptr, 0, nullptr, -1, 0},
    {"<applet", "</applet>", nullptr, 0, nullptr, -1, 0},
    {"<embed", "</embed>", nullptr, 0, nullptr, -1, 0},
    {"<object", "</object>", nullptr, 0, nullptr, -1, 0},
    {"<style", "</style>", kType, 1, "application/x-javascript", -1, 0},
    {"<style", "</style>", kType, 1, "text/javascript", -1, 0},
    {"<link", ">", kType, 1, "application/x-javascript", -1, 0},
    {"<link", ">", kType, 1, "text/javascript", -1, 0},
    {"<iframe", "</iframe>", kSrc, 1, "cid:", 4, 0},
    {"<meta", ">", kHttpEquiv, 1, nullptr, -1, 0},
    {"<a", ">", kAnchorEvents, count_of(kAnchorEvents), nullptr, -1, 1},
    {"<a", ">", kHref, 1, "#", -1, 1},
    {"<img", ">", kImageEvents, count_of(kImageEvents), nullptr, -1, 1},
    {"<body", ">", kBodyEvents, count_of(kBodyEvents), nullptr, -1, 1},
};

// What the fixed rules look for: every rule's opening, and the limit.
constexpr std::string_view kOpenings[] = {"<script", "<applet", "<embed", "<object", "<style", "<link",
                                          "<iframe", "<meta",   "<a",     "<img",    "<body", "<plaintext"};

// distinct_low_bits - whether the letters after "<" of the openings differ
// in their low four bits (one letter may stand for several openings).
constexpr bool distinct_low_bits() {
  char by_bits[16] = {};
  for (std::string_view opening : kOpenings) {
    const char letter = static_cast<char>(opening[1] | 0x20);
    char& seen = by_bits[letter & 0x0F];
    if (seen != 0 && seen != letter) return false;
    seen = letter;
  }
  return true;
}
static_assert(distinct_low_bits(), "the AVX2 search tells the openings' letters apart by their low bits");

constexpr bool every_opening_listed() {
  for (const Rule& r : kRules) {
    if (std::find(std::begin(kOpenings), std::end(kOpenings), std::string_view(r.open)) == std::end(kOpenings)) {
      return false;
    }
  }
  return true;
}
static_assert(every_opening_listed(), "kOpenings lists every rule's opening");

// blank - overwrite [from, to) of text with spaces.
void blank(char* text, size_t from, size_t to) {
  if (to > from) memset(text + from, ' ', to - from);
}

// An attribute found by name inside an element: where it runs and its value.
struct Found {
  size_t begin;
  size_t end;
  std::string_view value;
};

// attribute_at - reads the attribute whose name ends at p in element: up to
// "=", blanks, an optional opening double quote, the value to its closing
// quote (or to white space or the element's end when unquoted).
Found attribute_at(std::string_view element, size_t name_begin, size_t p) {
  Found f{name_begin, p, {}};
  size_t q = p;
  while (q < element.size() && is_html_space(element[q])) ++q;
  if (q >= element.size() || element[q] != '=') return f;
  ++q;
  while (q < element.size() && is_html_space(element[q])) ++q;
  if (q < element.size() && element[q] == '"') {
    const size_t close = element.find('"', q + 1);
    const size_t stop = close == std::string_view::npos ? element.size() : close;
    f.value = element.substr(q + 1, stop - q - 1);
    f.end = close == std::string_view::npos ? element.size() : close + 1;
  } else {
    size_t e = q;
    while (e < element.size() && !is_html_space(element[e]) && element[e] != '>') ++e;
    f.value = element.substr(q, e - q);
    f.end = e;
  }
  return f;
}

}  // namespace

// Occurrences of an opening text in increasing order: from the positions
// of "<" followed by the opening's first letter, noted before the rules ran
// (blanking never makes a new "<"), or by searching when none were noted.
class Openings {
 public:
  Openings(std::string_view scope, std::string_view opening, const std::vector<size_t>* lts)
      : scope_(scope), opening_(opening), lts_(lts) {}

  // The first occurrence at or after from; npos when none.
  size_t next(size_t from) {
    if (lts_ == nullptr) return find_nocase(scope_, opening_, from);
    // Searches move forward: walk on from the last place, back only when asked.
    if (index_ > 0 && (*lts_)[index_ - 1] >= from) {
      index_ = static_cast<size_t>(std::lower_bound(lts_->begin(), lts_->end(), from) - lts_->begin());
    }
    while (index_ < lts_->size() && (*lts_)[index_] < from) ++index_;
    for (; index_ < lts_->size(); ++index_) {
      const size_t at = (*lts_)[index_];
      if (at + opening_.size() > scope_.size()) break;
      if (scope_[at] == '<' && starts_with_nocase(scope_.substr(at), opening_)) {
        return at;
      }
    }
    return std::string_view::npos;
  }

 private:
  std::string_view scope_;
  std::string_view opening_;
  const std::vector<size_t>* lts_;
  size_t index_ = 0;
};

// Candidates - the positions in an element where an attribute name of a
// rule may start: any position, or with a letter set only those holding
// that letter in either case.  Each case's next hit is kept, so every byte
// is searched at most once per case.
class Candidates {
 public:
  Candidates(std::string_view element, char letter) : element_(element), letter_(letter) {}

  // The first candidate at or after from; the element's size when none.
  size_t next(size_t from) {
    if (letter_ == 0 || from >= element_.size()) return from;
    if (low_ < from) low_ = find(letter_, from);
    if (up_ < from) up_ = find(static_cast<char>(letter_ - ('a' - 'A')), from);
    return std::min(low_, up_);
  }

 private:
  size_t find(char c, size_t from) const {
    const void* hit = memchr(element_.data() + from, c, element_.size() - from);
    return hit == nullptr ? element_.size() : static_cast<size_t>(static_cast<const char*>(hit) - element_.data());
  }

  std::string_view element_;
  char letter_;
  size_t low_ = 0;  // the last hits, valid when at or after the next from
  size_t up_ = 0;
  // Both start at 0, before any from asked for (from is past the opening).
};

// apply_rule - one rule over text[0, limit); true when text changed.
bool apply_rule(char* text, size_t length, size_t limit, const char* open, const char* close, int count,
                const char* const* names, const char* value, int value_length, int mode, RuleRun* run) {
  const std::string_view all(text, length);
  if (limit > all.size()) limit = all.size();
  const std::string_view scope = all.substr(0, limit);
  const std::string_view opening(open);
  const std::string_view closing = close != nullptr ? std::string_view(close) : std::string_view(">");
  const std::string_view wanted = value != nullptr ? std::string_view(value) : std::string_view();
  const size_t compare = value_length < 0 ? wanted.size() : static_cast<size_t>(value_length);
  Openings openings(scope, opening, run != nullptr ? run->lts : nullptr);
  const std::vector<Span>* recheck = run != nullptr ? run->recheck : nullptr;
  size_t next_recheck = 0;
  // note - logs an offending element or a cut; a failed append leaves the
  // log incomplete, which the caller then no longer trusts.
  auto note = [run](size_t from, size_t to) {
    if (run == nullptr || run->log == nullptr || run->log_failed) return;
    try {
      run->log->push_back(Span{from, to});
    } catch (...) {
      run->log_failed = true;
    }
  };
  // The rule's names, measured once.
  constexpr int kMostNames = 16;
  std::string_view name_views[kMostNames];
  if (count > kMostNames) count = kMostNames;
  char shared_first = 0;
  for (int i = 0; i < count && names != nullptr; ++i) {
    name_views[i] = names[i];
    if (name_views[i].empty()) {
      count = i;  // an empty name would match everywhere; the list ends there
      break;
    }
    const char first = lower(name_views[i][0]);
    shared_first = i == 0 ? first : (first == shared_first ? shared_first : '\0');
  }
  if (!is_alpha(shared_first)) shared_first = 0;
  bool changed = false;
  for (size_t start = openings.next(0); start != std::string_view::npos;) {
    // The element ends at its closing text, which must stand before the
    // limit: nothing after "<plaintext" is read or changed.
    const size_t close_at = find_nocase(scope, closing, start + opening.size());
    const size_t inner_end = close_at == std::string_view::npos ? scope.size() : close_at;
    if (recheck != nullptr && close_at != std::string_view::npos) {
      // An element that meets nothing changed since the rule last ran reads
      // the same and did not offend then.  Elements come in increasing
      // order, so the stretches are walked once.
      const size_t element_end = close_at + closing.size();
      while (next_recheck < recheck->size() && (*recheck)[next_recheck].to <= start) ++next_recheck;
      if (next_recheck == recheck->size() || (*recheck)[next_recheck].from >= element_end) {
        start = openings.next(start + 1);
        continue;
      }
    }
    const std::string_view element = scope.substr(0, inner_end);
    bool offends = count <= 0 || names == nullptr;
    // Every attribute name of the rule is tried at every position that
    // follows white space; the order does not change what is blanked.  When
    // the names share their first letter only that letter is looked for.
    Candidates candidates(element, shared_first);
    for (size_t at = candidates.next(start + opening.size());
         at < element.size() && !(offends && mode != 1); at = candidates.next(at + 1)) {
      if (!is_html_space(element[at - 1]) || is_html_space(element[at])) continue;
      for (int i = 0; i < count && names != nullptr; ++i) {
        const std::string_view name = name_views[i];
        if (lower(element[at]) != lower(name[0]) || !starts_with_nocase(element.substr(at), name)) continue;
        if (mode == 0 && value == nullptr) {
          offends = true;
          break;
        }
        const Found f = attribute_at(element, at, at + name.size());
        const bool hit = value != nullptr
                             ? f.value.size() >= compare && starts_with_nocase(f.value, wanted.substr(0, compare))
                             : !f.value.empty();
        if (!hit) continue;
        offends = true;
        if (mode != 1) break;
        if (close_at != std::string_view::npos) {
          blank(text, f.begin, f.end);
          changed = true;
        }
        break;
      }
    }
    if (!offends) {
      start = openings.next(start + 1);
      continue;
    }
    if (close_at == std::string_view::npos) {
      text[start] = '\0';  // an executable element left open: the rest goes
      note(start, length);
      if (run != nullptr) run->cut = start;
      return true;
    }
    const size_t element_end = close_at + closing.size();
    note(start, element_end);
    if (mode == 0) {
      blank(text, start, element_end);
      changed = true;
    }
    start = openings.next(element_end);
  }
  return changed;
}

// load32 - 32 bytes from p.
__attribute__((target("avx2"))) inline __m256i load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// mask64 - the top bits of the bytes of low and high, low's first.
__attribute__((target("avx2"))) inline uint64_t mask64(__m256i low, __m256i high) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
}

// LessThans - the positions of "<" in a text that may begin one of a set of
// openings, one list for each letter that follows the "<" (case ignored).
// A position is noted when the text there starts with what all openings of
// its letter share ("<body" for the letter b, "<s" for script and style):
// most of a mail's "<p" and "<b" never begin an opening.
class LessThans {
 public:
  // openings: "<" and a letter, then anything.
  template <size_t N>
  explicit LessThans(const std::string_view (&openings)[N]) {
    for (int c = 0; c < 256; ++c) slot_[c] = -1;
    for (std::string_view opening : openings) {
      const int letter = lower(opening[1]) - 'a';
      if (slot_['a' + letter] < 0) {
        slot_['a' + letter] = slot_['A' + letter] = static_cast<signed char>(letter);
        shared_[letter] = opening;
        letter_chars_[letter_count_++] = static_cast<char>('a' + letter);
        continue;
      }
      size_t same = 0;
      while (same < shared_[letter].size() && same < opening.size() &&
             lower(shared_[letter][same]) == lower(opening[same])) {
        ++same;
      }
      shared_[letter] = shared_[letter].substr(0, same);
    }
    // The vector forms test the letter after "<" and, where all openings of
    // that letter share one, the letter after it ("<pl", "<bo"): "<p>" and
    // "<b>" are then never handed on.
    for (int i = 0; i < letter_count_; ++i) {
      const std::string_view shared = shared_[letter_chars_[i] - 'a'];
      second_chars_[i] = shared.size() > 2 && is_alpha(shared[2]) ? lower(shared[2]) : '\0';
      letter_bytes_[i] = _mm_set1_epi8(letter_chars_[i]);
      second_bytes_[i] = _mm_set1_epi8(second_chars_[i]);
    }
  }

  // Notes the positions of text[0, length); the byte at length must be
  // readable (the text's NUL).  Throws std::bad_alloc.
  void note(const char* text, size_t length) {
    size_t from = 0;
    if (vex::text::simd_level() == vex::text::SimdLevel::kAvx2) from = note_avx2(text, length);
    if (vex::text::simd_level() != vex::text::SimdLevel::kScalar) {
      // Tags are a few bytes apart in mail: comparing 16 bytes at a time,
      // and the 16 after them with the letters wanted, costs less than a
      // memchr call and a test per "<".
      const __m128i lt = _mm_set1_epi8('<');
      const __m128i small = _mm_set1_epi8(0x20);  // a capital with it set is small
      // The bytes after the 16 are read too: 18 must be within the text and
      // its NUL.
      for (; from + 17 <= length; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lt)));
        if (mask == 0) continue;
        // Only a letter or'ed with 0x20 becomes a small letter.
        const __m128i next =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + 1)), small);
        const __m128i after =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + 2)), small);
        __m128i letter = _mm_setzero_si128();
        for (int i = 0; i < letter_count_; ++i) {
          __m128i hit = _mm_cmpeq_epi8(next, letter_bytes_[i]);
          if (second_chars_[i] != '\0') hit = _mm_and_si128(hit, _mm_cmpeq_epi8(after, second_bytes_[i]));
          letter = _mm_or_si128(letter, hit);
        }
        for (mask &= static_cast<unsigned>(_mm_movemask_epi8(letter)); mask != 0; mask &= mask - 1) {
          note_at(text, length, from + static_cast<size_t>(__builtin_ctz(mask)));
        }
      }
    }
    for (const char* p = text + from; (p = static_cast<const char*>(memchr(p, '<', length - (p - text)))) != nullptr;
         ++p) {
      note_at(text, length, static_cast<size_t>(p - text));
    }
  }

  // The list for an opening of the set, or nullptr for any other.
  const std::vector<size_t>* of(std::string_view opening) const {
    if (opening.size() < 2 || opening[0] != '<') return nullptr;
    const int letter = slot_[static_cast<unsigned char>(opening[1])];
    return letter >= 0 ? &by_letter_[letter] : nullptr;
  }

 private:
  // note_avx2 - the positions of text[0, length) 64 bytes at a time (a mail
  // has a "<" in nearly every 64 bytes, so the test for none rarely skips);
  // returns where the shorter rest begins.
  __attribute__((target("avx2"))) size_t note_avx2(const char* text, size_t length) {
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i small = _mm256_set1_epi8(0x20);
    // The wanted first letters differ in their low four bits (see
    // kOpenings), so one table lookup by those bits gives the only letter
    // that can stand there, and a second the letter that must follow it.
    alignas(32) char first_of[32] = {};
    alignas(32) char second_of[32] = {};
    for (int i = 0; i < letter_count_; ++i) {
      first_of[letter_chars_[i] & 0x0F] = first_of[16 + (letter_chars_[i] & 0x0F)] = letter_chars_[i];
      second_of[letter_chars_[i] & 0x0F] = second_of[16 + (letter_chars_[i] & 0x0F)] = second_chars_[i];
    }
    const __m256i firsts = _mm256_load_si256(reinterpret_cast<const __m256i*>(first_of));
    const __m256i seconds = _mm256_load_si256(reinterpret_cast<const __m256i*>(second_of));
    const __m256i any = _mm256_setzero_si256();
    // wanted - where next holds a wanted letter and after what must follow.
    auto wanted = [&](__m256i next, __m256i after) __attribute__((target("avx2"))) {
      // A byte with its top bit set looks up 0, which no byte or'ed with
      // 0x20 equals.
      const __m256i letter = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(firsts, next), next);
      const __m256i second = _mm256_shuffle_epi8(seconds, next);
      return _mm256_and_si256(letter,
                              _mm256_or_si256(_mm256_cmpeq_epi8(second, any), _mm256_cmpeq_epi8(second, after)));
    };
    size_t from = 0;
    // The two bytes after the 64 are read too (see note).
    for (; from + 65 <= length; from += 64) {
      const char* p = text + from;
      uint64_t mask = mask64(_mm256_cmpeq_epi8(load32(p), lt), _mm256_cmpeq_epi8(load32(p + 32), lt));
      if (mask == 0) continue;
      const __m256i low = wanted(_mm256_or_si256(load32(p + 1), small), _mm256_or_si256(load32(p + 2), small));
      const __m256i high = wanted(_mm256_or_si256(load32(p + 33), small), _mm256_or_si256(load32(p + 34), small));
      for (mask &= mask64(low, high); mask != 0; mask &= mask - 1) {
        note_at(text, length, from + static_cast<size_t>(__builtin_ctzll(mask)));
      }
    }
    return from;
  }

  void note_at(const char* text, size_t length, size_t at) {
    const int letter = slot_[static_cast<unsigned char>(text[at + 1])];
    if (letter < 0) return;
    if (starts_with_nocase(std::string_view(text + at, length - at), shared_[letter])) {
      by_letter_[letter].push_back(at);
    }
  }

  signed char slot_[256];          // the list a byte after "<" goes to, -1 for none
  std::string_view shared_[26];    // what the openings of each letter share
  char letter_chars_[26] = {};     // the letters of the openings, small
  char second_chars_[26] = {};     // the letter all openings of each share next, or NUL
  __m128i letter_bytes_[26];       // the same in every byte
  __m128i second_bytes_[26];
  int letter_count_ = 0;
  std::vector<size_t> by_letter_[26];
};

// changes_since - the stretches logged from entry from on, sorted and
// merged into recheck; false when there are none.  A failed allocation sets
// failed (the caller then reads everything).
bool changes_since(const std::vector<Span>& log, size_t from, std::vector<Span>& recheck, bool& failed) {
  recheck.clear();
  if (from >= log.size()) return false;
  try {
    recheck.assign(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
  } catch (...) {
    failed = true;
    return true;
  }
  std::sort(recheck.begin(), recheck.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  size_t kept = 0;
  for (const Span& s : recheck) {
    if (kept > 0 && s.from <= recheck[kept - 1].to) {
      recheck[kept - 1].to = std::max(recheck[kept - 1].to, s.to);
    } else {
      recheck[kept++] = s;
    }
  }
  recheck.resize(kept);
  return true;
}

// strip_fixed_rules - every fixed rule until none changes anything.
size_t strip_fixed_rules(char* text, size_t length) {
  // Only the rules' openings (and "<plaintext") are noted: table cells,
  // divisions, paragraphs and fonts are most of a mail's tags.
  LessThans lts(kOpenings);
  bool noted = false;
  try {
    lts.note(text, length);
    noted = true;
  } catch (...) {
    // Out of memory: the rules search the text instead.
  }
  size_t limit = std::string_view::npos;
  if (noted) {
    for (size_t at : *lts.of("<p")) {
      if (starts_with_nocase(std::string_view(text + at, length - at), "<plaintext")) {
        limit = at;
        break;
      }
    }
  } else {
    limit = find_nocase(std::string_view(text, length), "<plaintext");
  }
  // Every rule runs over the whole text once.  A repeat reads only the
  // elements that meet a place changed (or an element found offending)
  // since that rule last ran: any other element reads as it did then, when
  // it did not offend.  The result is that of repeating every rule over the
  // whole text.
  std::vector<Span> log;
  std::vector<Span> recheck;
  size_t since[std::size(kRules)] = {};
  bool first = true;
  bool log_failed = !noted;
  for (bool changed = true; changed; first = false) {
    changed = false;
    for (size_t i = 0; i < std::size(kRules); ++i) {
      const Rule& r = kRules[i];
      RuleRun run;
      run.lts = noted ? lts.of(r.open) : nullptr;
      run.log = &log;
      if (!first && !log_failed) {
        if (!changes_since(log, since[i], recheck, log_failed)) continue;
        if (!log_failed) run.recheck = &recheck;
      }
      since[i] = log.size();
      const bool rule_changed = apply_rule(text, length, limit == std::string_view::npos ? length : limit, r.open,
                                           r.close, r.count, r.names, r.value, r.value_length, r.mode, &run);
      log_failed |= run.log_failed;
      if (!rule_changed) continue;
      changed = true;
      // A rule that cut the text short moves the limit.
      if (run.cut < length) {
        length = run.cut;
        if (limit != std::string_view::npos && limit >= length) limit = std::string_view::npos;
      }
    }
  }
  return length;
}

}  // namespace vex::html

// StripExecutableHTMLTag - one fixed rule.
int StripExecutableHTMLTag(char* text, const char* limit, const char* open, const char* close, int count,
                           const char* const* names, const char* value, int valueLength, int mode) {
  if (text == nullptr || open == nullptr || *open == '\0') return 0;
  const size_t length = strlen(text);
  size_t end = length;
  if (limit != nullptr && limit >= text && limit < text + length) end = static_cast<size_t>(limit - text);
  const bool changed =
      vex::html::apply_rule(text, length, end, open, close, count, names, value, valueLength, mode, nullptr);
  return changed ? 1 : 0;
}

// StripExecutableHTML - make HTML inert in place, keeping its length.
char* StripExecutableHTML(char* text) {
  if (text == nullptr) return text;
  const size_t length = vex::html::strip_fixed_rules(text, strlen(text));
  vex::html::strip_by_allowlist(text, length);
  return text;
}
