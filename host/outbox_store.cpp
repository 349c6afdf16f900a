// outbox_store.cpp - the envelope and submission tries of each outbox message.
#include <sqlite3.h>

#include "statement.h"
#include "store.h"

namespace vex::host {

// Store::AddOutbox - a new record; an existing one keeps its tries
bool Store::AddOutbox(const OutboxRow &row) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO host_outbox(name, sender, recipient) VALUES(?1, ?2, ?3)"
                   " ON CONFLICT(name) DO NOTHING");
  return insert.Bind(1, row.name) && insert.Bind(2, row.sender) && insert.Bind(3, row.recipient) &&
         insert.Step() == SQLITE_DONE;
}

// Store::FindOutbox - the record of one message
std::optional<OutboxRow> Store::FindOutbox(std::string_view name) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT sender, recipient, tries, error FROM host_outbox WHERE name = ?1");
  if (!select.Bind(1, name) || select.Step() != SQLITE_ROW) return std::nullopt;
  return OutboxRow{std::string(name), select.Text(0), select.Text(1), select.Int(2), select.Text(3)};
}

// Store::RecordOutboxFailure - count a failed try
bool Store::RecordOutboxFailure(std::string_view name, std::string_view error) {
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE host_outbox SET tries = tries + 1, error = ?2 WHERE name = ?1");
  return update.Bind(1, name) && update.Bind(2, error) && update.Step() == SQLITE_DONE;
}

// Store::RemoveOutbox - the message was sent
bool Store::RemoveOutbox(std::string_view name) {
  std::lock_guard lock(mutex_);
  Statement remove(db_, "DELETE FROM host_outbox WHERE name = ?1");
  return remove.Bind(1, name) && remove.Step() == SQLITE_DONE;
}

}  // namespace vex::host
