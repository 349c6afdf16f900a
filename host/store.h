// store.h - the host's own tables in the home's SQLite file.
//
// The home's registry.db holds the platform registry (its tables "keys" and
// "vals") and, beside it, the host's tables:
//   host_settings(key, value)           domain, list and host settings
//   host_accounts(address, hash, admin) account password hashes (crypt(3) strings),
//                                       admin 1 for administrators of the home
//   host_domains(id, name, ip, aliases) the domains the host serves
//   host_outbox(name, sender, recipient, tries, error)
//                                       the envelope and submission tries of each outbox message
// Keys, addresses and domain names compare without regard to ASCII case.
// One connection per Store, WAL journal, a busy timeout, so several vexhost
// processes (and the registry layer in each) share the file.  Every method
// may be called from any thread.
#ifndef VEX_HOST_STORE_H
#define VEX_HOST_STORE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace vex::host {

// One outbox message's record: its envelope and how its submission went.
struct OutboxRow {
  std::string name;  // the file's name in outbox/new/
  std::string sender;
  std::string recipient;
  int64_t tries = 0;
  std::string error;  // the last failure, empty when none
};

struct DomainRow {
  int64_t id = 0;
  std::string name;
  std::string ip;       // empty when none
  std::string aliases;  // further names, separated by spaces; may be empty
};

// Outcome of a store write that must not replace an existing record.
enum class PutResult { kCreated, kExists, kFailed };

class Store {
 public:
  // Opens (creating when missing) the database at path and its tables.
  // Null with *error set when the file cannot be used.
  static std::unique_ptr<Store> Open(const std::string &path, std::string *error);
  ~Store();
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // ---- settings (settings.cpp)
  PutResult CreateSetting(std::string_view key, std::string_view value);
  std::optional<std::string> ReadSetting(std::string_view key);
  bool WriteSetting(std::string_view key, std::string_view value);
  // Every setting whose key begins with prefix (ignoring case), in key order.
  std::vector<std::pair<std::string, std::string>> SettingsWithPrefix(std::string_view prefix);
  // Removes every setting whose key begins with prefix (ignoring case); false when the write failed.
  bool DeleteSettingsWithPrefix(std::string_view prefix);

  // ---- accounts (accounts.cpp)
  PutResult AddAccount(std::string_view address, std::string_view hash);
  // False when the account does not exist or the write failed.
  bool SetAccountHash(std::string_view address, std::string_view hash);
  std::optional<std::string> AccountHash(std::string_view address);
  // Whether the account administers the home; nullopt when there is no such account.
  std::optional<bool> AccountIsAdmin(std::string_view address);
  bool SetAccountAdmin(std::string_view address, bool admin);

  // ---- domains (domains.cpp)
  // Adds a domain with the next free id (written into row->id).
  PutResult AddDomain(DomainRow *row);
  std::vector<DomainRow> Domains();
  std::optional<DomainRow> FindDomain(std::string_view name);

  // ---- outbox records (outbox_store.cpp)
  // Records a message's envelope (kept when the name is recorded already).
  bool AddOutbox(const OutboxRow &row);
  std::optional<OutboxRow> FindOutbox(std::string_view name);
  // One more failed try, with its reason.
  bool RecordOutboxFailure(std::string_view name, std::string_view error);
  bool RemoveOutbox(std::string_view name);

 private:
  explicit Store(sqlite3 *db) : db_(db) {}
  sqlite3 *db_;
  std::mutex mutex_;
};

}  // namespace vex::host

#endif  // VEX_HOST_STORE_H
