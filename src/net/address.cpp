// address.cpp - is a text a dotted IPv4 address, is it blank.

#include <cstring>
#include <string_view>

#include "text/chars.h"
#include "vex/net.h"

namespace vex::net {
namespace {

// Largest value of one part of a dotted address.
constexpr unsigned kMaxOctet = 255;

using text::is_digit;
// The white space that may follow an address.
using text::is_space;

// octet_digits - length of the leading digits of text when their value fits an octet, else 0
size_t octet_digits(std::string_view text) {
  unsigned value = 0;
  size_t n = 0;
  while (n < text.size() && is_digit(text[n])) {
    value = value * 10 + static_cast<unsigned>(text[n] - '0');
    if (value > kMaxOctet) {
      return 0;  // also stops long digit runs before they overflow
    }
    ++n;
  }
  return n;
}

}  // namespace
}  // namespace vex::net

// IsIPAddress - does the text begin with a dotted IPv4 address
int IsIPAddress(const char *Text) {
  using vex::net::is_digit;
  using vex::net::octet_digits;
  if (Text == nullptr) {
    return 0;
  }
  std::string_view t(Text, strnlen(Text, kAddressTextSize - 1));
  if (!t.empty() && t.front() == '[') {
    t.remove_prefix(1);
  }
  if (t.empty() || !is_digit(t.front())) {
    return 0;
  }
  // Three parts each ended by a dot; runs of dots count as one.
  for (int part = 0; part < 3; ++part) {
    size_t start = t.find_first_not_of('.');
    if (start == std::string_view::npos) {
      return 0;
    }
    t.remove_prefix(start);
    size_t dot = t.find('.');
    if (dot == std::string_view::npos || dot == 0 || octet_digits(t) != dot) {
      return 0;
    }
    t.remove_prefix(dot + 1);
  }
  // The fourth part: digits, one optional "]", then the end or whitespace.
  size_t digits = octet_digits(t);
  if (digits == 0) {
    return 0;
  }
  t.remove_prefix(digits);
  if (!t.empty() && t.front() == ']') {
    t.remove_prefix(1);
  }
  return t.empty() || vex::net::is_space(t.front()) ? 1 : 0;
}

// IsBlank - does the text lack every letter and digit
int IsBlank(const char *Text) {
  if (Text == nullptr) {
    return 1;
  }
  for (const char *p = Text; *p != '\0'; ++p) {
    char c = *p;
    if (vex::net::is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return 0;
    }
  }
  return 1;
}
