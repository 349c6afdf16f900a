/*
 * vex/accounts.h - accounts and aliases over the user-manager plug-in.
 *
 * The plug-in (vex/mum.h) keeps flat records grouped by domain ID.  The
 * operations here are what the rest of the suite calls instead of it: they
 * add four things of their own.
 *  - Virtual domains (domain table type 8): the domain's record in domain 0
 *    holds "BaseDomain" and "PostFix"; its accounts are stored in the base
 *    domain under "name.postfix".  Every operation below that takes a name
 *    and a virtual domain works on that stored name in the base domain.
 *  - Sub-addresses: in an ordinary or virtual domain, "list-anything" finds
 *    the list "list" (a type with 0x38) with kMUMTypeSubAddress added, and
 *    "name.123" finds "name" when it has the "DLL" bit (0x40).
 *  - System-group members: accounts of the operating system's group named by
 *    the domain table, found with type 0x48000 when they have no record.
 *  - Validation-library users (vex/udb.h): found with type 0x60000 (0x60800
 *    in a virtual domain) when they have no record.
 *
 * Domain facts (type, name, system group) come from the domain table
 * (vex/domain.h), read under UpdateRegistrySection; the section is released
 * before every plug-in call that is not part of reading the facts.
 *
 * Names are at most kMUMNameSize - 1 characters.  A name that would need
 * more (with its postfix, say) is refused with kMUMBadName instead of being
 * cut into another account's name; a block over kMUMBlockSize bytes is
 * refused with kMUMBufferTooSmall instead of being cut.
 *
 * Result codes besides 0 and the plug-in's own: those of enum AccountResult.
 */
#ifndef VEX_ACCOUNTS_H
#define VEX_ACCOUNTS_H

#include <stdint.h>

#include "vex/export.h"
#include "vex/mum.h"

/* Bits of the account type word (MUMType) with a meaning of their own here. */
enum AccountTypeBit {
  kMUMTypeAlias = 0x1,           /* alone (type 1): a pure alias; else: the account has aliases */
  kMUMTypeListKinds = 0x38,      /* List, SuperList, ListManager: sub-addresses reach them */
  kMUMTypeDLL = 0x40,            /* numeric dot suffixes reach the account */
  kMUMTypeVirtual = 0x800,       /* an account of a virtual domain (enumeration) */
  kMUMTypeSystem = 0x8000,       /* lives in the operating system's group */
  kMUMTypeLibrary = 0x20000,     /* lives in the validation library */
  kMUMTypeNoRecord = 0x40000,    /* has no record of its own in the plug-in */
  kMUMTypeExternal = 0x28000,    /* a record of such a type is a placeholder */
  kMUMTypeSystemMember = 0x48000,
  kMUMTypeLibraryUser = 0x60000,
  kMUMTypeSubAddress = 0x20000000, /* found through a hyphen sub-address */
  kMUMTypeNoBlock = 0x40000000,  /* the account has no variable block */
  kMUMTypeNotUsers = 0x20104038  /* accounts not counted as users */
};

enum AccountResult {
  kAccountNoVariable = 110,       /* a virtual domain's record lacks "BaseDomain" or "PostFix" */
  kAccountLibraryUnresolved = 154, /* the validation library did not resolve the account */
  kAccountInGroup = 192,          /* MUMNonGroupUserDel: the account belongs to a group */
  kGroupNotFound = 193,           /* a built-in group, no such group, or not of the ListAll kind */
  kMemberNotFound = 194           /* no such member, or of a kind that cannot be a member */
};

enum AccountLimit {
  /* MUMGetDomainInfo's Extra block. */
  kDomainExtraSize = 268,
  /* Buffer the system group is read into (getgrnam_r). */
  kSystemGroupBuffer = 10240,
  /* Words per record of a domain-name index table (MUMGetDomainNameIndex). */
  kDomainNameIndexWords = 130,
  /* Entries of MUMTypeName: "Undefined" and one name per bit 0 to 15. */
  kMUMTypeNames = 17
};

VEX_BEGIN_DECLS

/* Names of the account kinds: [0] "Undefined" (the value 0), [1 + n] bit n. */
VEX_API extern const char *const MUMTypeName[kMUMTypeNames];

/*
 * Whether Name is a member (compared ignoring case) of the operating
 * system's group Group: 1 or 0.  Points at a lookup through getgrnam_r
 * (kSystemGroupBuffer bytes); a host or a test may point it at a lookup of
 * its own before any account operation runs.
 */
VEX_API extern int (*MUMSystemGroupMember)(const char *Group, const char *Name);

/* ---- Domain facts (domain table, under UpdateRegistrySection) --------------- */

/* Index of the first record of the domain table with DomainId; 0 when none has it. */
VEX_API int MUMGetDomainIndex(MUMId DomainId);
/*
 * The name (NameOut, kMUMNameSize bytes; may be null) and type (*DomainType;
 * may be null) of DomainId's record (index as MUMGetDomainIndex; empty and 0
 * while the table is empty).  Extra (kDomainExtraSize bytes; may be null) is
 * zeroed and, when the service setting "AllowUnixPassword" is on, receives
 * in word 1 the system-group switch and, when that is set, in word 2 the
 * further value and from byte 12 the system group's name (at most 255
 * characters).  Returns 0.
 */
VEX_API int MUMGetDomainInfo(MUMId DomainId, char *NameOut, uint32_t *DomainType, void *Extra);
/*
 * A virtual domain's facts: its record's "PostFix" into PostfixOut and
 * "BaseDomain" into BaseNameOut (kMUMNameSize bytes each; either may be
 * null), and *DomainId replaced by the base domain's ID (*Aux the base
 * record's type; may be null).  The plug-in's failure, kAccountNoVariable
 * when a variable is absent; *DomainId is changed only on success.
 */
VEX_API int MUMGetVirtualDomainInfo(MUMId *DomainId, uint32_t *Aux, char *PostfixOut, char *BaseNameOut);
/*
 * 1 when the setting "UserDLLLocation" is "ldapauth.dll" or "ldapauth.so"
 * (any case, path ignored) and DomainId's validation-library alias mode is 1
 * or 2; else 0.
 */
VEX_API int MUMUserDLLAliasEnabled(MUMId DomainId);
/*
 * Index of the first record of Table (Count records of kDomainNameIndexWords
 * words, each beginning with a domain ID) with DomainId; -1 when none, for a
 * null Table or a Count below 1.
 */
VEX_API int MUMGetDomainNameIndex(const uint32_t *Table, int Count, MUMId DomainId);

/* ---- Lookup ----------------------------------------------------------------- */

/*
 * Finds Name in DomainId; *Id and *Type (not null) receive the account (both
 * 0 when not found).  A null Name, or an empty one in domain 0, is the
 * plug-in's MUMUserFind of the domain's own record.  "allusers" is looked up
 * in domain 0 (and the plug-in told the caller's domain).  Types 2 and 4
 * search the domain's own name; virtual domains the postfixed name; ordinary
 * and virtual domains then hyphen sub-addresses and numeric dot suffixes (see
 * above).  Unless NoExternal: the system group, then the validation library.
 * 0, kMUMAccountNotFound, kAccountLibraryUnresolved, kMUMBadName, or the
 * plug-in's failure.
 */
VEX_API int MUMUserFindEx(const char *Name, MUMId DomainId, int NoExternal, MUMId *Id, MUMType *Type);
/* MUMUserFindEx with NoExternal 0; kMUMAccountNotFound when the type found is 0. */
VEX_API int MUMValidUser(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type);

/* ---- Adding and deleting ------------------------------------------------------ */

/*
 * Adds Name to DomainId with the variable block Record (Size bytes; at most
 * kMUMBlockSize).  In domain 0 a record of "Type" 8 (a virtual domain)
 * first registers its "PostFix" with its "BaseDomain" (AddPostFix,
 * kPostfixExists refuses), released again when the add fails.  Elsewhere a
 * record of an external type (kMUMTypeExternal) is not added (0), and a
 * placeholder of the name is replaced.  *NewId (may be null) receives the
 * new record.  The plug-in's failure.
 */
VEX_API int MUMUserAddEx(const char *Name, MUMId DomainId, const char *Record, int Size, MUMId *NewId);
/*
 * Deletes Name of DomainId.  An account that stands for others ("AliasOf")
 * becomes a pure alias record ("Type=1", its "DateCreated", its "AliasOf")
 * instead.  Otherwise, before the record goes, every alias listed in its
 * "Aliases" stops standing for it (a pure alias left standing for nobody is
 * deleted), so no alias names a deleted account.  kAccountInGroup, the
 * plug-in's failure.
 */
VEX_API int MUMUserDelByNameEx(const char *Name, MUMId DomainId);
/*
 * Deletes the record Id: a domain's own record (for a virtual domain, after
 * releasing its postfix) or an account, as MUMNonGroupUserDel.
 */
VEX_API int MUMUserDelEx(MUMId Id);
/* Deletes Id unless its "Group" is non-empty (kAccountInGroup). */
VEX_API int MUMNonGroupUserDel(MUMId Id);

/* ---- Aliases ------------------------------------------------------------------ */

/*
 * Makes Alias (of DomainId) stand for User: Alias gets a record ("Type=1",
 * "AliasOf=User") or User added to its "AliasOf" and the Alias bit; User (an
 * external user first gets a placeholder record) gets Alias added to its
 * "Aliases" and the Alias bit.  Lists are comma lists compared ignoring case.
 * When User's side cannot be written, Alias's is put back as it was.
 * kMUMAccountNotFound (no User), the plug-in's failure.
 */
VEX_API int MUMUserAliasAddEx(const char *User, MUMId DomainId, const char *Alias);
/*
 * Undoes MUMUserAliasAddEx: User leaves Alias's "AliasOf" (a pure alias left
 * standing for nobody is deleted; another account loses "AliasOf" and the
 * Alias bit) and Alias leaves User's "Aliases" (when the list empties it is
 * deleted, the Alias bit cleared, and a placeholder of type below 2
 * deleted).  Each block is rewritten whole; when User's side fails, Alias's
 * is put back.  kMUMAccountNotFound (no Alias), the plug-in's failure.
 */
VEX_API int MUMUserAliasDelEx(const char *User, MUMId DomainId, const char *Alias);

/*
 * Names of Type's kinds into Out (Size bytes): " \t( " then "Undefined" for
 * 0, else the names of the set bits 0 to 15 separated by one space, then
 * " )".  Each piece is appended only while it fits.  Returns 0.
 */
VEX_API int MUMDecodeType(char *Out, MUMType Type, int Size);

/* ---- Groups ---------------------------------------------------------------------- */
/*
 * A group is an account of the ListAll kind (0x4000).  Its members are kept
 * three times, in step: one line each in the group account's file
 * "member.txt" (always rewritten whole through a temporary file and one
 * replacing move, so it is never half written), the group's name in each
 * member's "Group" comma list, and the group's "NumberMembers".  The group
 * is named by an address ("group@domain"); "allusers" and "everyone" are
 * built in and cannot be changed.  Context is handed to the member-file
 * operations only.
 */

/*
 * Adds Member (a name of the group's domain) to the group: the member file,
 * then "Group", then "NumberMembers" (1 when absent); when a later step
 * fails the line is taken out again.  A member already in "Group": 0,
 * nothing changed.  An external member without a record gets one.
 * kGroupNotFound, kMemberNotFound (also for a member with a bit of
 * 0x40104238), kInvalidArgument, or the first failure.
 */
VEX_API int MUMAddToGroup(void *Context, const char *Member, const char *GroupAddress);
/*
 * Removes Member: the member file's first line equal to it (ignoring case),
 * the group from "Group", one from "NumberMembers" (left alone when absent);
 * when a later step fails the line is put back.  A member whose "Group"
 * lacks the group: 0 (its line, if any, still goes).  Codes as above.
 */
VEX_API int MUMDelFromGroup(void *Context, const char *Member, const char *GroupAddress);
/*
 * One member of the group GroupAddress per call into AddressOut (Size
 * bytes) and *Type; *Handle 0 starts (afterwards opaque, never 0 until the
 * end).  A member line without "@" is joined with the group's domain
 * (ConvertToAddress, vex/addr.h), one with "@" is given as it stands;
 * members that cannot be found are skipped.  "everyone": every account of
 * the domain; "allusers": every account of every domain of the table.
 * kMUMEndOfEnum at the end (*Handle 0); kMUMOutOfMemory without an
 * enumeration context; the lookup's or the file layer's failure.
 */
VEX_API int MUMUserEnumGroupEx(const char *GroupAddress, MUMId *Handle, char *AddressOut, int Size, MUMType *Type);
/* Appends Member as one line to the member file of GroupName (of DomainId). */
VEX_API int AddToGroupFile(void *Context, const char *Member, const char *GroupName, MUMId DomainId);
/*
 * Takes the first line equal to Member (ignoring case) out of the member
 * file of GroupName; 0 with the file untouched when no line is.
 */
VEX_API int RemoveFromGroupFile(void *Context, const char *Member, const char *GroupName, MUMId DomainId);

/* ---- Passwords, mailboxes, MTA host -------------------------------------------- */
/*
 * Order of the password operations: the plug-in's store (when the setting
 * "AllowOwnPassword" is on, and always for "postmaster"), the operating
 * system's account database (setting "AllowUnixPassword"), the validation
 * library.  No operation logs a clear text or a stored password.
 */

/*
 * The system's password field of Name (the shadow entry's behind "x") into
 * Out (Size bytes): 1, or 0 when there is none.  Points at a lookup through
 * getpwnam_r and getspnam_r; a test or a host may point it at its own.
 */
VEX_API extern int (*MUMSystemPassword)(const char *Name, char *Out, int Size);
/*
 * 0 when Clear is the account's password: its stored "Password"
 * (CheckPassword of vex/passwords.h; a value beginning with "-" is a clear
 * text waiting to be stored, converted to the local form after a successful
 * check only), else the system's (equal, or equal through pw_encrypt), else
 * the library's VerifyPassword.  *Id (may be null) receives the store's
 * account.  kPasswordMismatch (58), or the library's code.  Extra is unused.
 */
VEX_API int MUMValidPassword(const char *Name, MUMId DomainId, MUMId *Id, const char *Clear, void *Extra);
/*
 * Changes the password from Old to New: in the store (an account without
 * "Password" is refused like a wrong Old: 59), New beginning with "-" in the
 * local form, any other as given (at most 159 characters, else 59);
 * "PasswordChangeDate" set, "PasswordExpiryState" deleted.  Otherwise the
 * library's ChangePassword; without one 32 when own passwords are not
 * allowed, else the lookup's result.
 */
VEX_API int MUMSetPassword(const char *Name, MUMId DomainId, MUMId *Id, const char *Old, const char *New, void *Extra);
/*
 * The stored "Password" (as stored, cut to Size) into Out; untouched when
 * absent.  kAccountNoVariable when the account is not found, own passwords
 * are not allowed, it is external, or its block cannot be read.
 */
VEX_API int MUMGetPassword(const char *Name, MUMId DomainId, MUMId *Id, char *Out, int Size);
/* The library's XChangePassword / ChangePasswordTUI with the three texts; 231 without it. */
VEX_API int MUMXSetPassword(void *Ignored, const char *First, const char *Second, const char *Third);
VEX_API int MUMSetPassword2(void *Ignored, const char *First, const char *Second, const char *Third);
/* The account's directory (MUMVarGetPath of its block, vex/users.h).  Returns 0. */
VEX_API int MUMUserGetPath(MUMId Id, MUMType Type, char *Out, int Size);
/* "Mailbox" (default "InBox.mbx"), a full path cut to its last part, ending in ".mbx".  Returns 0. */
VEX_API int MUMUserGetMailboxName(MUMId Id, MUMType Type, char *Out, int Size);
/* The mailbox file (MUMVarGetMailbox of its block).  Returns 0. */
VEX_API int MUMUserGetMailbox(MUMId Id, MUMType Type, char *Out, int Size);
/*
 * The library's "MTAHost" of the account into Out (cleared first); 207
 * without the library's GetUserVariables; 0 also when the library fails.
 */
VEX_API int MUMUserGetMTAHost(MUMId Id, char *Out, int Size);

/* ---- Account variables ----------------------------------------------------------- */
/*
 * Each takes an account Id (MUMInterpretUserID gives its name and domain;
 * its failure is returned) and a Type: 0 to find the account's type by name
 * (MUMUserFindEx), kMUMTypeNoBlock for an account with no block (nothing is
 * read or written).  System-group members and library users have no record:
 * their blocks are made up and carry their "Type".  Blocks are kMUMBlockSize
 * bytes at most.
 */

/*
 * Clears Block (*Size bytes) and opens the account's block in Mode
 * (vex/mum.h) when it has a record; stamps "Type" as for MUMUserVarGetAllEx.
 * Returns the open's failure or 0.
 */
VEX_API int MUMUserVarOpenEx(MUMId Id, MUMType Type, uint32_t Mode, char *Block, int *Size);
/* Closes an open of MUMUserVarOpenEx (writes back an open for change); 0 when there is nothing to close. */
VEX_API int MUMUserVarCloseEx(MUMId Id, const char *Block);
/*
 * The account's whole block into Block (*Size bytes; *Size receives its
 * size, 0 when it cannot be read): its record's, or the library's
 * (GetUserVariables, else a "Mailbox" entry from GetMailboxName), with
 * "Type" stamped for system-group members (0x48000) and library users.
 */
VEX_API int MUMUserVarGetAllEx(MUMId Id, MUMType Type, char *Block, int *Size);
/* Stores Block (Size bytes) as the account's block when it has a record; an empty block does nothing. */
VEX_API int MUMUserVarSetAllEx(MUMId Id, MUMType Type, const char *Block, int Size);
/* Resolves the account and changes nothing; the resolution's result. */
VEX_API int MUMUserVarDelEx(MUMId Id);

VEX_END_DECLS

#endif /* VEX_ACCOUNTS_H */
