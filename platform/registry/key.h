// key.h - registry key handles and the walk from a key down a "\" path.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/object.h"
#include "vorrel/registry.h"

namespace vorrel::registry {

// Win32 limit on one key name; longer names are refused when creating, so a
// caller's 256-byte enumeration buffer always holds every subkey name.
inline constexpr size_t kMaxKeyName = 255;

// The predefined roots are the keys with ids 1 to kLastRootId.
inline constexpr int64_t kLastRootId = 4;

// An open key: its row in the keys table of one database generation.
struct Key : Object {
  int64_t id = 0;
  uint64_t generation = 0;
  std::string path;  // as opened, for diagnostics
};

// What an HKEY names: a predefined root (valid in every generation) or a key.
struct KeyRef {
  int64_t id = 0;
  uint64_t generation = 0;
  bool root = false;
  std::string path;
};

// Resolves key without touching the last error: ERROR_SUCCESS or
// ERROR_INVALID_HANDLE (unknown, closed or not a key).
LSTATUS resolve(HKEY key, KeyRef& out);

// ERROR_SUCCESS while the key still exists in the database in use, else
// ERROR_KEY_DELETED (deleted by any process, or opened in another database).
LSTATUS check_live(sqlite3* db, uint64_t generation, const KeyRef& key);

// Walks subkey ("\"-separated; empty parts are skipped) down from the key
// with id from; with create, missing keys are made.  ERROR_FILE_NOT_FOUND
// when a key is missing, ERROR_INVALID_PARAMETER for a name too long to create.
LSTATUS walk(sqlite3* db, int64_t from, std::string_view subkey, bool create, int64_t& id);

// The lookup form of a key or value name: ASCII letters lower-cased.
std::string fold(std::string_view name);

// Registers a new handle for key id; ERROR_NOT_ENOUGH_MEMORY may escape as std::bad_alloc.
HKEY new_handle(int64_t id, uint64_t generation, std::string path);

}  // namespace vorrel::registry
