// accounts_variables.cpp - an account's variable block whatever the account lives
// in: the plug-in's record, or a block made up for a system-group member or
// a validation-library user, with its "Type" stamped.
#include <cstdlib>
#include <cstring>

#include "users/accounts_internal.h"
#include "vex/accounts.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/postfix.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vex/users.h"

namespace vex::accounts {
namespace {

constexpr MUMType kStampCleared = 0x40068801;
constexpr const char kDefaultMailbox[] = "InBox.mbx";

// Account - what the operations learn of an ID
struct Account {
  MUMId domain = 0;
  char name[kMUMNameSize] = "";
  MUMType type = 0;       // the caller's, or the one found by name
  bool has_record = false; // the plug-in's record is the one asked for
};

// Resolve - the account's name and domain, and its type by name when the caller gave none
int Resolve(MUMId id, MUMType type, Account &account) {
  int result = MUMInterpretUserID(id, &account.domain, account.name, sizeof(account.name));
  if (result != 0) return result;
  if ((result = MUMGetDomainInfo(account.domain, nullptr, nullptr, nullptr)) != 0) return result;
  account.type = type;
  if (type == kMUMTypeNoBlock) return 0;
  if (type == 0 && account.name[0] != '\0') {
    MUMId found = 0;
    MUMUserFindEx(account.name, account.domain, 0, &found, &account.type);
    account.has_record = found == id;
  } else {
    account.has_record = (type & kMUMTypeNoRecord) == 0;
  }
  return 0;
}

// Stamp - "Type" of the block made to agree with the account's type
void Stamp(char *block, int size, MUMType stamp, MUMId domain) {
  if (stamp == 0 || stamp == kMUMTypeNoBlock || size < 2) return;
  char stored[32];
  char text[32];
  if (MUMVarFind(block, "Type", stored, sizeof(stored)) != 1) {
    Snprintf(text, sizeof(text), "%u", stamp);
    MUMVarSet(block, size, "Type", text);
    return;
  }
  const MUMType old = static_cast<MUMType>(std::strtoul(stored, nullptr, 10));
  if ((stamp & kMUMTypeLibrary) == 0 || old == stamp) return;
  MUMType cleared = kStampCleared;
  if (MUMUserDLLAliasEnabled(domain) == 0) cleared &= ~static_cast<MUMType>(kMUMTypeAlias);
  Snprintf(text, sizeof(text), "%u", (old & ~cleared) | stamp);
  MUMVarSet(block, size, "Type", text);
}

// BlockLength - bytes of the block up to and including its closing empty entry
int BlockLength(const char *block, int size) {
  int at = 0;
  while (at < size && block[at] != '\0') at += static_cast<int>(strnlen(block + at, static_cast<size_t>(size - at))) + 1;
  return at < size ? at + 1 : size;
}

// LibraryBlock - the library's block of a user without a record; the type it stamps
MUMType LibraryBlock(const Account &account, char *block, int *size) {
  const Facts facts = ReadFacts(account.domain);
  char name[kMUMNameSize];
  Strcpy(name, account.name, sizeof(name));
  const MUMType virtual_bit = facts.is_virtual ? kMUMTypeVirtual : 0;
  if (UserGetVariables != nullptr) {
    int kind = 0;
    int got = *size;
    const int code = UserGetVariables(name, facts.name, &kind, block, &got);
    if (code != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d UserDLL: GetUserVariables (%s@%s)", code, name, facts.name);
      return 0;
    }
    *size = got;
    if (kind == kUserKindAliasList) return kMUMTypeLibraryUser | kMUMTypeAlias | virtual_bit;
    if (kind != 0) return kMUMTypeLibrary | kMUMTypeAlias;
    return kMUMTypeLibraryUser | virtual_bit;
  }
  char mailbox[kUserDLLMailboxSize];
  Strcpy(mailbox, kDefaultMailbox, sizeof(mailbox));
  if (UserGetMailboxName != nullptr) {
    const int code = UserGetMailboxName(name, facts.name, mailbox);
    mailbox[sizeof(mailbox) - 1] = '\0';
    if (code != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d UserDLL: GetMailboxName (%s@%s)", code, name, facts.name);
    } else if (std::strcmp(mailbox, kDefaultMailbox) != 0) {
      char entry[kUserDLLMailboxSize + 16];
      Snprintf(entry, sizeof(entry), "Mailbox=%s", mailbox);
      if (AddOption(block, entry, *size) == 0) *size = BlockLength(block, *size);
    }
  }
  return kMUMTypeLibraryUser | virtual_bit;
}

}  // namespace
}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

// MUMUserVarOpenEx - the record's block opened, its "Type" stamped
VEX_API int MUMUserVarOpenEx(MUMId Id, MUMType Type, uint32_t Mode, char *Block, int *Size) {
  if (Block == nullptr || Size == nullptr || *Size < 1) return kInvalidArgument;
  std::memset(Block, 0, static_cast<size_t>(*Size));
  Account account;
  int result = Resolve(Id, Type, account);
  if (result != 0 || account.type == kMUMTypeNoBlock) return result;
  if (account.has_record) result = MUMUserVarOpen(Id, Mode, Block, Size);
  if (result == 0) Stamp(Block, *Size, account.type, account.domain);
  return result;
}

// MUMUserVarCloseEx - writes back only what was opened from a record
VEX_API int MUMUserVarCloseEx(MUMId Id, const char *Block) {
  MUMId domain = 0;
  char name[kMUMNameSize] = "";
  int result = MUMInterpretUserID(Id, &domain, name, sizeof(name));
  if (result != 0) return result;
  MUMId found = 0;
  MUMType type = 0;
  if (MUMUserFind(name, domain, &found, &type) != 0 || found != Id || type == kMUMTypeNoBlock) return 0;
  return MUMUserVarClose(Id, Block);
}

// MUMUserVarGetAllEx - the record's block, or the one the library or the group gives
VEX_API int MUMUserVarGetAllEx(MUMId Id, MUMType Type, char *Block, int *Size) {
  if (Block == nullptr || Size == nullptr || *Size < 1) return kInvalidArgument;
  const int room = *Size;
  std::memset(Block, 0, static_cast<size_t>(room));
  Account account;
  int result = Resolve(Id, Type, account);
  if (result != 0) return result;
  if (account.type == kMUMTypeNoBlock) {
    *Size = 0;
    return 0;
  }
  bool read = false;
  if (account.has_record) {
    read = MUMUserVarGetAll(Id, Block, Size) == 0;
    if (!read) {
      *Size = 0;
      std::memset(Block, 0, static_cast<size_t>(room));
    }
  } else {
    *Size = 0;
  }
  MUMType stamp = account.type;
  char stored_text[32] = "";
  if (read) MUMVarFind(Block, "Type", stored_text, sizeof(stored_text));
  const MUMType stored = static_cast<MUMType>(std::strtoul(stored_text, nullptr, 10));
  if (LibraryLoaded() && account.name[0] != '\0' && (!read || stored == 0 || (stored & kMUMTypeLibrary) != 0)) {
    int size = room;
    const MUMType library = LibraryBlock(account, Block, &size);
    if (library != 0) {
      stamp = library;
      *Size = size;
    }
  }
  Stamp(Block, room, stamp, account.domain);
  if (*Size > 0 || Block[0] != '\0') *Size = BlockLength(Block, room);
  return 0;
}

// MUMUserVarSetAllEx - stored only on the account's own record
VEX_API int MUMUserVarSetAllEx(MUMId Id, MUMType Type, const char *Block, int Size) {
  if (Block == nullptr || Size <= 0 || Block[0] == '\0') return 0;
  if (Size > kMUMBlockSize) return kMUMBufferTooSmall;
  Account account;
  const int result = Resolve(Id, Type, account);
  if (result != 0 || !account.has_record || account.type == kMUMTypeNoBlock) return result;
  return MUMUserVarSetAll(Id, Block, Size);
}

// MUMUserVarDelEx - resolves and changes nothing
VEX_API int MUMUserVarDelEx(MUMId Id) {
  Account account;
  return Resolve(Id, 0, account);
}

}  // extern "C"
