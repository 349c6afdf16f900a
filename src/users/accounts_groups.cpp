// accounts_groups.cpp - group membership: the group's member file
// "member.txt", each member's "Group" list and the group's "NumberMembers",
// kept in step; enumerating a group's members as addresses.
//
// The member file is always rewritten whole: every line into a temporary
// file, then one replacing move over "member.txt", so a crash or a full disk
// leaves the old file or the new one and never part of one; the temporary
// file is deleted whenever the move is not made.  Changes of member files in
// this process are serialised, so two of them cannot lose each other's line.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/module_locks.h"
#include "users/accounts_internal.h"
#include "vex/account_lists.h"
#include "vex/accounts.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/dates.h"
#include "vex/domain.h"
#include "vex/fh.h"
#include "vex/text.h"
#include "vex/users.h"

namespace vex::accounts {
namespace {

constexpr char kMemberFile[] = "member.txt";
constexpr char kGroupVariable[] = "Group";
constexpr char kNumberMembers[] = "NumberMembers";
constexpr MUMType kGroupKind = 0x4000;
constexpr MUMType kRefusedMembers = 0x40104238;
constexpr int kNoVariables = 68;
constexpr DWORD kReadChunk = 8192;

std::mutex member_files;

void *ContextOf(MUMId id) { return reinterpret_cast<void *>(static_cast<uintptr_t>(id)); }

bool BuiltIn(const char *group) { return EqualNoCase(group, "allusers") || EqualNoCase(group, "everyone"); }

// ReadMembers - the member file's lines (none when it does not exist)
int ReadMembers(MUMId group, std::vector<std::string> &lines) {
  lines.clear();
  FileHandleEntry *file = nullptr;
  int result = FHCreateFile(&file, ContextOf(group), kMemberFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, 0);
  if (result != 0) return FHGetFileAttributes(ContextOf(group), kMemberFile, nullptr) != 0 ? 0 : result;
  std::string text;
  char chunk[kReadChunk];
  for (;;) {
    DWORD count = sizeof(chunk);
    result = FHReadFile(file, chunk, &count);
    if (result == kEndOfFile || (result == 0 && count == 0)) {
      result = 0;
      break;
    }
    if (result != 0) break;
    text.append(chunk, count);
  }
  const int closed = FHCloseFile(file);
  if (result == 0) result = closed;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return result;
}

// WriteMembers - the whole list into a temporary file, moved over the member file
int WriteMembers(MUMId group, const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  char temp_name[kPathSize];
  char temp[kPathSize];
  FHGetFilename(nullptr, GetTempName(temp_name, sizeof(temp_name)), temp, sizeof(temp));
  FileHandleEntry *file = nullptr;
  int result = FHCreateFile(&file, nullptr, temp, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (result == 0) {
    DWORD count = static_cast<DWORD>(text.size());
    if (count > 0) result = FHWriteFile(file, text.data(), &count);
    if (result == 0 && count != text.size()) result = kFileNotOpen;
    const int closed = FHCloseFile(file);
    if (result == 0) result = closed;
  }
  if (result == 0) {
    result = FHMoveFile(nullptr, temp, ContextOf(group), kMemberFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (result == 0) return 0;
  }
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d writing %s (%d)", static_cast<int>(group), kMemberFile, result);
  FHDeleteFile(nullptr, temp);
  return result;
}

// FindGroup - the group account's ID
int FindGroup(const char *group, MUMId domain, MUMId *id) {
  MUMType type = 0;
  return MUMUserFindEx(group, domain, 1, id, &type);
}

// ParseGroupAddress - the group's name (quotes stripped) and its domain's ID
int ParseGroupAddress(const char *address, char (&group)[kMUMNameSize], MUMId *domain, char (&domain_name)[kMUMNameSize]) {
  group[0] = domain_name[0] = '\0';
  *domain = 0;
  if (address == nullptr) return kInvalidArgument;
  char user[kAddrWork];
  char host[kAddrWork];
  const int parsed = InterpretAddress(address, user, host);
  if (parsed != kOk && parsed != kAddrWarning) return kInvalidArgument;
  StripChars(user, nullptr, "\"", 3);
  if (std::strlen(user) >= sizeof(group) || std::strlen(host) >= sizeof(domain_name)) return kMUMBadName;
  Strcpy(group, user, sizeof(group));
  Strcpy(domain_name, host, sizeof(domain_name));
  vex::core::SectionLock lock(vex::core::registry_section());
  return MUMGetDomainID(host, domain, nullptr);
}

// NumberMembersBy - the group's count moved by delta (absent: set to 1 when adding)
int NumberMembersBy(MUMId group, int delta) {
  Block block;
  int result = OpenBlock(group, block);
  if (result != 0) return result;
  const std::string old = Variable(block, kNumberMembers);
  if (old.empty() && delta < 0) return MUMUserVarClose(group, block.text);
  const int value = old.empty() ? 1 : std::atoi(old.c_str()) + delta;
  char text[50];
  Snprintf(text, sizeof(text), "%d", value < 0 ? 0 : value);
  if (!SetVariable(block, kNumberMembers, text)) {
    MUMUserVarClose(group, block.text);
    return kMUMBufferTooSmall;
  }
  return MUMUserVarClose(group, block.text);
}

// MemberBlock - the member's block opened for change; an external member
// without a record first gets one
int MemberBlock(const char *member, MUMId domain, MUMId *id, MUMType type, Block &block) {
  if (*id == 0) {
    char date[kVarDateTextSize];
    MUMGetCurrentDate(date, sizeof(date));
    const std::string record = "Type=" + std::to_string(type) + '\0' + "DateCreated=" + date + '\0' + '\0';
    const Facts facts = ReadFacts(domain);
    char stored[kMUMNameSize];
    if (!StoredName(member, facts, stored)) return kMUMBadName;
    const int added = MUMUserAdd(stored, facts.is_virtual ? facts.base : domain, record.data(),
                                 static_cast<int>(record.size()), id);
    if (added != 0) return added;
  }
  const int opened = OpenBlock(*id, block);
  return opened == kNoVariables ? 0 : opened;
}

// GroupFileChange - add or remove one member line, whole file rewritten
int GroupFileChange(const char *member, const char *group, MUMId domain, bool add) {
  if (member == nullptr || member[0] == '\0' || std::strpbrk(member, "\r\n") != nullptr) return kInvalidArgument;
  MUMId id = 0;
  int result = FindGroup(group, domain, &id);
  if (result != 0) return result;
  std::lock_guard lock(member_files);
  std::vector<std::string> lines;
  if ((result = ReadMembers(id, lines)) != 0) return result;
  if (add) {
    lines.emplace_back(member);
  } else {
    auto it = lines.begin();
    while (it != lines.end() && strcasecmp(it->c_str(), member) != 0) ++it;
    if (it == lines.end()) return 0;  // not listed: the file stays as it is
    lines.erase(it);
  }
  return WriteMembers(id, lines);
}

// ChangeableGroup - a member name that fits, and a group that exists, is of
// the ListAll kind and is not built in; kGroupNotFound (logged) otherwise
int ChangeableGroup(const char *member, const char *address, const char *verb, char (&group)[kMUMNameSize],
                    MUMId *domain, MUMId *group_id) {
  if (member == nullptr || member[0] == '\0' || std::strlen(member) >= kMUMNameSize) return kInvalidArgument;
  char domain_name[kMUMNameSize];
  const int parsed = ParseGroupAddress(address, group, domain, domain_name);
  if (BuiltIn(group)) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d trying to %s %s group (%d)", 0, verb, group, kGroupNotFound);
    return kGroupNotFound;
  }
  MUMType group_type = 0;
  if (parsed != 0 || MUMUserFindEx(group, *domain, 1, group_id, &group_type) != 0 || (group_type & kGroupKind) == 0) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d invalid group %s of type %d (%d)", 0, group, group_type, kGroupNotFound);
    return kGroupNotFound;
  }
  return 0;
}

// AddressOf - a member line as an address: one with "@" as it is, else joined with the domain
int AddressOf(const std::string &name, const char *domain_name, char *out, int size) {
  if (name.find('@') != std::string::npos) {
    Strcpy(out, name.c_str(), size);
    return 0;
  }
  return ConvertToAddress(name.c_str(), domain_name, out, size);
}

// FirstName - the first word of a domain's name list, or its name
std::string FirstName(const DomainRecord &record) {
  const char *list = record.NameList;
  if (list != nullptr) {
    const size_t skip = std::strspn(list, " \t:;");
    const size_t length = std::strcspn(list + skip, " \t:;");
    if (length > 0) return std::string(list + skip, length);
  }
  return std::string(record.Name, strnlen(record.Name, sizeof(record.Name)));
}

// AllUsers - every account of every domain of the table, in order
int AllUsers(MUMEnumContext &context, MUMId *handle, char *out, int size, MUMType *type) {
  char name[kMUMNameSize];
  for (;;) {
    MUMId domain = 0;
    std::string domain_name;
    {
      vex::core::SectionLock lock(vex::core::registry_section());
      if (Domain == nullptr || context.group_domain_index >= MaxDomain) break;
      domain = Domain[context.group_domain_index].Id;
      domain_name = FirstName(Domain[context.group_domain_index]);
    }
    const int result = MUMUserEnumDomainEx(handle, name, domain, 0, 0, type);
    if (result == 0) {
      if (*handle == 0) *handle = domain;  // never 0 after a success: 0 would start again
      return ConvertToAddress(name, domain_name.c_str(), out, size);
    }
    if (result != kMUMEndOfEnum) return result;
    ++context.group_domain_index;
    *handle = 0;
  }
  context.group_domain_index = 0;
  *handle = 0;
  return kMUMEndOfEnum;
}

}  // namespace
}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

VEX_API int AddToGroupFile(void * /*Context*/, const char *Member, const char *GroupName, MUMId DomainId) {
  return GroupFileChange(Member, GroupName, DomainId, true);
}

VEX_API int RemoveFromGroupFile(void * /*Context*/, const char *Member, const char *GroupName, MUMId DomainId) {
  return GroupFileChange(Member, GroupName, DomainId, false);
}

// MUMAddToGroup - the member file, the member's "Group", the group's count; undone on failure
VEX_API int MUMAddToGroup(void *Context, const char *Member, const char *GroupAddress) {
  char group[kMUMNameSize];
  MUMId domain = 0;
  MUMId group_id = 0;
  if (const int found = ChangeableGroup(Member, GroupAddress, "add to", group, &domain, &group_id); found != 0) {
    return found;
  }
  MUMId member_id = 0;
  MUMType member_type = 0;
  if (MUMUserFindEx(Member, domain, 0, &member_id, &member_type) != 0 || member_type == 0 ||
      (member_type & kRefusedMembers) != 0) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d invalid user %s of type %d (%d)", 0, Member, member_type,
           kMemberNotFound);
    return kMemberNotFound;
  }
  Block block;
  int result = MemberBlock(Member, domain, &member_id, member_type, block);
  if (result != 0) return result;
  const std::string groups = Variable(block, kGroupVariable);
  if (ListHas(groups, group)) {
    MUMUserVarClose(member_id, block.text);
    return 0;
  }
  if ((result = AddToGroupFile(Context, Member, group, domain)) != 0) {
    MUMUserVarClose(member_id, block.text);
    return result;
  }
  auto undo = [&]() {
    if (const int undone = RemoveFromGroupFile(Context, Member, group, domain); undone != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d RemoveFromGroupFile(%s,%s,%d) (%d)", 0, Member, group,
             static_cast<int>(domain), undone);
    }
  };
  if (!SetVariable(block, kGroupVariable, ListAdd(groups, group).c_str())) {
    undo();
    MUMUserVarClose(member_id, block.text);
    return kMUMBufferTooSmall;
  }
  if ((result = MUMUserVarClose(member_id, block.text)) != 0 || (result = NumberMembersBy(group_id, 1)) != 0) {
    undo();
    return result;
  }
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d AddToGroup(%s,%s) - account added", 0, Member, group);
  return 0;
}

// MUMDelFromGroup - the reverse, the line put back when a later step fails
VEX_API int MUMDelFromGroup(void *Context, const char *Member, const char *GroupAddress) {
  char group[kMUMNameSize];
  MUMId domain = 0;
  MUMId group_id = 0;
  if (const int found = ChangeableGroup(Member, GroupAddress, "remove from", group, &domain, &group_id); found != 0) {
    return found;
  }
  MUMId member_id = 0;
  MUMType member_type = 0;
  if (MUMUserFindEx(Member, domain, 0, &member_id, &member_type) != 0 || member_id == 0) return kMemberNotFound;
  Block block;
  int result = OpenBlock(member_id, block);
  if (result != 0) return result;
  const std::string groups = Variable(block, kGroupVariable);
  if (!ListHas(groups, group)) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d DelFromGroup(%s,%s,%d) - group not in member record", 0, Member,
           group, static_cast<int>(domain));
    MUMUserVarClose(member_id, block.text);
    RemoveFromGroupFile(Context, Member, group, domain);
    return 0;
  }
  if ((result = RemoveFromGroupFile(Context, Member, group, domain)) != 0) {
    MUMUserVarClose(member_id, block.text);
    return result;
  }
  auto undo = [&]() {
    if (const int undone = AddToGroupFile(Context, Member, group, domain); undone != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d AddToGroupFile(%s,%s,%d) (%d)", 0, Member, group,
             static_cast<int>(domain), undone);
    }
  };
  SetVariable(block, kGroupVariable, ListRemove(groups, group).c_str());
  if ((result = MUMUserVarClose(member_id, block.text)) != 0 || (result = NumberMembersBy(group_id, -1)) != 0) {
    undo();
    return result;
  }
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d DelFromGroup(%s,%s) - account removed", 0, Member, group);
  return 0;
}

// MUMUserEnumGroupEx - one member address per call
VEX_API int MUMUserEnumGroupEx(const char *GroupAddress, MUMId *Handle, char *AddressOut, int Size, MUMType *Type) {
  if (Handle == nullptr || AddressOut == nullptr || Size < 1 || Type == nullptr) return kInvalidArgument;
  AddressOut[0] = '\0';
  *Type = 0;
  MUMEnumContext *context = MUMGetEnumContextEx();
  if (context == nullptr) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d Could not get necessary memory (%d)", 0, kMUMOutOfMemory);
    return kMUMOutOfMemory;
  }
  char group[kMUMNameSize];
  char domain_name[kMUMNameSize];
  MUMId domain = 0;
  const int parsed = ParseGroupAddress(GroupAddress, group, &domain, domain_name);
  if (EqualNoCase(group, "allusers")) {
    if (*Handle == 0 && context->phase == 0) context->group_domain_index = 0;
    return AllUsers(*context, Handle, AddressOut, Size, Type);
  }
  if (parsed != 0) return parsed;
  if (EqualNoCase(group, "everyone")) {
    char name[kMUMNameSize];
    const int result = MUMUserEnumDomainEx(Handle, name, domain, 0, 0, Type);
    if (result != 0) return result;
    if (*Handle == 0) *Handle = domain;
    return ConvertToAddress(name, domain_name, AddressOut, Size);
  }
  if (*Handle == 0) {
    context->group_members.clear();
    context->group_cursor = 0;
    MUMId group_id = 0;
    int result = FindGroup(group, domain, &group_id);
    if (result == 0) {
      std::lock_guard lock(member_files);
      result = ReadMembers(group_id, context->group_members);
    }
    if (result != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d MUMUserEnumGroupEx (%d)", 0, result);
      context->group_members.clear();
      return result;
    }
    *Handle = group_id;
  }
  while (context->group_cursor < context->group_members.size()) {
    const std::string member = context->group_members[context->group_cursor++].substr(0, static_cast<size_t>(Size - 1));
    MUMId id = 0;
    MUMType type = 0;
    if (MUMUserFindEx(member.c_str(), domain, 0, &id, &type) != 0) continue;  // gone since: skipped
    if (id != 0) *Handle = id;
    *Type = type;
    return AddressOf(member, domain_name, AddressOut, Size);
  }
  context->group_members.clear();
  context->group_cursor = 0;
  *Handle = 0;
  return kMUMEndOfEnum;
}

}  // extern "C"
