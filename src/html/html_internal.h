// html_internal.h - helpers the HTML family's files share.
#pragma once

#include <cstddef>
#include <string_view>

#include "vex/html.h"

namespace vex::html {

// ASCII lower case; other bytes unchanged.
inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
inline char lower(char c) { return static_cast<char>(lower(static_cast<unsigned char>(c))); }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
inline int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  char l = lower(c);
  return (l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
}
// White space as the HTML tokenizer knows it (CR counts: the browser turns
// it into LF before tokenising).
inline bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Equality of two short names without a call to memcmp (tag and attribute
// names are a few bytes; the call would cost more than the comparison).
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// True when text starts with prefix, ASCII case ignored.
inline bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// The bytes of the character at p in code page code_page: 1 for single-byte
// code pages, 2 (or more) for the lead byte of a double-byte or UTF-8
// character whose bytes are all present before the NUL; 0 at the NUL.
int char_length(unsigned int code_page, const char* p);

// A bounded writer into a caller's buffer of size bytes: keeps the text
// terminated and drops what does not fit.
class BoundedOut {
 public:
  BoundedOut(char* out, int size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = '\0';
  }
  // Appends as much of text as fits.
  void put(std::string_view text);
  // Appends text only when all of it fits; false otherwise.
  bool put_whole(std::string_view text);
  int length() const { return length_; }

 private:
  char* out_;
  int size_;
  int length_ = 0;
};

// Writes text escaped for a double-quoted attribute value ("&", "<", ">",
// '"', "'" as references) into out, size bytes, cut at a whole reference;
// returns the length written.
int attribute_escape(std::string_view text, char* out, int size);

// A caller's growable buffer (vex/text.h) and the first error met while
// appending to it; later appends are skipped after an error.
class GrowSink {
 public:
  GrowSink(char** buffer, int* capacity, int* used) : buffer_(buffer), capacity_(capacity), used_(used) {}
  void put(std::string_view s);
  void put(char c) { put(std::string_view(&c, 1)); }
  int error() const { return error_; }

 private:
  char** buffer_;
  int* capacity_;
  int* used_;
  int error_ = 0;
};

// The longest escape attribute_escape writes for one byte.
constexpr int kAttributeEscapeMax = 6;

}  // namespace vex::html

namespace vex::html {

// The first position at or after from where needle occurs in text, ASCII
// case ignored; npos when none.
size_t find_nocase(std::string_view text, std::string_view needle, size_t from = 0);

// The last position at or after from where needle occurs; npos when none.
size_t rfind_nocase(std::string_view text, std::string_view needle, size_t from = 0);

// The escape row of byte c in TextToHTMLConversionStrings, or nullptr.
const ::TextToHTMLConversion* escape_of(unsigned char c);

}  // namespace vex::html
