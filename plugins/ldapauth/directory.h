// directory.h - one connection to the directory for one request: find an
// account's entry, bind as it, change its password, list a domain.
#ifndef VEX_LDAPAUTH_DIRECTORY_H
#define VEX_LDAPAUTH_DIRECTORY_H

#include <string>

#include "ldapauth/settings.h"

typedef struct ldap LDAP;

namespace vex::ldapauth {

// The entry an account name and domain lead to.
struct Entry {
  std::string dn;
  int kind = 0;         // 0 plain user, 4 user with aliases, 5 list
  std::string mailbox;  // value of the mailbox attribute, when configured and present
};

// A connection that lives for one request; every call returns a code of errors.h.
class Directory {
 public:
  explicit Directory(const Settings &settings) : settings_(settings) {}
  ~Directory();
  Directory(const Directory &) = delete;
  Directory &operator=(const Directory &) = delete;

  // Connect - set up the connection (StartTLS when asked) and bind the search account
  int Connect();
  // Find - the one entry the user filter selects for name and domain
  int Find(const std::string &name, const std::string &domain, Entry *entry);
  // BindAs - a simple bind as dn with password (an empty password is refused)
  int BindAs(const std::string &dn, const std::string &password);
  // ChangePassword - bind as dn with old, then the password modify operation (RFC 3062)
  int ChangePassword(const std::string &dn, const std::string &old_password, const std::string &new_password);
  // List - the names ("local part:" each) of the domain's accounts and their number
  int List(const std::string &domain, std::string *names, int *count);
  // ListAliases - the same for the domain's addresses in the alias attribute
  int ListAliases(const std::string &domain, std::string *names, int *count);
  // LastError - the directory's own text of the last failure, for the log
  const std::string &LastError() const { return last_error_; }

 private:
  int Fail(int ldap_code, int otherwise);
  int ListAddresses(const std::string &filter, const std::string &attribute, const std::string &domain,
                    std::string *names, int *count);

  const Settings &settings_;
  LDAP *ld_ = nullptr;
  std::string last_error_;
};

}  // namespace vex::ldapauth

#endif  // VEX_LDAPAUTH_DIRECTORY_H
