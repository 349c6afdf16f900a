// tokenizer.cpp - tags, attributes, comments and raw text as a browser finds them.
//
// The states followed are those of the WHATWG HTML tokenizer: tag open, end
// tag open, tag name, the attribute name and value states, self-closing
// start tag, markup declaration open, the comment states and the bogus
// comment state, and the RCDATA, RAWTEXT, script data and PLAINTEXT states
// as far as where their text ends.  Parse errors change nothing here: the
// browser recovers from them in the same way.
#include "html/tokenizer.h"

#include <cstring>

#include "html/html_internal.h"

namespace vex::html {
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

}  // namespace vex::html
