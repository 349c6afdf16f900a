// accounts_find.cpp - finding an account by name: the plug-in's records, hyphen
// sub-addresses of lists, numeric dot suffixes, the system group and the
// validation library.
#include <strings.h>

#include <cstring>
#include <string>

#include "users/accounts_internal.h"
#include "vex/accounts.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/domain.h"
#include "vex/postfix.h"
#include "vex/text.h"
#include "vex/udb.h"

namespace vex::accounts {
namespace {

constexpr const char kAllUsers[] = "allusers";
constexpr MUMType kLibraryCleared = 0x400E8801;

// NumericSuffix - where the name's last "." starts when only digits and "-"
// follow it (at least one), else null
char *NumericSuffix(char *name) {
  char *dot = std::strrchr(name, '.');
  if (dot == nullptr || dot[1] == '\0') return nullptr;
  for (const char *p = dot + 1; *p != '\0'; ++p) {
    if ((*p < '0' || *p > '9') && *p != '-') return nullptr;
  }
  return dot;
}

// FindStored - MUMUserFind of name (postfixed in a virtual domain)
int FindStored(const char *name, const Facts &facts, MUMId domain, MUMId *id, MUMType *type) {
  char stored[kMUMNameSize];
  if (!StoredName(name, facts, stored)) return kMUMAccountNotFound;
  return MUMUserFind(stored, domain, id, type);
}

// SubAddress - steps 5 and 6: a list before a "-", a DLL account before ".digits"
int SubAddress(char *name, const Facts &facts, MUMId domain, MUMId *id, MUMType *type) {
  std::string prefix(name);
  for (size_t dash = prefix.rfind('-'); dash != std::string::npos; dash = prefix.rfind('-')) {
    prefix.resize(dash);
    if (prefix.empty()) break;
    MUMId found = 0;
    MUMType found_type = 0;
    if (FindStored(prefix.c_str(), facts, domain, &found, &found_type) != 0) continue;
    if ((found_type & kMUMTypeListKinds) == 0) break;  // a mailbox has no sub-addresses
    *id = found;
    *type = found_type | kMUMTypeSubAddress;
    return 0;
  }
  if (char *dot = NumericSuffix(name)) {
    *dot = '\0';
    MUMId found = 0;
    MUMType found_type = 0;
    const int looked = FindStored(name, facts, domain, &found, &found_type);
    *dot = '.';
    if (looked == 0 && (found_type & kMUMTypeDLL) != 0) {
      *id = found;
      *type = found_type;
      return 0;
    }
  }
  return kMUMAccountNotFound;
}

// LibraryDomainName - the domain the library is asked about, and whether the
// name lost a postfix on the way
bool LibraryDomainName(MUMId found, MUMId caller, const Facts &facts, char *name, char (&domain_name)[kMUMNameSize]) {
  Strcpy(domain_name, facts.name, sizeof(domain_name));
  if (facts.is_virtual || found == 0) return false;
  MUMId private_domain = 0xFFFFFFFFu;
  if (MUMGetPrivateId(found, &private_domain) != 0 || private_domain == 0xFFFFFFFFu || private_domain == caller) {
    return false;
  }
  const Facts other = ReadFacts(private_domain);
  Strcpy(domain_name, other.name, sizeof(domain_name));
  return other.is_virtual && MUMStripPostfix(name, other.postfix) == 0;
}

// AskLibrary - step 9: VerifyUser with its kinds
int AskLibrary(char *name, MUMId caller, const Facts &facts, MUMId *id, MUMType *type) {
  char domain_name[kMUMNameSize];
  const bool lost_postfix = LibraryDomainName(*id, caller, facts, name, domain_name);
  int mode = kUserKindUnresolved;
  const int code = UserVerifyUser(name, domain_name, &mode);
  if (code == 0 && (mode == kUserKindPlain || mode == kUserKindAliasHolder || mode == kUserKindAliasList)) {
    MUMType cleared = kLibraryCleared;
    if (MUMUserDLLAliasEnabled(caller) == 0) cleared &= ~static_cast<MUMType>(kMUMTypeAlias);
    const MUMType virtual_bit = facts.is_virtual || lost_postfix ? kMUMTypeVirtual : 0;
    MUMType added = 0;
    if (mode == kUserKindPlain) added = kMUMTypeLibraryUser | virtual_bit;
    if (mode == kUserKindAliasList) added = kMUMTypeLibraryUser | kMUMTypeAlias | virtual_bit;
    if (mode == kUserKindAliasHolder) added = kMUMTypeLibrary | kMUMTypeAlias;
    *type = (*type & ~cleared) | added;
    return 0;
  }
  char text[kUserDLLMessageSize] = "";
  if (UserGetErrorMessage != nullptr) UserGetErrorMessage(code, text);
  text[sizeof(text) - 1] = '\0';
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d UserDLL: VerifyUser (%s@%s) %s", code, name, domain_name, text);
  *id = 0;
  *type = 0;
  return mode == kUserKindUnresolved ? static_cast<int>(kAccountLibraryUnresolved) : static_cast<int>(kMUMAccountNotFound);
}

}  // namespace
}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

// MUMUserFindEx - the ten steps of a lookup
VEX_API int MUMUserFindEx(const char *Name, MUMId DomainId, int NoExternal, MUMId *Id, MUMType *Type) {
  MUMId id = 0;
  MUMType type = 0;
  if (Name == nullptr || (DomainId == 0 && Name[0] == '\0')) {
    const int result = MUMUserFind(nullptr, DomainId, &id, &type);
    if (Id != nullptr) *Id = id;
    if (Type != nullptr) *Type = type;
    return result;
  }
  if (Id != nullptr) *Id = 0;
  if (Type != nullptr) *Type = 0;
  if (std::strlen(Name) >= kMUMNameSize) return kMUMBadName;
  const bool all_users = EqualNoCase(Name, kAllUsers);
  const MUMId lookup_domain = all_users ? 0 : DomainId;
  char name[kMUMNameSize];
  Strcpy(name, Name, sizeof(name));

  const Facts caller_facts = ReadFacts(DomainId);
  const Facts facts = lookup_domain == DomainId ? caller_facts : Facts{};
  MUMId search_domain = lookup_domain;
  int result = kMUMAccountNotFound;
  if ((facts.type == kDomainSingle2 || facts.type == kDomainSingle4) && name[0] != '\0') {
    result = MUMUserFind(facts.name, search_domain, &id, &type);
  } else if (facts.type == kDomainVirtual && facts.is_virtual && name[0] != '\0') {
    search_domain = facts.base;
    if (char *dot = NumericSuffix(name)) {
      *dot = '\0';
      MUMId found = 0;
      MUMType found_type = 0;
      if (FindStored(name, facts, search_domain, &found, &found_type) == 0 && (found_type & kMUMTypeDLL) != 0) {
        id = found;
        type = found_type;
        result = 0;
      }
      *dot = '.';
    }
    if (result != 0) {
      char stored[kMUMNameSize];
      if (!StoredName(name, facts, stored)) return kMUMBadName;
      result = MUMUserFind(stored, search_domain, &id, &type);
    }
  } else if (facts.type == kDomainVirtual && name[0] != '\0') {
    // A virtual domain whose record lacks its facts holds no accounts.
  } else {
    result = MUMUserFind(name, search_domain, &id, &type);
    if (name[0] == '\0') {
      if (Id != nullptr) *Id = id;
      if (Type != nullptr) *Type = type;
      return result;
    }
  }
  if (result != 0 && (facts.type == kDomainOrdinary || (facts.type == kDomainVirtual && facts.is_virtual))) {
    id = 0;
    type = 0;
    result = SubAddress(name, facts, search_domain, &id, &type);
  }
  if (result != 0) {
    id = 0;
    type = 0;
  }
  if (result == 0 && all_users && DomainId != 0) MUMSetPrivateId(id, DomainId);

  if (NoExternal == 0) {
    const bool group_set = caller_facts.group_switch != 0 && caller_facts.group[0] != '\0';
    if (group_set && name[0] != '\0' && (result != 0 || (type & kMUMTypeSystem) != 0)) {
      if (MUMSystemGroupMember(caller_facts.group, name) != 0) {
        type = kMUMTypeSystemMember;
        result = 0;
      } else {
        id = 0;
        type = 0;
        result = kMUMAccountNotFound;
      }
    } else if (!group_set && result == 0 && (type & kMUMTypeSystem) != 0) {
      id = 0;
      type = 0;
      result = kMUMAccountNotFound;
    }
    const bool final_record = result == 0 && (type & kMUMTypeLibrary) == 0;
    if (LibraryLoaded() && name[0] != '\0' && !final_record && type != kMUMTypeSystemMember) {
      result = AskLibrary(name, DomainId, caller_facts, &id, &type);
    } else if (!LibraryLoaded() && result == 0 && (type & kMUMTypeLibrary) != 0) {
      id = 0;
      type = 0;
      result = kMUMAccountNotFound;
    }
  }
  if (type == 0) id = 0;
  if (Id != nullptr) *Id = id;
  if (Type != nullptr) *Type = type;
  return result;
}

// MUMValidUser - a lookup that must end with a type
VEX_API int MUMValidUser(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type) {
  MUMType type = 0;
  int result = MUMUserFindEx(Name, DomainId, 0, Id, &type);
  if (result == 0 && type == 0) result = kMUMAccountNotFound;
  if (Type != nullptr) *Type = type;
  return result;
}

}  // extern "C"
