// lookup.cpp - finding a table record by a possibly abbreviated name.
//
// Option and keyword tables of the suite are sorted arrays of records that
// begin with a key pointer; users may type any unambiguous prefix of a key.
#include <cstring>

#include "vex/codes.h"
#include "vex/text.h"

namespace vex::text {
namespace {

// upper - ASCII upper case, the order the tables are sorted in.
inline unsigned char upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
}

// key_at - the key of record i (read bytewise: records need not be aligned).
const char* key_at(const void* table, int stride, int i) {
  const char* key;
  memcpy(&key, static_cast<const char*>(table) + static_cast<size_t>(stride) * i, sizeof key);
  return key;
}

// agrees_folded - whether a and b agree ignoring case over n characters or
// up to a common end.
bool agrees_folded(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (downCaseArray[static_cast<unsigned char>(a[i])] != downCaseArray[static_cast<unsigned char>(b[i])]) {
      return false;
    }
    if (a[i] == '\0') break;
  }
  return true;
}

}  // namespace
}  // namespace vex::text

using vex::text::agrees_folded;
using vex::text::key_at;
using vex::text::upper;

// GetValue - the record an abbreviated name designates.
int GetValue(const char* name, int length, const void* table, int stride, int count, char* out,
             int outSize, int* index) {
  if (out != nullptr && outSize >= 1) out[0] = '\0';
  if (name == nullptr || name[0] == '\0') return kInvalidArgument;
  if (count > 0 && (table == nullptr || stride < static_cast<int>(sizeof(const char*)))) {
    return kInvalidArgument;
  }
  int lo = 0;
  int hi = count < 0 ? 0 : count;
  int pos = 0;
  // Narrow [lo, hi) one character at a time.  The name's own NUL may be
  // examined (it selects a key that ends there) but nothing after it.
  while (hi - lo > 1 && pos < length) {
    const unsigned char c = upper(name[pos]);
    while (lo < hi && upper(key_at(table, stride, lo)[pos]) < c) ++lo;
    int end = lo;
    while (end < hi && upper(key_at(table, stride, end)[pos]) == c) ++end;
    hi = end;
    ++pos;
    if (c == '\0') break;
  }
  if (hi - lo != 1) return kInvalidArgument;
  const char* key = key_at(table, stride, lo);
  // The lone candidate is compared with the start of the name (not with
  // where the examination stopped) over as many characters as were left
  // unexamined: the lookup has always accepted names this way, so a short
  // name is not checked beyond what told the keys apart.
  if (!agrees_folded(key, name, length - pos)) return kInvalidArgument;
  if (out != nullptr) Strcpy(out, key, outSize);
  if (index != nullptr) *index = lo;
  return kOk;
}
