/*
 * vex/udb.h - the external validation library and the user database.
 *
 * Besides the user-manager plug-in (vex/mum.h), an administrator may install
 * a validation library, a shared object that knows accounts and passwords of
 * its own (a directory service, say; the suite ships "ldapauth.so").  The
 * service setting "UserDLLLocation" names it; LoadUserDLL binds its entry
 * points by export name into the pointers below.  The user database (UDB...)
 * answers the protocol servers' questions about a mailbox user, first from
 * the plug-in's store and, when the account is not there, through the
 * library.
 *
 * Contract of a validation library: every entry returns 0 for success and
 * otherwise an error code of its own that its GetErrorMessage turns into a
 * text.  Names and domain names are NUL-terminated.  Required entries:
 * VerifyUser, VerifyPassword, GetMailboxName, ChangePassword,
 * GetErrorMessage; a library lacking one is not loaded.  The others are
 * optional.  Entries may be called from any thread at once.
 *
 * Result codes of the user database besides 0 and the plug-in's codes:
 */
#ifndef VEX_UDB_H
#define VEX_UDB_H

#include <stdint.h>

#include "vex/core.h"
#include "vex/export.h"
#include "vex/mum.h"

enum UDBResult {
  /* The account is not valid, or the library cannot place its mailbox. */
  kUDBNotValid = 32,
  /* The account is not a mailbox user (no "Pop" bit 0x2 nor 0x800). */
  kUDBNotMailboxUser = 55,
  /* The password does not match. */
  kUDBWrongPassword = 58,
  /* The password was not changed. */
  kUDBNotChanged = 59,
  /* The new password is shorter than kUDBMinPassword characters. */
  kUDBTooShort = 60,
  /* The account's variable block cannot be read. */
  kUDBBlockUnreadable = 110
};

enum UDBLimit {
  /* Shortest new password UDBSetPassword accepts. */
  kUDBMinPassword = 5,
  /* UDBGetPopAccountInfo's output: at most 79 characters and NUL. */
  kUDBPasswordOutSize = 80,
  /* A stored value UDBSetPassword keeps as supplied: at most 63 characters. */
  kUDBStoredAsSuppliedMax = 63,
  /* UDBGetMailboxFile's output: at most 255 characters and NUL. */
  kUDBMailboxOutSize = 256,
  /* Text buffer handed to GetErrorMessage. */
  kUserDLLMessageSize = 1024,
  /* Mailbox buffer handed to GetMailboxName: the library writes at most 119 characters and NUL. */
  kUserDLLMailboxSize = 120
};

/* Kinds VerifyUser reports. */
enum UserDLLKind {
  kUserKindPlain = 0,        /* a plain user */
  kUserKindUnresolved = 3,   /* the caller's preset: left at 3, the name was not resolved */
  kUserKindAliasHolder = 4,  /* a user that also carries aliases */
  kUserKindAliasList = 5     /* a user whose entry is itself an alias list */
};

/* ---- Entry points of a validation library (export names in quotes) ----- */

/* "VerifyUser": 0 when Name exists in Domain; *Kind receives its UserDLLKind. */
typedef int (*UserVerifyUserProc)(const char *Name, const char *Domain, int *Kind);
/* "VerifyPassword": 0 when Clear is the account's password. */
typedef int (*UserVerifyPasswordProc)(const char *Name, const char *Domain, const char *Clear);
/* "ChangePassword": 0 when the password was changed from Old to New. */
typedef int (*UserChangePasswordProc)(const char *Name, const char *Domain, const char *Old, const char *New);
/*
 * "GetMailboxName": Mailbox (kUserDLLMailboxSize bytes or more) holds the
 * caller's default; on success it holds the account's mailbox path.
 */
typedef int (*UserGetMailboxNameProc)(const char *Name, const char *Domain, char *Mailbox);
/* "GetErrorMessage": the text of Code into Text (kUserDLLMessageSize bytes). */
typedef int (*UserGetErrorMessageProc)(int Code, char *Text);
/* The logging function the module hands to InitLogging. */
typedef void (*UserLogProc)(LogRecord *Log, int Level, uint32_t Mask, const char *Format, ...);
/* "InitLogging": called once after a successful load. */
typedef int (*UserInitLoggingProc)(UserLogProc Log, LogRecord *Record, void *Argument);
/*
 * "ListUserDomain", "ListAliasDomain": *List receives a newly allocated text
 * of names, each followed by ":", and *Count their number; the caller
 * releases the list with "ListUserFree".
 */
typedef int (*UserListProc)(const char *Domain, char **List, int *Count);
/* "ListUserFree": releases a list. */
typedef int (*UserListFreeProc)(char *List);
/*
 * "GetUserVariables": the account's whole variable block (vex/users.h) into
 * Block (*Size bytes on entry; *Size receives the block's size) and its kind.
 */
typedef int (*UserGetVariablesProc)(const char *Name, const char *Domain, int *Kind, char *Block, int *Size);
/* "ResetDomainCache": forget what the library holds about domains. */
typedef int (*UserResetDomainCacheProc)(void);
/* "XChangePassword", "ChangePasswordTUI": three texts passed through unchanged. */
typedef int (*UserPassThroughProc)(const char *First, const char *Second, const char *Third);

VEX_BEGIN_DECLS

/* ---- The loaded library --------------------------------------------------- */
/* Written only by LoadUserDLL and UnloadUserDLL; null while nothing is loaded. */

VEX_API extern HMODULE UserDLLHandle;
VEX_API extern UserListProc UserListUser;
VEX_API extern UserListFreeProc UserListUserFree;
VEX_API extern UserVerifyUserProc UserVerifyUser;
VEX_API extern UserVerifyPasswordProc UserVerifyPassword;
VEX_API extern UserGetMailboxNameProc UserGetMailboxName;
VEX_API extern UserChangePasswordProc UserChangePassword;
VEX_API extern UserGetErrorMessageProc UserGetErrorMessage;
VEX_API extern UserInitLoggingProc UserInitLogging;
VEX_API extern UserGetVariablesProc UserGetVariables;
VEX_API extern UserListProc UserListAlias;
VEX_API extern UserResetDomainCacheProc UserResetDomainCache;
VEX_API extern UserPassThroughProc UserXChangePasswordProc;
VEX_API extern UserPassThroughProc UserChangePassword2Proc;

/*
 * The logging function handed to the library's InitLogging: the library's
 * messages join the module's own diagnostics (LogMes, vex/ext.h).
 */
VEX_API void DLLLogMes(LogRecord *Log, int Level, uint32_t Mask, const char *Format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

/*
 * Loads the library named by the service setting "UserDLLLocation" (at most
 * 255 characters, cleaned by CorrectFilename; a fully specified path alone,
 * else BaseDir "bin/" then BaseDir, as LoadDLL finds it) and binds its entry
 * points.  A library lacking a required entry is released again.  After a
 * load InitLogging (when exported) is called with DLLLogMes, &LogInfo and
 * Argument.  A library loaded before is released first.  Call it at start-up
 * only, while no other thread uses the library.  Returns 1 when a library is
 * loaded, else 0 (also when the setting is empty).
 */
VEX_API int LoadUserDLL(void *Argument);
/* Releases the library and clears every pointer.  At shut-down only.  Returns 0. */
VEX_API int UnloadUserDLL(void);

/* ---- The user database ------------------------------------------------------ */
/*
 * Every operation takes an account Name, its DomainName and *Id.  A non-zero
 * *Id on entry names an account the caller already found: no lookup is
 * made and the plug-in's store is read directly.  Otherwise the domain is
 * found with MUMGetDomainID under UpdateRegistrySection, the account is
 * looked up, and *Id receives it (0 when the lookup fails).  A null Id
 * gives kInvalidArgument (112).
 * No operation logs a clear text or a stored password.
 */

/*
 * A valid mailbox user: an account of DomainId whose type has 0x2 or 0x800,
 * found directly or through one pure alias (type exactly 1) whose "AliasOf"
 * names it.  *Id (0 on any failure) and *Type (may be null) receive the
 * account reached.  0, kUDBNotMailboxUser, or the plug-in's failure.
 */
VEX_API int UDBFindValidUser(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type);
/*
 * 0 when the account is a valid mailbox user, or else when the library's
 * VerifyUser knows it as a plain user (kind preset to 3, must come back 0);
 * otherwise kUDBNotValid.
 */
VEX_API int UDBValidUser(const char *Name, const char *DomainName, MUMId *Id);
/*
 * 0 when Clear is the password of a valid mailbox user (CheckPassword of its
 * "Password").  When the account is not found, its block cannot be read or
 * it has no "Password", the library's VerifyPassword decides (when loaded);
 * a refusal gives kUDBWrongPassword, or the lookup's failure.
 */
VEX_API int UDBValidPassword(const char *Name, const char *DomainName, MUMId *Id, const char *Clear);
/*
 * As UDBValidPassword for an account of any type (MUMUserFind alone).  An
 * unreadable block gives kUDBBlockUnreadable, an account without "Password"
 * kUDBWrongPassword, unless the library (when loaded) accepts the password.
 */
VEX_API int UDBVerifyPassword(const char *Name, const char *DomainName, MUMId *Id, const char *Clear);
/*
 * Changes the password of a valid mailbox user from Old to New: kUDBTooShort
 * for a New of fewer than kUDBMinPassword characters (before any lookup); an
 * account that is not found is handed to the library's ChangePassword (when
 * loaded) and the lookup's failure returned; kUDBNotChanged when the block
 * cannot be opened, Old does not match a non-empty stored "Password", or
 * storing fails.  A New beginning with "*" or "%" is stored as supplied (at
 * most kUDBStoredAsSuppliedMax characters), any other in the local
 * reversible form (EncryptPassword, vex/passwords.h).
 */
VEX_API int UDBSetPassword(const char *Name, const char *DomainName, MUMId *Id, const char *Old, const char *New);
/*
 * The stored "Password" of a valid mailbox user with 0x2 or 0x800 into
 * PasswordOut (kUDBPasswordOutSize bytes, cut to fit).  A non-zero *Id on
 * entry returns 0 at once with nothing written; an account with neither bit
 * gives 0 with nothing written; kUDBBlockUnreadable; the lookup's failure.
 */
VEX_API int UDBGetPopAccountInfo(const char *Name, const char *DomainName, MUMId *Id, char *PasswordOut);
/*
 * The account's mailbox file into PathOut (kUDBMailboxOutSize bytes, cleared
 * first): "Mailbox" of its block, "InBox.mbx" when absent, empty when the
 * block cannot be read (result 0).  An account not in the store: without a
 * library kUDBNotValid; with one, the library's GetMailboxName answer (its
 * default "%s%s\Users\%s\%s" of BaseDir, DomainName, Name and "InBox.mbx"),
 * and the directory "%s\Users\%s" (DomainName, Name) is created through
 * FHCreateDirectory; kUDBNotValid when the library fails or the directory
 * cannot be made (one that exists is fine).
 */
VEX_API int UDBGetMailboxFile(const char *Name, const char *DomainName, MUMId *Id, char *PathOut);

VEX_END_DECLS

#endif /* VEX_UDB_H */
