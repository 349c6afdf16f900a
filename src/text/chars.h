// chars.h - the character classes the parsers share.
//
// Mail text is bytes, not characters of the process's locale: these classes
// answer the same in every locale, which the C library's <cctype> does not.
#pragma once

namespace vex::text {

// White space as isspace in the "C" locale: space, tab, LF, VT, FF, CR.
inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The blanks of settings, field and password lines: space and tab only.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An ASCII decimal digit.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace vex::text
