// services.h - the service table vexhost hands the module.
//
// The services reach the host's stores through one process-wide binding
// (BindServices), because the table's entries are plain C function
// pointers without a context argument.  Bind before the first message and
// unbind after the last; the entries may be called from any thread between.
#ifndef VEX_HOST_SERVICES_H
#define VEX_HOST_SERVICES_H

#include <string>

#include "home.h"
#include "store.h"
#include "vex/host.h"

namespace vex::host {

// What the services work on; owned by the caller, which keeps it alive
// while bound.
struct ServiceState {
  const Home *home = nullptr;
  Store *store = nullptr;
};

// The value name of a read-only key served from the account table:
// "<domain>\<local>\HomeAccount" reads "admin" for an administrator of the
// home, "user" for another account, and has no value when there is no such
// account.  The module cannot create or write it.
inline constexpr char kHomeAccountValue[] = "HomeAccount";

// The host setting holding the submission command (store.h keys without a
// backslash belong to the host; the module's keys always hold one).
inline constexpr char kSubmitCommandKey[] = "SubmitCommand";

void BindServices(const ServiceState *state);

// While one lives on a thread, the messages the module submits on that
// thread are named after request_id (RequestMaildirName), so the same
// request delivered again finds its reply stored and stores no second one.
class RequestScope {
 public:
  explicit RequestScope(std::string request_id);
  ~RequestScope();
  RequestScope(const RequestScope &) = delete;
  RequestScope &operator=(const RequestScope &) = delete;
};

// The table of kHostServiceCount entries; constant, valid for the process's life.
HostService *ServiceTable();

// The entries by slot, for the host's own use and its tests.
int SubmitMessage(const char *path, const char *sender, const char *recipient, uint32_t context);
int LogEvent(int level, int code, const char *text);
int CreateSetting(const char *key, const char *value);
int ReadSetting(const char *key, char *value, int size);
int WriteSetting(const char *key, const char *value);
int CheckPassword(const char *address, const char *password);
int AccountFile(const char *address, const char *name, char *path, int size);

// The path <home>/domains/<domain>/<local>/<name> for account address
// (lower-cased), refused (kHostInvalidName) for an invalid address or
// unsafe name.  With create, the account's directories are made.
int AccountFilePath(const Home &home, const char *address, const char *name, bool create, std::string *path);

}  // namespace vex::host

#endif  // VEX_HOST_SERVICES_H
