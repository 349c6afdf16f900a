// copy.cpp - bounded copies, joins and formatting into sized buffers.
//
// Callers pass a buffer and its size (terminator included); these calls
// never write past that size and always leave the buffer NUL-terminated.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vex/text.h"

namespace vex::text {
namespace {

// clamp_copy - how many of the n wanted bytes fit in room (never negative).
int clamp_copy(size_t n, int room) {
  if (room <= 0) return 0;
  return n < static_cast<size_t>(room) ? static_cast<int>(n) : room;
}

// current_length - the length of the text in a buffer of size bytes, or size
// when the buffer holds no NUL (nothing may then be appended).
int current_length(const char* dst, int size) { return static_cast<int>(strnlen(dst, size)); }

}  // namespace
}  // namespace vex::text

using vex::text::clamp_copy;
using vex::text::current_length;

// Strcpy - bounded copy that always terminates.
char* Strcpy(char* dst, const char* src, int size) {
  if (size < 1) return dst;
  // The source may overlap the destination, so its length is taken first
  // (bounded: only size bytes of it can be used) and the bytes moved.
  size_t want = strnlen(src, size) + 1;
  memmove(dst, src, clamp_copy(want, size));
  dst[size - 1] = '\0';
  return dst;
}

// Strcat - bounded append that always terminates.
char* Strcat(char* dst, const char* src, int size) {
  if (size < 1) return dst;
  int used = current_length(dst, size);
  int room = size - used;
  memcpy(dst + used, src, clamp_copy(strnlen(src, room) + 1, room));
  dst[size - 1] = '\0';
  return dst;
}

// Strncat - append a run of at most n bytes, NUL at the old length plus n.
char* Strncat(char* dst, const char* src, int n, int size) {
  if (size < 1) return dst;
  if (n < 0) n = 0;
  int used = current_length(dst, size);
  int room = size - used;
  int take = clamp_copy(strnlen(src, n < room ? n : room) + 1, room);
  if (take > n) take = n;
  memcpy(dst + used, src, take);
  // The terminator goes n bytes after the old text even when src was
  // shorter (its own NUL is already in place then); a caller that let the
  // old length plus n reach size gets its last byte cleared instead of a
  // write past the buffer.
  long end = static_cast<long>(used) + n;
  dst[end < size ? end : size - 1] = '\0';
  return dst;
}

// Strncpy - copy at most n bytes, stopping after src's NUL; no padding.
char* Strncpy(char* dst, const char* src, int n) {
  if (n < 1) return dst;
  memmove(dst, src, clamp_copy(strnlen(src, n) + 1, n));
  return dst;
}

// StrncpyEx - copy a field of at most m-1 characters, m = min(n, size).
char* StrncpyEx(char* dst, const char* src, int n, int size) {
  int m = n < size ? n : size;
  if (m < 1) return dst;
  Strncpy(dst, src, m);
  dst[m - 1] = '\0';
  return dst;
}

// Snprintf - bounded formatting that reports the untruncated length.
int Snprintf(char* buf, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r;
  if (size < 1) {
    // No room for even the terminator: only measure.
    r = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return r < 0 ? 0 : r;
  }
  r = vsnprintf(buf, static_cast<size_t>(size), format, args);
  va_end(args);
  buf[size - 1] = '\0';
  return r >= 0 ? r : static_cast<int>(strlen(buf));
}
