// accounts_domain_facts.cpp - the domain table's facts about a domain, the account
// type names, the system group's lookup, and the block and list helpers the
// account operations share.
#include <grp.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "users/accounts_internal.h"
#include "core/module_locks.h"
#include "vex/accounts.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/domain.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vex/users.h"

namespace vex::accounts {
namespace {

constexpr const char kBaseDomainVariable[] = "BaseDomain";
constexpr const char kPostfixVariable[] = "PostFix";

// IndexOf - the first record with the ID, else 0; caller holds the section
int IndexOf(MUMId domain) {
  for (int i = 0; Domain != nullptr && i < MaxDomain; ++i) {
    if (Domain[i].Id == domain) return i;
  }
  return 0;
}

// RecordOf - the table's record of the domain (the first one for an ID the
// table lacks), null while the table is empty; caller holds the section
const DomainRecord *RecordOf(MUMId domain) {
  if (Domain == nullptr || MaxDomain <= 0) return nullptr;
  return &Domain[IndexOf(domain)];
}

// GroupMember - the product's lookup: the group's members from getgrnam_r
int GroupMember(const char *group, const char *name) {
  if (group == nullptr || name == nullptr || group[0] == '\0' || name[0] == '\0') return 0;
  struct group entry;
  struct group *found = nullptr;
  char buffer[kSystemGroupBuffer];
  if (getgrnam_r(group, &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr) return 0;
  for (char **member = entry.gr_mem; *member != nullptr; ++member) {
    if (strcasecmp(*member, name) == 0) return 1;
  }
  return 0;
}

}  // namespace

// ReadFacts - one copy of the record's fields, then a virtual domain's own record
Facts ReadFacts(MUMId domain) {
  Facts facts;
  vex::core::SectionLock lock(vex::core::registry_section());
  if (const DomainRecord *record = RecordOf(domain)) {
    Strcpy(facts.name, record->Name, sizeof(facts.name));
    facts.type = record->Type;
    facts.group_switch = record->SystemGroup;
    const char *group = record->SystemGroupName;
    if (group != nullptr) Strcpy(facts.group, group, sizeof(facts.group));
  }
  if (facts.type == kDomainVirtual) {
    MUMId base = domain;
    if (MUMGetVirtualDomainInfo(&base, nullptr, facts.postfix, nullptr) == 0 && facts.postfix[0] != '\0') {
      facts.is_virtual = true;
      facts.base = base;
    }
  }
  return facts;
}

// StoredName - refuses what would have to be cut
bool StoredName(std::string_view name, const Facts &facts, char (&out)[kMUMNameSize]) {
  const size_t length = name.size();
  const size_t extra = facts.is_virtual ? 1 + std::strlen(facts.postfix) : 0;
  if (length + extra >= sizeof(out)) return false;
  std::memcpy(out, name.data(), length);
  if (facts.is_virtual) {
    out[length] = '.';
    std::memcpy(out + length + 1, facts.postfix, extra);  // with its NUL
  } else {
    out[length] = '\0';
  }
  return true;
}

int ReadBlock(MUMId id, Block &block) {
  block.size = kMUMBlockSize;
  const int result = MUMUserVarGetAll(id, block.text, &block.size);
  block.text[kMUMBlockSize] = block.text[kMUMBlockSize + 1] = '\0';
  if (result != 0) {
    block.text[0] = block.text[1] = '\0';
    block.size = 0;
  }
  return result;
}

int OpenBlock(MUMId id, Block &block) {
  block.size = kMUMBlockSize;
  const int result = MUMUserVarOpen(id, kMUMVarChange, block.text, &block.size);
  block.text[kMUMBlockSize] = block.text[kMUMBlockSize + 1] = '\0';
  return result;
}

std::string Variable(const Block &block, const char *name) {
  char *value = nullptr;
  if (MUMVarGet(const_cast<char *>(block.text), name, &value) != 0 || value == nullptr) return {};
  return value;
}

MUMType TypeOf(const Block &block) {
  return static_cast<MUMType>(std::strtoul(Variable(block, "Type").c_str(), nullptr, 10));
}

// SetVariable - built aside first: MUMVarSet would drop what does not fit
bool SetVariable(Block &block, const char *name, const char *value) {
  static thread_local char out[kMUMBlockSize + 2];
  const int length = UpdateVariable(out, kMUMBlockSize, block.text, name, value);
  // A value that was left out shows as a missing entry in the result.
  if (value != nullptr) {
    char *stored = nullptr;
    if (MUMVarGet(out, name, &stored) != 0 || std::strcmp(stored, value) != 0) return false;
  }
  std::memcpy(block.text, out, static_cast<size_t>(length) + 1);
  block.text[length + 1] = '\0';
  block.size = length + 1;
  return true;
}

bool SetType(Block &block, MUMType type) {
  char text[16];
  Snprintf(text, sizeof(text), "%u", type);
  return SetVariable(block, "Type", text);
}

bool EqualNoCase(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// ForEachItem - calls f for each non-empty item of a comma list
template <typename F>
static void ForEachItem(std::string_view list, F f) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (!item.empty()) f(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

static bool ItemEquals(std::string_view item, const char *name) {
  return item.size() == std::strlen(name) && strncasecmp(item.data(), name, item.size()) == 0;
}

bool ListHas(const std::string &list, const char *item) {
  bool found = false;
  ForEachItem(list, [&](std::string_view each) { found = found || ItemEquals(each, item); });
  return found;
}

std::string ListAdd(const std::string &list, const char *item) {
  if (ListHas(list, item)) return list;
  return list.empty() ? std::string(item) : list + "," + item;
}

std::string ListRemove(const std::string &list, const char *item) {
  std::string out;
  bool removed = false;
  ForEachItem(list, [&](std::string_view each) {
    if (!removed && ItemEquals(each, item)) {
      removed = true;
      return;
    }
    if (!out.empty()) out += ',';
    out += each;
  });
  return out;
}

bool LibraryLoaded() { return UserDLLHandle != nullptr && UserVerifyUser != nullptr; }

}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

const char *const MUMTypeName[kMUMTypeNames] = {
    "Undefined", "Alias",    "Pop",         "Forward",  "List",        "SuperList", "ListManager", "DLL", "AutoResponder",
    "Moved",     "Robot",    "Template",    "FAX",      "MailManager", "Translate", "ListAll",     "NTDatabase"};

VEX_API int (*MUMSystemGroupMember)(const char *Group, const char *Name) = GroupMember;

// MUMGetDomainIndex - first record with the ID, else the first record
VEX_API int MUMGetDomainIndex(MUMId DomainId) {
  vex::core::SectionLock lock(vex::core::registry_section());
  return IndexOf(DomainId);
}

// MUMGetDomainInfo - name, type and (with "AllowUnixPassword") the system group
VEX_API int MUMGetDomainInfo(MUMId DomainId, char *NameOut, uint32_t *DomainType, void *Extra) {
  if (NameOut != nullptr) NameOut[0] = '\0';
  if (DomainType != nullptr) *DomainType = 0;
  if (Extra != nullptr) std::memset(Extra, 0, kDomainExtraSize);
  int32_t unix_password = 0;
  GetIntValue(SvcGlobalInts, "AllowUnixPassword", &unix_password);
  vex::core::SectionLock lock(vex::core::registry_section());
  const DomainRecord *record = RecordOf(DomainId);
  if (record == nullptr) return 0;
  if (NameOut != nullptr) Strcpy(NameOut, record->Name, kMUMNameSize);
  if (DomainType != nullptr) *DomainType = record->Type;
  if (Extra != nullptr && unix_password != 0) {
    auto *words = static_cast<uint32_t *>(Extra);
    words[1] = record->SystemGroup;
    if (words[1] != 0) {
      words[2] = record->ExtraValue;
      const char *group = record->SystemGroupName;
      if (group != nullptr) Strcpy(static_cast<char *>(Extra) + 12, group, kDomainExtraSize - 12);
    }
  }
  return 0;
}

// MUMGetVirtualDomainInfo - the domain's record in domain 0, then its base domain
VEX_API int MUMGetVirtualDomainInfo(MUMId *DomainId, uint32_t *Aux, char *PostfixOut, char *BaseNameOut) {
  if (DomainId == nullptr) return kInvalidArgument;
  MUMId own = 0;
  int result = MUMUserFind(nullptr, *DomainId, &own, nullptr);
  if (result != 0) return result;
  Block block;
  if ((result = ReadBlock(own, block)) != 0) return result;
  char postfix[kMUMNameSize];
  char base_name[kMUMNameSize];
  if (MUMVarFind(block.text, kPostfixVariable, postfix, sizeof(postfix)) != 1 ||
      MUMVarFind(block.text, kBaseDomainVariable, base_name, sizeof(base_name)) != 1) {
    return kAccountNoVariable;
  }
  MUMId base = 0;
  MUMType base_type = 0;
  if ((result = MUMGetDomainID(base_name, &base, &base_type)) != 0) return result;
  if (PostfixOut != nullptr) Strcpy(PostfixOut, postfix, kMUMNameSize);
  if (BaseNameOut != nullptr) Strcpy(BaseNameOut, base_name, kMUMNameSize);
  if (Aux != nullptr) *Aux = base_type;
  *DomainId = base;
  return 0;
}

// MUMUserDLLAliasEnabled - "ldapauth" named and the domain's alias mode 1 or 2
VEX_API int MUMUserDLLAliasEnabled(MUMId DomainId) {
  char location[kPathSize] = "";
  GetStringValue(SvcGlobalStrings, "UserDLLLocation", location, sizeof(location));
  const char *slash = std::strrchr(location, '/');
  const char *file = slash != nullptr ? slash + 1 : location;
  if (strcasecmp(file, "ldapauth.dll") != 0 && strcasecmp(file, "ldapauth.so") != 0) return 0;
  vex::core::SectionLock lock(vex::core::registry_section());
  const DomainRecord *record = RecordOf(DomainId);
  return record != nullptr && (record->DLLAliasMode == 1 || record->DLLAliasMode == 2) ? 1 : 0;
}

VEX_API int MUMGetDomainNameIndex(const uint32_t *Table, int Count, MUMId DomainId) {
  if (Table == nullptr || Count < 1) return -1;
  for (int i = 0; i < Count; ++i) {
    if (Table[static_cast<size_t>(i) * kDomainNameIndexWords] == DomainId) return i;
  }
  return -1;
}

// MUMDecodeType - the kinds' names between the opener and " )"
VEX_API int MUMDecodeType(char *Out, MUMType Type, int Size) {
  if (Out == nullptr || Size < 1) return 0;
  Out[0] = '\0';
  int used = 0;
  auto append = [&](const char *piece) {
    const int length = static_cast<int>(std::strlen(piece));
    if (used + length >= Size) return;
    std::memcpy(Out + used, piece, static_cast<size_t>(length) + 1);
    used += length;
  };
  // The opener travels with the first name and the space with each later
  // one, so a name that no longer fits leaves no dangling separator.
  constexpr const char kOpener[] = " \t( ";
  char piece[64];
  if (Type == 0) {
    Snprintf(piece, sizeof(piece), "%s%s", kOpener, MUMTypeName[0]);
    append(piece);
  } else {
    bool first = true;
    for (int bit = 0; bit < kMUMTypeNames - 1; ++bit) {
      if ((Type & (1u << bit)) == 0) continue;
      Snprintf(piece, sizeof(piece), "%s%s", first ? kOpener : " ", MUMTypeName[bit + 1]);
      append(piece);
      first = false;
    }
  }
  append(" )");
  return 0;
}

}  // extern "C"
