// phrase.cpp - skip the display phrase in front of an address.

#include "addr/charsets.h"
#include "vex/addr.h"

namespace vex::addr {
namespace {

// skip_space - first position at or after p that is not whitespace
const char *skip_space(const char *p) {
  while (is_space(*p)) ++p;
  return p;
}

// quoted_end - position just after the quote closing the word at p, or null
const char *quoted_end(const char *p) {
  const char quote = *p;
  for (const char *q = p + 1; *q != '\0'; ++q) {
    if (*q == quote && !(quote == '"' && q[-1] == '\\')) {
      return q + 1;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace vex::addr

// SkipPhrase - where the address proper begins after a display phrase
char *SkipPhrase(const char *Text, int StopAtSpace, int *Flag) {
  using namespace vex::addr;
  if (Text == nullptr) {
    return nullptr;
  }
  const char *p = Text;
  for (;;) {
    p = skip_space(p);
    if (*p == '\0') {
      return const_cast<char *>(p);
    }
    const char *word = p;
    if (*p == '"' || *p == '\'') {
      p = quoted_end(p);
      if (p == nullptr) {
        return const_cast<char *>(word);
      }
    } else {
      while (*p != '\0' && !is_special(*p) && !(StopAtSpace && is_space(*p))) ++p;
      if (*p == '\0') {
        return const_cast<char *>(word);
      }
    }
    p = skip_space(p);
    if (*p == '\0') {
      return const_cast<char *>(word);
    }
    if (!is_special(*p)) {
      continue;
    }
    if (*p == '.' || *p == '@') {
      return const_cast<char *>(word);
    }
    while (is_special(*p)) ++p;
    if (Flag != nullptr) {
      *Flag = 1;
    }
    return const_cast<char *>(p);
  }
}
