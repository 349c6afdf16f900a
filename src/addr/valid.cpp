// valid.cpp - strict syntax check of an address.

#include <cstring>

#include "addr/charsets.h"
#include "vex/addr.h"
#include "vex/codes.h"

namespace vex::addr {
namespace {

// dotted_ends - does text begin or end with "."
bool dotted_ends(const char *text, size_t len) { return text[0] == '.' || text[len - 1] == '.'; }

}  // namespace
}  // namespace vex::addr

// IsValidEmailAddress2 - are user and domain syntactically acceptable
int IsValidEmailAddress2(const char *LocalPart, const char *DomainPart) {
  using namespace vex::addr;
  if (LocalPart == nullptr || DomainPart == nullptr || LocalPart[0] == '\0' || DomainPart[0] == '\0') {
    return 0;
  }
  const size_t user_len = strlen(LocalPart);
  if (kLocalValid.span(LocalPart) != user_len || dotted_ends(LocalPart, user_len)) {
    return 0;
  }
  const size_t domain_len = strlen(DomainPart);
  if (kDomainValid.span(DomainPart) != domain_len || strchr(DomainPart, '.') == nullptr ||
      dotted_ends(DomainPart, domain_len)) {
    return 0;
  }
  return 1;
}

// IsValidEmailAddress - split an address and check both parts
int IsValidEmailAddress(const char *Address) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  InterpretAddress(Address, user, domain);
  return IsValidEmailAddress2(user, domain);
}
