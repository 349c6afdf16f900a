// registry_values.cpp - typed reads and writes of registry values on an open key.
//
// Every reader queries into a scratch buffer of its own first, so a value
// that does not fit, or has another type, leaves the caller's buffer as it
// was; only then is the value copied out, bounded by the caller's size.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/text.h"

namespace vex::config {
namespace {

// Value name used for string lists stored without a name of their own.
constexpr const char *kUnnamedList = "no_name";

// A value of one type read into a scratch buffer of N bytes.
template <DWORD N>
struct Scratch {
  BYTE data[N + 1];  // one spare byte keeps a stored text terminated
  DWORD type = REG_NONE;
  DWORD size = N;
};

// query - reads Name into scratch; false when absent, too long or of another type
template <DWORD N>
bool query(HKEY key, const char *name, DWORD want, Scratch<N> &s) {
  std::memset(s.data, 0, sizeof s.data);
  if (RegQueryValueExA(key, name, nullptr, &s.type, s.data, &s.size) != ERROR_SUCCESS) {
    return false;
  }
  return s.type == want && s.size <= N;
}

// get_text - shared body of the string readers: refuse rather than cut
int get_text(HKEY key, const char *name, DWORD type, char *out, int out_size) {
  Scratch<kRegStringScratch> s;
  if (out == nullptr || out_size <= 0 || !query(key, name, type, s) ||
      s.size >= static_cast<DWORD>(out_size)) {
    return kRegNoValue;
  }
  Strcpy(out, reinterpret_cast<const char *>(s.data), out_size);
  return kOk;
}

// get_dword - shared body of the 32-bit readers
int get_dword(HKEY key, const char *name, DWORD *value) {
  Scratch<sizeof(DWORD)> s;
  if (value == nullptr || !query(key, name, REG_DWORD, s)) {
    return kRegNoValue;
  }
  std::memcpy(value, s.data, sizeof(DWORD));
  return kOk;
}

// set_value - stores size bytes of data under name with the given type
int set_value(HKEY key, const char *name, DWORD type, const void *data, DWORD size) {
  LSTATUS rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
  if (rc != ERROR_SUCCESS) {
    return kRegWriteFailed;
  }
  return kOk;
}

// set_text - stores a text with its terminator
int set_text(HKEY key, const char *name, DWORD type, const char *text) {
  if (text == nullptr) {
    text = "";
  }
  return set_value(key, name, type, text, static_cast<DWORD>(std::strlen(text) + 1));
}

// list_name - the name a string list is stored under
const char *list_name(const char *name) {
  return name == nullptr || *name == '\0' ? kUnnamedList : name;
}

// multi_string_bytes - bytes of a string list up to max_length, without its closing NUL
size_t multi_string_bytes(const char *list, size_t max_length, bool *cut) {
  *cut = false;
  if (list == nullptr) {
    return 0;
  }
  size_t used = 0;
  for (;;) {
    if (used > max_length) {
      *cut = true;
      return max_length;
    }
    size_t len = strnlen(list + used, max_length - used + 1);
    if (len == 0) {
      return used;  // the empty string that closes the list
    }
    used += len + 1;
  }
}

}  // namespace
}  // namespace vex::config

using vex::config::get_dword;
using vex::config::get_text;
using vex::config::list_name;
using vex::config::multi_string_bytes;
using vex::config::query;
using vex::config::Scratch;
using vex::config::set_text;
using vex::config::set_value;

// RegGetStr - a REG_SZ value into the caller's buffer
int RegGetStr(HKEY Key, const char *Name, char *Out, int OutSize) {
  return get_text(Key, Name, REG_SZ, Out, OutSize);
}

// RegGetExpStr - a REG_EXPAND_SZ value, unexpanded, into the caller's buffer
int RegGetExpStr(HKEY Key, const char *Name, char *Out, int OutSize) {
  return get_text(Key, Name, REG_EXPAND_SZ, Out, OutSize);
}

// RegGetInt - a REG_DWORD value as a signed number
int RegGetInt(HKEY Key, const char *Name, int32_t *Value) {
  DWORD v = 0;
  if (Value == nullptr || get_dword(Key, Name, &v) != kOk) {
    return kRegNoValue;
  }
  *Value = static_cast<int32_t>(v);
  return kOk;
}

// RegGetLong - a REG_DWORD value as an unsigned number
int RegGetLong(HKEY Key, const char *Name, uint32_t *Value) {
  return get_dword(Key, Name, Value);
}

// RegGetInt64 - a binary value of up to 8 bytes, low word first
int RegGetInt64(HKEY Key, const char *Name, int64_t *Value) {
  Scratch<sizeof(int64_t)> s;
  if (Value == nullptr || !query(Key, Name, REG_BINARY, s)) {
    return kRegNoValue;
  }
  // The scratch bytes past a short value are zero, so it reads zero-extended.
  std::memcpy(Value, s.data, sizeof(int64_t));
  return kOk;
}

// RegGetMultiStr - a string list into the caller's buffer, last byte forced to NUL
int RegGetMultiStr(HKEY Key, const char *Name, char *Out, int OutSize) {
  Scratch<kRegStringScratch> s;
  if (Out == nullptr || OutSize <= 0 || !query(Key, list_name(Name), REG_MULTI_SZ, s) ||
      s.size >= static_cast<DWORD>(OutSize)) {
    return kRegNoValue;
  }
  std::memcpy(Out, s.data, s.size);
  Out[OutSize - 1] = '\0';
  return kOk;
}

// RegSetStr - stores a REG_SZ text
int RegSetStr(HKEY Key, const char *Name, const char *Text) {
  return set_text(Key, Name, REG_SZ, Text);
}

// RegSetExpStr - stores a REG_EXPAND_SZ text
int RegSetExpStr(HKEY Key, const char *Name, const char *Text) {
  return set_text(Key, Name, REG_EXPAND_SZ, Text);
}

// RegSetInt - stores a signed number as REG_DWORD
int RegSetInt(HKEY Key, const char *Name, int32_t Value) {
  return set_value(Key, Name, REG_DWORD, &Value, sizeof Value);
}

// RegSetLong - stores an unsigned number as REG_DWORD
int RegSetLong(HKEY Key, const char *Name, uint32_t Value) {
  return set_value(Key, Name, REG_DWORD, &Value, sizeof Value);
}

// RegSetInt64 - stores two words, low first, as an 8-byte binary value
int RegSetInt64(HKEY Key, const char *Name, uint32_t Low, uint32_t High) {
  uint32_t words[2] = {Low, High};
  return set_value(Key, Name, REG_BINARY, words, sizeof words);
}

// RegSetMultiStr - stores a string list, cut at MaxLength bytes, with one closing NUL
int RegSetMultiStr(HKEY Key, const char *Name, const char *List, int MaxLength) {
  size_t max_length = MaxLength > 0 ? static_cast<size_t>(MaxLength) : 0;
  bool cut = false;
  size_t used = multi_string_bytes(List, max_length, &cut);
  if (!cut) {
    // The list's own closing NUL ends the stored bytes.
    static const char kEmpty[1] = {'\0'};
    const char *data = used == 0 ? kEmpty : List;
    return set_value(Key, list_name(Name), REG_MULTI_SZ, data, static_cast<DWORD>(used + 1));
  }
  // A cut list is stored from a copy so that its last byte is a NUL rather
  // than whatever character of the caller's text stood there.
  char *copy = static_cast<char *>(std::malloc(used + 1));
  if (copy == nullptr) {
    return kOutOfMemory;
  }
  std::memcpy(copy, List, used);
  copy[used] = '\0';
  int rc = set_value(Key, list_name(Name), REG_MULTI_SZ, copy, static_cast<DWORD>(used + 1));
  std::free(copy);
  return rc;
}
