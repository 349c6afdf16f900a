// sanitize_reference.cpp - the sanitiser as it stood before its passes were
// made faster, kept unchanged for the differential test, the fuzz target and
// the benchmark's check that the faster passes give the same bytes.
//
// Test-only: never linked into the module.  The tokenizer, the fixed rules
// and the allowlist pass below are verbatim copies (in their own namespace);
// change nothing here, or the comparison proves nothing.
#include "html/sanitize_reference.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "html/html_internal.h"
#include "html/sanitize.h"

namespace vex::html::reference {

// ---- tokenizer


// Names are kept lower-cased up to this many bytes; a longer one is marked
// long and matches no known name.
constexpr size_t kTokenNameMax = 24;

struct Attribute {
  size_t begin = 0;        // first byte of the name
  size_t name_end = 0;     // after the name
  size_t value_begin = 0;  // the value without its quotes
  size_t value_end = 0;
  size_t end = 0;  // after the value and its closing quote (the extent to blank)
  bool has_value = false;
  char quote = 0;  // '"', '\'' or 0
  char name[kTokenNameMax + 1] = {};
  bool name_long = false;
  size_t name_length = 0;

  std::string_view name_view() const { return std::string_view(name, name_length); }
};

enum class TokenKind {
  kStartTag,
  kEndTag,
  kComment,      // comments, bogus comments, "</>"
  kDeclaration,  // <!DOCTYPE ...>
};

struct Token {
  TokenKind kind = TokenKind::kComment;
  size_t begin = 0;  // the "<"
  size_t end = 0;    // after the ">" (the text's end when incomplete)
  bool complete = true;  // false when the text ended inside the token
  bool self_closing = false;
  size_t name_end = 0;  // after the tag name
  char name[kTokenNameMax + 1] = {};
  bool name_long = false;
  size_t name_length = 0;
  std::vector<Attribute> attributes;
  // Start tags of elements whose content is raw text (script, style,
  // textarea ...): the content is [end, raw_end) and the end tag
  // [raw_end, close_end); both equal the text's end when it runs out.  A
  // plaintext start tag makes raw text of everything after it.
  bool raw = false;
  size_t raw_end = 0;
  size_t close_end = 0;

  std::string_view name_view() const { return std::string_view(name, name_length); }
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}
  // The next token; false when only text is left.  The token is reused
  // between calls (its attribute vector keeps its storage).
  bool next(Token& token);
  // Where the next search begins.
  size_t position() const { return pos_; }

 private:
  void read_tag(Token& token, size_t lt, bool end_tag);
  void read_comment(Token& token, size_t lt);
  void read_bogus(Token& token, size_t lt, size_t from);
  size_t find_end_tag(std::string_view name, size_t from) const;

  std::string_view text_;
  size_t pos_ = 0;
};

// Whether the element named (lower case) holds raw text in a browser that
// runs scripts.
bool is_raw_text_element(std::string_view name);


namespace {

constexpr std::string_view kRawTextElements[] = {"script",   "style",    "xmp",   "iframe",   "noembed",
                                                 "noframes", "noscript", "title", "textarea", "plaintext"};

// copy_name - the lower-cased name of [from, to) into out and its length
// (0 for a long one); false when long.
bool copy_name(std::string_view text, size_t from, size_t to, char (&out)[kTokenNameMax + 1], size_t& length) {
  const size_t n = to - from;
  if (n > kTokenNameMax) {
    out[0] = '\0';
    length = 0;
    return false;
  }
  for (size_t i = 0; i < n; ++i) out[i] = lower(text[from + i]);
  out[n] = '\0';
  length = n;
  return true;
}

}  // namespace

// is_raw_text_element - elements whose content the tokenizer does not read as tags.
bool is_raw_text_element(std::string_view name) {
  // Most tags are none of these: the first letter settles it for them.
  if (name.size() < 3 || std::string_view("sxintp").find(name[0]) == std::string_view::npos) return false;
  for (std::string_view raw : kRawTextElements) {
    if (same_name(name, raw)) return true;
  }
  return false;
}

// Tokenizer::next - the next tag, comment or declaration.
bool Tokenizer::next(Token& token) {
  while (pos_ < text_.size()) {
    const void* found = memchr(text_.data() + pos_, '<', text_.size() - pos_);
    if (found == nullptr) break;
    const size_t lt = static_cast<size_t>(static_cast<const char*>(found) - text_.data());
    const size_t after = lt + 1;
    const char c = after < text_.size() ? text_[after] : '\0';
    if (is_alpha(c)) {
      read_tag(token, lt, false);
      return true;
    }
    if (c == '/') {
      const char d = after + 1 < text_.size() ? text_[after + 1] : '\0';
      if (is_alpha(d)) {
        read_tag(token, lt, true);
        return true;
      }
      if (d == '>') {  // "</>" is dropped by the browser
        token = Token{};
        token.kind = TokenKind::kComment;
        token.begin = lt;
        token.end = pos_ = lt + 3;
        return true;
      }
      if (after + 1 >= text_.size()) break;  // "</" at the end stays text
      read_bogus(token, lt, after + 1);
      return true;
    }
    if (c == '!') {
      const std::string_view rest = text_.substr(after + 1);
      if (rest.substr(0, 2) == "--") {
        read_comment(token, lt);
      } else {
        read_bogus(token, lt, after + 1);
        if (starts_with_nocase(rest, "doctype")) token.kind = TokenKind::kDeclaration;
      }
      return true;
    }
    if (c == '?') {
      read_bogus(token, lt, after);
      return true;
    }
    pos_ = after;  // a "<" that opens nothing is text
  }
  pos_ = text_.size();
  return false;
}

// Tokenizer::read_bogus - a bogus comment: to the first ">" or the end.
void Tokenizer::read_bogus(Token& token, size_t lt, size_t from) {
  token.kind = TokenKind::kComment;
  token.begin = lt;
  token.raw = false;
  token.attributes.clear();
  token.name[0] = '\0';
  token.name_length = 0;
  const void* gt = memchr(text_.data() + from, '>', text_.size() - from);
  // A comment left open at the end still swallows the rest of the text.
  token.complete = true;
  token.end = gt != nullptr ? static_cast<size_t>(static_cast<const char*>(gt) - text_.data()) + 1 : text_.size();
  pos_ = token.end;
}

// Tokenizer::read_comment - "<!--" to "-->" or "--!>" ("<!-->" and
// "<!--->" are complete, empty comments).
void Tokenizer::read_comment(Token& token, size_t lt) {
  token.kind = TokenKind::kComment;
  token.begin = lt;
  token.raw = false;
  token.attributes.clear();
  token.name[0] = '\0';
  token.name_length = 0;
  token.complete = true;
  size_t p = lt + 4;
  const std::string_view t = text_;
  if (p < t.size() && t[p] == '>') {
    token.end = pos_ = p + 1;
    return;
  }
  if (p + 1 < t.size() && t[p] == '-' && t[p + 1] == '>') {
    token.end = pos_ = p + 2;
    return;
  }
  for (;;) {
    const size_t dashes = t.find("--", p);
    if (dashes == std::string_view::npos) {
      token.end = pos_ = t.size();
      return;
    }
    size_t q = dashes + 2;
    if (q < t.size() && t[q] == '>') {
      token.end = pos_ = q + 1;
      return;
    }
    if (q + 1 < t.size() && t[q] == '!' && t[q + 1] == '>') {
      token.end = pos_ = q + 2;
      return;
    }
    p = dashes + 1;
  }
}

// Tokenizer::find_end_tag - the "</name" that ends raw text started before
// from: the name in any case, then white space, "/" or ">".
size_t Tokenizer::find_end_tag(std::string_view name, size_t from) const {
  for (size_t p = from; p < text_.size();) {
    const void* found = memchr(text_.data() + p, '<', text_.size() - p);
    if (found == nullptr) break;
    const size_t lt = static_cast<size_t>(static_cast<const char*>(found) - text_.data());
    const size_t after_name = lt + 2 + name.size();
    if (after_name < text_.size() && text_[lt + 1] == '/' &&
        starts_with_nocase(text_.substr(lt + 2), name)) {
      const char c = text_[after_name];
      if (is_html_space(c) || c == '/' || c == '>') return lt;
    }
    p = lt + 1;
  }
  return text_.size();
}

// Tokenizer::read_tag - a start or end tag with its attributes.
void Tokenizer::read_tag(Token& token, size_t lt, bool end_tag) {
  const std::string_view t = text_;
  const size_t n = t.size();
  token.kind = end_tag ? TokenKind::kEndTag : TokenKind::kStartTag;
  token.begin = lt;
  token.complete = false;
  token.self_closing = false;
  token.raw = false;
  token.attributes.clear();
  size_t p = lt + (end_tag ? 2 : 1);
  const size_t name_begin = p;
  while (p < n && !is_html_space(t[p]) && t[p] != '/' && t[p] != '>') ++p;
  token.name_end = p;
  token.name_long = !copy_name(t, name_begin, p, token.name, token.name_length);

  // Before attribute name, attribute name, after attribute name, before
  // attribute value, the three value states, after a quoted value and
  // self-closing start tag.
  for (;;) {
    while (p < n && is_html_space(t[p])) ++p;
    if (p >= n) break;
    if (t[p] == '>') {
      token.complete = true;
      ++p;
      break;
    }
    if (t[p] == '/') {
      ++p;
      if (p < n && t[p] == '>') {
        token.self_closing = true;
        token.complete = true;
        ++p;
        break;
      }
      continue;  // a stray "/" separates attributes like white space
    }
    Attribute a;
    a.begin = p;
    ++p;  // the first character belongs to the name even when it is "="
    while (p < n && !is_html_space(t[p]) && t[p] != '/' && t[p] != '>' && t[p] != '=') ++p;
    a.name_end = p;
    a.name_long = !copy_name(t, a.begin, p, a.name, a.name_length);
    a.value_begin = a.value_end = a.end = p;
    size_t q = p;
    while (q < n && is_html_space(t[q])) ++q;
    if (q < n && t[q] == '=') {
      ++q;
      while (q < n && is_html_space(t[q])) ++q;
      if (q >= n) {
        p = q;
        break;
      }
      if (t[q] == '"' || t[q] == '\'') {
        a.quote = t[q];
        const void* close = memchr(t.data() + q + 1, t[q], n - q - 1);
        if (close == nullptr) {  // the text ends inside the value
          p = n;
          break;
        }
        a.has_value = true;
        a.value_begin = q + 1;
        a.value_end = static_cast<size_t>(static_cast<const char*>(close) - t.data());
        a.end = p = a.value_end + 1;
      } else if (t[q] == '>') {  // "name=>": no value
        a.end = p = q;
      } else {
        a.has_value = true;
        a.value_begin = q;
        while (q < n && !is_html_space(t[q]) && t[q] != '>') ++q;
        a.value_end = a.end = p = q;
      }
    }
    token.attributes.push_back(a);
  }
  token.end = pos_ = p;
  if (!token.complete) {
    token.end = pos_ = n;
    return;
  }
  if (!end_tag && !token.name_long && is_raw_text_element(token.name_view())) {
    token.raw = true;
    if (token.name_view() == "plaintext") {
      token.raw_end = token.close_end = pos_ = n;
      return;
    }
    token.raw_end = find_end_tag(token.name_view(), token.end);
    token.close_end = token.raw_end;
    if (token.raw_end < n) {
      Token close;
      pos_ = token.raw_end;
      read_tag(close, token.raw_end, true);
      token.close_end = close.end;
    }
    pos_ = token.close_end;
  }
}


// ---- fixed rules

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

// next_candidate - the next position from from where an attribute name may
// start: any position, or with letter set only one holding that letter in
// either case.
size_t next_candidate(std::string_view element, size_t from, char letter) {
  if (letter == 0 || from >= element.size()) return from;
  const size_t n = element.size() - from;
  const void* low = memchr(element.data() + from, letter, n);
  const void* up = memchr(element.data() + from, letter - ('a' - 'A'), n);
  const char* hit = static_cast<const char*>(low == nullptr ? up : (up == nullptr || low < up ? low : up));
  return hit == nullptr ? element.size() : static_cast<size_t>(hit - element.data());
}

// apply_rule - one rule over text[0, limit); true when text changed.
bool apply_rule(char* text, size_t length, size_t limit, const char* open, const char* close, int count,
                const char* const* names, const char* value, int value_length, int mode,
                const std::vector<size_t>* lts, size_t* cut) {
  const std::string_view all(text, length);
  if (limit > all.size()) limit = all.size();
  const std::string_view scope = all.substr(0, limit);
  const std::string_view opening(open);
  const std::string_view closing = close != nullptr ? std::string_view(close) : std::string_view(">");
  const std::string_view wanted = value != nullptr ? std::string_view(value) : std::string_view();
  const size_t compare = value_length < 0 ? wanted.size() : static_cast<size_t>(value_length);
  Openings openings(scope, opening, lts);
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
    const std::string_view element = scope.substr(0, inner_end);
    bool offends = count <= 0 || names == nullptr;
    // Every attribute name of the rule is tried at every position that
    // follows white space; the order does not change what is blanked.  When
    // the names share their first letter only that letter is looked for.
    for (size_t at = next_candidate(element, start + opening.size(), shared_first);
         at < element.size() && !(offends && mode != 1); at = next_candidate(element, at + 1, shared_first)) {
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
      if (cut != nullptr) *cut = start;
      return true;
    }
    const size_t element_end = close_at + closing.size();
    if (mode == 0) {
      blank(text, start, element_end);
      changed = true;
    }
    start = openings.next(element_end);
  }
  return changed;
}

// LessThans - the positions of "<" in a text, one list for each letter
// that follows it (case ignored).
struct LessThans {
  std::vector<size_t> by_letter[26];

  // The list for an opening text such as "<script", or nullptr when the
  // opening is not "<" and a letter.
  const std::vector<size_t>* of(std::string_view opening) const {
    if (opening.size() < 2 || opening[0] != '<' || !is_alpha(opening[1])) return nullptr;
    return &by_letter[lower(opening[1]) - 'a'];
  }
};

// strip_fixed_rules - every fixed rule until none changes anything.
size_t strip_fixed_rules(char* text, size_t length) {
  LessThans lts;
  bool noted = false;
  try {
    // Only the letters that begin a rule's opening (and "<plaintext") are
    // noted: table cells, divisions and fonts are most of a mail's tags.
    bool wanted[26] = {};
    wanted['p' - 'a'] = true;
    for (const Rule& r : kRules) wanted[lower(r.open[1]) - 'a'] = true;
    for (const char* p = text; (p = static_cast<const char*>(memchr(p, '<', length - (p - text)))) != nullptr; ++p) {
      if (is_alpha(p[1]) && wanted[lower(p[1]) - 'a']) {
        lts.by_letter[lower(p[1]) - 'a'].push_back(static_cast<size_t>(p - text));
      }
    }
    noted = true;
  } catch (...) {
    // Out of memory: the rules search the text instead.
  }
  size_t limit = std::string_view::npos;
  if (noted) {
    for (size_t at : lts.by_letter['p' - 'a']) {
      if (starts_with_nocase(std::string_view(text + at, length - at), "<plaintext")) {
        limit = at;
        break;
      }
    }
  } else {
    limit = find_nocase(std::string_view(text, length), "<plaintext");
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const Rule& r : kRules) {
      size_t cut = length;
      if (!apply_rule(text, length, limit == std::string_view::npos ? length : limit, r.open, r.close, r.count,
                      r.names, r.value, r.value_length, r.mode, noted ? lts.of(r.open) : nullptr, &cut)) {
        continue;
      }
      changed = true;
      // A rule that cut the text short moves the limit.
      if (cut < length) {
        length = cut;
        if (limit != std::string_view::npos && limit >= length) limit = std::string_view::npos;
      }
    }
  }
  return length;
}


// ---- allowlist pass

namespace {

// Elements of mail text and layout.  No element that runs script, loads a
// frame, plug-in or another document, changes the page's address, base,
// refresh or namespace (svg, math), or starts a select or template (which
// make the browser ignore later start tags).
constexpr std::string_view kElements[] = {
    "a",       "abbr",   "acronym",  "address", "area",     "article", "aside",   "b",      "bdi",     "bdo",
    "big",     "blockquote", "body", "br",      "button",   "caption", "center",  "cite",   "code",    "col",
    "colgroup", "dd",    "del",      "details", "dfn",      "dir",     "div",     "dl",     "dt",      "em",
    "fieldset", "figcaption", "figure", "font", "footer",   "form",    "h1",      "h2",     "h3",      "h4",
    "h5",      "h6",     "head",     "header",  "hr",       "html",    "i",       "img",    "input",   "ins",
    "kbd",     "label",  "legend",   "li",      "main",     "map",     "mark",    "menu",   "nav",     "nobr",
    "ol",      "p",      "plaintext", "pre",    "q",        "s",       "samp",    "section", "small",  "span",
    "strike",  "strong", "style",    "sub",     "summary",  "sup",     "table",   "tbody",  "td",      "tfoot",
    "th",      "thead",  "time",     "tr",      "tt",       "u",       "ul",      "var",    "wbr",
};

enum class AttrKind { kPlain, kLink, kImage, kStyle, kFormAction };

struct AttrRule {
  std::string_view name;
  AttrKind kind;
};

// Presentation and structure only: no handlers, no id or name (they let mail
// replace the interface's own globals), no target or rel (the link rewriter
// sets its own), no srcset, formaction, xlink:href or other URL holders the
// checks below do not read.
constexpr AttrRule kAttributes[] = {
    {"abbr", AttrKind::kPlain},        {"action", AttrKind::kFormAction},       {"align", AttrKind::kPlain},
    {"alink", AttrKind::kPlain},       {"alt", AttrKind::kPlain},         {"axis", AttrKind::kPlain},
    {"background", AttrKind::kImage},  {"bgcolor", AttrKind::kPlain},     {"border", AttrKind::kPlain},
    {"bordercolor", AttrKind::kPlain}, {"cellpadding", AttrKind::kPlain}, {"cellspacing", AttrKind::kPlain},
    {"char", AttrKind::kPlain},        {"charoff", AttrKind::kPlain},     {"checked", AttrKind::kPlain},
    {"cite", AttrKind::kLink},         {"class", AttrKind::kPlain},       {"clear", AttrKind::kPlain},
    {"color", AttrKind::kPlain},       {"cols", AttrKind::kPlain},        {"colspan", AttrKind::kPlain},
    {"compact", AttrKind::kPlain},     {"coords", AttrKind::kPlain},      {"datetime", AttrKind::kPlain},
    {"dir", AttrKind::kPlain},         {"disabled", AttrKind::kPlain},    {"enctype", AttrKind::kPlain},
    {"face", AttrKind::kPlain},        {"frame", AttrKind::kPlain},       {"headers", AttrKind::kPlain},
    {"height", AttrKind::kPlain},      {"href", AttrKind::kLink},         {"hspace", AttrKind::kPlain},
    {"label", AttrKind::kPlain},       {"lang", AttrKind::kPlain},        {"link", AttrKind::kPlain},
    {"maxlength", AttrKind::kPlain},   {"media", AttrKind::kPlain},       {"method", AttrKind::kPlain},
    {"noshade", AttrKind::kPlain},     {"nowrap", AttrKind::kPlain},      {"open", AttrKind::kPlain},
    {"readonly", AttrKind::kPlain},    {"rows", AttrKind::kPlain},        {"rowspan", AttrKind::kPlain},
    {"rules", AttrKind::kPlain},       {"scope", AttrKind::kPlain},       {"shape", AttrKind::kPlain},
    {"size", AttrKind::kPlain},        {"span", AttrKind::kPlain},        {"src", AttrKind::kImage},
    {"start", AttrKind::kPlain},       {"style", AttrKind::kStyle},       {"summary", AttrKind::kPlain},
    {"text", AttrKind::kPlain},        {"title", AttrKind::kPlain},       {"type", AttrKind::kPlain},
    {"valign", AttrKind::kPlain},      {"value", AttrKind::kPlain},       {"vlink", AttrKind::kPlain},
    {"vspace", AttrKind::kPlain},      {"width", AttrKind::kPlain},
};

constexpr std::string_view kLinkSchemes[] = {"http", "https", "mailto", "cid", "sms", "pager"};
constexpr std::string_view kImageSchemes[] = {"http", "https", "cid"};
constexpr std::string_view kRasterTypes[] = {"png", "gif", "jpeg", "jpg", "pjpeg", "webp", "bmp", "x-icon", "avif"};

// Style text that can run script (expression(), javascript: and vbscript:
// addresses), attach behaviour (behavior, -moz-binding) or pull in other
// sheets (@import).
constexpr std::string_view kStyleDanger[] = {"expression(", "javascript:", "vbscript:", "livescript:",
                                             "-moz-binding", "behavior:", "behaviour:", "@import", "</"};

// Named references the checks decode (with their ";"); an unknown one is
// left as text, which fails every scheme check.
struct NamedRef {
  std::string_view name;
  char c;
};
constexpr NamedRef kNamedRefs[] = {
    {"amp", '&'},   {"lt", '<'},     {"gt", '>'},      {"quot", '"'},  {"apos", '\''},   {"colon", ':'},
    {"Tab", '\t'},  {"NewLine", '\n'}, {"lpar", '('},  {"rpar", ')'},  {"sol", '/'},     {"bsol", '\\'},
    {"semi", ';'},  {"comma", ','},  {"period", '.'},  {"excl", '!'},  {"num", '#'},     {"percnt", '%'},
    {"equals", '='}, {"plus", '+'},  {"lowbar", '_'},  {"hyphen", '-'}, {"dash", '-'},   {"ast", '*'},
    {"commat", '@'}, {"lsqb", '['},  {"rsqb", ']'},    {"lbrace", '{'}, {"rbrace", '}'}, {"quest", '?'},
};
// Names the browser also decodes without ";" in attribute values.
constexpr std::string_view kLegacyRefs[] = {"amp", "lt", "gt", "quot"};

// A byte standing for any character above ASCII: it matches no scheme.
constexpr char kNonAscii = '\x80';
// URLs are judged by their start: a scheme must show within this many
// decoded characters, or the URL fails.
constexpr size_t kSchemeWindow = 512;
// After the scheme's ":" this many characters hold any media type allowed.
constexpr size_t kMediaTypeWindow = 40;

// known_element - whether the element (lower-case name) may stay.
// NameTable - names found by one hash probe: every tag and attribute of a
// mail is looked up, so a lookup must not cost a search.
template <typename Entry>
class NameTable {
 public:
  template <size_t N, typename Key>
  NameTable(const Entry (&entries)[N], Key key) {
    for (const Entry& e : entries) {
      size_t slot = hash(key(e)) & (kSlots - 1);
      while (slots_[slot] != nullptr) slot = (slot + 1) & (kSlots - 1);
      slots_[slot] = &e;
      names_[slot] = key(e);
    }
  }
  const Entry* find(std::string_view name) const {
    for (size_t slot = hash(name) & (kSlots - 1); slots_[slot] != nullptr; slot = (slot + 1) & (kSlots - 1)) {
      if (same_name(names_[slot], name)) return slots_[slot];
    }
    return nullptr;
  }

 private:
  static constexpr size_t kSlots = 512;  // well above twice the longest list
  static size_t hash(std::string_view s) {
    size_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ^ (h >> 9);
  }
  const Entry* slots_[kSlots] = {};
  std::string_view names_[kSlots];
};

bool known_element(std::string_view name) {
  static const NameTable<std::string_view> table(kElements, [](std::string_view e) { return e; });
  return table.find(name) != nullptr;
}

// attribute_rule - the rule of an attribute (lower-case name), or nullptr.
const AttrRule* attribute_rule(std::string_view name) {
  static const NameTable<AttrRule> table(kAttributes, [](const AttrRule& r) { return r.name; });
  return table.find(name);
}

// decode_references - an attribute value as the browser hands it on, its
// character references decoded (ASCII only: other characters become
// kNonAscii), passed on one byte at a time until emit returns false.
template <typename Emit>
void decode_references(std::string_view v, Emit emit) {
  for (size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      if (!emit(v[i])) return;
      ++i;
      continue;
    }
    if (i + 1 < v.size() && v[i + 1] == '#') {
      size_t j = i + 2;
      const bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
      if (hex) ++j;
      const size_t digits = j;
      unsigned long code = 0;
      while (j < v.size() && (hex ? hex_value(v[j]) >= 0 : is_digit(v[j]))) {
        if (code < 0x110000) code = code * (hex ? 16 : 10) + static_cast<unsigned>(hex_value(v[j]));
        ++j;
      }
      if (j > digits) {
        if (j < v.size() && v[j] == ';') ++j;
        // NUL, surrogates and numbers past Unicode become U+FFFD; 128 to
        // 159 become windows-1252 letters: none of them ASCII.
        const bool ascii = code >= 1 && code < 0x80;
        if (!emit(ascii ? static_cast<char>(code) : kNonAscii)) return;
        i = j;
        continue;
      }
    } else {
      size_t j = i + 1;
      while (j < v.size() && is_alnum(v[j])) ++j;
      const std::string_view name = v.substr(i + 1, j - i - 1);
      const bool semicolon = j < v.size() && v[j] == ';';
      const NamedRef* hit = nullptr;
      if (semicolon) {
        for (const NamedRef& r : kNamedRefs) {
          if (r.name == name) hit = &r;
        }
      } else if (j >= v.size() || v[j] != '=') {
        for (size_t k = 0; k < std::size(kLegacyRefs) && hit == nullptr; ++k) {
          if (name == kLegacyRefs[k]) hit = &kNamedRefs[k];
        }
      }
      if (hit != nullptr) {
        if (!emit(hit->c)) return;
        i = j + (semicolon ? 1 : 0);
        continue;
      }
    }
    if (!emit('&')) return;
    ++i;
  }
}

// in_list - whether word is one of list.
template <size_t N>
bool in_list(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// decoded_scheme_allowed - the URL parser's view: tabs and line breaks
// removed anywhere, controls and spaces trimmed at the front, then a scheme
// of letters, digits, "+", "-" and "." before ":".  A URL without a scheme
// (relative to the interface's own pages) is refused too.
bool decoded_scheme_allowed(std::string_view url, UrlUse use) {
  char scheme[16];
  size_t n = 0;
  size_t i = 0;
  auto skip_tab_newline = [&] {
    while (i < url.size() && (url[i] == '\t' || url[i] == '\n' || url[i] == '\r')) ++i;
  };
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= ' ') ++i;
  for (;; ++i) {
    skip_tab_newline();
    if (i >= url.size()) return false;
    const char c = url[i];
    if (c == ':') break;
    if (!(is_alnum(c) || c == '+' || c == '-' || c == '.') || n + 1 >= sizeof scheme) return false;
    scheme[n++] = lower(c);
  }
  const std::string_view s(scheme, n);
  if (use == UrlUse::kLink) return in_list(s, kLinkSchemes);
  if (in_list(s, kImageSchemes)) return true;
  if (s != "data") return false;
  // data:image/<raster type> then ";" or ",".
  char type[32];
  size_t t = 0;
  for (++i;; ++i) {
    skip_tab_newline();
    if (i >= url.size()) return false;
    const char c = lower(url[i]);
    if (c == ';' || c == ',') break;
    if (t + 1 >= sizeof type) return false;
    type[t++] = c;
  }
  const std::string_view mime(type, t);
  return mime.substr(0, 6) == "image/" && in_list(mime.substr(6), kRasterTypes);
}

// css_normalise - style text with comments dropped, escapes decoded, ASCII
// lower-cased and white space and controls removed, so that "exp/**/res\73
// ion (" reads as "expression(".  out holds css.size() bytes; returns the
// length written.
size_t css_normalise(std::string_view css, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < css.size();) {
    char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const size_t close = css.find("*/", i + 2);
      i = close == std::string_view::npos ? css.size() : close + 2;
      continue;
    }
    if (c == '\\' && i + 1 < css.size()) {
      size_t j = i + 1;
      unsigned long code = 0;
      while (j < css.size() && j < i + 7 && hex_value(css[j]) >= 0) code = code * 16 + hex_value(css[j++]);
      if (j > i + 1) {
        if (j < css.size() && is_html_space(css[j])) ++j;
        c = code >= 1 && code < 0x80 ? static_cast<char>(code) : kNonAscii;
        i = j;
      } else {
        c = css[i + 1];
        i += 2;
      }
    } else {
      ++i;
    }
    if (static_cast<unsigned char>(c) <= ' ') continue;
    out[n++] = lower(c);
  }
  return n;
}

// flat_style_safe - the checks on normalised style text.
bool flat_style_safe(std::string_view flat) {
  for (std::string_view danger : kStyleDanger) {
    if (flat.find(danger) != std::string_view::npos) return false;
  }
  // Every url() must name an address an image may have.
  for (size_t at = flat.find("url("); at != std::string_view::npos; at = flat.find("url(", at + 4)) {
    std::string_view arg = flat.substr(at + 4);
    arg = arg.substr(0, arg.find(')'));
    while (!arg.empty() && (arg.front() == '"' || arg.front() == '\'')) arg.remove_prefix(1);
    if (!decoded_scheme_allowed(arg, UrlUse::kImage)) return false;
  }
  return true;
}

// allowed_style_element - a style element whose attributes and text are safe.
bool allowed_style_element(std::string_view text, const Token& t) {
  for (const Attribute& a : t.attributes) {
    if (a.name_long) return false;
    const std::string_view name = a.name_view();
    const std::string_view value = text.substr(a.value_begin, a.value_end - a.value_begin);
    if (name == "media") continue;
    if (name == "type" && (value.empty() || starts_with_nocase(value, "text/css"))) continue;
    return false;
  }
  return style_safe(text.substr(t.end, t.raw_end - t.end), false);
}


}  // namespace

// url_allowed - the scheme check on an attribute value as written.
bool url_allowed(std::string_view value, UrlUse use) {
  char decoded[kSchemeWindow];
  size_t n = 0;
  size_t colon = kSchemeWindow;
  // The scheme, and for data: the media type, is all that is judged: the
  // rest of a long address need not be decoded.
  decode_references(value, [&](char c) {
    if (c == ':' && colon == kSchemeWindow) colon = n;
    decoded[n++] = c;
    return n < sizeof decoded && n < colon + kMediaTypeWindow;
  });
  return decoded_scheme_allowed(std::string_view(decoded, n), use);
}

// style_safe - no script, binding or import in style text.
bool style_safe(std::string_view css, bool attribute) {
  // Most style attributes are short and hold no reference: they are checked
  // on the stack.
  constexpr size_t kShortStyle = 1024;
  const bool references = attribute && css.find('&') != std::string_view::npos;
  if (!references && css.size() <= kShortStyle) {
    char flat[kShortStyle];
    return flat_style_safe(std::string_view(flat, css_normalise(css, flat)));
  }
  try {
    std::string text;
    if (references) {
      text.reserve(css.size());
      decode_references(css, [&](char c) {
        text.push_back(c);
        return true;
      });
      css = text;
    }
    std::string flat(css.size(), '\0');
    flat.resize(css_normalise(css, flat.data()));
    return flat_style_safe(flat);
  } catch (...) {
    return false;  // out of memory: what could not be read does not stay
  }
}

// strip_by_allowlist - blank every token not known to be inert.
void strip_by_allowlist(char* text, size_t length) {
  const std::string_view all(text, length);
  Tokenizer tokenizer(all);
  Token t;
  while (tokenizer.next(t)) {
    if (t.kind == TokenKind::kComment || t.kind == TokenKind::kDeclaration) {
      // Comments are inert, but the text inside them is not inert to callers
      // that cut or search the page as text.
      blank(text, t.begin, t.end);
      continue;
    }
    const bool known = !t.name_long && known_element(t.name_view());
    if (t.kind == TokenKind::kEndTag) {
      if (!known || !t.complete) blank(text, t.begin, t.end);
      continue;
    }
    if (!known || !t.complete) {
      blank(text, t.begin, t.raw ? t.close_end : t.end);
      continue;
    }
    const std::string_view name = t.name_view();
    if (t.raw && name == "style") {
      if (!allowed_style_element(all, t)) blank(text, t.begin, t.close_end);
      continue;
    }
    bool action = false;
    for (const Attribute& a : t.attributes) {
      const AttrRule* rule = a.name_long ? nullptr : attribute_rule(a.name_view());
      const std::string_view value = all.substr(a.value_begin, a.value_end - a.value_begin);
      bool keep = rule != nullptr;
      if (keep && (rule->kind == AttrKind::kLink || rule->kind == AttrKind::kFormAction)) {
        keep = reference::url_allowed(value, UrlUse::kLink);
        action |= keep && rule->kind == AttrKind::kFormAction;
      }
      if (keep && rule->kind == AttrKind::kImage) keep = reference::url_allowed(value, UrlUse::kImage);
      if (keep && rule->kind == AttrKind::kStyle) keep = style_safe(value, true);
      if (!keep) blank(text, a.begin, a.end);
    }
    // A form without an address of its own would be sent to the interface.
    if (name[0] == 'f' && name == "form" && !action) blank(text, t.begin, t.end);
    if (t.raw && name == "plaintext") return;  // the rest is text to the browser
  }
}


// strip_executable - StripExecutableHTML as it stood.
char* strip_executable(char* text) {
  if (text == nullptr) return text;
  const size_t length = strip_fixed_rules(text, strlen(text));
  strip_by_allowlist(text, length);
  return text;
}

}  // namespace vex::html::reference
