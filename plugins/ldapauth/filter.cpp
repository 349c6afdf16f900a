// filter.cpp - search filters from templates (RFC 4515).
#include "ldapauth/filter.h"

namespace vex::ldapauth {

// EscapeFilterValue - the value as an RFC 4515 assertion value
std::string EscapeFilterValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '*':
        out += "\\2a";
        break;
      case '(':
        out += "\\28";
        break;
      case ')':
        out += "\\29";
        break;
      case '\\':
        out += "\\5c";
        break;
      case '\0':
        out += "\\00";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

// ExpandFilter - fill a template's "%s" places with escaped values
bool ExpandFilter(std::string_view pattern, std::initializer_list<std::string_view> values, std::string *out) {
  out->clear();
  const std::string_view *next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      *out += pattern[i];
      continue;
    }
    if (i + 1 >= pattern.size()) return false;
    const char kind = pattern[++i];
    if (kind == '%') {
      *out += '%';
    } else if (kind == 's' && next != values.end()) {
      *out += EscapeFilterValue(*next++);
    } else {
      return false;
    }
  }
  return next == values.end();
}

}  // namespace vex::ldapauth
