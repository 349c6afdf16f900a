// grow.cpp - growable text buffers owned by the caller.
//
// Long texts (reports, header blocks) are built by appending to a heap
// buffer described by three caller variables: pointer, capacity, length.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vex/codes.h"
#include "vex/text.h"

namespace vex::text {
namespace {

constexpr int kFirstBlock = 2048;
constexpr int kGrowStep = 1024;
// Fresh storage is filled with this byte so that text read past the
// terminator stands out in a dump instead of looking like stale text.
constexpr unsigned char kFreshFill = 0x88;

// fresh_block - a heap block of size bytes filled with the fresh byte.
char* fresh_block(int size) {
  char* block = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (block != nullptr) memset(block, kFreshFill, static_cast<size_t>(size));
  return block;
}

// grown_capacity - the next capacity for a needed length, or -1 when it
// would pass INT_MAX.
int grown_capacity(int needed, int capacity) {
  int size;
  if (__builtin_add_overflow(needed / kGrowStep * kGrowStep, capacity, &size) ||
      __builtin_add_overflow(size, kGrowStep, &size)) {
    return -1;
  }
  return size;
}

}  // namespace
}  // namespace vex::text

// AddDataGrow - append n bytes and a terminator, growing the buffer.
int AddDataGrow(char** buffer, int* capacity, int* length, const void* data, int n) {
  using namespace vex::text;
  if (buffer == nullptr || capacity == nullptr || length == nullptr || n < 0 || (data == nullptr && n > 0)) {
    return kInvalidArgument;
  }
  if (*buffer == nullptr) {
    char* block = fresh_block(kFirstBlock);
    if (block == nullptr) return kOutOfMemory;
    *buffer = block;
    *capacity = kFirstBlock;
    *length = 0;
  }
  int needed;
  if (__builtin_add_overflow(*length, n, &needed)) return kOutOfMemory;
  if (needed > *capacity - 1) {
    int size = grown_capacity(needed, *capacity);
    if (size < 0) return kOutOfMemory;
    char* block = fresh_block(size);
    if (block == nullptr) return kOutOfMemory;
    memcpy(block, *buffer, static_cast<size_t>(*capacity));
    free(*buffer);
    *buffer = block;
    *capacity = size;
  }
  if (n > 0) memcpy(*buffer + *length, data, static_cast<size_t>(n));
  (*buffer)[needed] = '\0';
  *length = needed;
  return kOk;
}

// AddStringGrow - append a NUL-terminated text.
int AddStringGrow(char** buffer, int* capacity, int* length, const char* text) {
  if (text == nullptr) return kInvalidArgument;
  size_t n = strlen(text);
  if (n > static_cast<size_t>(__INT_MAX__)) return kOutOfMemory;
  return AddDataGrow(buffer, capacity, length, text, static_cast<int>(n));
}

// SprintfStringGrow - append a formatted line of at most kFormatLine-1 bytes.
int SprintfStringGrow(char** buffer, int* capacity, int* length, const char* format, ...) {
  char line[kFormatLine];
  va_list args;
  va_start(args, format);
  int r = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (r < 0) line[0] = '\0';
  return AddStringGrow(buffer, capacity, length, line);
}
