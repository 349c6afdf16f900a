// key.h - registry key handles and the walk from a key down a "\" path.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/object.h"
#include "registry/database.h"
#include "vorrel/registry.h"

namespace vorrel::registry {

// Win32 limit on one key name; longer names are refused when creating, so a
// caller's 256-byte enumeration buffer always holds every subkey name.
inline constexpr size_t kMaxKeyName = 255;

// The predefined roots are the keys with ids 1 to kLastRootId.
inline constexpr int64_t kLastRootId = 4;

// Where the last enumeration call on a handle landed: the row at index, by
// its sort key (lname for subkeys, rowid for values), as of snapshot seen.
// Callers enumerate 0, 1, 2, ... on one handle, so the next index is found
// by a keyed seek past this row instead of counting rows from the start.
struct Position {
  bool known = false;
  DWORD index = 0;
  std::string lname;
  int64_t rowid = 0;
  Snapshot seen;
};

// How to find the row at an index (the order indexes the callers' query tables).
enum class Seek {
  kOffset = 0,  // count rows from the start
  kSame = 1,    // the row remembered
  kNext = 2,    // the first row after the one remembered
};

// The way to one index, decided inside the transaction in progress.
struct Plan {
  Position* at = nullptr;  // the handle's position; null for a root
  Snapshot now;            // the transaction's snapshot (when at is set)
  Seek how = Seek::kOffset;

  // Remembers the row found at index (sort key lname or rowid).
  void remember(DWORD index, std::string_view lname, int64_t rowid) {
    if (at) *at = Position{true, index, std::string(lname), rowid, now};
  }
};

// Plans the way to the row at index from the position remembered in at
// (null for a root: always kOffset).  A position from another snapshot is
// ignored, as rows may have come or gone since.
LSTATUS plan_seek(sqlite3* db, Position* at, DWORD index, Plan& plan);

// An open key: its row in the keys table of one database generation.
struct Key : Object {
  int64_t id = 0;
  uint64_t generation = 0;
  std::string path;  // as opened, for diagnostics
  // Touched only inside in_transaction, whose lock serialises all threads.
  Position subkeys;
  Position values;
};

// What an HKEY names: a predefined root (valid in every generation) or a key.
struct KeyRef {
  int64_t id = 0;
  uint64_t generation = 0;
  bool root = false;
  std::string path;
  std::shared_ptr<Key> handle;  // null for a root, which keeps no positions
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
