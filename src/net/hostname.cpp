// hostname.cpp - the machine's names, and the host name to use for a mail domain.

#include <strings.h>

#include <cstring>
#include <string_view>

#include "vex/net.h"
#include "vex/text.h"

char Hostname[kHostnameSize];
char RealDomain[kRealDomainSize];

namespace vex::net {
namespace {

// Flags bit of SetLocalHostname that asks for the host-chosen RealDomain.
constexpr int kUseRealDomain = 1;

// Characters that end the domain part of a caller's text ("example.org;x").
constexpr const char *kDomainEnd = " :;\t";

// ends_with_nocase - true when text ends with tail, compared without case
bool ends_with_nocase(std::string_view text, std::string_view tail) {
  return tail.size() <= text.size() &&
         strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

}  // namespace
}  // namespace vex::net

// SetLocalHostname - the name this host goes by for a mail domain
char *SetLocalHostname(char *Out, int OutSize, const char *Domain, int Flags) {
  if (Out == nullptr || OutSize <= 0) {
    return Out;
  }
  Out[0] = '\0';
  char name[kAddressTextSize];
  if ((Flags & vex::net::kUseRealDomain) != 0 && RealDomain[0] != '\0') {
    Strcpy(name, RealDomain, sizeof name);
  } else {
    Strcpy(name, Domain != nullptr ? Domain : "", sizeof name);
    name[std::strcspn(name, vex::net::kDomainEnd)] = '\0';
  }
  if (IsIPAddress(name)) {
    // An address literal is written the way mail headers carry it: "[10.0.0.1]".
    if (name[0] != '[') {
      Strcpy(Out, "[", OutSize);
    }
    Strcat(Out, name, OutSize);
    size_t len = std::strlen(Out);
    if (len == 0 || Out[len - 1] != ']') {
      Strcat(Out, "]", OutSize);
    }
    return Out;
  }
  std::string_view host(Hostname, strnlen(Hostname, sizeof Hostname - 1));
  if (vex::net::ends_with_nocase(host, name)) {
    Strcpy(Out, Hostname, OutSize);
  } else if (!host.empty()) {
    Strcpy(Out, Hostname, OutSize);
    Strcat(Out, ".", OutSize);
    Strcat(Out, name, OutSize);
  } else {
    Strcpy(Out, name, OutSize);
  }
  return Out;
}
