// store.cpp - opening the host's tables in the home's SQLite file.
#include "store.h"

#include <sqlite3.h>

namespace vex::host {
namespace {

// Another vexhost process may hold the write lock while it stores a list;
// waiting this long is cheaper than failing the message.
constexpr int kBusyTimeoutMs = 10000;

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS host_settings("
    "  key TEXT PRIMARY KEY COLLATE NOCASE, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS host_accounts("
    "  address TEXT PRIMARY KEY COLLATE NOCASE, hash TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS host_domains("
    "  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  ip TEXT NOT NULL DEFAULT '', aliases TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS host_outbox("
    "  name TEXT PRIMARY KEY, sender TEXT NOT NULL, recipient TEXT NOT NULL,"
    "  tries INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL DEFAULT '');";

}  // namespace

// Store::Open - connection, journal mode and tables
std::unique_ptr<Store> Store::Open(const std::string &path, std::string *error) {
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // A list or an outbox record the host reported as stored survives a power cut.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  // Homes made before accounts had an administrator flag get the column (an error: it is there).
  if (rc == SQLITE_OK) {
    sqlite3_exec(db, "ALTER TABLE host_accounts ADD COLUMN admin INTEGER NOT NULL DEFAULT 0", nullptr, nullptr,
                 nullptr);
  }
  if (rc != SQLITE_OK) {
    if (error != nullptr) *error = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<Store>(new Store(db));
}

// Store::~Store - close the connection
Store::~Store() { sqlite3_close(db_); }

}  // namespace vex::host
