// database.cpp - opening the registry file and running calls as transactions.
#include "registry/database.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "registry/statement.h"

namespace vorrel::registry {
namespace {

constexpr const char* kPathVariable = "VORREL_REGISTRY";
constexpr const char* kDefaultPath = "/var/lib/vorrel/registry.db";
// Writers of other processes hold the file for one short transaction each;
// several seconds covers a loaded machine without hanging a caller forever.
constexpr int kBusyTimeoutMs = 10000;
constexpr mode_t kDirMode = 0755;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"  // never reused: a stale handle can not hit a new key
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " UNIQUE(parent, lname));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, lname));"
    // Enumeration walks a key's values in rowid order; this index holds
    // (key, rowid), so the next value is one seek instead of a sort.
    "CREATE INDEX IF NOT EXISTS vals_order ON vals(key);"
    "INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
    " (4, 0, 'HKEY_USERS', 'hkey_users');";

struct Database {
  std::mutex lock;
  sqlite3* db = nullptr;
  bool has_explicit_path = false;
  std::string explicit_path;
  uint64_t generation = 1;
  // Bumped by every write transaction and every connection opened, so a
  // snapshot taken before either never matches one taken after.
  uint64_t local_changes = 0;
};

void before_fork();
void after_fork_parent();
void after_fork_child();

// database - the process's connection state; fork handlers come with it
Database& database() {
  // Never destroyed: registry calls may still come from atexit handlers.
  static Database* d = [] {
    Database* made = new Database;
    pthread_atfork(before_fork, after_fork_parent, after_fork_child);
    return made;
  }();
  return *d;
}

// before_fork - no transaction may be half done in the child's copy
void before_fork() { database().lock.lock(); }

// after_fork_parent - resume after fork
void after_fork_parent() { database().lock.unlock(); }

// after_fork_child - the child opens a connection of its own
void after_fork_child() {
  Database& d = database();
  new (&d.lock) std::mutex;
  // A connection must not be used on both sides of a fork: SQLite's lock
  // bookkeeping would believe the child holds the parent's file locks.
  // Closing it here releases nothing of the parent's (POSIX locks belong to
  // the process) and, the parent's connection being open, deletes nothing.
  if (d.db) sqlite3_close_v2(d.db);
  d.db = nullptr;
}

// make_parent_directory - creates every missing directory above path
void make_parent_directory(const std::string& path) {
  size_t end = path.find_last_of('/');
  if (end == std::string::npos || end == 0) return;
  for (size_t pos = path.find('/', 1); pos != std::string::npos && pos <= end; pos = path.find('/', pos + 1)) {
    mkdir(path.substr(0, pos).c_str(), kDirMode);  // failures show when opening
  }
}

// current_path - the file the next connection opens
std::string current_path(const Database& d) {
  if (d.has_explicit_path) return d.explicit_path;
  const char* env = std::getenv(kPathVariable);
  return env && *env ? env : kDefaultPath;
}

// open_locked - the connection, opened and set up on first use
LSTATUS open_locked(Database& d) {
  if (d.db) return ERROR_SUCCESS;
  std::string path = current_path(d);
  make_parent_directory(path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets readers go on while one process writes.  The schema is made in
  // a write transaction so two first-time openers do not race.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // Commits reach the disk at checkpoints rather than one by one: like the
  // Win32 registry's lazy flush, a power cut may lose the last few writes
  // but never damages the file, and counters do not pay a sync per step.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    int end = sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = end;
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rc == SQLITE_NOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_CANTOPEN;
  }
  d.db = db;
  // data_version numbers of different connections (a child of fork opens
  // its own) are not comparable.
  ++d.local_changes;
  return ERROR_SUCCESS;
}

// Rollback - undoes the transaction unless it was committed
struct Rollback {
  sqlite3* db;
  bool armed = true;
  ~Rollback() {
    if (armed) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
};

}  // namespace

LSTATUS error_from_sqlite(int rc, bool write) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

LSTATUS in_transaction(bool write, const std::function<LSTATUS(sqlite3*, uint64_t)>& body) {
  Database& d = database();
  std::lock_guard<std::mutex> g(d.lock);
  LSTATUS status = open_locked(d);
  if (status != ERROR_SUCCESS) return status;
  // Reads take a deferred transaction so they never wait for writers; writes
  // take the write lock up front, so no upgrade can fail half way.
  int rc = sqlite3_exec(d.db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return error_from_sqlite(rc, write);
  // Counted whether or not the write commits: a snapshot only needs to
  // differ whenever the data may have.
  if (write) ++d.local_changes;
  Rollback rollback{d.db};
  status = body(d.db, d.generation);
  if (status != ERROR_SUCCESS) return status;
  rc = sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return error_from_sqlite(rc, write);
  rollback.armed = false;
  return ERROR_SUCCESS;
}

LSTATUS current_snapshot(sqlite3* db, Snapshot& out) {
  Statement version(db, "PRAGMA data_version");
  int rc = version.step();
  if (rc != SQLITE_ROW) return error_from_sqlite(rc, false);
  out.local = database().local_changes;  // the caller runs under d.lock
  out.shared = version.column_int(0);
  return ERROR_SUCCESS;
}

LSTATUS use_path(const char* path) {
  Database& d = database();
  std::lock_guard<std::mutex> g(d.lock);
  if (d.db) sqlite3_close_v2(d.db);
  d.db = nullptr;
  ++d.generation;
  // Keep the new choice even when it cannot be opened: later calls then fail
  // instead of quietly writing to the file the caller moved away from.
  d.has_explicit_path = path != nullptr;
  d.explicit_path = path ? path : "";
  return path ? open_locked(d) : ERROR_SUCCESS;
}

}  // namespace vorrel::registry
