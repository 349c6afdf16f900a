// database.h - the SQLite file behind the registry.
//
// One connection per process, used under one lock; every registry call is one
// short transaction on it (BEGIN IMMEDIATE when it writes, so writers from
// several processes queue on the busy timeout instead of failing mid-way).
// Tables:
//   keys(id, parent, name, lname)   a key below its parent; lname is the
//                                   ASCII-lower-cased name, unique per parent
//   vals(key, name, lname, type, data)  a typed value of a key; rowid keeps
//                                   the order values were first written
// The four predefined roots are the rows with ids 1 to 4 and parent 0.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>

#include "vorrel/registry.h"

namespace vorrel::registry {

// Runs body on the connection inside one transaction, committing when it
// returns ERROR_SUCCESS and rolling back otherwise.  generation receives a
// number that changes whenever another database file is put in use, so keys
// opened in an earlier one can be told apart.  Returns body's result or the
// error of opening, beginning or committing.
LSTATUS in_transaction(bool write, const std::function<LSTATUS(sqlite3*, uint64_t generation)>& body);

// Switches to the file at path (null: $VORREL_REGISTRY or the default) and,
// for an explicit path, opens it at once.
LSTATUS use_path(const char* path);

// What the database looked like to this process at one moment: equal
// snapshots mean no key or value can have changed in between.  local counts
// this process's write transactions and connections opened; shared is
// SQLite's data_version, which moves when another connection commits.
struct Snapshot {
  uint64_t local = 0;
  int64_t shared = 0;
  bool operator==(const Snapshot&) const = default;
};

// The snapshot seen by the transaction in progress; call it only inside
// in_transaction's body, after the body's first read (so the transaction
// holds its view of the file).
LSTATUS current_snapshot(sqlite3* db, Snapshot& out);

// Win32 registry error for an SQLite result code.
LSTATUS error_from_sqlite(int rc, bool write);

}  // namespace vorrel::registry
