// settings_access.cpp - find a setting by key and read or change its value.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/text.h"

namespace vex::config {
namespace {

// find_entry - the entry of Table whose key equals key ignoring case, or null
template <typename Entry>
Entry *find_entry(Entry *table, const char *key) {
  if (table == nullptr || key == nullptr) {
    return nullptr;
  }
  for (Entry *entry = table; entry->Name != nullptr; ++entry) {
    if (strcasecmp(entry->Name, key) == 0) {
      return entry;
    }
  }
  return nullptr;
}

// get_value - copy a non-zero current value out; zero leaves the caller's default
int get_value(const SvcIntEntry *table, const char *key, int32_t *out) {
  const SvcIntEntry *entry = find_entry(table, key);
  if (entry != nullptr && out != nullptr && entry->Value != 0) {
    *out = entry->Value;
  }
  return kOk;
}

// set_value - set the current value of a numeric entry
int set_value(SvcIntEntry *table, const char *key, int32_t value) {
  if (SvcIntEntry *entry = find_entry(table, key)) {
    entry->Value = value;
  }
  return kOk;
}

}  // namespace
}  // namespace vex::config

using vex::config::find_entry;

extern "C" {

// GetIntValue - current value of an int setting, when non-zero
VEX_API int GetIntValue(const SvcIntEntry *Table, const char *Key, int32_t *Out) {
  return vex::config::get_value(Table, Key, Out);
}

// GetLongValue - current value of a long setting, when non-zero
VEX_API int GetLongValue(const SvcLongEntry *Table, const char *Key, int32_t *Out) {
  return vex::config::get_value(Table, Key, Out);
}

// SetIntValue - change an int setting
VEX_API int SetIntValue(SvcIntEntry *Table, const char *Key, int32_t Value) {
  return vex::config::set_value(Table, Key, Value);
}

// SetLongValue - change a long setting
VEX_API int SetLongValue(SvcLongEntry *Table, const char *Key, int32_t Value) {
  return vex::config::set_value(Table, Key, Value);
}

// GetStringValue - bounded copy of a text setting
VEX_API int GetStringValue(const SvcStringEntry *Table, const char *Key, char *Out, int OutSize) {
  const SvcStringEntry *entry = find_entry(Table, Key);
  if (entry != nullptr && entry->Value != nullptr && Out != nullptr && OutSize > 0) {
    Strcpy(Out, entry->Value, OutSize);
  }
  return kOk;
}

// SetStringValue - overwrite a text setting, growing its buffer when needed
VEX_API int SetStringValue(SvcStringEntry *Table, const char *Key, const char *Text) {
  SvcStringEntry *entry = find_entry(Table, Key);
  if (entry == nullptr) {
    return kOk;
  }
  const char *text = Text != nullptr ? Text : "";
  const size_t length = strlen(text);
  if (entry->Value != nullptr && length <= strlen(entry->Value)) {
    // memmove: the new text may be a part of the current one.
    memmove(entry->Value, text, length + 1);
    return kOk;
  }
  // A text setting is bounded by the 32-bit size word of its entry.
  if (length >= static_cast<size_t>(INT32_MAX)) {
    return kOutOfMemory;
  }
  char *buffer = static_cast<char *>(malloc(length + 1));
  if (buffer == nullptr) {
    return kOutOfMemory;
  }
  memcpy(buffer, text, length + 1);
  free(entry->Value);
  entry->Value = buffer;
  entry->Size = static_cast<int32_t>(length + 1);
  return kOk;
}

}  // extern "C"
