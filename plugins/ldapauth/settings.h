// settings.h - ldapauth.so's settings, read from the registry key
// "SOFTWARE\Tessaryn\Mail\LDAPAuth" (see docs/ldapauth.md).
#ifndef VEX_LDAPAUTH_SETTINGS_H
#define VEX_LDAPAUTH_SETTINGS_H

#include <string>

namespace vex::ldapauth {

inline constexpr char kSettingsKey[] = "SOFTWARE\\Tessaryn\\Mail\\LDAPAuth";
inline constexpr char kDefaultUserFilter[] = "(&(objectClass=inetOrgPerson)(mail=%s@%s))";
inline constexpr char kDefaultListFilter[] = "(&(objectClass=inetOrgPerson)(mail=*@%s))";
inline constexpr char kDefaultAliasAttribute[] = "mailLocalAddress";
inline constexpr char kDefaultListClass[] = "groupOfNames";
inline constexpr int kDefaultTimeoutSeconds = 5;

struct Settings {
  std::string uri;                                       // "ServerURI": ldap://host:port/ or ldaps://...
  std::string base;                                      // "BaseDN": where accounts are searched
  std::string user_filter = kDefaultUserFilter;          // "UserFilter": %s name, %s domain
  std::string list_filter = kDefaultListFilter;          // "ListFilter": %s domain
  std::string bind_dn;                                   // "BindDN": search account; empty searches anonymously
  std::string bind_password;                             // first line of the file "BindPasswordFile" names
  bool start_tls = false;                                // "StartTLS": 1 asks for TLS on an ldap:// connection
  std::string tls_ca_file;                               // "TLSCACertFile": the CAs to trust; empty: ldap.conf's
  int timeout_seconds = kDefaultTimeoutSeconds;          // "TimeoutSeconds": connect and each operation
  std::string alias_attribute = kDefaultAliasAttribute;  // "AliasAttribute": values make kind 4
  std::string list_class = kDefaultListClass;            // "ListObjectClass": entries of kind 5
  std::string mailbox_attribute;                         // "MailboxAttribute": the mailbox path, when set
};

// ReadSettings - the settings from the registry; a result code of errors.h
int ReadSettings(Settings *settings);

}  // namespace vex::ldapauth

#endif  // VEX_LDAPAUTH_SETTINGS_H
