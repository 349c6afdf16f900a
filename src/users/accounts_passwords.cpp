// accounts_passwords.cpp - an account's password (the plug-in's store, the
// operating system's account database, the validation library, in that
// order), its mailbox, directory and MTA host.
//
// Nothing here logs a clear text or a stored password.
#include <pwd.h>
#include <shadow.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "users/accounts_internal.h"
#include "vex/accounts.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/domain.h"
#include "vex/core.h"
#include "vex/dates.h"
#include "vex/fh.h"
#include "vex/passwords.h"
#include "vex/postfix.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vex/users.h"

namespace vex::accounts {
namespace {

// Name of the account variable that holds the stored password; verification, setting and reading
// all use it.
constexpr const char kPassword[] = "Password";
// An account whose found type has any of these bits set skips the store check in MUMValidPassword
// and goes straight on to the system and library checks.
constexpr MUMType kNotInStore = 0x128000;
// Size of the getpwnam_r/getspnam_r scratch buffers and of the system field and its encryption. An
// entry that needs more makes the lookup fail, and that counts as no system password.
constexpr int kPasswordBuffer = 1024;
// At most this many leading characters of the system field go to pw_encrypt as its salt; the array
// below adds one for the NUL.
constexpr size_t kSaltMax = 31;
// The longest plain password MUMSetPassword stores as given: 159 characters pass, 160 are refused
// with kNotChanged.
constexpr size_t kSuppliedMax = 159;
// Returned by MUMSetPassword when neither the store nor the library may change the password; the
// tests expect the literal 32.
constexpr int kNotAllowed = 32;
// Every refusal on the store path of MUMSetPassword returns this: an unopened block, a wrong old
// password, too long a new one, or a failed write or close. The tests expect the literal 59.
constexpr int kNotChanged = 59;
// MUMUserGetMTAHost returns this when no library or no variables entry is loaded; the tests expect
// the literal 207.
constexpr int kNoLibraryVariables = 207;
// The two library pass-throughs return this when the library or its entry point is absent.
constexpr int kNoLibraryEntry = 231;
// MUMUserGetMailboxName falls back to this when the account has no "Mailbox" or an empty one.
constexpr const char kDefaultMailbox[] = "InBox.mbx";

// SystemPassword - the product's lookup: the passwd field, or the shadow one behind "x"
int SystemPasswordOf(const char *name, char *out, int size) {
  // Cleared first so that every failing return leaves an empty field, which SystemAccepts treats
  // as no password.
  out[0] = '\0';
  struct passwd entry;
  struct passwd *found = nullptr;
  char buffer[kPasswordBuffer];
  // A lookup error and an unknown name both return 0; found stays null when the name is absent.
  if (getpwnam_r(name, &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr) return 0;
  // Any field other than "x" (in either case) is the password itself; "x" sends the lookup on to
  // the shadow database.
  if (strcasecmp(entry.pw_passwd, "x") != 0) {
    Strcpy(out, entry.pw_passwd, size);
    return 1;
  }
  struct spwd shadow;
  struct spwd *shadow_found = nullptr;
  char shadow_buffer[kPasswordBuffer];
  // Any failure reading the shadow entry also returns 0, with out still empty.
  if (getspnam_r(name, &shadow, shadow_buffer, sizeof(shadow_buffer), &shadow_found) != 0 || shadow_found == nullptr) {
    return 0;
  }
  Strcpy(out, shadow.sp_pwdp, size);
  return 1;
}

// value starts at 0, so a setting that GetIntValue leaves unfilled reads as off; any nonzero value
// turns it on.
bool Allowed(const char *setting) {
  int32_t value = 0;
  GetIntValue(SvcGlobalInts, setting, &value);
  return value != 0;
}

// postmaster, in any case, keeps its own password even with AllowOwnPassword off; the tests check
// this for verifying, setting and reading.
bool OwnPasswords(const char *name) { return Allowed("AllowOwnPassword") || EqualNoCase(name, "postmaster"); }

// Named - the stored name and the domain it is stored in; false when it would be cut
bool Named(const char *name, MUMId domain, char (&stored)[kMUMNameSize], MUMId *store_domain, Facts *facts) {
  *facts = ReadFacts(domain);
  *store_domain = facts->is_virtual ? facts->base : domain;
  // The checks run in order, so a null name is refused before strlen. A name of kMUMNameSize
  // characters or more leaves no room for the NUL, and StoredName can still refuse a name that
  // fits alone but not with a virtual domain's postfix.
  return name != nullptr && std::strlen(name) < kMUMNameSize && StoredName(name, *facts, stored);
}

// SystemAccepts - the clear text against the system's password field
bool SystemAccepts(const char *name, const char *clear) {
  char field[kPasswordBuffer];
  // An empty field is refused before any comparison, so an account with no system password never
  // matches, whatever clear text is given.
  if (MUMSystemPassword(name, field, sizeof(field)) == 0 || field[0] == '\0') return false;
  // A field stored as clear text matches directly; otherwise the field is treated as a crypt
  // string.
  if (std::strcmp(field, clear) == 0) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%s system password matches as stored", name);
    return true;
  }
  char salt[kSaltMax + 1];
  Strcpy(salt, field, sizeof(salt));
  char crypted[kPasswordBuffer];
  // The clear text is encrypted with the field's own leading characters as salt and compared with
  // the whole field. A null result from pw_encrypt counts as a mismatch.
  const char *made = pw_encrypt(clear, salt, crypted, sizeof(crypted));
  const bool match = made != nullptr && std::strcmp(made, field) == 0;
  LogMes(&LogInfo, kLogLevel, kLogMask, "%s system password %s", name, match ? "matches" : "does not match");
  return match;
}

void LibraryFailure(const char *entry, const char *name, const char *domain, int code) {
  char text[kUserDLLMessageSize] = "";
  // The message is fetched only when the library supplies that entry; otherwise the text stays
  // empty.
  if (UserGetErrorMessage != nullptr) UserGetErrorMessage(code, text);
  // Forces a terminator in case the library fills the whole buffer.
  text[sizeof(text) - 1] = '\0';
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d UserDLL: %s (%s@%s) %s", code, entry, name, domain, text);
}

// StoredBlockOf - the account's block for a read of its variables (made-up blocks included)
void StoredBlockOf(MUMId id, MUMType type, Block &block) {
  // block.size is in/out: it holds the capacity before the read and the bytes read after it.
  block.size = kMUMBlockSize;
  // A read failure becomes an empty block instead of an error, so the getters below fall back to
  // their defaults.
  if (MUMUserVarGetAllEx(id, type, block.text, &block.size) != 0) block.size = 0;
  // Two NULs past the capacity end the block even when the read fills it, so a scan for the
  // closing double NUL stops inside the buffer.
  block.text[kMUMBlockSize] = block.text[kMUMBlockSize + 1] = '\0';
  // An empty block is two NULs: no variables, then the end mark.
  if (block.size == 0) block.text[0] = block.text[1] = '\0';
}

// ForceMbx - ".mbx" at the end unless there already (any case)
void ForceMbx(char *out, int size) {
  const size_t length = std::strlen(out);
  // Example: "in.MBX" already ends in ".mbx" (ignoring case) and is kept, while "Boxed" becomes
  // "Boxed.mbx". Any name shorter than four characters gets the suffix.
  if (length >= 4 && strcasecmp(out + length - 4, ".mbx") == 0) return;
  Strcat(out, ".mbx", size);
}

}  // namespace
}  // namespace vex::accounts

using namespace vex::accounts;

extern "C" {

// This hook can be replaced: the password tests swap in their own lookup and restore this one. It
// returns 1 and fills Out, or returns 0 with Out empty.
VEX_API int (*MUMSystemPassword)(const char *Name, char *Out, int Size) = SystemPasswordOf;

// MUMValidPassword - the store's password, then the system's, then the library's
VEX_API int MUMValidPassword(const char *Name, MUMId DomainId, MUMId *Id, const char *Clear, void * /*Extra*/) {
  // Id is cleared first, so a caller sees 0 unless the store path found the account.
  if (Id != nullptr) *Id = 0;
  if (Name == nullptr || Clear == nullptr) return kInvalidArgument;
  char stored[kMUMNameSize];
  MUMId domain = 0;
  Facts facts;
  // facts, filled by Named, supplies the domain name used in the log line and in the library call.
  if (!Named(Name, DomainId, stored, &domain, &facts)) return kMUMBadName;
  // Only the name and the domain are logged, never the clear text.
  LogMes(&LogInfo, kLogLevel, kLogMask, "%d Validate password (%s@%s,%s)", 0, Name, facts.name, "-");
  if (OwnPasswords(Name)) {
    MUMId id = 0;
    MUMType type = 0;
    // Only an account that the store itself holds is checked here; the type mask keeps other kinds
    // out.
    if (MUMUserFindEx(Name, DomainId, 0, &id, &type) == 0 && id != 0 && (type & kNotInStore) == 0) {
      if (Id != nullptr) *Id = id;
      Block block;
      if (OpenBlock(id, block) == 0) {
        const std::string password = Variable(block, kPassword);
        char *value = nullptr;
        // Once the account has a "Password" variable, the store's answer is final and neither the
        // system nor the library is asked. Without one, the check falls through to them.
        if (MUMVarGet(block.text, kPassword, &value) == 0) {
          // A leading '-' marks a clear text that is not yet encrypted, and the check runs against
          // the text after it. For an empty value, index 0 is the terminator, so the value does
          // not count as waiting.
          const bool waiting = password[0] == '-';
          const int result = CheckPassword(Clear, waiting ? password.c_str() + 1 : password.c_str());
          // A clear text waiting to be stored properly is converted only
          // after a successful check: a wrong guess must not change it.
          if (waiting && result == 0) {
            char local[kPasswordEncodedSize];
            // Encrypts the text after the '-' and stores it; afterwards the test sees a stored
            // form that starts with '%' and still checks.
            EncryptPassword(password.c_str() + 1, local);
            SetVariable(block, kPassword, local);
          }
          // The block is closed on both exits from this branch.
          MUMUserVarClose(id, block.text);
          return result == 0 ? 0 : static_cast<int>(kPasswordMismatch);
        }
        MUMUserVarClose(id, block.text);
      }
    }
  }
  // With AllowUnixPassword on, the system field is a second chance; a mismatch there still lets
  // the library try.
  if (Allowed("AllowUnixPassword") && SystemAccepts(Name, Clear)) return 0;
  // An empty name never reaches the library.
  if (UserDLLHandle != nullptr && UserVerifyPassword != nullptr && Name[0] != '\0') {
    const int code = UserVerifyPassword(Name, facts.name, Clear);
    if (code != 0) LibraryFailure("VerifyPassword", Name, facts.name, code);
    // The library's code is returned as it is: 0 accepts, and any other code is logged and passed
    // back.
    return code;
  }
  return kPasswordMismatch;
}

// MUMSetPassword - the store's password (old one checked), else through the library
VEX_API int MUMSetPassword(const char *Name, MUMId DomainId, MUMId *Id, const char *Old, const char *New,
                           void * /*Extra*/) {
  if (Id != nullptr) *Id = 0;
  if (Name == nullptr || New == nullptr) return kInvalidArgument;
  // A missing old password is checked as an empty one.
  if (Old == nullptr) Old = "";
  char stored[kMUMNameSize];
  MUMId domain = 0;
  Facts facts;
  if (!Named(Name, DomainId, stored, &domain, &facts)) return kMUMBadName;
  MUMId id = 0;
  MUMType type = 0;
  // The lookup's code is kept because it is the last fallback return value.
  const int found = MUMUserFindEx(Name, DomainId, 0, &id, &type);
  // The store changes the password only when own passwords are allowed and the account is found
  // and not external; otherwise the library is tried.
  if (OwnPasswords(Name) && found == 0 && id != 0 && (type & kMUMTypeExternal) == 0) {
    if (Id != nullptr) *Id = id;
    Block block;
    if (OpenBlock(id, block) != 0) return kNotChanged;
    char *value = nullptr;
    // An account without "Password" is refused as its verification is: no
    // old password can be checked, so only an administrator sets the first.
    if (MUMVarGet(block.text, kPassword, &value) != 0 || CheckPassword(Old, value) != 0) {
      MUMUserVarClose(id, block.text);
      return kNotChanged;
    }
    // Example: "-hidden" is encrypted whole, dash included, so "-hidden" is what verifies
    // afterwards, while "new-pass" is stored exactly as given.
    std::string new_value = New;
    if (new_value[0] == '-') {
      char local[kPasswordEncodedSize];
      EncryptPassword(New, local);
      new_value = local;
    } else if (new_value.size() > kSuppliedMax) {
      MUMUserVarClose(id, block.text);
      return kNotChanged;  // refused rather than cut into another password
    }
    char date[kVarDateTextSize];
    // Both the password and the change date must be set for the change to count; if either fails,
    // kNotChanged is returned.
    MUMGetCurrentDate(date, sizeof(date));
    if (!SetVariable(block, kPassword, new_value.c_str()) || !SetVariable(block, "PasswordChangeDate", date)) {
      MUMUserVarClose(id, block.text);
      return kNotChanged;
    }
    SetVariable(block, "PasswordExpiryState", nullptr);
    // The result of the close decides whether the change reports success.
    return MUMUserVarClose(id, block.text) == 0 ? 0 : kNotChanged;
  }
  if (UserDLLHandle != nullptr && UserChangePassword != nullptr) {
    const int code = UserChangePassword(Name, facts.name, Old, New);
    if (code != 0) LibraryFailure("ChangePassword", Name, facts.name, code);
    return code;
  }
  // When neither path is available, the setting decides: with own passwords off the result is
  // kNotAllowed, and with them on it is the lookup's code.
  if (!OwnPasswords(Name)) return kNotAllowed;
  return found;
}

// MUMGetPassword - the stored form, for own passwords only
VEX_API int MUMGetPassword(const char *Name, MUMId DomainId, MUMId *Id, char *Out, int Size) {
  if (Id != nullptr) *Id = 0;
  if (Name == nullptr || Out == nullptr || Size < 1) return kInvalidArgument;
  char stored[kMUMNameSize];
  MUMId domain = 0;
  Facts facts;
  if (!Named(Name, DomainId, stored, &domain, &facts)) return kMUMBadName;
  MUMId id = 0;
  MUMType type = 0;
  // Looks up the stored name in the store domain, so a virtual account is read under its postfixed
  // name in the base domain. Own passwords must be allowed (or the name be postmaster) and the
  // account must not be external.
  if (MUMUserFind(stored, domain, &id, &type) != 0 || !OwnPasswords(Name) || (type & kMUMTypeExternal) != 0) {
    return kAccountNoVariable;
  }
  if (Id != nullptr) *Id = id;
  Block block;
  if (ReadBlock(id, block) != 0) return kAccountNoVariable;
  // Out receives the stored form as it is, whether encrypted or clear, as the tests' "pm-new"
  // shows.
  MUMVarFind(block.text, kPassword, Out, Size);
  return 0;
}

VEX_API int MUMXSetPassword(void * /*Ignored*/, const char *First, const char *Second, const char *Third) {
  // Both pass-throughs hand their three strings to the library unchanged and return its code.
  if (UserDLLHandle == nullptr || UserXChangePasswordProc == nullptr) return kNoLibraryEntry;
  return UserXChangePasswordProc(First, Second, Third);
}

VEX_API int MUMSetPassword2(void * /*Ignored*/, const char *First, const char *Second, const char *Third) {
  if (UserDLLHandle == nullptr || UserChangePassword2Proc == nullptr) return kNoLibraryEntry;
  return UserChangePassword2Proc(First, Second, Third);
}

VEX_API int MUMUserGetPath(MUMId Id, MUMType Type, char *Out, int Size) {
  Block block;
  // A failed read gives an empty block, so the path comes back empty, as the tests' "owner" shows.
  StoredBlockOf(Id, Type, block);
  return MUMVarGetPath(block.text, Out, Size);
}

VEX_API int MUMUserGetMailboxName(MUMId Id, MUMType Type, char *Out, int Size) {
  if (Out == nullptr || Size < 1) return kInvalidArgument;
  Block block;
  StoredBlockOf(Id, Type, block);
  char mailbox[kPathSize] = "";
  // MUMVarFind returns 1 when the variable is present; a missing or empty value falls back to
  // "InBox.mbx".
  if (MUMVarFind(block.text, "Mailbox", mailbox, sizeof(mailbox)) != 1 || mailbox[0] == '\0') {
    Strcpy(mailbox, kDefaultMailbox, sizeof(mailbox));
  }
  const char *slash = std::strrchr(mailbox, '/');
  // Only a fully specified path is cut down to its last part: "/var/mail/Boxed" gives "Boxed",
  // which ForceMbx then makes "Boxed.mbx". A relative "in.MBX" is kept whole.
  Strcpy(Out, IsFullySpecifiedPath(mailbox, nullptr) && slash != nullptr ? slash + 1 : mailbox, Size);
  ForceMbx(Out, Size);
  return 0;
}

VEX_API int MUMUserGetMailbox(MUMId Id, MUMType Type, char *Out, int Size) {
  if (Out == nullptr || Size < 1) return kInvalidArgument;
  Block block;
  StoredBlockOf(Id, Type, block);
  // The tests get "/var/mail/Boxed.mbx" for an absolute Mailbox and "/home/homed/in.MBX" for a
  // relative one under HomeDir.
  return MUMVarGetMailbox(block.text, Out, Size);
}

VEX_API int MUMUserGetMTAHost(MUMId Id, char *Out, int Size) {
  if (Out == nullptr || Size < 1) return kInvalidArgument;
  // Out starts empty, so every early return leaves it empty.
  Out[0] = '\0';
  if (UserDLLHandle == nullptr || UserGetVariables == nullptr) return kNoLibraryVariables;
  MUMId domain = 0;
  char name[kMUMNameSize] = "";
  const int result = MUMInterpretUserID(Id, &domain, name, sizeof(name));
  // An id that cannot be interpreted returns the interpreter's code; an empty name returns that
  // code as well, even when it is 0.
  if (result != 0 || name[0] == '\0') return result;
  const Facts facts = ReadFacts(domain);
  char domain_name[kMUMNameSize];
  Strcpy(domain_name, facts.name, sizeof(domain_name));
  // For an account outside a virtual domain, the private id may name another domain. In that case
  // that domain's name is used, and if it is virtual, its postfix is removed from the name before
  // the library sees it.
  if (facts.type != kDomainVirtual) {
    // All ones marks "not set", so an unchanged value can be told apart from a real id.
    MUMId private_domain = 0xFFFFFFFFu;
    if (MUMGetPrivateId(Id, &private_domain) == 0 && private_domain != 0xFFFFFFFFu && private_domain != domain) {
      const Facts other = ReadFacts(private_domain);
      Strcpy(domain_name, other.name, sizeof(domain_name));
      if (other.is_virtual) MUMStripPostfix(name, other.postfix);
    }
  }
  Block block;
  int kind = 0;
  block.size = kMUMBlockSize;
  // kind is filled by the library and not used here.
  if (UserGetVariables(name, domain_name, &kind, block.text, &block.size) == 0) {
    // Terminates at the capacity in case the library fills the whole block.
    block.text[kMUMBlockSize] = '\0';
    MUMVarFind(block.text, "MTAHost", Out, Size);
  }
  // Returns 0 whether or not the library knew the account or the variable; in either failure Out
  // stays empty.
  return 0;
}

}  // extern "C"
