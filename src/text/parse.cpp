// parse.cpp - splitting a line into separated fields.
//
// Settings and rule files hold lines of fields separated by blanks, commas
// or tabs, some quoted.  One scanner finds the fields; ParseLine cuts the
// line in place, ParseLineRo reports starts and lengths and leaves the line
// alone.
#include <cstring>

#include "text/byteset.h"
#include "vex/codes.h"
#include "vex/text.h"

namespace vex::text {
namespace {

constexpr int kSlotsRanOut = 1;

// Where the scanner found the fields of a line; a sink stores them.
//   field(i, start, end): field i runs from start to end (a separator or
//     the line's end), and is finished.
//   rest(i, start, sep, end): the last slot's field ended at separator sep
//     with end the line's end; the slot takes the rest of the line.
//   unused(i, end): slot i has no field.
//   blank(line, end): the line is empty or only separators.
template <class Sink>
int split(const char* line, int slots, const ByteSet& seps, int flags, Sink& sink, int* count) {
  const bool every = (flags & kParseEverySeparator) != 0;
  const bool quotes = (flags & (kParseQuotes | kParseKeepQuotes)) != 0;
  const char* p = line;
  if (!every) {
    while (*p && seps.has(*p)) ++p;
  }
  if (*p == '\0') {
    sink.blank(line, p);
    *count = 0;
    return kOk;
  }
  int field = 0;
  const char* start = p;
  bool after_separator = false;
  bool quoted = false;
  for (; *p; ++p) {
    if (quoted) {
      // A doubled quote stands for a quote and keeps the section open.
      if (*p == '"') {
        if (p[1] == '"') {
          ++p;
        } else {
          quoted = false;
        }
      }
      after_separator = false;
      continue;
    }
    if (quotes && *p == '"') {
      quoted = true;
      after_separator = false;
      continue;
    }
    if (!seps.has(*p)) {
      after_separator = false;
      continue;
    }
    if (every || !after_separator) {
      if (field == slots - 1) {
        sink.rest(field, start, p, p + strlen(p));
        *count = slots;
        return kSlotsRanOut;
      }
      sink.field(field++, start, p);
    }
    start = p + 1;
    after_separator = true;
  }
  // A separator ending the line starts no empty field of its own unless
  // every separator counts.
  if (start < p || every) sink.field(field++, start, p);
  *count = field;
  for (int i = field; i < slots; ++i) sink.unused(i, p);
  return kOk;
}

// Cuts the line in place, optionally taking the quotes off each field.
class InPlace {
 public:
  InPlace(char* line, char** fields, int slots, bool unquote)
      : line_(line), fields_(fields), slots_(slots), unquote_(unquote) {}

  void field(int i, const char* start, const char* end) { store(i, mut(start), mut(end)); }

  void rest(int i, const char* start, const char* sep, const char* end) {
    // The last slot keeps the rest of the line, separator included; a
    // separator with nothing after it is still cut off.
    store(i, mut(start), sep[1] != '\0' ? mut(end) : mut(sep));
  }

  void unused(int i, const char* end) { fields_[i] = mut(end); }

  void blank(const char*, const char*) {
    line_[0] = '\0';
    for (int i = 0; i < slots_; ++i) fields_[i] = line_;
  }

 private:
  char* mut(const char* p) const { return line_ + (p - line_); }

  void store(int i, char* start, char* end) {
    *end = '\0';
    if (unquote_) {
      if (start < end && *start == '"') ++start;
      if (start < end && end[-1] == '"') *--end = '\0';
    }
    fields_[i] = start;
  }

  char* line_;
  char** fields_;
  int slots_;
  bool unquote_;
};

// Reports starts and lengths, leaving the line as it is.
class ReadOnly {
 public:
  ReadOnly(const char** starts, int* lengths, int slots) : starts_(starts), lengths_(lengths), slots_(slots) {}

  void field(int i, const char* start, const char* end) { store(i, start, end); }
  void rest(int i, const char* start, const char*, const char* end) { store(i, start, end); }
  void unused(int i, const char* end) { store(i, end, end); }

  void blank(const char* line, const char* end) {
    for (int i = 0; i < slots_; ++i) store(i, line, end);
  }

 private:
  void store(int i, const char* start, const char* end) {
    starts_[i] = start;
    lengths_[i] = static_cast<int>(end - start);
  }

  const char** starts_;
  int* lengths_;
  int slots_;
};

}  // namespace
}  // namespace vex::text

// ParseLine - split a line into fields in place.
int ParseLine(char* line, char** fields, int* count, const char* separators, int flags) {
  using namespace vex::text;
  if (count == nullptr) return kInvalidArgument;
  if (*count <= 0) return kTooFewSlots;
  if (line == nullptr || fields == nullptr || separators == nullptr) return kInvalidArgument;
  const bool unquote = (flags & kParseQuotes) != 0 && (flags & kParseKeepQuotes) == 0;
  InPlace sink(line, fields, *count, unquote);
  return split(line, *count, ByteSet(separators), flags, sink, count);
}

// ParseLineRo - split a line into fields given by start and length.
int ParseLineRo(const char* line, const char** starts, int* lengths, int* count, const char* separators,
                int flags) {
  using namespace vex::text;
  if (count == nullptr) return kInvalidArgument;
  if (*count <= 0) return kTooFewSlots;
  if (line == nullptr || starts == nullptr || lengths == nullptr || separators == nullptr) {
    return kInvalidArgument;
  }
  ReadOnly sink(starts, lengths, *count);
  return split(line, *count, ByteSet(separators), flags, sink, count);
}
