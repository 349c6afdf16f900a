// escape.cpp - escaping text into HTML and decoding character references.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "html/html_internal.h"
#include "vex/html.h"

namespace vex::html {
namespace {

// The escape row of every byte, built once from the exported table.
struct EscapeIndex {
  const TextToHTMLConversion* row[256] = {};
  EscapeIndex() {
    for (const TextToHTMLConversion* r = TextToHTMLConversionStrings; r->Character != '\0'; ++r) {
      row[static_cast<unsigned char>(r->Character)] = r;
    }
  }
};

constexpr std::string_view kLineBreak = "\r\n<br>";
// References above this many characters match no row of either table.
constexpr size_t kLongestName = 32;
// Numbers from 1 to this one stand for their own code.
constexpr long kLastDirectCode = 254;

// html_form - the HTML text of one byte (empty for CR).
std::string_view html_form(unsigned char c, bool line_breaks, const char* self) {
  if (c == '\r') return {};
  if (c == '\n') return line_breaks ? kLineBreak : std::string_view(self, 1);
  if (const TextToHTMLConversion* r = escape_of(c)) {
    return std::string_view(r->Replacement, static_cast<size_t>(r->Length));
  }
  return std::string_view(self, 1);
}

// numeric_code - the code of a numeric reference's digits ("123", "x7B").
int numeric_code(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  long n = 0;
  for (char c : digits) {
    const int v = base == 16 ? hex_value(c) : (is_digit(c) ? c - '0' : -1);
    if (v < 0) return ' ';
    // Saturate: any number past the tables gives a space anyway.
    if (n < 0x10FFFF) n = n * base + v;
  }
  if (digits.empty()) n = 0;
  if (n >= 1 && n <= kLastDirectCode) return static_cast<int>(n);
  for (const HTMLNumericConversion* r = HTMLToTextNumericEntiryConversionStrings; r->Number != -1; ++r) {
    if (r->Number == n) return r->Character;
  }
  return ' ';
}

// named_code - the code of a named reference, compared exactly.
int named_code(std::string_view name) {
  if (name.size() > kLongestName) return ' ';
  for (const HTMLToTextConversion* r = HTMLToTextConversionStrings; r->Name != nullptr; ++r) {
    if (name == r->Name) return r->Character;
  }
  return ' ';
}

}  // namespace

// escape_of - the escape row of a byte.
const TextToHTMLConversion* escape_of(unsigned char c) {
  static const EscapeIndex index;
  return index.row[c];
}

}  // namespace vex::html

using namespace vex::html;

// CharToHTML - the HTML form of one byte.
int CharToHTML(char ch, char* out, int lineBreaks) {
  const std::string_view form = html_form(static_cast<unsigned char>(ch), lineBreaks != 0, &ch);
  if (!form.empty()) memcpy(out, form.data(), form.size());
  out[form.size()] = '\0';
  return static_cast<int>(form.size());
}

// StrToHTML2 - escape a text into a caller buffer.
char* StrToHTML2(const char* text, int lineBreaks, unsigned int codePage, char* out, int size) {
  if (out == nullptr || size < 1) return out;
  BoundedOut w(out, size);
  if (text == nullptr) return out;
  for (const char* p = text; *p != '\0';) {
    const int n = char_length(codePage, p);
    const std::string_view form =
        n > 1 ? std::string_view(p, static_cast<size_t>(n)) : html_form(static_cast<unsigned char>(*p), lineBreaks != 0, p);
    // A replacement or a multibyte character is written whole or not at all.
    if (!w.put_whole(form)) break;
    p += n;
  }
  return out;
}

// StrToHTML - escape a text into a new buffer.
char* StrToHTML(const char* text, char** result, int lineBreaks, unsigned int codePage) {
  if (result == nullptr) return nullptr;
  *result = nullptr;
  if (text == nullptr) return nullptr;
  // Every byte grows to at most the longest form (6 bytes).
  const size_t length = strlen(text);
  size_t size;
  if (__builtin_mul_overflow(length, kLineBreak.size(), &size) || size >= static_cast<size_t>(INT32_MAX)) {
    return nullptr;
  }
  char* out = static_cast<char*>(malloc(size + 1));
  if (out == nullptr) return nullptr;
  StrToHTML2(text, lineBreaks, codePage, out, static_cast<int>(size + 1));
  *result = out;
  return out;
}

// DecodeHTMLCharacter - one character of HTML text, references decoded.
int DecodeHTMLCharacter(const char** cursor, int* consumed) {
  int used_dummy;
  int& used = consumed != nullptr ? *consumed : used_dummy;
  used = 0;
  if (cursor == nullptr || *cursor == nullptr || **cursor == '\0') return 0;
  const char* p = *cursor;
  if (p[0] != '&' || (p[1] != '#' && !is_alpha(p[1]))) {
    *cursor = p + 1;
    used = 1;
    return static_cast<unsigned char>(p[0]);
  }
  const char* q = p + 1;
  while (*q != '\0' && *q != ';' && !is_html_space(*q)) ++q;
  if (*q == '\0') {
    *cursor = q;
    used = static_cast<int>(q - p);
    return 0;
  }
  const std::string_view body(p + 1, static_cast<size_t>(q - p - 1));
  const int code = body[0] == '#' ? numeric_code(body.substr(1)) : named_code(body);
  *cursor = q + 1;
  used = static_cast<int>(q + 1 - p);
  return code;
}

// ConvertNumericEntitiesToChar - escapes of the table back to characters.
char* ConvertNumericEntitiesToChar(char* text) {
  if (text == nullptr) return text;
  char* write = text;
  const char* read = text;
  while (*read != '\0') {
    if (*read == '&') {
      const TextToHTMLConversion* hit = nullptr;
      for (const TextToHTMLConversion* r = TextToHTMLConversionStrings; r->Character != '\0'; ++r) {
        if (strncmp(read, r->Replacement, static_cast<size_t>(r->Length)) == 0) {
          hit = r;
          break;
        }
      }
      if (hit != nullptr) {
        *write++ = hit->Character;
        read += hit->Length;
        continue;
      }
    }
    *write++ = *read++;
  }
  *write = '\0';
  return text;
}

// StrToJava - a text made safe inside a script string.
char* StrToJava(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = strlen(text);
  if (length > (static_cast<size_t>(INT32_MAX) - 1) / 2) return nullptr;
  char* out = static_cast<char*>(malloc(2 * length + 1));
  if (out == nullptr) return nullptr;
  char* w = out;
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '\r':
      case '\n':
        *w++ = '\\';
        *w++ = 'n';
        break;
      case '"':
      case '\\':
      case '<':
      case '>':
        *w++ = '\\';
        *w++ = *p;
        break;
      default:
        *w++ = *p;
    }
  }
  *w = '\0';
  return out;
}

// ExtractHTMLTag - keep only the content of the first such element.
int ExtractHTMLTag(char* text, const char* tag, int* length) {
  if (text == nullptr || tag == nullptr || length == nullptr || *length < 0) return 0;
  const std::string_view all(text, static_cast<size_t>(*length));
  char open[64];
  char close[64];
  if (strlen(tag) + 3 > sizeof open) return 0;
  snprintf(open, sizeof open, "<%s", tag);
  snprintf(close, sizeof close, "</%s", tag);
  const size_t start = find_nocase(all, open);
  if (start == std::string_view::npos) return 0;
  const void* gt = memchr(text + start, '>', all.size() - start);
  if (gt == nullptr) return 0;
  const size_t content = static_cast<size_t>(static_cast<const char*>(gt) - text) + 1;
  size_t end = rfind_nocase(all, close, content);
  if (end == std::string_view::npos) end = all.size();
  memmove(text, text + content, end - content);
  text[end - content] = '\0';
  *length = static_cast<int>(end - content);
  return 1;
}
