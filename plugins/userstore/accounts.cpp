// accounts.cpp - domains, accounts, variable blocks, aliases and private
// domains: the plug-in's operations on records.
#include <algorithm>
#include <cstring>

#include "userstore/operations.h"
#include "vex/codes.h"
#include "userstore/state.h"

namespace vex::plugin {
namespace {

// A plug-in build's own revision, reported beside the interface version.
constexpr uint32_t kRevision = 1;
// Opens of blocks kept at once; an open never closed would otherwise grow the list without end.
constexpr size_t kMaxOpens = 4096;

// NameOf - a caller's name as a view (null reads as empty)
std::string_view NameOf(const char *name) { return name != nullptr ? std::string_view(name) : std::string_view(); }

// SetIds - store an ID and a type where the caller asked for them
void SetIds(MUMId *id, MUMType *type, const Record *record) {
  if (id != nullptr) *id = record != nullptr ? record->id : 0;
  if (type != nullptr) *type = record != nullptr ? record->type : 0;
}

// ListHas - does a comma list hold name (ignoring case)
bool ListHas(std::string_view list, std::string_view name) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string_view::npos) comma = list.size();
    if (SameName(list.substr(at, comma - at), name)) return true;
    at = comma + 1;
  }
  return false;
}

// ListAdd - a comma list with name appended when absent
std::string ListAdd(std::string_view list, std::string_view name) {
  if (ListHas(list, name)) return std::string(list);
  std::string out(list);
  if (!out.empty()) out.push_back(',');
  out.append(name);
  return out;
}

// ListRemove - a comma list without name
std::string ListRemove(std::string_view list, std::string_view name) {
  std::string out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = list.substr(at, comma - at);
    if (!item.empty() && !SameName(item, name)) {
      if (!out.empty()) out.push_back(',');
      out.append(item);
    }
    at = comma + 1;
  }
  return out;
}

// WithType - the block with "Type" set to type
std::string WithType(std::string_view block, MUMType type) {
  const std::string text = std::to_string(static_cast<int32_t>(type));
  return BlockSet(block, "Type", text.c_str());
}

// Checked - a changed block within the working size, or nullopt
std::optional<std::string> Checked(std::string block) {
  if (block.size() > kMUMBlockSize - 1) return std::nullopt;
  return block;
}

}  // namespace

// MUMGetVersion - the interface this plug-in implements
int MUMGetVersion(uint32_t *Version, uint32_t *Revision) {
  if (Version != nullptr) *Version = kMUMInterfaceVersion;
  if (Revision != nullptr) *Revision = kRevision;
  return 0;
}

// MUMReload - read the store again
int MUMReload(void) { return ReloadStore(); }

// MUMGetDomainCount - number of domains
int MUMGetDomainCount(uint32_t *Count) {
  if (Count != nullptr) *Count = 0;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  if (Count == nullptr) return kMUMBadName;
  // The system account is the one unnamed record of domain 0.
  *Count = access.store()->CountIn(0) - 1;
  return 0;
}

// MUMGetDomainID - a domain's ID by name
int MUMGetDomainID(const char *Name, MUMId *DomainId, MUMType *DomainType) {
  SetIds(DomainId, DomainType, nullptr);
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  if (NameOf(Name).empty()) return kMUMAccountNotFound;
  const Record *domain = access.store()->Find(NameOf(Name), 0);
  if (domain == nullptr) return kMUMAccountNotFound;
  SetIds(DomainId, DomainType, domain);
  return 0;
}

// MUMEnumDomainID - the domains, one per call
int MUMEnumDomainID(MUMId *Handle, char *Name, int NameSize, MUMId *DomainId) {
  CopyText("", Name, NameSize);
  if (DomainId != nullptr) *DomainId = 0;
  if (Handle == nullptr) return kMUMBadName;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->NextIn(0, *Handle, 0);
  if (record != nullptr && record->name.empty()) record = access.store()->NextIn(0, record->id, 0);
  if (record == nullptr) {
    *Handle = 0;
    return kMUMEndOfEnum;
  }
  *Handle = record->id;
  CopyText(record->name, Name, NameSize);
  if (DomainId != nullptr) *DomainId = record->id;
  return 0;
}

// MUMUserAdd - a new record with its block
int MUMUserAdd(const char *Name, MUMId DomainId, const char *Block, int Size, MUMId *NewId) {
  if (NewId != nullptr) *NewId = 0;
  std::optional<std::string> block = NormaliseBlock(Block, Size);
  if (!block) return kMUMBufferTooSmall;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  return access.store()->Add(NameOf(Name), DomainId, std::move(*block), NewId);
}

// MUMUserFind - a record by name; the domain's own record for no name
int MUMUserFind(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type) {
  SetIds(Id, Type, nullptr);
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Find(NameOf(Name), DomainId);
  if (record == nullptr) return kMUMAccountNotFound;
  SetIds(Id, Type, record);
  return 0;
}

// MUMUserDelByName - delete the record a name finds
int MUMUserDelByName(const char *Name, MUMId DomainId) {
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Find(NameOf(Name), DomainId);
  if (record == nullptr) return kMUMAccountNotFound;
  return access.store()->Delete(record->id);
}

// MUMUserDel - delete a record by ID
int MUMUserDel(MUMId Id) {
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  return access.store()->Delete(Id);
}

// MUMUserEnum - every record, one per call
int MUMUserEnum(MUMId *Handle, char *Name, int NameSize, MUMId *DomainId, MUMType *Type) {
  CopyText("", Name, NameSize);
  SetIds(DomainId, Type, nullptr);
  if (Handle == nullptr) return kMUMBadName;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Next(*Handle);
  if (record == nullptr) {
    *Handle = 0;
    return kMUMEndOfEnum;
  }
  *Handle = record->id;
  CopyText(record->name, Name, NameSize);
  if (DomainId != nullptr) *DomainId = record->domain;
  if (Type != nullptr) *Type = record->type;
  return 0;
}

// MUMUserEnumDomain - the records of one domain, one per call
int MUMUserEnumDomain(MUMId *Handle, char *Name, MUMId DomainId, MUMType TypeMask, MUMType *Type) {
  CopyText("", Name, kMUMNameSize);
  if (Type != nullptr) *Type = 0;
  if (Handle == nullptr) return kMUMBadName;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->NextIn(DomainId, *Handle, TypeMask);
  if (record == nullptr) {
    *Handle = 0;
    return kMUMEndOfEnum;
  }
  *Handle = record->id;
  CopyText(record->name, Name, kMUMNameSize);
  if (Type != nullptr) *Type = record->type;
  return 0;
}

// MUMUserVarOpen - copy a block out and remember the open
int MUMUserVarOpen(MUMId Id, uint32_t Mode, char *Block, int *Size) {
  if (Mode != kMUMVarRead && Mode != kMUMVarChange) return kMUMBadName;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(Id);
  if (record == nullptr) return kMUMAccountNotFound;
  const int capacity = Size != nullptr ? *Size : 0;
  const int copied = CopyBlockOut(record->block, Block, Size);
  if (copied != 0) return copied;
  std::vector<BlockOpen> &opens = access.store()->opens();
  // A buffer opened again replaces its earlier open: the caller reused it.
  std::erase_if(opens, [&](const BlockOpen &open) { return open.id == Id && open.buffer == Block; });
  if (opens.size() >= kMaxOpens) return kMUMOutOfMemory;
  opens.push_back({Id, Block, capacity, Mode});
  return 0;
}

// MUMUserVarGet - one variable of a stored block
int MUMUserVarGet(MUMId Id, const char *Name, char *Value, int ValueSize) {
  CopyText("", Value, ValueSize);
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(Id);
  if (record == nullptr) return kMUMAccountNotFound;
  const std::optional<std::string_view> value = BlockGet(record->block, NameOf(Name));
  if (NameOf(Name).empty() || !value) return kMUMVarNotAvailable;
  if (Value == nullptr || ValueSize < 1 || value->size() >= static_cast<size_t>(ValueSize)) {
    return kMUMBufferTooSmall;
  }
  CopyText(*value, Value, ValueSize);
  return 0;
}

// MUMUserVarSet - change one variable of a stored block
int MUMUserVarSet(MUMId Id, const char *Name, const char *Value) {
  const std::string_view name = NameOf(Name);
  if (name.empty() || name.find('=') != std::string_view::npos) return kMUMBadName;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(Id);
  if (record == nullptr) return kMUMAccountNotFound;
  std::optional<std::string> block = Checked(BlockSet(record->block, name, Value));
  if (!block) return kMUMBufferTooSmall;
  return access.store()->SetBlock(Id, std::move(*block));
}

// MUMUserVarGetAll - copy a whole block out
int MUMUserVarGetAll(MUMId Id, char *Block, int *Size) {
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(Id);
  if (record == nullptr) return kMUMAccountNotFound;
  return CopyBlockOut(record->block, Block, Size);
}

// MUMUserVarSetAll - replace a whole block
int MUMUserVarSetAll(MUMId Id, const char *Block, int Size) {
  std::optional<std::string> block = NormaliseBlock(Block, Size);
  if (!block) return kMUMBufferTooSmall;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  return access.store()->SetBlock(Id, std::move(*block));
}

// MUMUserVarDel - remove one variable
int MUMUserVarDel(MUMId Id, const char *Name) { return MUMUserVarSet(Id, Name, nullptr); }

// MUMUserVarClose - end an open; an open for change writes the block back
int MUMUserVarClose(MUMId Id, const char *Block) {
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  std::vector<BlockOpen> &opens = access.store()->opens();
  auto it = std::find_if(opens.begin(), opens.end(),
                         [&](const BlockOpen &open) { return open.id == Id && open.buffer == Block; });
  if (it == opens.end()) return kFileNotOpen;
  const BlockOpen open = *it;
  opens.erase(it);
  if (open.mode != kMUMVarChange) return 0;
  std::optional<std::string> block = NormaliseBlock(Block, open.size);
  if (!block) return kMUMBufferTooSmall;
  return access.store()->SetBlock(Id, std::move(*block));
}

// MUMGetUserCount - records of one domain
int MUMGetUserCount(MUMId DomainId, uint32_t *Count) {
  if (Count == nullptr) return kMUMBadName;
  *Count = 0;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  *Count = access.store()->CountIn(DomainId);
  return 0;
}

// MUMUserAliasAdd - make Alias stand for User
int MUMUserAliasAdd(const char *User, MUMId DomainId, const char *Alias) {
  const std::string_view user = NameOf(User);
  const std::string_view alias = NameOf(Alias);
  if (!ValidName(user) || !ValidName(alias) || SameName(user, alias)) return kMUMBadName;
  StoreAccess access;
  Store *store = access.store();
  if (store == nullptr) return access.code();
  const Record *owner = store->Find(user, DomainId);
  if (owner == nullptr) return kMUMAccountNotFound;
  const MUMId owner_id = owner->id;
  std::optional<std::string> owner_block =
      Checked(WithType(BlockSet(owner->block, "Aliases",
                                ListAdd(BlockGet(owner->block, "Aliases").value_or(""), alias).c_str()),
                       owner->type | 0x1u));
  if (!owner_block) return kMUMBufferTooSmall;
  const Record *existing = store->Find(alias, DomainId);
  int code = 0;
  if (existing == nullptr) {
    std::string block = BlockSet(std::string(1, '\0'), "Type", "1");
    block = BlockSet(block, "AliasOf", std::string(user).c_str());
    code = store->Add(alias, DomainId, std::move(block), nullptr);
  } else {
    std::optional<std::string> block = Checked(WithType(
        BlockSet(existing->block, "AliasOf",
                 ListAdd(BlockGet(existing->block, "AliasOf").value_or(""), user).c_str()),
        existing->type | 0x1u));
    code = block ? store->SetBlock(existing->id, std::move(*block)) : int{kMUMBufferTooSmall};
  }
  if (code != 0) return code;
  return store->SetBlock(owner_id, std::move(*owner_block));
}

// MUMUserAliasDel - undo MUMUserAliasAdd
int MUMUserAliasDel(const char *User, MUMId DomainId, const char *Alias) {
  const std::string_view user = NameOf(User);
  const std::string_view alias = NameOf(Alias);
  StoreAccess access;
  Store *store = access.store();
  if (store == nullptr) return access.code();
  const Record *alias_record = store->Find(alias, DomainId);
  const Record *owner = store->Find(user, DomainId);
  if (alias_record == nullptr || owner == nullptr || alias.empty() || user.empty()) return kMUMAccountNotFound;
  const MUMId owner_id = owner->id;
  const std::string alias_of = ListRemove(BlockGet(alias_record->block, "AliasOf").value_or(""), user);
  int code = 0;
  if (alias_of.empty() && alias_record->type == 0x1u) {
    code = store->Delete(alias_record->id);
  } else {
    std::string block = BlockSet(alias_record->block, "AliasOf", alias_of.empty() ? nullptr : alias_of.c_str());
    MUMType type = alias_record->type;
    if (alias_of.empty() && !BlockGet(block, "Aliases")) type &= ~0x1u;
    code = store->SetBlock(alias_record->id, WithType(block, type));
  }
  if (code != 0) return code;
  owner = store->Get(owner_id);
  if (owner == nullptr) return 0;
  const std::string aliases = ListRemove(BlockGet(owner->block, "Aliases").value_or(""), alias);
  std::string block = BlockSet(owner->block, "Aliases", aliases.empty() ? nullptr : aliases.c_str());
  MUMType type = owner->type;
  if (aliases.empty() && !BlockGet(block, "AliasOf")) type &= ~0x1u;
  return store->SetBlock(owner_id, WithType(block, type));
}

// MUMInterpretUserID - the domain and name of a record
int MUMInterpretUserID(MUMId Id, MUMId *DomainId, char *Name, int NameSize) {
  if (DomainId != nullptr) *DomainId = 0;
  CopyText("", Name, NameSize);
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(Id);
  if (record == nullptr) return kMUMAccountNotFound;
  if (record->domain == 0) {
    // A domain's record is that domain's own record: its ID and no name.
    if (DomainId != nullptr) *DomainId = record->name.empty() ? 0 : record->id;
    return 0;
  }
  if (DomainId != nullptr) *DomainId = record->domain;
  CopyText(record->name, Name, NameSize);
  return 0;
}

// MUMSetPrivateIdProc - remember the domain a record was found for
int MUMSetPrivateIdProc(MUMId Id, MUMId DomainId) {
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  return access.store()->SetPrivate(Id, DomainId);
}

// MUMGetPrivateIdProc - the domain a record was last found for
int MUMGetPrivateIdProc(MUMId Id, MUMId *DomainId) {
  if (DomainId != nullptr) *DomainId = kNoPrivateId;
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(Id);
  if (record == nullptr) return kMUMAccountNotFound;
  if (DomainId != nullptr) *DomainId = record->private_id;
  return 0;
}

// MUMCompress - remove what interrupted writes left behind
int MUMCompress(void) {
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  return access.store()->Tidy() == 0 ? 0 : int{kMUMStoreFailed};
}

}  // namespace vex::plugin
