// settings.cpp - reading ldapauth.so's settings from the registry.
#include "ldapauth/settings.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "ldapauth/errors.h"
#include "vorrel/registry.h"

namespace vex::ldapauth {
namespace {

constexpr DWORD kValueMax = 4096;
constexpr int kTimeoutMax = 300;

// Text - a REG_SZ value; false when absent
bool Text(HKEY key, const char *name, std::string *out) {
  std::vector<char> data(kValueMax);
  DWORD type = 0;
  DWORD size = kValueMax;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  out->assign(data.data(), strnlen(data.data(), size));
  return true;
}

// Number - a REG_DWORD value; false when absent
bool Number(HKEY key, const char *name, DWORD *out) {
  DWORD type = 0;
  DWORD size = sizeof(*out);
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(out), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

// FirstLine - the first line of a file, without its ending
bool FirstLine(const std::string &path, std::string *out) {
  std::ifstream in(path);
  if (!in || !std::getline(in, *out)) return false;
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return true;
}

}  // namespace

// ReadSettings - every setting, the defaults for those not set
int ReadSettings(Settings *settings) {
  *settings = Settings();
  HKEY key = nullptr;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kSettingsKey, &key) != ERROR_SUCCESS) return kNotConfigured;
  Text(key, "ServerURI", &settings->uri);
  Text(key, "BaseDN", &settings->base);
  Text(key, "UserFilter", &settings->user_filter);
  Text(key, "ListFilter", &settings->list_filter);
  Text(key, "BindDN", &settings->bind_dn);
  Text(key, "AliasAttribute", &settings->alias_attribute);
  Text(key, "ListObjectClass", &settings->list_class);
  Text(key, "MailboxAttribute", &settings->mailbox_attribute);
  Text(key, "TLSCACertFile", &settings->tls_ca_file);
  std::string password_file;
  const bool has_password_file = Text(key, "BindPasswordFile", &password_file) && !password_file.empty();
  DWORD number = 0;
  if (Number(key, "StartTLS", &number)) settings->start_tls = number != 0;
  if (Number(key, "TimeoutSeconds", &number) && number > 0) {
    settings->timeout_seconds = number > kTimeoutMax ? kTimeoutMax : static_cast<int>(number);
  }
  RegCloseKey(key);
  if (settings->uri.empty() || settings->base.empty()) return kNotConfigured;
  // The search account's password is kept out of the registry: the setting
  // names a file the service alone can read.
  if (has_password_file && !FirstLine(password_file, &settings->bind_password)) return kBadSetting;
  return kOk;
}

}  // namespace vex::ldapauth
