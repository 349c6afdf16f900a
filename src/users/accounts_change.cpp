// accounts_change.cpp - adding and deleting accounts and keeping alias lists in step.
//
// Every change of a block is one open for change, the whole block rebuilt,
// and one close that writes it back: a block is rewritten whole or not at
// all.  An alias relation lives on two blocks ("AliasOf" on the alias,
// "Aliases" on the account); when the second cannot be written, the first is
// put back as it was.
#include <cstring>
#include <string>

#include "users/accounts_internal.h"
#include "vex/accounts.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/dates.h"
#include "vex/domain.h"
#include "vex/postfix.h"
#include "vex/text.h"
#include "vex/users.h"

namespace vex::accounts {
namespace {

constexpr const char kAliasOf[] = "AliasOf";
constexpr const char kAliases[] = "Aliases";
constexpr MUMType kNoBlockOpen = 0x8040;
constexpr int kNoVariables = 68;

// RecordText - a new block of entries "name=value", closed by its empty entry
struct RecordText {
  std::string text;
  void Add(const char *name, const std::string &value) {
    text += name;
    text += '=';
    text += value;
    text += '\0';
  }
  int size() const { return static_cast<int>(text.size()) + 1; }
};

// RewriteList - the block of id with item added to or removed from the list
// variable; the Alias bit follows; false when the block cannot hold it.
// *emptied tells whether the list ended empty.
int RewriteList(MUMId id, const char *variable, const char *item, bool add, bool *emptied, std::string *before) {
  Block block;
  int result = OpenBlock(id, block);
  if (result != 0) return result;
  const std::string old_list = Variable(block, variable);
  if (before != nullptr) *before = old_list;
  const std::string list = add ? ListAdd(old_list, item) : ListRemove(old_list, item);
  if (emptied != nullptr) *emptied = list.empty();
  MUMType type = TypeOf(block);
  bool fits = SetVariable(block, variable, list.empty() ? nullptr : list.c_str());
  if (add) type |= kMUMTypeAlias;
  if (fits && (TypeOf(block) != type || add)) fits = SetType(block, type);
  if (!fits) {
    MUMUserVarClose(id, block.text);  // unchanged: the open's copy goes back as it was
    return kMUMBufferTooSmall;
  }
  return MUMUserVarClose(id, block.text);
}

// RestoreList - puts a list variable back to its old value
void RestoreList(MUMId id, const char *variable, const std::string &old_list) {
  Block block;
  if (OpenBlock(id, block) != 0) return;
  SetVariable(block, variable, old_list.empty() ? nullptr : old_list.c_str());
  MUMType type = TypeOf(block);
  if (!old_list.empty()) SetType(block, type | kMUMTypeAlias);
  if (MUMUserVarClose(id, block.text) != 0) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%u could not restore %s", static_cast<unsigned>(id), variable);
  }
}

// ClearAliasBit - the Alias bit off when neither list is left
int ClearAliasBitIfBare(MUMId id) {
  Block block;
  int result = OpenBlock(id, block);
  if (result != 0) return result;
  const MUMType type = TypeOf(block);
  if (Variable(block, kAliases).empty() && Variable(block, kAliasOf).empty() && (type & kMUMTypeAlias) != 0) {
    SetType(block, type & ~static_cast<MUMType>(kMUMTypeAlias));
  }
  return MUMUserVarClose(id, block.text);
}

// DropAliasesOf - before an account goes: each of its aliases stops standing for it
int DropAliasesOf(MUMId id, MUMId domain, const char *stored_name) {
  Block block;
  int result = ReadBlock(id, block);
  if (result != 0) return 0;  // no block, no aliases to follow
  const std::string aliases = Variable(block, kAliases);
  size_t start = 0;
  while (start <= aliases.size()) {
    const size_t comma = aliases.find(',', start);
    const std::string alias = aliases.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? aliases.size() + 1 : comma + 1;
    if (alias.empty()) continue;
    MUMId alias_id = 0;
    MUMType alias_type = 0;
    if (MUMUserFind(alias.c_str(), domain, &alias_id, &alias_type) != 0) continue;
    bool emptied = false;
    result = RewriteList(alias_id, kAliasOf, stored_name, false, &emptied, nullptr);
    if (result != 0) return result;
    if (emptied && alias_type == kMUMTypeAlias) {
      result = MUMNonGroupUserDel(alias_id);
    } else if (emptied) {
      result = ClearAliasBitIfBare(alias_id);
    }
    if (result != 0) return result;
  }
  return 0;
}

// CopyRecord - the caller's record, refused when it would be cut
bool CopyRecord(const char *record, int size, Block &block) {
  if (record == nullptr || size <= 0) return true;
  if (size > kMUMBlockSize) return false;
  std::memcpy(block.text, record, static_cast<size_t>(size));
  block.text[size] = block.text[size + 1] = '\0';
  block.size = size;
  return true;
}

// AddDomain - a domain's record; a virtual one registers its postfix first
int AddDomain(const char *name, const Block &record, MUMId *new_id) {
  const char *text = record.size > 0 ? record.text : nullptr;
  if (TypeOf(record) != kDomainVirtual || text == nullptr) {
    return MUMUserAdd(name, 0, text, record.size, new_id);
  }
  char postfix[kMUMNameSize] = "";
  char base_name[kMUMNameSize] = "";
  MUMVarFind(record.text, "PostFix", postfix, sizeof(postfix));
  MUMVarFind(record.text, "BaseDomain", base_name, sizeof(base_name));
  MUMId base = 0;
  if (MUMGetDomainID(base_name, &base, nullptr) == 0) {
    const int claimed = AddPostFix(base, postfix);
    if (claimed != 0) return claimed;
  }
  const int result = MUMUserAdd(name, 0, text, record.size, new_id);
  if (result != 0 && base != 0) {
    const int released = RemovePostFix(base, postfix);
    if (released != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d Couldn't remove postfix (%s) from postfixes file (%d)", result,
             postfix, released);
    }
  }
  return result;
}

// AliasNames - the stored names of an account and its alias, and the domain they are stored in
struct AliasNames {
  char user[kMUMNameSize];
  char alias[kMUMNameSize];
  MUMId domain = 0;
};

// NameAliasPair - both names as stored (postfixed in a virtual domain); refuses what would be cut
int NameAliasPair(const char *user, MUMId domain, const char *alias, AliasNames &out) {
  if (user == nullptr || alias == nullptr) return kInvalidArgument;
  if (std::strlen(user) >= kMUMNameSize || std::strlen(alias) >= kMUMNameSize) return kMUMBadName;
  const Facts facts = ReadFacts(domain);
  if (!StoredName(user, facts, out.user) || !StoredName(alias, facts, out.alias)) return kMUMBadName;
  out.domain = facts.is_virtual ? facts.base : domain;
  return 0;
}

}  // namespace
}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

// MUMUserAddEx - domains with their postfix, accounts under their stored name
VEX_API int MUMUserAddEx(const char *Name, MUMId DomainId, const char *Record, int Size, MUMId *NewId) {
  if (NewId != nullptr) *NewId = 0;
  Block record;
  if (!CopyRecord(Record, Size, record)) return kMUMBufferTooSmall;
  if (Name != nullptr && std::strlen(Name) >= kMUMNameSize) return kMUMBadName;
  if (DomainId == 0) return AddDomain(Name, record, NewId);
  const Facts facts = ReadFacts(DomainId);
  char stored[kMUMNameSize];
  if (!StoredName(Name != nullptr ? Name : "", facts, stored)) return kMUMBadName;
  const MUMId domain = facts.is_virtual ? facts.base : DomainId;
  if ((TypeOf(record) & kMUMTypeExternal) != 0) return 0;
  const char *text = record.size > 0 ? record.text : nullptr;
  int result = MUMUserAdd(stored, domain, text, record.size, NewId);
  if (result == 0) return 0;
  MUMId old = 0;
  MUMType old_type = 0;
  if (MUMUserFind(stored, domain, &old, &old_type) == 0 && (old_type & kMUMTypeExternal) != 0) {
    if (MUMUserDel(old) == 0) result = MUMUserAdd(stored, domain, text, record.size, NewId);
  }
  return result;
}

// MUMNonGroupUserDel - refuses a member of a group
VEX_API int MUMNonGroupUserDel(MUMId Id) {
  Block block;
  const int read = ReadBlock(Id, block);
  if (read == 0 && !Variable(block, "Group").empty()) return kAccountInGroup;
  return MUMUserDel(Id);
}

// MUMUserDelByNameEx - an alias of others stays as a pure alias; otherwise
// its aliases let go of it and the record goes
VEX_API int MUMUserDelByNameEx(const char *Name, MUMId DomainId) {
  if (Name == nullptr || std::strlen(Name) >= kMUMNameSize) return kMUMBadName;
  const Facts facts = ReadFacts(DomainId);
  char stored[kMUMNameSize];
  if (!StoredName(Name, facts, stored)) return kMUMBadName;
  const MUMId domain = facts.is_virtual ? facts.base : DomainId;
  MUMId id = 0;
  MUMType type = 0;
  int result = MUMUserFind(stored, domain, &id, &type);
  if (result != 0) return result;
  if ((type & kMUMTypeAlias) != 0) {
    Block block;
    const int opened = OpenBlock(id, block);
    if (opened == 0) {
      const std::string alias_of = Variable(block, kAliasOf);
      if (!alias_of.empty()) {
        std::string date = Variable(block, "DateCreated");
        if (date.empty()) {
          char now[kVarDateTextSize];
          MUMGetCurrentDate(now, sizeof(now));
          date = now;
        }
        result = DropAliasesOf(id, domain, stored);
        if (result != 0) {
          MUMUserVarClose(id, block.text);
          return result;
        }
        RecordText alias;
        alias.Add("Type", std::to_string(kMUMTypeAlias));
        alias.Add("DateCreated", date);
        alias.Add(kAliasOf, alias_of);
        if (alias.size() > kMUMBlockSize) {
          MUMUserVarClose(id, block.text);
          return kMUMBufferTooSmall;
        }
        std::memcpy(block.text, alias.text.data(), alias.text.size());
        block.text[alias.text.size()] = '\0';
        return MUMUserVarClose(id, block.text);
      }
      MUMUserVarClose(id, block.text);
    } else if (opened == kNoVariables && (type & kNoBlockOpen) != 0) {
      MUMUserVarClose(id, block.text);
    }
  }
  result = DropAliasesOf(id, domain, stored);
  if (result != 0) return result;
  return MUMNonGroupUserDel(id);
}

// MUMUserDelEx - a domain's record (releasing a virtual domain's postfix) or an account
VEX_API int MUMUserDelEx(MUMId Id) {
  MUMId domain = 0;
  char name[kMUMNameSize] = "";
  int result = MUMInterpretUserID(Id, &domain, name, sizeof(name));
  if (result != 0) return result;
  if (name[0] == '\0') {
    const Facts facts = ReadFacts(domain);
    if (facts.type == kDomainVirtual) {
      if (!facts.is_virtual) return kAccountNoVariable;
      char postfix[kMUMNameSize];
      Strcpy(postfix, facts.postfix, sizeof(postfix));
      const int released = RemovePostFix(facts.base, postfix);
      if (released != 0) {
        LogMes(&LogInfo, kLogLevel, kLogMask, "%d Couldn't remove postfix (%s) from postfixes file (%d)", 0,
               postfix, released);
      }
    }
    return MUMNonGroupUserDel(Id);
  }
  MUMId found = 0;
  if ((result = MUMUserFind(name, domain, &found, nullptr)) != 0) return result;
  if ((result = DropAliasesOf(found, domain, name)) != 0) return result;
  return MUMNonGroupUserDel(found);
}

// MUMUserAliasAddEx - the alias's "AliasOf", then the user's "Aliases"
VEX_API int MUMUserAliasAddEx(const char *User, MUMId DomainId, const char *Alias) {
  if (Alias != nullptr && Alias[0] == '\0') return kInvalidArgument;
  AliasNames names;
  if (const int named = NameAliasPair(User, DomainId, Alias, names); named != 0) return named;
  const char *user = names.user;
  const char *alias = names.alias;
  const MUMId domain = names.domain;
  MUMId user_id = 0;
  MUMType user_type = 0;
  int result = MUMUserFindEx(User, DomainId, 0, &user_id, &user_type);
  if (result != 0) return result;
  if ((user_type & kMUMTypeSubAddress) != 0) return kMUMAccountNotFound;  // a sub-address is no account
  // A record of type 0 (a bare placeholder) is found with no ID: it is still a record.
  if (user_id == 0) MUMUserFind(user, domain, &user_id, nullptr);

  MUMId alias_id = 0;
  bool alias_new = false;
  std::string alias_before;
  if (MUMUserFind(alias, domain, &alias_id, nullptr) != 0) {
    RecordText record;
    record.Add("Type", std::to_string(kMUMTypeAlias));
    record.Add(kAliasOf, user);
    if ((result = MUMUserAdd(alias, domain, record.text.c_str(), record.size(), &alias_id)) != 0) return result;
    alias_new = true;
  } else if ((result = RewriteList(alias_id, kAliasOf, user, true, nullptr, &alias_before)) != 0) {
    return result;
  }
  auto undo_alias = [&]() {
    if (alias_new) {
      MUMUserDel(alias_id);
    } else {
      RestoreList(alias_id, kAliasOf, alias_before);
      if (alias_before.empty()) ClearAliasBitIfBare(alias_id);
    }
  };
  if ((user_type & kMUMTypeExternal) != 0 && user_id == 0) {
    RecordText placeholder;
    placeholder.Add("Type", std::to_string((user_type | kMUMTypeAlias) & ~static_cast<MUMType>(kMUMTypeSubAddress)));
    if ((result = MUMUserAdd(user, domain, placeholder.text.c_str(), placeholder.size(), &user_id)) != 0) {
      undo_alias();
      return result;
    }
  }
  if ((result = RewriteList(user_id, kAliases, alias, true, nullptr, nullptr)) != 0) undo_alias();
  return result;
}

// MUMUserAliasDelEx - the user leaves the alias, the alias leaves the user
VEX_API int MUMUserAliasDelEx(const char *User, MUMId DomainId, const char *Alias) {
  AliasNames names;
  if (const int named = NameAliasPair(User, DomainId, Alias, names); named != 0) return named;
  const char *user = names.user;
  const char *alias = names.alias;
  const MUMId domain = names.domain;
  MUMId alias_id = 0;
  MUMType alias_type = 0;
  int result = MUMUserFind(alias, domain, &alias_id, &alias_type);
  if (result != 0) return result;
  MUMId user_id = 0;
  MUMType user_type = 0;
  const int user_found = MUMUserFind(user, domain, &user_id, &user_type);

  bool emptied = false;
  std::string alias_before;
  if ((result = RewriteList(alias_id, kAliasOf, user, false, &emptied, &alias_before)) != 0) return result;
  bool alias_deleted = false;
  if (emptied && alias_type == kMUMTypeAlias) {
    if ((result = MUMNonGroupUserDel(alias_id)) != 0) {
      RestoreList(alias_id, kAliasOf, alias_before);
      return result;
    }
    alias_deleted = true;
  } else if (emptied) {
    ClearAliasBitIfBare(alias_id);
  }
  if (user_found != 0) return 0;  // the user went before its alias: nothing to keep in step
  bool user_emptied = false;
  result = RewriteList(user_id, kAliases, alias, false, &user_emptied, nullptr);
  if (result != 0) {
    // Put the alias back as it was, so both sides still agree.
    if (alias_deleted) {
      RecordText record;
      record.Add("Type", std::to_string(kMUMTypeAlias));
      record.Add(kAliasOf, alias_before);
      MUMUserAdd(alias, domain, record.text.c_str(), record.size(), nullptr);
    } else {
      RestoreList(alias_id, kAliasOf, alias_before);
    }
    return result;
  }
  if (user_emptied) {
    ClearAliasBitIfBare(user_id);
    // A placeholder (type 0 or 1, or an external user's record) has no
    // reason left to exist once its last alias is gone.
    const MUMType rest = user_type & ~static_cast<MUMType>(kMUMTypeAlias | kMUMTypeExternal | kMUMTypeNoRecord |
                                                           kMUMTypeVirtual);
    if (user_type < 2 || ((user_type & kMUMTypeExternal) != 0 && rest == 0)) {
      Block block;
      if (ReadBlock(user_id, block) == 0 && Variable(block, kAliasOf).empty()) return MUMNonGroupUserDel(user_id);
    }
  }
  return 0;
}

}  // extern "C"
