// accounts_find.cpp - finding an account by name: the plug-in's records, hyphen
// sub-addresses of lists, numeric dot suffixes, the system group and the
// validation library.
#include <strings.h>

#include <cstring>
#include <string_view>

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
const Facts kNoFacts;  // "allusers" asked for in another domain is looked up in domain 0

// NumericSuffix - where the name's last "." starts when only digits and "-"
// follow it (at least one), else npos
size_t NumericSuffix(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::string_view::npos;
  for (const char c : name.substr(dot + 1)) {
    if ((c < '0' || c > '9') && c != '-') return std::string_view::npos;
  }
  return dot;
}

// FindStored - MUMUserFind of name (postfixed in a virtual domain)
int FindStored(std::string_view name, const Facts &facts, MUMId domain, MUMId *id, MUMType *type) {
  char stored[kMUMNameSize];
  if (!StoredName(name, facts, stored)) return kMUMAccountNotFound;
  return MUMUserFind(stored, domain, id, type);
}

// FindDLL - the name before its numeric suffix, when that is a DLL account
bool FindDLL(std::string_view name, const Facts &facts, MUMId domain, MUMId *id, MUMType *type) {
  const size_t dot = NumericSuffix(name);
  if (dot == std::string_view::npos) return false;
  MUMId found = 0;
  MUMType found_type = 0;
  if (FindStored(name.substr(0, dot), facts, domain, &found, &found_type) != 0 || (found_type & kMUMTypeDLL) == 0) {
    return false;
  }
  *id = found;
  *type = found_type;
  return true;
}

// SubAddress - steps 5 and 6: a list before a "-", a DLL account before ".digits"
int SubAddress(std::string_view name, const Facts &facts, MUMId domain, MUMId *id, MUMType *type) {
  std::string_view prefix = name;
  for (size_t dash = prefix.rfind('-'); dash != std::string_view::npos; dash = prefix.rfind('-')) {
    prefix = prefix.substr(0, dash);
    if (prefix.empty()) break;
    MUMId found = 0;
    MUMType found_type = 0;
    if (FindStored(prefix, facts, domain, &found, &found_type) != 0) continue;
    if ((found_type & kMUMTypeListKinds) == 0) break;  // a mailbox has no sub-addresses
    *id = found;
    *type = found_type | kMUMTypeSubAddress;
    return 0;
  }
  return FindDLL(name, facts, domain, id, type) ? 0 : static_cast<int>(kMUMAccountNotFound);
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
int AskLibrary(const char *asked, MUMId caller, const Facts &facts, MUMId *id, MUMType *type) {
  char name[kMUMNameSize];  // may lose a postfix on the way
  Strcpy(name, asked, sizeof(name));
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
  // The name is used as given: the steps below look up pieces of it
  // through their own buffers, so a direct hit copies nothing.
  const std::string_view name(Name);
  if (name.size() >= kMUMNameSize) return kMUMBadName;
  const bool all_users = name.size() == sizeof(kAllUsers) - 1 && EqualNoCase(Name, kAllUsers);
  const MUMId lookup_domain = all_users ? 0 : DomainId;

  const Facts caller_facts = ReadFacts(DomainId);
  const Facts &facts = lookup_domain == DomainId ? caller_facts : kNoFacts;
  MUMId search_domain = lookup_domain;
  int result = kMUMAccountNotFound;
  if ((facts.type == kDomainSingle2 || facts.type == kDomainSingle4) && !name.empty()) {
    result = MUMUserFind(facts.name, search_domain, &id, &type);
  } else if (facts.type == kDomainVirtual && facts.is_virtual && !name.empty()) {
    search_domain = facts.base;
    if (FindDLL(name, facts, search_domain, &id, &type)) result = 0;
    if (result != 0) {
      char stored[kMUMNameSize];
      if (!StoredName(name, facts, stored)) return kMUMBadName;
      result = MUMUserFind(stored, search_domain, &id, &type);
    }
  } else if (facts.type == kDomainVirtual && !name.empty()) {
    // A virtual domain whose record lacks its facts holds no accounts.
  } else {
    result = MUMUserFind(Name, search_domain, &id, &type);
    if (name.empty()) {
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
    if (group_set && !name.empty() && (result != 0 || (type & kMUMTypeSystem) != 0)) {
      if (MUMSystemGroupMember(caller_facts.group, Name) != 0) {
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
    if (LibraryLoaded() && !name.empty() && !final_record && type != kMUMTypeSystemMember) {
      result = AskLibrary(Name, DomainId, caller_facts, &id, &type);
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
