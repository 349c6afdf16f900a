// ldapauth.cpp - ldapauth.so, a validation library over an LDAP directory.
//
// An account is the one entry the configured filter selects under the
// configured base for its name and domain (both escaped as RFC 4515 asks);
// its password is right when the directory accepts a simple bind as that
// entry.  No password attribute is ever read, and no password is logged.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "ldapauth/directory.h"
#include "ldapauth/errors.h"
#include "ldapauth/settings.h"
#include "vex/udb.h"

#define LDAPAUTH_EXPORT extern "C" __attribute__((visibility("default")))

namespace vex::ldapauth {
namespace {

// Names and domains longer than this are refused before any request.
constexpr size_t kNameMax = 255;
constexpr int kLogLevel = 2;
constexpr uint32_t kLogMask = 0x81;

const char *const kTexts[kResultCount] = {
    "success",
    "ldapauth is not configured (ServerURI and BaseDN)",
    "a setting of ldapauth is unusable (filter template or bind password file)",
    "the directory server cannot be reached",
    "StartTLS was refused",
    "the search account cannot bind",
    "the directory search failed",
    "no such user",
    "more than one directory entry matches the user",
    "wrong password",
    "empty password",
    "invalid user or domain name",
    "the directory refused the password change",
    "out of memory",
};

std::atomic<UserLogProc> log_proc{nullptr};
std::atomic<LogRecord *> log_record{nullptr};

// Log - a failure for the module's log: the entry, the account and the reason
void Log(const char *what, const char *name, const char *domain, int code, const std::string &detail) {
  UserLogProc proc = log_proc.load();
  if (proc == nullptr) return;
  proc(log_record.load(), kLogLevel, kLogMask, "ldapauth: %s (%s@%s) %s%s%s", what, name != nullptr ? name : "",
       domain != nullptr ? domain : "", ResultText(code), detail.empty() ? "" : ": ", detail.c_str());
}

// Detail - the directory's own text of the last failure, when there was a connection
std::string Detail(const std::unique_ptr<Directory> &directory) { return directory ? directory->LastError() : ""; }

// Guarded - run an entry's body; nothing may throw into the C caller, and
// the only thing that can throw here is an allocation
template <typename Body>
int Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return kOutOfMemory;
  }
}

// ValidName - a name or domain the directory may be asked about
bool ValidName(const char *text) {
  return text != nullptr && text[0] != '\0' && strnlen(text, kNameMax + 1) <= kNameMax;
}

// Request - settings, connection and the entry of name@domain; a code of errors.h
int Request(const char *name, const char *domain, Settings *settings, std::unique_ptr<Directory> *directory,
            Entry *entry) {
  if (!ValidName(name) || !ValidName(domain)) return kBadName;
  int result = ReadSettings(settings);
  if (result != kOk) return result;
  directory->reset(new (std::nothrow) Directory(*settings));
  if (*directory == nullptr) return kOutOfMemory;
  result = (*directory)->Connect();
  if (result == kOk) result = (*directory)->Find(name, domain, entry);
  return result;
}

}  // namespace

// ResultText - the text of a code
const char *ResultText(int code) { return code >= 0 && code < kResultCount ? kTexts[code] : "unknown error"; }

}  // namespace vex::ldapauth

using namespace vex::ldapauth;

// VerifyUser - 0 when the directory has the account; its kind
LDAPAUTH_EXPORT int VerifyUser(const char *Name, const char *Domain, int *Kind) {
  return Guarded([&] {
    Settings settings;
    std::unique_ptr<Directory> directory;
    Entry entry;
    const int result = Request(Name, Domain, &settings, &directory, &entry);
    if (result == kOk && Kind != nullptr) *Kind = entry.kind;
    if (result != kOk && result != kNoSuchUser) Log("VerifyUser", Name, Domain, result, Detail(directory));
    return result;
  });
}

// VerifyPassword - 0 when the directory accepts a bind as the account's entry
LDAPAUTH_EXPORT int VerifyPassword(const char *Name, const char *Domain, const char *Clear) {
  return Guarded([&] {
    Settings settings;
    std::unique_ptr<Directory> directory;
    Entry entry;
    int result = Request(Name, Domain, &settings, &directory, &entry);
    if (result == kOk) result = directory->BindAs(entry.dn, Clear != nullptr ? Clear : "");
    if (result != kOk) Log("VerifyPassword", Name, Domain, result, Detail(directory));
    return result;
  });
}

// ChangePassword - the directory's password modify operation, as the account itself
LDAPAUTH_EXPORT int ChangePassword(const char *Name, const char *Domain, const char *Old, const char *New) {
  return Guarded([&] {
    Settings settings;
    std::unique_ptr<Directory> directory;
    Entry entry;
    int result = Request(Name, Domain, &settings, &directory, &entry);
    if (result == kOk) {
      if (New == nullptr || New[0] == '\0') {
        result = kEmptyPassword;
      } else {
        result = directory->ChangePassword(entry.dn, Old != nullptr ? Old : "", New);
      }
    }
    if (result != kOk) Log("ChangePassword", Name, Domain, result, Detail(directory));
    return result;
  });
}

// GetMailboxName - the entry's mailbox attribute, or the caller's default
LDAPAUTH_EXPORT int GetMailboxName(const char *Name, const char *Domain, char *Mailbox) {
  return Guarded([&] {
    Settings settings;
    std::unique_ptr<Directory> directory;
    Entry entry;
    const int result = Request(Name, Domain, &settings, &directory, &entry);
    if (result == kOk && !entry.mailbox.empty() && Mailbox != nullptr) {
      const size_t length = std::min(entry.mailbox.size(), static_cast<size_t>(kUserDLLMailboxSize - 1));
      std::memcpy(Mailbox, entry.mailbox.data(), length);
      Mailbox[length] = '\0';
    }
    if (result != kOk) Log("GetMailboxName", Name, Domain, result, Detail(directory));
    return result;
  });
}

// GetErrorMessage - the text of one of this library's codes
LDAPAUTH_EXPORT int GetErrorMessage(int Code, char *Text) {
  if (Text == nullptr) return 0;
  const char *text = ResultText(Code);
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(kUserDLLMessageSize - 1));
  std::memcpy(Text, text, length);
  Text[length] = '\0';
  return 0;
}

// InitLogging - where this library's failures are logged
LDAPAUTH_EXPORT int InitLogging(UserLogProc Log, LogRecord *Record, void *Argument) {
  (void)Argument;
  log_record.store(Record);
  log_proc.store(Log);
  return 0;
}

namespace vex::ldapauth {
namespace {

// ListDomain - ListUserDomain and ListAliasDomain
int ListDomain(const char *entry, const char *domain, char **list, int *count, bool aliases) {
  if (list == nullptr || count == nullptr) return kBadName;
  *list = nullptr;
  *count = 0;
  if (!ValidName(domain)) return kBadName;
  Settings settings;
  int result = ReadSettings(&settings);
  if (result != kOk) return result;
  Directory directory(settings);
  std::string names;
  int found = 0;
  result = directory.Connect();
  if (result == kOk)
    result = aliases ? directory.ListAliases(domain, &names, &found) : directory.List(domain, &names, &found);
  if (result != kOk) {
    Log(entry, "", domain, result, directory.LastError());
    return result;
  }
  char *text = static_cast<char *>(std::malloc(names.size() + 1));
  if (text == nullptr) return kOutOfMemory;
  std::memcpy(text, names.c_str(), names.size() + 1);
  *list = text;
  *count = found;
  return kOk;
}

}  // namespace
}  // namespace vex::ldapauth

// ListUserDomain - the domain's account names, each followed by ":"
LDAPAUTH_EXPORT int ListUserDomain(const char *Domain, char **List, int *Count) {
  return Guarded([&] { return ListDomain("ListUserDomain", Domain, List, Count, false); });
}

// ListAliasDomain - the domain's alias names (local parts of the alias attribute), each followed by ":"
LDAPAUTH_EXPORT int ListAliasDomain(const char *Domain, char **List, int *Count) {
  return Guarded([&] { return ListDomain("ListAliasDomain", Domain, List, Count, true); });
}

// ListUserFree - release a list of ListUserDomain
LDAPAUTH_EXPORT int ListUserFree(char *List) {
  std::free(List);
  return 0;
}

// The module calls these through the pointer types of its header.
static_assert(std::is_same_v<decltype(&VerifyUser), UserVerifyUserProc>);
static_assert(std::is_same_v<decltype(&VerifyPassword), UserVerifyPasswordProc>);
static_assert(std::is_same_v<decltype(&ChangePassword), UserChangePasswordProc>);
static_assert(std::is_same_v<decltype(&GetMailboxName), UserGetMailboxNameProc>);
static_assert(std::is_same_v<decltype(&GetErrorMessage), UserGetErrorMessageProc>);
static_assert(std::is_same_v<decltype(&InitLogging), UserInitLoggingProc>);
static_assert(std::is_same_v<decltype(&ListUserDomain), UserListProc>);
static_assert(std::is_same_v<decltype(&ListAliasDomain), UserListProc>);
static_assert(std::is_same_v<decltype(&ListUserFree), UserListFreeProc>);
