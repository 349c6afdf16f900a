// setting_check.cpp - the settings the host and the module read, and the values each takes.
#include "setting_check.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstdlib>

#include "address.h"

namespace vex::host {
namespace {

enum class Kind { kText, kCommand, kPositive, kDomainType, kIPv4, kLocalPart, kAddress, kAccess };

struct Known {
  const char *name;
  Kind kind;
};

constexpr Known kHostKeys[] = {
    {"SubmitCommand", Kind::kCommand}, {"SubmitTimeout", Kind::kPositive}, {"SubmitTries", Kind::kPositive},
    {"TempMaxAge", Kind::kPositive},   {"ModulePath", Kind::kText},
    {"LmtpConnections", Kind::kPositive}, {"LmtpThreads", Kind::kPositive}, {"LmtpIdleTimeout", Kind::kPositive},
    {"LmtpSessionTimeout", Kind::kPositive}, {"LmtpLineLimit", Kind::kPositive},
};
constexpr Known kDomainKeys[] = {
    {"DomainType", Kind::kDomainType}, {"IPAddress", Kind::kIPv4},        {"NullAccount", Kind::kLocalPart},
    {"EchoLines", Kind::kPositive},    {"EchoBytes", Kind::kPositive},    {"MaxRequestSize", Kind::kPositive},
    {"ListCreation", Kind::kText},
};
// A list's Type and an account's HomeAccount are kept by addlist and the account table.
constexpr Known kListKeys[] = {
    {"JoinAllow", Kind::kAccess},     {"ListAllow", Kind::kAccess},    {"PostAllow", Kind::kAccess},
    {"ListManager", Kind::kAddress},  {"ListOwner", Kind::kAddress},
};

// Names - "a, b, c" of a table, each with its key form
template <size_t N>
std::string Names(const Known (&table)[N], std::string_view form) {
  std::string out;
  for (const Known &known : table) {
    if (!out.empty()) out += ", ";
    out += std::string(form) + known.name;
  }
  return out;
}

// KnownKeys - every key form, for the message about an unknown key
std::string KnownKeys() {
  return "known settings: " + Names(kHostKeys, "") + "; " + Names(kDomainKeys, "<domain>\\\\") + "; " +
         Names(kListKeys, "<domain>\\<list>\\");
}

// Find - the entry of a table named name, or nullptr
template <size_t N>
const Known *Find(const Known (&table)[N], std::string_view name) {
  for (const Known &known : table) {
    if (name.size() == std::char_traits<char>::length(known.name) &&
        strncasecmp(name.data(), known.name, name.size()) == 0) {
      return &known;
    }
  }
  return nullptr;
}

// IsPositive - digits only, above zero, fits a long
bool IsPositive(std::string_view value) {
  if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  return std::strtoll(std::string(value).c_str(), nullptr, 10) > 0;
}

// CheckValue - empty, or why value does not fit kind
std::string CheckValue(const Known &known, std::string_view value) {
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::string(known.name) + " takes no control characters";
  }
  switch (known.kind) {
    case Kind::kText:
      return {};
    case Kind::kCommand:
      return value.find_first_not_of(" \t") == std::string_view::npos
                 ? std::string(known.name) + " needs a program, e.g. /usr/sbin/sendmail -i -f {sender} -- {recipient}"
                 : std::string();
    case Kind::kPositive:
      return IsPositive(value) ? std::string() : std::string(known.name) + " takes a whole number above 0";
    case Kind::kDomainType:
      return value == "1" || value == "2" || value == "4" || value == "8" ? std::string()
                                                                          : "DomainType is 1, 2, 4 or 8";
    case Kind::kIPv4:
      return IsIPv4Address(value) ? std::string() : std::string(known.name) + " takes an IPv4 address";
    case Kind::kLocalPart:
      return !value.empty() && value.find_first_of("@ \t") == std::string_view::npos &&
                     IsValidAddress(std::string(value) + "@example.com")
                 ? std::string()
                 : std::string(known.name) + " takes the local part of an address (null)";
    case Kind::kAddress:
      return IsValidAddress(BareAddress(value)) ? std::string() : std::string(known.name) + " takes an address";
    case Kind::kAccess:
      return value.empty() ? std::string(known.name) + " takes an access rule" : std::string();
  }
  return {};
}

}  // namespace

// IsIPv4Address - inet_pton's dotted form
bool IsIPv4Address(std::string_view text) {
  in_addr address{};
  return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

// CheckSetting - the key's table by its backslashes, then the value's kind
std::string CheckSetting(std::string_view key, std::string_view value) {
  const size_t first = key.find('\\');
  const Known *known = nullptr;
  if (first == std::string_view::npos) {
    known = Find(kHostKeys, key);
  } else {
    const size_t second = key.find('\\', first + 1);
    if (first > 0 && second != std::string_view::npos && key.find('\\', second + 1) == std::string_view::npos) {
      const std::string_view name = key.substr(second + 1);
      known = second == first + 1 ? Find(kDomainKeys, name) : Find(kListKeys, name);
    }
  }
  if (known == nullptr) return "unknown setting " + std::string(key) + "\n" + KnownKeys();
  return CheckValue(*known, value);
}

}  // namespace vex::host
