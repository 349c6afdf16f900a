// domains.cpp - the domains the host serves, in the host's table.
#include <sqlite3.h>

#include "statement.h"
#include "store.h"

namespace vex::host {
namespace {

// ReadRow - one host_domains row in column order id, name, ip, aliases
DomainRow ReadRow(const Statement &select) {
  return DomainRow{select.Int(0), select.Text(1), select.Text(2), select.Text(3)};
}

}  // namespace

// Store::AddDomain - a new domain with the next id
PutResult Store::AddDomain(DomainRow *row) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO host_domains(id, name, ip, aliases)"
                   " VALUES((SELECT coalesce(max(id), 0) + 1 FROM host_domains), ?1, ?2, ?3)"
                   " ON CONFLICT(name) DO NOTHING");
  if (!insert.Bind(1, row->name) || !insert.Bind(2, row->ip) || !insert.Bind(3, row->aliases) ||
      insert.Step() != SQLITE_DONE) {
    return PutResult::kFailed;
  }
  if (sqlite3_changes(db_) != 1) return PutResult::kExists;
  row->id = sqlite3_last_insert_rowid(db_);
  return PutResult::kCreated;
}

// Store::Domains - every domain, by id
std::vector<DomainRow> Store::Domains() {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT id, name, ip, aliases FROM host_domains ORDER BY id");
  std::vector<DomainRow> out;
  while (select.Step() == SQLITE_ROW) out.push_back(ReadRow(select));
  return out;
}

// Store::FindDomain - one domain by name
std::optional<DomainRow> Store::FindDomain(std::string_view name) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT id, name, ip, aliases FROM host_domains WHERE name = ?1");
  if (!select.Bind(1, name) || select.Step() != SQLITE_ROW) return std::nullopt;
  return ReadRow(select);
}

}  // namespace vex::host
