// support.cpp - character lengths by code page, bounded output, searches.
#include <cstring>

#include "html/html_internal.h"
#include "vex/text.h"

namespace vex::html {
namespace {

// utf8_length - the length a UTF-8 lead byte announces, 1 when none.
int utf8_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  if ((lead & 0xFC) == 0xF8) return 5;
  if ((lead & 0xFE) == 0xFC) return 6;
  return 1;
}

// lead_length - bytes announced by the first byte of a character in a
// multibyte code page (1 for a single-byte character).
int lead_length(unsigned int code_page, const unsigned char* p) {
  const unsigned char c = p[0];
  switch (code_page) {
    case 65001:
      return utf8_length(c);
    case 932:  // Shift_JIS
      return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    case 936:  // GBK
    case 949:  // Korean (UHC)
    case 950:  // Big5
      return (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    case 54936:  // GB18030: four bytes when a digit follows the lead
      if (c < 0x81 || c == 0xFF) return 1;
      return (p[1] >= '0' && p[1] <= '9') ? 4 : 2;
    case 51932:  // EUC-JP
      if (c == 0x8F) return 3;
      return (c == 0x8E || (c >= 0xA1 && c <= 0xFE)) ? 2 : 1;
    case 51949:  // EUC-KR
    case 20936:  // GB2312
      return (c >= 0xA1 && c <= 0xFE) ? 2 : 1;
    default:
      return 1;
  }
}

}  // namespace

// char_length - bytes of the character at p, never past the NUL.
int char_length(unsigned int code_page, const char* p) {
  if (p == nullptr || *p == '\0') return 0;
  const int want = lead_length(code_page, reinterpret_cast<const unsigned char*>(p));
  // A character cut short by the end of the text counts as one byte; bytes
  // are looked at one by one so nothing past the NUL is read.
  for (int i = 1; i < want; ++i) {
    if (p[i] == '\0') return 1;
  }
  return want;
}

// BoundedOut::put - append what fits.
void BoundedOut::put(std::string_view text) {
  if (size_ < 1) return;
  const size_t room = static_cast<size_t>(size_ - 1 - length_);
  const size_t n = text.size() < room ? text.size() : room;
  if (n == 0) return;
  memcpy(out_ + length_, text.data(), n);
  length_ += static_cast<int>(n);
  out_[length_] = '\0';
}

// BoundedOut::put_whole - append all or nothing.
bool BoundedOut::put_whole(std::string_view text) {
  if (size_ < 1 || text.size() > static_cast<size_t>(size_ - 1 - length_)) return false;
  put(text);
  return true;
}

// GrowSink::put - append unless an earlier append failed.
void GrowSink::put(std::string_view s) {
  if (error_ == 0 && !s.empty()) {
    error_ = AddDataGrow(buffer_, capacity_, used_, s.data(), static_cast<int>(s.size()));
  }
}

// attribute_escape - text made safe inside a quoted attribute value.
int attribute_escape(std::string_view text, char* out, int size) {
  BoundedOut w(out, size);
  for (char c : text) {
    std::string_view form;
    char one[2] = {c, '\0'};
    switch (c) {
      case '&': form = "&amp;"; break;
      case '<': form = "&lt;"; break;
      case '>': form = "&gt;"; break;
      case '"': form = "&quot;"; break;
      case '\'': form = "&#039;"; break;
      default: form = std::string_view(one, 1); break;
    }
    if (!w.put_whole(form)) break;
  }
  return w.length();
}

}  // namespace vex::html

namespace vex::html {

// find_nocase - case-blind search; the first byte is found with memchr for
// both cases, so long texts without it are skipped quickly.
size_t find_nocase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  const char first = needle[0];
  const bool letter = is_alpha(first);
  for (size_t i = from; i + needle.size() <= text.size();) {
    const char* p = static_cast<const char*>(memchr(text.data() + i, letter ? lower(first) : first,
                                                    text.size() - needle.size() + 1 - i));
    size_t at = p != nullptr ? static_cast<size_t>(p - text.data()) : std::string_view::npos;
    if (letter) {
      const char upper = static_cast<char>(lower(first) - ('a' - 'A'));
      const char* q = static_cast<const char*>(memchr(text.data() + i, upper, text.size() - needle.size() + 1 - i));
      if (q != nullptr && static_cast<size_t>(q - text.data()) < at) at = static_cast<size_t>(q - text.data());
    }
    if (at == std::string_view::npos) return at;
    if (starts_with_nocase(text.substr(at), needle)) return at;
    i = at + 1;
  }
  return std::string_view::npos;
}

// rfind_nocase - the last case-blind occurrence at or after from.
size_t rfind_nocase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = text.size() - needle.size() + 1; i-- > from;) {
    if (starts_with_nocase(text.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace vex::html
