// ascii.h - case rules of charset and field names.
//
// Charset names, encoding letters and header field names are ASCII by their
// definitions, so case is folded for A-Z only, whatever the process locale.
#ifndef VEX_CHARSET_ASCII_H
#define VEX_CHARSET_ASCII_H

#include <cstddef>
#include <string_view>

namespace vex::charset {

// ascii_lower - A-Z to a-z, every other byte unchanged.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// iequals - equal ignoring ASCII case.
constexpr bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// istarts_with - text begins with prefix, ignoring ASCII case.
constexpr bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

// name_view - a possibly null name as a view (null reads as empty).
inline std::string_view name_view(const char* name) { return name ? std::string_view(name) : std::string_view(); }

}  // namespace vex::charset

#endif  // VEX_CHARSET_ASCII_H
