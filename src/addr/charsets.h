// charsets.h - the fixed character sets of address parsing.
//
// The parser cuts each part of an address at its first character outside a
// keep set; the strict check uses the valid sets, which lack only the slash.
// Each set is a 256-entry table built at compile time, so a test is one
// lookup and no global constructor runs.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/chars.h"

namespace vex::addr {

class CharSet {
 public:
  // The letters, the digits and the characters of extra.
  consteval CharSet(std::string_view extra) {
    for (char c = 'a'; c <= 'z'; ++c) set(c);
    for (char c = 'A'; c <= 'Z'; ++c) set(c);
    for (char c = '0'; c <= '9'; ++c) set(c);
    for (char c : extra) set(c);
  }

  bool has(char c) const { return c != '\0' && table_[static_cast<unsigned char>(c)]; }

  // Length of the leading run of text whose characters belong to the set.
  size_t span(const char *text) const {
    size_t n = 0;
    while (has(text[n])) ++n;
    return n;
  }

 private:
  constexpr void set(char c) { table_[static_cast<unsigned char>(c)] = true; }
  std::array<bool, 256> table_{};
};

// Keeps a quoted local part with blanks intact.
inline constexpr CharSet kLocalKeep{"#$%&'*+-./=?^_`{|} ~\"!\t"};
// Keeps a domain literal in square brackets intact.
inline constexpr CharSet kDomainKeep{"#$%&'*+-./=^_`{|}~[]!"};
inline constexpr CharSet kLocalValid{"#$%&'*+-.=?^_`{|} ~\"!\t"};
inline constexpr CharSet kDomainValid{"#$%&'*+-.=^_`{|}~[]!"};

// The standard whitespace class, independent of the locale.
using text::is_space;

// The specials that end a display phrase.
inline bool is_special(char c) {
  return c != '\0' && std::string_view("()<>@,;:.[]").find(c) != std::string_view::npos;
}

// Copies text into out (size bytes, size >= 1), cut to size - 1 bytes.
inline void copy_bounded(char *out, size_t size, std::string_view text) {
  size_t n = text.size() < size ? text.size() : size - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = '\0';
}

}  // namespace vex::addr
