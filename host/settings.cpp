// settings.cpp - domain, list and host settings in the host's table.
#include <sqlite3.h>

#include "statement.h"
#include "store.h"

namespace vex::host {

// Store::CreateSetting - a new key, never replacing one
PutResult Store::CreateSetting(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT INTO host_settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO NOTHING");
  if (!insert.Bind(1, key) || !insert.Bind(2, value) || insert.Step() != SQLITE_DONE) return PutResult::kFailed;
  return sqlite3_changes(db_) == 1 ? PutResult::kCreated : PutResult::kExists;
}

// Store::ReadSetting - the value of a key, if any
std::optional<std::string> Store::ReadSetting(std::string_view key) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT value FROM host_settings WHERE key = ?1");
  if (!select.Bind(1, key) || select.Step() != SQLITE_ROW) return std::nullopt;
  return select.Text(0);
}

// Store::WriteSetting - create or replace
bool Store::WriteSetting(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT INTO host_settings(key, value) VALUES(?1, ?2)"
                   " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  return upsert.Bind(1, key) && upsert.Bind(2, value) && upsert.Step() == SQLITE_DONE;
}

// Store::SettingsWithPrefix - keys that begin with a text
std::vector<std::pair<std::string, std::string>> Store::SettingsWithPrefix(std::string_view prefix) {
  std::lock_guard lock(mutex_);
  // substr() instead of LIKE: keys hold backslashes, and LIKE would need them escaped.
  Statement select(db_,
                   "SELECT key, value FROM host_settings"
                   " WHERE substr(key, 1, length(?1)) = ?1 COLLATE NOCASE ORDER BY key");
  std::vector<std::pair<std::string, std::string>> out;
  if (!select.Bind(1, prefix)) return out;
  while (select.Step() == SQLITE_ROW) out.emplace_back(select.Text(0), select.Text(1));
  return out;
}

// Store::DeleteSettingsWithPrefix - one statement, so a list goes whole or not at all
bool Store::DeleteSettingsWithPrefix(std::string_view prefix) {
  std::lock_guard lock(mutex_);
  Statement remove(db_, "DELETE FROM host_settings WHERE substr(key, 1, length(?1)) = ?1 COLLATE NOCASE");
  return remove.Bind(1, prefix) && remove.Step() == SQLITE_DONE;
}

}  // namespace vex::host
