// services.cpp - the service table vexhost hands the module.
#include "services.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <cstring>
#include <mutex>

#include "address.h"
#include "eventlog.h"
#include "outbox.h"
#include "passwords.h"
#include "queue.h"
#include "vex/codes.h"
#include "vex/host_table.h"

namespace vex::host {
namespace {

constexpr int kEventLevelError = 1;
constexpr unsigned kAccountDirMode = 0700;

std::atomic<const ServiceState *> g_state{nullptr};

// The request this thread hands the module, and how many messages it submitted so far.
thread_local std::string t_request_id;
thread_local unsigned t_submitted = 0;

// IsModuleKey - the module's keys are "domain\name\value"; host keys hold no backslash
bool IsModuleKey(const char *key) { return key != nullptr && std::strchr(key, '\\') != nullptr; }

// AccountOfKey - "local@domain" when key is "<domain>\<local>\HomeAccount", else empty
std::string AccountOfKey(std::string_view key) {
  const size_t first = key.find('\\');
  const size_t last = key.rfind('\\');
  if (first == std::string_view::npos || first == last) return {};
  if (LowerAscii(key.substr(last + 1)) != LowerAscii(kHomeAccountValue)) return {};
  return std::string(key.substr(first + 1, last - first - 1)) + "@" + std::string(key.substr(0, first));
}

// Unused - slots 2, 6, 7, 8 and 10
int Unused() { return kHostNotServed; }

}  // namespace

// BindServices - the state the entries work on
void BindServices(const ServiceState *state) { g_state.store(state); }

// ServiceTable - the twelve slots
HostService *ServiceTable() {
  static HostService table[kHostServiceCount];
  static std::once_flag built;
  std::call_once(built, [] {
    const HostServices services = {SubmitMessage, LogEvent,      CreateSetting, ReadSetting,
                                   WriteSetting,  CheckPassword, AccountFile,   Unused};
    HostBuildServiceTable(&services, table);
  });
  return table;
}

// RequestScope - name what the module submits on this thread after the request
RequestScope::RequestScope(std::string request_id) {
  t_request_id = std::move(request_id);
  t_submitted = 0;
}

RequestScope::~RequestScope() { t_request_id.clear(); }

// SubmitMessage - slot 0: recorded and stored in the outbox, then one try of the submission command
int SubmitMessage(const char *path, const char *sender, const char *recipient, uint32_t /*context*/) {
  const ServiceState *state = g_state.load();
  if (state == nullptr || path == nullptr || path[0] == '\0') return kInvalidArgument;
  const Home &home = *state->home;
  Store &store = *state->store;
  const std::string outbox = home.outbox();
  OutboxRow message;
  message.sender = sender != nullptr ? sender : "";
  message.recipient = recipient != nullptr ? recipient : "";
  message.name = t_request_id.empty() ? UniqueMaildirName() : RequestMaildirName(t_request_id, ++t_submitted);
  // An earlier delivery of the same request stored this message already:
  // it stands as it was (queued or sent), so a request is answered once.
  if (StoredInMaildir(outbox, message.name)) return kHostOk;
  std::string error;
  // The record first: a message in new/ always has its envelope for a later try.
  if (!store.AddOutbox(message)) {
    AppendEvent(home.events(), kEventLevelError, kEventOutboxFailed, "outbox: cannot record " + message.name);
    return kHostWriteFault;
  }
  switch (StoreInMaildir(outbox, message.name, path, message.sender, message.recipient, &error)) {
    case StoreResult::kFailed:
      store.RemoveOutbox(message.name);
      AppendEvent(home.events(), kEventLevelError, kEventOutboxFailed, "outbox: " + error);
      return kHostWriteFault;
    case StoreResult::kAlreadyStored:
      return kHostOk;
    case StoreResult::kStored:
      break;
  }
  // The Maildir copy is the message of record; the command reads it, not
  // the caller's file, which goes away as soon as this returns.  A failed
  // try leaves it queued: the message is safe either way.
  const std::optional<std::string> command = store.ReadSetting(kSubmitCommandKey);
  if (command && !SubmissionArgv(*command, "", "").empty()) SendQueued(home, store, *command, message);
  return kHostOk;
}

// LogEvent - slot 1
int LogEvent(int level, int code, const char *text) {
  const ServiceState *state = g_state.load();
  if (state == nullptr) return kInvalidArgument;
  return AppendEvent(state->home->events(), level, code, text != nullptr ? text : "") ? kHostOk : kHostWriteFault;
}

// CreateSetting - slot 3: never replaces a value
int CreateSetting(const char *key, const char *value) {
  const ServiceState *state = g_state.load();
  if (state == nullptr || !IsModuleKey(key) || value == nullptr || !AccountOfKey(key).empty()) {
    return kInvalidArgument;
  }
  switch (state->store->CreateSetting(key, value)) {
    case PutResult::kCreated:
      return kHostOk;
    case PutResult::kExists:
      return kHostSettingExists;
    case PutResult::kFailed:
      break;
  }
  return kHostWriteFault;
}

// ReadSetting - slot 4: the caller's default stays unless the key has a value
int ReadSetting(const char *key, char *value, int size) {
  const ServiceState *state = g_state.load();
  if (state == nullptr || !IsModuleKey(key) || value == nullptr || size <= 0) return kInvalidArgument;
  std::optional<std::string> stored;
  if (const std::string account = AccountOfKey(key); !account.empty()) {
    const std::optional<bool> admin = state->store->AccountIsAdmin(account);
    if (admin) stored = *admin ? "admin" : "user";
  } else {
    stored = state->store->ReadSetting(key);
  }
  if (!stored) return kNotFound;
  const size_t n = std::min(stored->size(), static_cast<size_t>(size) - 1);
  std::memcpy(value, stored->data(), n);
  value[n] = '\0';
  return kHostOk;
}

// WriteSetting - slot 5
int WriteSetting(const char *key, const char *value) {
  const ServiceState *state = g_state.load();
  if (state == nullptr || !IsModuleKey(key) || value == nullptr || !AccountOfKey(key).empty()) {
    return kInvalidArgument;
  }
  return state->store->WriteSetting(key, value) ? kHostOk : kHostWriteFault;
}

// CheckPassword - slot 9: one-way hash, constant-time compare, same cost for unknown accounts
int CheckPassword(const char *address, const char *password) {
  const ServiceState *state = g_state.load();
  if (state == nullptr || address == nullptr || password == nullptr) return kHostWrongPassword;
  const std::optional<std::string> hash = state->store->AccountHash(BareAddress(address));
  if (!hash) {
    VerifyNothing(password);
    return kHostWrongPassword;
  }
  return VerifyPassword(password, *hash) ? kHostOk : kHostWrongPassword;
}

// AccountFile - slot 11: bounded copy of the account file's path
int AccountFile(const char *address, const char *name, char *path, int size) {
  const ServiceState *state = g_state.load();
  if (path == nullptr || size <= 0) return kInvalidArgument;
  path[0] = '\0';
  if (state == nullptr) return kInvalidArgument;
  std::string full;
  if (const int rc = AccountFilePath(*state->home, address, name, true, &full); rc != kHostOk) return rc;
  if (full.size() >= static_cast<size_t>(size)) return kHostBufferTooSmall;
  std::memcpy(path, full.c_str(), full.size() + 1);
  return kHostOk;
}

// AccountFilePath - <home>/domains/<domain>/<local>/<name>
int AccountFilePath(const Home &home, const char *address, const char *name, bool create, std::string *path) {
  if (address == nullptr || name == nullptr || !IsValidAddress(address) || !IsSafeFileName(name)) {
    return kHostInvalidName;
  }
  const std::string account = LowerAscii(address);
  const size_t at = account.rfind('@');
  const std::string local = account.substr(0, at);
  // A local part may be valid mail and still not be a fit directory name.
  if (!IsSafeFileName(local)) return kHostInvalidName;
  const std::string dir = home.domains() + account.substr(at + 1) + "/" + local + "/";
  if (create && !MakeDirectories(dir, kAccountDirMode)) return kHostWriteFault;
  *path = dir + name;
  return kHostOk;
}

}  // namespace vex::host
