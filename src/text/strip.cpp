// strip.cpp - in-place trimming of blanks, line ends and chosen characters.
#include <cstring>

#include "text/byteset.h"
#include "vex/text.h"

namespace vex::text {
namespace {

enum StripMode { kFront = 0, kBack = 1, kBothEnds = 2, kThroughout = 3 };

// cut - keep text[begin, end) and move it to the front.
void cut(char* text, size_t begin, size_t end) {
  memmove(text, text + begin, end - begin);
  text[end - begin] = '\0';
}

}  // namespace
}  // namespace vex::text

using vex::text::ByteSet;
using vex::text::cut;

// StripSpace - drop leading spaces and tabs.
char* StripSpace(char* text) {
  size_t begin = strspn(text, " \t");
  if (begin > 0) cut(text, begin, strlen(text));
  return text;
}

// StripCharsEx - trim by keep and strip sets at the ends or throughout.
char* StripCharsEx(char* text, const char* keep, const char* strip, int mode, int* count) {
  using namespace vex::text;
  int removed = 0;
  if (mode >= kFront && mode <= kThroughout) {
    const ByteSet keeps(keep);
    const ByteSet strips(strip);
    size_t n = strlen(text);
    if (mode == kThroughout) {
      size_t out = 0;
      for (size_t i = 0; i < n; ++i) {
        if ((keep != nullptr && !keeps.has(text[i])) || (strip != nullptr && strips.has(text[i]))) continue;
        text[out++] = text[i];
      }
      text[out] = '\0';
      removed = static_cast<int>(n - out);
    } else {
      size_t begin = 0;
      size_t end = n;
      // At each end the characters outside keep go first, then those in
      // strip: one pass each, not repeated until nothing changes.
      if (mode == kFront || mode == kBothEnds) {
        if (keep != nullptr) while (begin < end && !keeps.has(text[begin])) ++begin;
        if (strip != nullptr) while (begin < end && strips.has(text[begin])) ++begin;
      }
      if (mode == kBack || mode == kBothEnds) {
        if (keep != nullptr) while (end > begin && !keeps.has(text[end - 1])) --end;
        if (strip != nullptr) while (end > begin && strips.has(text[end - 1])) --end;
      }
      cut(text, begin, end);
      removed = static_cast<int>(n - (end - begin));
    }
  }
  if (count != nullptr) *count = removed;
  return text;
}

// StripChars - StripCharsEx without the count.
char* StripChars(char* text, const char* keep, const char* strip, int mode) {
  return StripCharsEx(text, keep, strip, mode, nullptr);
}

// StripSpaceEx - trim spaces and tabs by mode.
char* StripSpaceEx(char* text, int mode) { return StripCharsEx(text, nullptr, " \t", mode, nullptr); }

// RemoveCRLF - drop line-end characters at both ends.
char* RemoveCRLF(char* text) {
  size_t end = strlen(text);
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  text[end] = '\0';
  size_t begin = strspn(text, "\r\n");
  if (begin > 0) cut(text, begin, end);
  return text;
}
