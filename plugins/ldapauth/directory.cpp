// directory.cpp - the directory requests of ldapauth.so over OpenLDAP's
// client library.
//
// Each request opens its own connection: a bind as the account found
// changes the connection's identity, and a connection of its own keeps
// requests of different threads apart.  Every wait is bounded by the
// configured time-out: connecting (LDAP_OPT_NETWORK_TIMEOUT) and every
// operation (LDAP_OPT_TIMEOUT and the search's own limit).
#include "ldapauth/directory.h"

#include <ldap.h>
#include <strings.h>
#include <sys/time.h>

#include <cctype>
#include <cstring>

#include "ldapauth/errors.h"
#include "ldapauth/filter.h"

namespace vex::ldapauth {
namespace {

// A search that finds two entries stops there: one is enough to refuse.
constexpr int kUserSizeLimit = 2;

// Unreachable - does an OpenLDAP code mean the server could not be reached in time
bool Unreachable(int code) { return code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR || code == LDAP_TIMEOUT; }

// Berval - a berval over a string's bytes
berval Berval(const std::string &text) {
  berval out;
  out.bv_val = const_cast<char *>(text.data());
  out.bv_len = text.size();
  return out;
}

// Messages - frees a search result when it goes
struct Messages {
  LDAPMessage *head = nullptr;
  ~Messages() {
    if (head != nullptr) ldap_msgfree(head);
  }
};

// Values - the values of one attribute of an entry, freed when they go
struct Values {
  Values(LDAP *ld, LDAPMessage *entry, const std::string &attribute)
      : list(attribute.empty() ? nullptr : ldap_get_values_len(ld, entry, attribute.c_str())) {}
  ~Values() {
    if (list != nullptr) ldap_value_free_len(list);
  }
  int count() const { return list == nullptr ? 0 : ldap_count_values_len(list); }
  std::string at(int i) const { return std::string(list[i]->bv_val, list[i]->bv_len); }
  berval **list;
};

}  // namespace

// Directory::~Directory - close the connection
Directory::~Directory() {
  if (ld_ != nullptr) ldap_unbind_ext_s(ld_, nullptr, nullptr);
}

// Directory::Fail - keep the directory's text; the code for an unreachable server or otherwise
int Directory::Fail(int ldap_code, int otherwise) {
  last_error_ = ldap_err2string(ldap_code);
  return Unreachable(ldap_code) ? kServerUnreachable : otherwise;
}

// Directory::Connect - options, StartTLS and the search account's bind
int Directory::Connect() {
  int code = ldap_initialize(&ld_, settings_.uri.c_str());
  if (code != LDAP_SUCCESS) {
    ld_ = nullptr;
    last_error_ = ldap_err2string(code);
    return kBadSetting;
  }
  const int version = LDAP_VERSION3;
  timeval timeout{settings_.timeout_seconds, 0};
  ldap_set_option(ld_, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(ld_, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
  ldap_set_option(ld_, LDAP_OPT_TIMEOUT, &timeout);
  ldap_set_option(ld_, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  if (settings_.start_tls || settings_.uri.starts_with("ldaps:")) {
    // The server's certificate must verify, whatever ldap.conf says: a
    // password sent over TLS to an unchecked peer is a password given away.
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(ld_, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    if (!settings_.tls_ca_file.empty()) {
      ldap_set_option(ld_, LDAP_OPT_X_TLS_CACERTFILE, settings_.tls_ca_file.c_str());
    }
    const int is_server = 0;
    ldap_set_option(ld_, LDAP_OPT_X_TLS_NEWCTX, &is_server);
  }
  if (settings_.start_tls) {
    code = ldap_start_tls_s(ld_, nullptr, nullptr);
    // A handshake that fails (a certificate that does not verify) comes
    // back as a connect error: only a server that is down is unreachable.
    if (code != LDAP_SUCCESS) {
      Fail(code, kStartTlsFailed);
      return code == LDAP_SERVER_DOWN || code == LDAP_TIMEOUT ? kServerUnreachable : kStartTlsFailed;
    }
  }
  if (settings_.bind_dn.empty()) return kOk;
  berval password = Berval(settings_.bind_password);
  code = ldap_sasl_bind_s(ld_, settings_.bind_dn.c_str(), LDAP_SASL_SIMPLE, &password, nullptr, nullptr, nullptr);
  return code == LDAP_SUCCESS ? kOk : Fail(code, kSearchBindFailed);
}

// Directory::Find - the single entry of the user filter
int Directory::Find(const std::string &name, const std::string &domain, Entry *entry) {
  std::string filter;
  if (!ExpandFilter(settings_.user_filter, {name, domain}, &filter)) return kBadSetting;
  std::string wanted[3] = {"objectClass", settings_.alias_attribute, settings_.mailbox_attribute};
  char *attributes[4] = {wanted[0].data(), nullptr, nullptr, nullptr};
  int used = 1;
  for (int i = 1; i < 3; ++i) {
    if (!wanted[i].empty()) attributes[used++] = wanted[i].data();
  }
  timeval timeout{settings_.timeout_seconds, 0};
  Messages result;
  const int code = ldap_search_ext_s(ld_, settings_.base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributes, 0,
                                     nullptr, nullptr, &timeout, kUserSizeLimit, &result.head);
  if (code == LDAP_SIZELIMIT_EXCEEDED) return kAmbiguousUser;
  if (code != LDAP_SUCCESS) return Fail(code, kSearchFailed);
  const int found = ldap_count_entries(ld_, result.head);
  if (found == 0) return kNoSuchUser;
  if (found > 1) return kAmbiguousUser;
  LDAPMessage *first = ldap_first_entry(ld_, result.head);
  char *dn = ldap_get_dn(ld_, first);
  if (dn == nullptr) return kSearchFailed;
  entry->dn = dn;
  ldap_memfree(dn);
  entry->kind = 0;
  const Values classes(ld_, first, "objectClass");
  for (int i = 0; i < classes.count(); ++i) {
    if (strcasecmp(classes.at(i).c_str(), settings_.list_class.c_str()) == 0) entry->kind = 5;
  }
  if (entry->kind == 0 && Values(ld_, first, settings_.alias_attribute).count() > 0) entry->kind = 4;
  const Values mailbox(ld_, first, settings_.mailbox_attribute);
  entry->mailbox = mailbox.count() > 0 ? mailbox.at(0) : std::string();
  return kOk;
}

// Directory::BindAs - the password check: the directory itself judges it
int Directory::BindAs(const std::string &dn, const std::string &password) {
  // RFC 4513 5.1.2: a simple bind with a name and an empty password is an
  // unauthenticated bind that many servers accept.  It proves nothing.
  if (password.empty()) return kEmptyPassword;
  berval credentials = Berval(password);
  const int code = ldap_sasl_bind_s(ld_, dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
  return code == LDAP_SUCCESS ? kOk : Fail(code, kWrongPassword);
}

// Directory::ChangePassword - as the entry itself, so the directory's own rules apply
int Directory::ChangePassword(const std::string &dn, const std::string &old_password, const std::string &new_password) {
  int result = BindAs(dn, old_password);
  if (result != kOk) return result;
  berval user = Berval(dn);
  berval old_value = Berval(old_password);
  berval new_value = Berval(new_password);
  berval generated{0, nullptr};
  const int code = ldap_passwd_s(ld_, &user, &old_value, &new_value, &generated, nullptr, nullptr);
  if (generated.bv_val != nullptr) ber_memfree(generated.bv_val);
  return code == LDAP_SUCCESS ? kOk : Fail(code, kChangeRefused);
}

// Directory::List - local parts of the domain's mail addresses
int Directory::List(const std::string &domain, std::string *names, int *count) {
  names->clear();
  *count = 0;
  std::string filter;
  if (!ExpandFilter(settings_.list_filter, {domain}, &filter)) return kBadSetting;
  return ListAddresses(filter, "mail", domain, names, count);
}

// Directory::ListAliases - local parts of the domain's addresses in the alias attribute
int Directory::ListAliases(const std::string &domain, std::string *names, int *count) {
  names->clear();
  *count = 0;
  // The attribute's name goes into the filter as it stands: only a plain
  // attribute descriptor (RFC 4512 section 1.4) is taken.
  const std::string &attribute = settings_.alias_attribute;
  if (attribute.empty() || !std::isalpha(static_cast<unsigned char>(attribute[0]))) return kBadSetting;
  for (const char c : attribute) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return kBadSetting;
  }
  // A presence filter: alias attributes often have no substring matching
  // rule (mailLocalAddress has none); the domain is chosen below.
  return ListAddresses("(" + attribute + "=*)", attribute, domain, names, count);
}

// Directory::ListAddresses - "local part:" of every value of attribute ending in @domain
int Directory::ListAddresses(const std::string &filter, const std::string &attribute, const std::string &domain,
                             std::string *names, int *count) {
  std::string wanted = attribute;
  char *attributes[] = {wanted.data(), nullptr};
  timeval timeout{settings_.timeout_seconds, 0};
  Messages result;
  const int code = ldap_search_ext_s(ld_, settings_.base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributes, 0,
                                     nullptr, nullptr, &timeout, LDAP_NO_LIMIT, &result.head);
  if (code != LDAP_SUCCESS) return Fail(code, kSearchFailed);
  const std::string suffix = "@" + domain;
  for (LDAPMessage *e = ldap_first_entry(ld_, result.head); e != nullptr; e = ldap_next_entry(ld_, e)) {
    const Values values(ld_, e, attribute);
    for (int i = 0; i < values.count(); ++i) {
      const std::string address = values.at(i);
      if (address.size() <= suffix.size() ||
          strcasecmp(address.c_str() + address.size() - suffix.size(), suffix.c_str()) != 0) {
        continue;
      }
      const std::string local = address.substr(0, address.size() - suffix.size());
      // The list separates names with ":"; a name holding one cannot be listed.
      if (local.find(':') != std::string::npos) continue;
      *names += local + ":";
      ++*count;
    }
  }
  return kOk;
}

}  // namespace vex::ldapauth
