// accounts_enum.cpp - one continuous enumeration of a domain's accounts per
// thread (the plug-in's records, the system group's members, the
// validation library's users), the domain's user and alias lists, counts.
#include <grp.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/module_locks.h"
#include "users/accounts_internal.h"
#include "vex/account_lists.h"
#include "vex/accounts.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/dates.h"
#include "vex/domain.h"
#include "vex/postfix.h"
#include "vex/text.h"
#include "vex/users.h"
#include "vex/udb.h"
#include "vorrel/tls.h"

namespace vex::accounts {
namespace {

// Size of the getgrent_r scratch buffer, and also the capacity of the member list that both
// enumeration and listing ask MUMSystemGroupList to fill.
constexpr int kGroupBuffer = 10240;
// Group members whose names are longer than this are left out of the member list.
constexpr size_t kMemberNameMax = 253;
// Type bits cleared before a user count tests what remains; for example a type made only of these
// bits is not counted.
constexpr MUMType kCountedAway = 0x20001;
constexpr MUMType kListBit = 0x8;
// In a non-virtual domain's user list, a record whose type has any of these bits is not listed.
constexpr MUMType kHiddenExternal = 0x28800;

// Owner - frees the thread's context when the thread ends
thread_local std::unique_ptr<MUMEnumContext> context_owner;

// ScanGroups - the product's member list: every group of the database, for the one named
int ScanGroups(const char *group, char *members, int size) {
  if (members == nullptr || size < 1) return 0;
  members[0] = '\0';
  if (group == nullptr || group[0] == '\0') return 0;
  std::string list;
  int count = 0;
  struct group entry;
  struct group *found = nullptr;
  char buffer[kGroupBuffer];
  // setgrent rewinds the group database so the scan starts at its first entry, and endgrent below
  // closes it again whether or not the group was found.
  setgrent();
  while (getgrent_r(&entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr) {
    if (std::strcmp(entry.gr_name, group) != 0) continue;
    for (char **member = entry.gr_mem; *member != nullptr; ++member) {
      // The +2 leaves room for the ':' and the final NUL; with size 10 and "ab:" so far, "cdef"
      // fits (3+4+2=9) and gives "ab:cdef:", while a member that does not fit is skipped and later
      // shorter ones may still be added.
      if (std::strlen(*member) > kMemberNameMax || list.size() + std::strlen(*member) + 2 > static_cast<size_t>(size)) {
        continue;
      }
      list += *member;
      list += ':';
      ++count;
    }
    // Only the first group with the exact name is read.
    break;
  }
  endgrent();
  std::memcpy(members, list.c_str(), list.size() + 1);
  return count;
}

// EndsInPostfix - the name ends in "." and one of the space-separated postfixes
bool EndsInPostfix(std::string_view name, std::string_view postfixes) {
  while (!postfixes.empty()) {
    const size_t space = postfixes.find(' ');
    const std::string_view postfix = postfixes.substr(0, space);
    // The name must be longer than the postfix plus its dot: "bob.ex" ends in "ex" because name[3]
    // is '.', but ".ex" does not.
    if (!postfix.empty() && name.size() > postfix.size() + 1 && name[name.size() - postfix.size() - 1] == '.' &&
        strncasecmp(name.data() + name.size() - postfix.size(), postfix.data(), postfix.size()) == 0) {
      return true;
    }
    if (space == std::string_view::npos) break;
    postfixes.remove_prefix(space + 1);
  }
  return false;
}

// Prepare - the domain's facts (and the postfix or the postfix list) into the context
int Prepare(MUMEnumContext &context, MUMId domain) {
  // Resetting first frees a library list left from an earlier run and puts the context back in
  // phase 0.
  MUMResetEnumContextEx(&context);
  context.caller_domain = domain;
  context.facts = ReadFacts(domain);
  // A virtual domain is enumerated over its base domain's records.
  context.domain = context.facts.is_virtual ? context.facts.base : domain;
  // A domain typed virtual whose postfix could not be read is refused rather than enumerated as an
  // ordinary domain.
  if (context.facts.type == kDomainVirtual && !context.facts.is_virtual) return kAccountNoVariable;
  if (!context.facts.is_virtual) {
    char *list = nullptr;
    // Only a non-virtual domain loads the postfix list; its names ending in one of these postfixes
    // are hidden later, and the returned buffer is freed here once stored.
    if (LoadPostFixes(domain, &list) == 0 && list != nullptr) context.postfixes = list;
    std::free(list);
  }
  return 0;
}

// PluginAccount - phase 0's test; strips a virtual domain's postfix from name
bool PluginAccount(const MUMEnumContext &context, char *name, MUMType type, bool include_virtual) {
  // Empty names, types with no bit besides the alias bit, and externally flagged records are never
  // reported in phase 0.
  if (name[0] == '\0' || (type & ~static_cast<MUMType>(kMUMTypeAlias)) == 0 || (type & kMUMTypeExternal) != 0) {
    return false;
  }
  // In a virtual domain only names carrying its postfix pass, and the postfix is taken off in
  // place so the caller sees the short name.
  if (context.facts.is_virtual) return MUMStripPostfix(name, context.facts.postfix) == 0;
  if (include_virtual) return true;
  return (type & kMUMTypeVirtual) == 0 && !EndsInPostfix(name, context.postfixes);
}

// NextItem - the next ":"-terminated item of a list from cursor
bool NextItem(const char *list, size_t &cursor, std::string &item) {
  if (list == nullptr) return false;
  // Clamping the cursor keeps substr from throwing when it already points past the end.
  const std::string_view rest = std::string_view(list).substr(std::min(cursor, std::strlen(list)));
  if (rest.empty()) return false;
  const size_t colon = rest.find(':');
  item = std::string(rest.substr(0, colon));
  // For "a:bc:" the cursor goes 0, 2, 5, giving "a" then "bc"; a last item with no colon moves the
  // cursor to the end.
  cursor += colon == std::string_view::npos ? rest.size() : colon + 1;
  return true;
}

// LogLibrary - a library failure with its own text
void LogLibrary(const char *entry, const char *domain, int code) {
  char text[kUserDLLMessageSize] = "";
  if (UserGetErrorMessage != nullptr) UserGetErrorMessage(code, text);
  // Terminated here in case the library filled the whole buffer.
  text[sizeof(text) - 1] = '\0';
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d UserDLL: %s (%s) %s", code, entry, domain, text);
}

// External - phases 1 and 2: the next external account without an ordinary record
bool External(MUMEnumContext &context, MUMType bit, MUMType without_record, MUMId *handle, char *name,
              MUMType *type) {
  std::string item;
  // The bit chooses the source: the system group's member list or the validation library's list,
  // each with its own cursor in the context.
  const bool group = bit == kMUMTypeSystem;
  while (group ? NextItem(context.members.c_str(), context.member_cursor, item)
               : NextItem(context.library_list, context.library_cursor, item)) {
    if (item.empty() || item.size() >= kMUMNameSize) continue;
    MUMId id = 0;
    MUMType found = 0;
    // A found record carrying the bit is reported with its own handle and type; a name with no
    // record gets handle 0 and the caller's type.
    if (MUMUserFindEx(item.c_str(), context.caller_domain, 1, &id, &found) == 0 && found != 0) {
      if ((found & bit) == 0) continue;  // reported in phase 0
      *handle = id;
      *type = found;
    } else {
      *handle = 0;
      *type = without_record;
    }
    Strcpy(name, item.c_str(), kMUMNameSize);
    return true;
  }
  return false;
}

// AppendName - one list entry "name:"
int AppendName(char **list, int *capacity, int *length, int *count, const char *name) {
  // The count grows only after both the name and its ':' were added.
  if (AddStringGrow(list, capacity, length, name) != 0 || AddStringGrow(list, capacity, length, ":") != 0) {
    return kMUMOutOfMemory;
  }
  ++*count;
  return 0;
}

// ListDomain - the users' or the aliases' list
int ListDomain(MUMId domain_id, bool users, char **list, int *capacity, int *length, int *count) {
  if (list == nullptr || capacity == nullptr || length == nullptr || count == nullptr) return kInvalidArgument;
  // A private context, so listing does not touch the thread's ongoing enumeration.
  MUMEnumContext context;
  int result = Prepare(context, domain_id);
  if (result != 0) return result;
  MUMId handle = 0;
  char name[kMUMNameSize];
  MUMType type = 0;
  while ((result = MUMUserEnumDomain(&handle, name, context.domain, 0, &type)) == 0) {
    bool listed = false;
    if (users) {
      // Any bit other than the alias bit makes the record a user kind.
      const bool user_kind = (type & ~static_cast<MUMType>(kMUMTypeAlias)) != 0;
      if (context.facts.is_virtual) {
        listed = user_kind && (type & kMUMTypeExternal) == 0 && MUMStripPostfix(name, context.facts.postfix) == 0;
      } else {
        // A non-virtual domain also lists records of type 0, and drops names ending in a postfix
        // of a virtual domain over it.
        listed = name[0] != '\0' && (type == 0 || (user_kind && (type & kHiddenExternal) == 0)) &&
                 !EndsInPostfix(name, context.postfixes);
      }
    } else if (type == kMUMTypeAlias) {
      listed = context.facts.is_virtual ? MUMStripPostfix(name, context.facts.postfix) == 0
                                        : !EndsInPostfix(name, context.postfixes);
    }
    if (listed && (result = AppendName(list, capacity, length, count, name)) != 0) return result;
  }
  // Any enumeration error other than its normal end is returned with the list partly built.
  if (result != kMUMEndOfEnum) return result;
  if (users && context.facts.group_switch != 0 && context.facts.group[0] != '\0') {
    std::string members(kGroupBuffer, '\0');
    // Group members are appended without looking for their records.
    MUMSystemGroupList(context.facts.group, members.data(), kGroupBuffer);
    size_t cursor = 0;
    std::string member;
    while (NextItem(members.c_str(), cursor, member)) {
      if (!member.empty() && (result = AppendName(list, capacity, length, count, member.c_str())) != 0) return result;
    }
  }
  UserListProc library = users ? UserListUser : UserListAlias;
  if (UserDLLHandle != nullptr && library != nullptr) {
    char *names = nullptr;
    int listed = 0;
    // The library gets the domain's name, not its ID, and its names are appended as one block with
    // its own count.
    const int code = library(context.facts.name, &names, &listed);
    if (code != 0) {
      LogLibrary(users ? "ListUserDomain" : "ListAliasDomain", context.facts.name, code);
    } else if (names != nullptr) {
      if (AddStringGrow(list, capacity, length, names) != 0) result = kMUMOutOfMemory;
      *count += listed;
    }
    if (names != nullptr && UserListUserFree != nullptr) UserListUserFree(names);
    // A library error is logged and the call still succeeds; only running out of memory fails it.
    if (result == kMUMOutOfMemory) return result;
  }
  return 0;
}

// Counted - an account a count of users (or of lists) takes in
bool Counted(MUMType type, bool all, bool lists) {
  // A list count takes any type with kListBit; the user test below does not apply.
  if (lists) return (type & kListBit) != 0;
  MUMType kept = type & ~kCountedAway;
  // Unless all accounts are asked for, the not-users bits are cleared too, so such accounts drop
  // out.
  if (!all) kept &= ~static_cast<MUMType>(kMUMTypeNotUsers);
  return kept != 0;
}

// Statistics - what a statistics run needs: the date and the counters
struct Statistics {
  const Var *since;
  int32_t *counters;
};

// Count - enumerated accounts the count takes in (each also to statistics when given)
int Count(MUMId domain, bool all, bool lists, int *count, const Statistics *statistics) {
  MUMId handle = 0;
  char name[kMUMNameSize];
  MUMType type = 0;
  int result = 0;
  // Runs the thread's enumeration with virtual-named accounts included, and adds to *count without
  // resetting it, so several domains can be summed.
  while ((result = MUMUserEnumDomainEx(&handle, name, domain, 1, 0, &type)) == 0) {
    if (!Counted(type, all, lists)) continue;
    ++*count;
    if (statistics != nullptr) GetUserStatistics(statistics->since, name, domain, statistics->counters);
  }
  return result == kMUMEndOfEnum ? 0 : result;
}

// CountDomains - one domain, or (0) every non-virtual domain of the table
int CountDomains(MUMId domain, bool all, bool lists, int *count, const Statistics *statistics = nullptr) {
  if (count == nullptr) return kInvalidArgument;
  *count = 0;
  vex::core::SectionLock lock(vex::core::registry_section());
  if (domain != 0) return Count(domain, all, lists, count, statistics);
  for (int i = 0; Domain != nullptr && i < MaxDomain; ++i) {
    // Virtual domains are skipped because their enumeration runs over the base domain's records.
    if (Domain[i].Type == kDomainVirtual) continue;
    if (const int result = Count(Domain[i].Id, all, lists, count, statistics); result != 0) return result;
  }
  return 0;
}

// Recent - the block's date variable is later than since
bool Recent(const char *block, const char *variable, const Var *since) {
  char text[kVarDateTextSize];
  // A missing or empty date variable never counts as recent.
  if (MUMVarFind(block, variable, text, sizeof(text)) != 1 || text[0] == '\0') return false;
  Var value;
  VarCreate(&value, "", kVarDate, text);
  return VarCompare(&value, since) > 0;
}

}  // namespace
}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

// A replaceable pointer, so another group source can take the place of the default group scan.
VEX_API int (*MUMSystemGroupList)(const char *Group, char *Members, int Size) = ScanGroups;

// MUMGetEnumContextEx - made on first use, owned by the thread
VEX_API MUMEnumContext *MUMGetEnumContextEx(void) {
  if (context_owner == nullptr) {
    // Allocated without throwing; on failure null goes back and the enumeration reports out of
    // memory.
    context_owner.reset(new (std::nothrow) MUMEnumContext());
    if (context_owner == nullptr) return nullptr;
  }
  // The context is also stored in the TLS slot when that index was allocated.
  if (MUMEnumStateExIndex != TLS_OUT_OF_INDEXES) TlsSetValue(MUMEnumStateExIndex, context_owner.get());
  return context_owner.get();
}

// MUMResetEnumContextEx - phase 0, lists released
VEX_API int MUMResetEnumContextEx(MUMEnumContext *Context) {
  if (Context == nullptr) return 0;
  if (Context->library_list != nullptr && UserListUserFree != nullptr) UserListUserFree(Context->library_list);
  Context->library_list = nullptr;
  Context->library_loaded = false;
  Context->library_cursor = 0;
  Context->members.clear();
  Context->members_loaded = false;
  Context->member_cursor = 0;
  Context->phase = 0;
  return 0;
}

// MUMUserEnumDomainEx - the three phases, one account per call
VEX_API int MUMUserEnumDomainEx(MUMId *Handle, char *NameOut, MUMId DomainId, int IncludeVirtual, MUMType PluginArg,
                                MUMType *Type) {
  if (Handle == nullptr || NameOut == nullptr || Type == nullptr) return kInvalidArgument;
  NameOut[0] = '\0';
  *Type = 0;
  MUMEnumContext *context = MUMGetEnumContextEx();
  if (context == nullptr) return kMUMOutOfMemory;
  // Every error clears the outputs, but only the end of enumeration zeroes the handle and resets
  // the context, so the next call with handle 0 starts afresh.
  auto end = [&](int result) {
    NameOut[0] = '\0';
    *Type = 0;
    if (result == kMUMEndOfEnum) {
      *Handle = 0;
      MUMResetEnumContextEx(context);
    }
    return result;
  };
  // Domain facts are read only when a new enumeration starts: handle 0 and still in phase 0.
  if (*Handle == 0 && context->phase == 0) {
    if (const int prepared = Prepare(*context, DomainId); prepared != 0) return end(prepared);
  }
  if (context->phase == 0) {
    int result = 0;
    MUMType type = 0;
    // Handle carries the plug-in's own position between calls while phase 0 lasts.
    while ((result = MUMUserEnumDomain(Handle, NameOut, context->domain, PluginArg, &type)) == 0) {
      if (PluginAccount(*context, NameOut, type, IncludeVirtual != 0)) {
        *Type = type;
        return 0;
      }
    }
    if (result != kMUMEndOfEnum) return end(result);
    context->phase = 1;
  }
  if (context->phase == 1) {
    const Facts &facts = context->facts;
    if (facts.group_switch != 0 && facts.group[0] != '\0') {
      // The group's members are fetched once per enumeration and walked by member_cursor on later
      // calls.
      if (!context->members_loaded) {
        std::string members(kGroupBuffer, '\0');
        MUMSystemGroupList(facts.group, members.data(), kGroupBuffer);
        context->members = members.c_str();
        context->members_loaded = true;
      }
      if (External(*context, kMUMTypeSystem, kMUMTypeSystemMember, Handle, NameOut, Type)) return 0;
    }
    context->phase = 2;
  }
  // Without a loaded validation library, phase 2 is empty and the enumeration ends.
  if (UserDLLHandle == nullptr || UserListUser == nullptr) return end(kMUMEndOfEnum);
  if (!context->library_loaded) {
    int count = 0;
    // The library list is asked for once; a failure is logged and treated as the end.
    const int code = UserListUser(context->facts.name, &context->library_list, &count);
    context->library_loaded = true;
    if (code != 0) {
      LogLibrary("ListUserDomain", context->facts.name, code);
      return end(kMUMEndOfEnum);
    }
  }
  // A library user with no record of its own is reported with the library-user type, plus the
  // virtual bit in a virtual domain.
  const MUMType without_record = kMUMTypeLibraryUser | (context->facts.is_virtual ? kMUMTypeVirtual : 0);
  if (External(*context, kMUMTypeLibrary, without_record, Handle, NameOut, Type)) return 0;
  return end(kMUMEndOfEnum);
}

VEX_API int MUMUserListDomain(MUMId DomainId, char **List, int *Capacity, int *Length, int *Count) {
  return ListDomain(DomainId, true, List, Capacity, Length, Count);
}

VEX_API int MUMAliasListDomain(MUMId DomainId, char **List, int *Capacity, int *Length, int *Count) {
  return ListDomain(DomainId, false, List, Capacity, Length, Count);
}

VEX_API int MUMGetUserCountEx(MUMId DomainId, int All, int *Count) {
  return CountDomains(DomainId, All != 0, false, Count);
}

// The second argument is not used; lists are always counted with all set to false.
VEX_API int MUMGetListCountEx(MUMId DomainId, int /*Ignored*/, int *Count) {
  return CountDomains(DomainId, false, true, Count);
}

// GetUserStatistics - one account's activity since the date
VEX_API int GetUserStatistics(const Var *Since, const char *Name, MUMId DomainId, int32_t *Counters) {
  if (Since == nullptr || Name == nullptr || Counters == nullptr) return kInvalidArgument;
  // Counters[0] counts every account examined, including those with no record or block.
  ++Counters[0];
  MUMId id = 0;
  MUMType type = 0;
  if (MUMUserFindEx(Name, DomainId, 0, &id, &type) != 0 || id == 0) return 0;
  std::string block(kMUMBlockSize + 2, '\0');
  int size = kMUMBlockSize;
  if (MUMUserVarGetAllEx(id, type, block.data(), &size) != 0 || size == 0) return 0;
  const bool client = Recent(block.c_str(), "LastClientAccess", Since);
  const bool mail = Recent(block.c_str(), "LastMailReceived", Since) || Recent(block.c_str(), "LastMailSent", Since);
  // Counters[1] counts any activity, Counters[2] client access and Counters[3] received or sent
  // mail.
  if (client || mail) ++Counters[1];
  if (client) ++Counters[2];
  if (mail) ++Counters[3];
  if (client) {
    char text[32] = "";
    MUMVarFind(block.c_str(), "LastClientAccessTypes", text, sizeof(text));
    const uint32_t kinds = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    // Each bit of LastClientAccessTypes adds to one counter from Counters[4] on in this order;
    // 0x12 adds to Counters[5] and Counters[6].
    constexpr uint32_t kKinds[] = {0x1, 0x2, 0x10, 0x8, 0x4, 0x20};
    for (int i = 0; i < 6; ++i) {
      if ((kinds & kKinds[i]) != 0) ++Counters[4 + i];
    }
  }
  return 0;
}

// MUMGetUserStatistics - the last 90 days of every counted account
VEX_API int MUMGetUserStatistics(MUMId DomainId, int32_t *Counters) {
  if (Counters == nullptr) return kInvalidArgument;
  // Every counter starts at zero, so one call gives one domain's (or all domains') totals.
  std::memset(Counters, 0, sizeof(int32_t) * kUserStatisticsCounters);
  char now[kVarDateTextSize];
  MUMGetCurrentDate(now, sizeof(now));
  Var since;
  VarCreate(&since, "", kVarDate, now);
  // The day field alone can fall below one after the subtraction, so the date is passed through
  // VarCorrectDate.
  since.Value.Date.Day -= kStatisticsDays;
  VarCorrectDate(&since);
  int count = 0;
  const Statistics statistics{&since, Counters};
  // Counts ordinary users only; the count itself is discarded and only the counters are returned.
  return CountDomains(DomainId, false, false, &count, &statistics);
}

}  // extern "C"
