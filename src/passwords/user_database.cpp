// user_database.cpp - the user database the protocol servers ask about a
// mailbox user: the plug-in's store first, then the validation library.
//
// Nothing here logs a clear text or a stored password: log lines carry the
// account's name, domain and a result code or the library's message only.
#include <cstring>

#include "core/module_locks.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/passwords.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vex/users.h"

namespace vex::passwords {
namespace {

constexpr int kLogLevel = 2;
constexpr uint32_t kLogMask = 0x81;
constexpr MUMType kPureAlias = 0x1;
constexpr MUMType kMailboxBits = 0x2 | 0x800;
constexpr const char kPasswordVariable[] = "Password";
constexpr const char kMailboxVariable[] = "Mailbox";
constexpr const char kAliasOfVariable[] = "AliasOf";
constexpr const char kDefaultMailbox[] = "InBox.mbx";

// Block - one account's variable block, read whole
struct Block {
  char text[kMUMBlockSize + 1];
  int size = kMUMBlockSize;
};

// ReadBlock - the account's block; false when the store cannot give it
bool ReadBlock(MUMId id, Block &block) {
  block.size = kMUMBlockSize;
  if (MUMUserVarGetAll(id, block.text, &block.size) != 0) return false;
  block.text[kMUMBlockSize] = '\0';
  return true;
}

// Variable - a variable of a block into out; false when absent
bool Variable(const Block &block, const char *name, char *out, int size) {
  return MUMVarFind(block.text, name, out, size) == 1;
}

// FindDomain - the domain's ID into *domain; the plug-in's failure when it
// does not know the domain (never domain 0, the list of domains itself)
int FindDomain(const char *domain_name, MUMId *domain) {
  *domain = 0;
  if (domain_name == nullptr || domain_name[0] == '\0') return kMUMAccountNotFound;
  vex::core::SectionLock lock(vex::core::registry_section());
  return MUMGetDomainID(domain_name, domain, nullptr);
}

// LookUpValid - *id, or a valid mailbox user found by name; 0 or a failure
int LookUpValid(const char *name, const char *domain_name, MUMId *id, MUMType *type = nullptr) {
  if (*id != 0) return 0;
  MUMId domain = 0;
  const int found = FindDomain(domain_name, &domain);
  if (found != 0) return found;
  return UDBFindValidUser(name, domain, id, type);
}

// LibraryMessage - the library's text for a code
void LibraryMessage(int code, char (&text)[kUserDLLMessageSize]) {
  text[0] = '\0';
  if (UserGetErrorMessage != nullptr) UserGetErrorMessage(code, text);
  text[kUserDLLMessageSize - 1] = '\0';
}

// LogLibraryFailure - one line naming the entry, the account and the library's text
void LogLibraryFailure(const char *entry, const char *name, const char *domain_name, int code) {
  char text[kUserDLLMessageSize];
  LibraryMessage(code, text);
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d UserDLL: %s (%s@%s) %s", 0, entry, name, domain_name, text);
}

// LibraryAccepts - the library's VerifyPassword, when one is loaded
bool LibraryAccepts(const char *name, const char *domain_name, const char *clear, bool verify_form) {
  if (UserDLLHandle == nullptr || UserVerifyPassword == nullptr) return false;
  const int code = UserVerifyPassword(name, domain_name, clear);
  if (code == 0) return true;
  if (verify_form) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%s@%s UserDLL failed password (%d)", name, domain_name, code);
  }
  LogLibraryFailure("VerifyPassword", name, domain_name, code);
  return false;
}

// StoredPassword - the block's "Password" into out; false when absent
bool StoredPassword(const Block &block, char *out, int size) { return Variable(block, kPasswordVariable, out, size); }

}  // namespace
}  // namespace vex::passwords

using namespace vex::passwords;

extern "C" {

// UDBFindValidUser - a mailbox user, directly or through one pure alias
VEX_API int UDBFindValidUser(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type) {
  MUMId id = 0;
  MUMType type = 0;
  int result = MUMUserFind(Name, DomainId, &id, &type);
  if (result == 0 && type == kPureAlias) {
    Block block;
    char target[kMUMNameSize] = "";
    if (ReadBlock(id, block)) Variable(block, kAliasOfVariable, target, sizeof(target));
    result = MUMUserFind(target, DomainId, &id, &type);
  }
  if (result == 0 && (type & kMailboxBits) == 0) result = kUDBNotMailboxUser;
  // A failed lookup hands back no account: a caller that passes *Id on
  // would otherwise skip the test of the next operation.
  if (Id != nullptr) *Id = result == 0 ? id : 0;
  if (Type != nullptr) *Type = type;
  return result;
}

// UDBValidUser - a mailbox user of the store, or a plain user of the library
VEX_API int UDBValidUser(const char *Name, const char *DomainName, MUMId *Id) {
  if (Id == nullptr) return kInvalidArgument;
  if (LookUpValid(Name, DomainName, Id) == 0) return 0;
  if (UserDLLHandle != nullptr && UserVerifyUser != nullptr) {
    int kind = kUserKindUnresolved;
    const int code = UserVerifyUser(Name, DomainName, &kind);
    if (code == 0 && kind == kUserKindPlain) return 0;
    LogLibraryFailure("VerifyUser", Name, DomainName, code);
  }
  return kUDBNotValid;
}

// UDBValidPassword - the stored password of a mailbox user, else the library
VEX_API int UDBValidPassword(const char *Name, const char *DomainName, MUMId *Id, const char *Clear) {
  if (Id == nullptr) return kInvalidArgument;
  int result = LookUpValid(Name, DomainName, Id);
  if (result == 0) {
    Block block;
    char stored[kMUMBlockSize];
    if (ReadBlock(*Id, block) && StoredPassword(block, stored, sizeof(stored))) {
      result = CheckPassword(Clear, stored);
      if (result != 0) LogMes(&LogInfo, kLogLevel, kLogMask, "%s@%s failed password (%d)", Name, DomainName, result);
      return result;
    }
    result = kUDBWrongPassword;
  }
  return LibraryAccepts(Name, DomainName, Clear, false) ? 0 : result;
}

// UDBVerifyPassword - the stored password of any account, else the library.
// An account without a password is refused unless the library accepts: an
// empty "Password" must not let every password in.
VEX_API int UDBVerifyPassword(const char *Name, const char *DomainName, MUMId *Id, const char *Clear) {
  if (Id == nullptr) return kInvalidArgument;
  int result = 0;
  if (*Id == 0) {
    MUMId domain = 0;
    result = FindDomain(DomainName, &domain);
    if (result == 0) result = MUMUserFind(Name, domain, Id, nullptr);
  }
  if (result == 0) {
    Block block;
    char stored[kMUMBlockSize];
    if (!ReadBlock(*Id, block)) {
      result = kUDBBlockUnreadable;
    } else if (StoredPassword(block, stored, sizeof(stored))) {
      result = CheckPassword(Clear, stored);
      if (result != 0) {
        LogMes(&LogInfo, kLogLevel, kLogMask, "%s@%s Kelm failed password (%d)", Name, DomainName, result);
      }
      return result;
    } else {
      result = kUDBWrongPassword;
    }
  }
  return LibraryAccepts(Name, DomainName, Clear, true) ? 0 : result;
}

// UDBSetPassword - change a mailbox user's password in the store, else through the library
VEX_API int UDBSetPassword(const char *Name, const char *DomainName, MUMId *Id, const char *Old, const char *New) {
  if (Id == nullptr) return kInvalidArgument;
  if (New == nullptr || std::strlen(New) < static_cast<size_t>(kUDBMinPassword)) return kUDBTooShort;
  if (Old == nullptr) Old = "";
  const int found = LookUpValid(Name, DomainName, Id);
  if (found != 0) {
    if (UserDLLHandle != nullptr && UserChangePassword != nullptr) {
      const int code = UserChangePassword(Name, DomainName, Old, New);
      if (code != 0) LogLibraryFailure("ChangePassword", Name, DomainName, code);
    }
    return found;
  }
  Block block;
  block.size = kMUMBlockSize;
  if (MUMUserVarOpen(*Id, kMUMVarChange, block.text, &block.size) != 0) return kUDBNotChanged;
  block.text[kMUMBlockSize] = '\0';
  char stored[kMUMBlockSize];
  if (StoredPassword(block, stored, sizeof(stored)) && stored[0] != '\0' && CheckPassword(Old, stored) != 0) {
    // Closing an open for change writes the block back: it is unchanged.
    MUMUserVarClose(*Id, block.text);
    return kUDBNotChanged;
  }
  char value[kPasswordEncodedSize > kUDBStoredAsSuppliedMax + 1 ? kPasswordEncodedSize : kUDBStoredAsSuppliedMax + 1];
  if (New[0] == '*' || New[0] == '%') {
    Strcpy(value, New, kUDBStoredAsSuppliedMax + 1);
  } else {
    EncryptPassword(New, value);
  }
  int result = 0;
  if (MUMVarSet(block.text, kMUMBlockSize, kPasswordVariable, value) != 0) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%s@%s Kelm failed set password (%d)", Name, DomainName, kUDBNotChanged);
    result = kUDBNotChanged;
  }
  if (MUMUserVarClose(*Id, block.text) != 0 && result == 0) result = kUDBNotChanged;
  return result;
}

// UDBGetPopAccountInfo - the stored password form of a mailbox user
VEX_API int UDBGetPopAccountInfo(const char *Name, const char *DomainName, MUMId *Id, char *PasswordOut) {
  if (Id == nullptr) return kInvalidArgument;
  if (*Id != 0) return 0;
  MUMType type = 0;
  const int result = LookUpValid(Name, DomainName, Id, &type);
  if (result != 0) return result;
  if ((type & kMailboxBits) == 0) return 0;
  Block block;
  if (!ReadBlock(*Id, block)) return kUDBBlockUnreadable;
  if (PasswordOut != nullptr && !StoredPassword(block, PasswordOut, kUDBPasswordOutSize)) PasswordOut[0] = '\0';
  return 0;
}

// UDBGetMailboxFile - the store's "Mailbox", else the library's answer
VEX_API int UDBGetMailboxFile(const char *Name, const char *DomainName, MUMId *Id, char *PathOut) {
  if (PathOut == nullptr || Id == nullptr) return kInvalidArgument;
  PathOut[0] = '\0';
  if (LookUpValid(Name, DomainName, Id) != 0) {
    if (UserDLLHandle == nullptr || UserGetMailboxName == nullptr) return kUDBNotValid;
    Snprintf(PathOut, kUDBMailboxOutSize, "%s%s\\Users\\%s\\%s", BaseDir, DomainName, Name, kDefaultMailbox);
    const int code = UserGetMailboxName(Name, DomainName, PathOut);
    PathOut[kUDBMailboxOutSize - 1] = '\0';
    if (code != 0) {
      char text[kUserDLLMessageSize];
      LibraryMessage(code, text);
      LogMes(&LogInfo, kLogLevel, kLogMask, "UserDLL: GetMailboxName (%s@%s) %s", Name, DomainName, text);
    }
    char directory[kPathSize];
    Snprintf(directory, sizeof(directory), "%s\\Users\\%s", DomainName, Name);
    const int made = FHCreateDirectory(nullptr, directory);
    if (made != 0 && made != kFHDirectoryNotCreated) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "Couldn't create directory for %s", Name);
      return kUDBNotValid;
    }
    return code == 0 ? 0 : kUDBNotValid;
  }
  Block block;
  if (!ReadBlock(*Id, block)) return 0;
  if (!Variable(block, kMailboxVariable, PathOut, kUDBMailboxOutSize))
    Strcpy(PathOut, kDefaultMailbox, kUDBMailboxOutSize);
  return 0;
}

}  // extern "C"
