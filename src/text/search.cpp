// search.cpp - case-insensitive search, tokenising and character checks.
#include <cstring>

#include "text/byteset.h"
#include "vex/text.h"

namespace vex::text {
namespace {

// fold - one byte through the case table.
inline unsigned char fold(char c) { return downCaseArray[static_cast<unsigned char>(c)]; }

// same_folded - whether the m bytes at a and b agree ignoring case.
bool same_folded(const char* a, const char* b, size_t m) {
  for (size_t i = 0; i < m; ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace
}  // namespace vex::text

using vex::text::ByteSet;
using vex::text::fold;
using vex::text::same_folded;

// Stristr - first case-insensitive occurrence of pattern in text.
char* Stristr(const char* text, const char* pattern) {
  if (*pattern == '\0') return const_cast<char*>(text);
  const unsigned char first = fold(*pattern);
  const char* rest = pattern + 1;
  for (const char* t = text; *t; ++t) {
    if (fold(*t) != first) continue;
    // The text's NUL folds to 0 and never equals a pattern byte, so the
    // comparison stops at the end of the text by itself.
    const char* a = t + 1;
    const char* b = rest;
    while (*b && fold(*a) == fold(*b)) ++a, ++b;
    if (*b == '\0') return const_cast<char*>(t);
  }
  return nullptr;
}

// Strristr - last case-insensitive occurrence of pattern in text.
char* Strristr(const char* text, const char* pattern) {
  if (*text == '\0') return nullptr;
  if (*pattern == '\0') return const_cast<char*>(text);
  size_t n = strlen(text);
  size_t m = strlen(pattern);
  if (m > n) return nullptr;
  for (size_t i = n - m + 1; i-- > 0;) {
    if (same_folded(text + i, pattern, m)) return const_cast<char*>(text + i);
  }
  return nullptr;
}

// Strtok - re-entrant tokeniser reporting the delimiter that ended the token.
char* Strtok(char* text, const char* delimiters, char** next, char* found) {
  if (text == nullptr) return nullptr;
  const ByteSet delims(delimiters);
  char* p = text;
  while (*p && delims.has(*p)) ++p;
  if (*p == '\0') {
    if (next) *next = p;
    return nullptr;
  }
  char* token = p;
  while (*p && !delims.has(*p)) ++p;
  if (found) *found = *p;
  // The end of the text also ends a token, but scanning must not step past
  // its terminator: the next call then finds nothing left.
  if (*p) *p++ = '\0';
  if (next) *next = p;
  return token;
}

// CheckStr - whether text uses only characters of allowed.
int CheckStr(const char* text, const char* allowed) {
  const ByteSet ok(allowed);
  for (const char* p = text; *p; ++p) {
    if (!ok.has(*p)) return 0;
  }
  return 1;
}
