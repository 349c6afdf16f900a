// accounts.cpp - account password hashes in the host's table.
#include <sqlite3.h>

#include "statement.h"
#include "store.h"

namespace vex::host {

// Store::AddAccount - a new account with its hash
PutResult Store::AddAccount(std::string_view address, std::string_view hash) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO host_accounts(address, hash) VALUES(?1, ?2) ON CONFLICT(address) DO NOTHING");
  if (!insert.Bind(1, address) || !insert.Bind(2, hash) || insert.Step() != SQLITE_DONE) return PutResult::kFailed;
  return sqlite3_changes(db_) == 1 ? PutResult::kCreated : PutResult::kExists;
}

// Store::SetAccountHash - replace an existing account's hash
bool Store::SetAccountHash(std::string_view address, std::string_view hash) {
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE host_accounts SET hash = ?2 WHERE address = ?1");
  return update.Bind(1, address) && update.Bind(2, hash) && update.Step() == SQLITE_DONE &&
         sqlite3_changes(db_) == 1;
}

// Store::AccountHash - the stored hash of an account
std::optional<std::string> Store::AccountHash(std::string_view address) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT hash FROM host_accounts WHERE address = ?1");
  if (!select.Bind(1, address) || select.Step() != SQLITE_ROW) return std::nullopt;
  return select.Text(0);
}

// Store::AccountIsAdmin - the administrator flag of an existing account
std::optional<bool> Store::AccountIsAdmin(std::string_view address) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT admin FROM host_accounts WHERE address = ?1");
  if (!select.Bind(1, address) || select.Step() != SQLITE_ROW) return std::nullopt;
  return select.Int(0) != 0;
}

// Store::SetAccountAdmin - set or clear the flag of an existing account
bool Store::SetAccountAdmin(std::string_view address, bool admin) {
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE host_accounts SET admin = ?2 WHERE address = ?1");
  return update.Bind(1, address) && update.Bind(2, int64_t{admin ? 1 : 0}) && update.Step() == SQLITE_DONE &&
         sqlite3_changes(db_) == 1;
}

}  // namespace vex::host
