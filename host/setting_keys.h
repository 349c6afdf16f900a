// setting_keys.h - how the module's settings are keyed in the host's table.
//
// A key is domain, "\", name, "\", value name; a domain-wide value has an
// empty name, so its key holds two backslashes in a row.
#ifndef VEX_HOST_SETTING_KEYS_H
#define VEX_HOST_SETTING_KEYS_H

#include <string>
#include <string_view>

namespace vex::host {

// "<domain>\\DomainType": the domain's type (1 ordinary, 2 and 4 single-account, 8 virtual).
inline std::string DomainTypeKey(std::string_view domain) { return std::string(domain) + "\\\\DomainType"; }
// "<domain>\<name>\": the start of every key of one list or account.
inline std::string AccountKeyPrefix(std::string_view domain, std::string_view name) {
  return std::string(domain) + "\\" + std::string(name) + "\\";
}

}  // namespace vex::host

#endif  // VEX_HOST_SETTING_KEYS_H
