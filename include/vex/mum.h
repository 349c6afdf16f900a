/*
 * vex/mum.h - the user-manager plug-in: its operations and their loader.
 *
 * The plug-in stores domains, accounts, each account's variable block and
 * each account's own files.  The module loads it (LoadMUMDLL) and binds its
 * operations by export name into the pointers below.  Until then, after a
 * failed load and after UnloadMUMDLL, every pointer refers to a stand-in that
 * touches none of its arguments and returns kMUMNotLoaded, so a caller always
 * gets a clean failure and never jumps into an unloaded object.  Each result
 * is 0 for success and a non-zero code otherwise.
 *
 * This header is the contract between the module and a plug-in: a plug-in
 * exports one C function per operation, under the export name given, with
 * exactly the pointer's signature.
 *
 * Store model:
 *  - Every record has a MUMId unique in the store (never 0, never reused), a
 *    domain (a MUMId), a name (at most kMUMNameSize - 1 characters, unique in
 *    its domain ignoring case, keeping the spelling it was added with), an
 *    account type word (MUMType) and a variable block.
 *  - Domain 0 is the list of domains: its named records are the domains, and
 *    a domain's MUMId is the identifier of its record there.  A domain's own
 *    record is found with a null or empty name and the domain's ID.
 *  - The system account, whose variables hold the service settings, is the
 *    record of domain 0 with the empty name; the plug-in creates it (type 0,
 *    no variables) when its store has none, so MUMUserFind(NULL, 0, ...)
 *    always finds it.
 *  - Names never contain "/", "\", control characters, and are never "." or
 *    ".."; such names are refused with kMUMBadName.
 *  - A variable block is a run of NUL-terminated "name=value" entries closed
 *    by an empty entry.  Its size counts every byte up to and including the
 *    closing empty entry's NUL (an empty block is one NUL byte).  The plug-in
 *    keeps the entries exactly as given.
 *
 * Files: each record has its own file area, a directory below the base
 * directory (domains/<domain>/<account>/ for an account, domains/<domain>/
 * for a domain's own record, system/ for the system account).  A file
 * operation's Context is the record's MUMId converted to a pointer
 * ((void *)(uintptr_t)Id); its names are relative to the record's area
 * ("/"-separated levels; no level may be "." or ".."; a name beginning with
 * "/" is refused).  The file layer (vex/fh.h) calls these operations with the
 * same arguments as its own operation of the same name with FH in place of
 * MUM and returns their results unchanged.  A plug-in that opens a file binds
 * it to an entry of the handle table itself (FHGetFreeIndex, then
 * FHOpenHandle with Virtual set and the platform handle of the file) and
 * frees it with FHCloseHandle; the entry's line buffer (its CR record) is
 * bound by the file layer before MUMOpenFileCR is called.
 *
 * A plug-in defines VEX_MUM_PLUGIN before including this header: it then sees
 * the types, codes and limits only, never the module's pointers, so its own
 * functions of the same names cannot meet them.
 *
 * Threads: the operations may be called from any thread; the plug-in
 * serialises them itself.  LoadMUMDLL and UnloadMUMDLL run at start-up and
 * shutdown only, while no other thread calls the operations.
 */
#ifndef VEX_MUM_H
#define VEX_MUM_H

#include <stdint.h>

#include "vex/export.h"
#include "vorrel/file.h"
#include "vorrel/module.h"

/*
 * The file layer's handle entry (vex/fh.h).  Named here, not included: the
 * file layer calls through these pointers, so it stands above this header.
 */
struct FileHandleEntry;

/* Account and domain identifiers; 0 names no record. */
typedef uint32_t MUMId;
/* Account type word (bits named by the account type table). */
typedef uint32_t MUMType;

/* Results of the plug-in's operations besides 0 and the file layer's codes. */
enum MUMResult {
  /* Out of memory. */
  kMUMOutOfMemory = 26,
  /* End of an enumeration. */
  kMUMEndOfEnum = 52,
  /* No record of that name, domain or identifier. */
  kMUMAccountNotFound = 55,
  /* No plug-in is loaded: the result of every operation until one is bound. */
  kMUMNotLoaded = 56,
  /* The store could not be read or written (disk or registry failure). */
  kMUMStoreFailed = 98,
  /* The variable is not in the block. */
  kMUMVarNotAvailable = 110,
  /* A name or argument the store refuses (see the store model above). */
  kMUMBadName = 112,
  /* The caller's buffer cannot hold the text; *Size receives the size needed. */
  kMUMBufferTooSmall = 122,
  /* A domain's record cannot be deleted while the domain has accounts. */
  kMUMDomainNotEmpty = 145,
  /* A record of that name already exists in the domain. */
  kMUMAccountExists = 151
};

enum MUMLimit {
  /* Name buffers: names have at most kMUMNameSize - 1 characters. */
  kMUMNameSize = 256,
  /* Working size of a variable block. */
  kMUMBlockSize = 10240,
  /* Interface version a plug-in reports through MUMGetVersion. */
  kMUMInterfaceVersion = 1
};

/* Modes of MUMUserVarOpen. */
enum MUMVarMode {
  /* Read the block; closing writes nothing. */
  kMUMVarRead = 1,
  /* Read the block for change; closing writes it back. */
  kMUMVarChange = 2
};

/* Events of change notifications. */
enum MUMEvent { kMUMEventAdded = 1, kMUMEventDeleted = 2, kMUMEventChanged = 3, kMUMEventReloaded = 4 };

/* A change-notification receiver: Data as registered, the event and the record concerned. */
typedef void (*MUMNotifyProc)(void *Data, uint32_t Event, MUMId Id);

#if !defined(VEX_MUM_PLUGIN)

VEX_BEGIN_DECLS

/* ---- Loader ---------------------------------------------------------------- */

/* The loaded plug-in; null when none is loaded. */
VEX_API extern HMODULE MUMDLLHandle;
/*
 * A full path of the plug-in set by the host before initialisation; empty to
 * search the base directory's "bin/" directory, then the base directory.
 */
VEX_API extern char MUMDLLLocation[256];
/*
 * Thread-local slot of the per-thread enumeration state of the account
 * operations; TLS_OUT_OF_INDEXES while no plug-in is loaded.  The slot's
 * values belong to the enumeration code, which frees them.
 */
VEX_API extern DWORD MUMEnumStateExIndex;

/*
 * Loads and binds the plug-in: the registry value "MUMDLLType" under
 * "SOFTWARE\Tessaryn\Mail\Private" chooses it (2: "qbxuserfile.so", any other
 * value or none: "qbxuserreg.so"); FindDLL finds it (MUMDLLLocation, else
 * BaseDir "bin/", else BaseDir, with FHBaseDir standing in for an empty
 * BaseDir) and CheckFileType must accept it (so a symbolic link is refused).
 * MUMGetVersion must exist and return 0, and every operation below must be
 * exported; then a thread-local slot is allocated into MUMEnumStateExIndex.
 * On any failure the plug-in is released and every pointer is back on its
 * stand-in.  A plug-in already loaded is released first.  Returns 1 when a
 * plug-in is loaded and bound, else 0.
 */
VEX_API int LoadMUMDLL(void);
/*
 * Releases the plug-in when one is loaded: every pointer goes back to its
 * stand-in, the thread-local slot is freed, MUMDLLHandle becomes null.  Call
 * it only when no other thread uses the operations.  Returns 0.
 */
VEX_API int UnloadMUMDLL(void);

/* ---- Operations, in binding order ------------------------------------------ */

/*
 * MUMGetVersion: *Version receives kMUMInterfaceVersion, *Revision the
 * plug-in's own revision (either pointer may be null).  0 means the plug-in
 * is usable; anything else makes the loader release it.
 */
VEX_API extern int (*MUMGetVersion)(uint32_t *Version, uint32_t *Revision);
/*
 * MUMReload: drops what the plug-in holds in memory and reads its store
 * again (changes made by another process become visible).  Opens of blocks
 * (MUMUserVarOpen) are forgotten.  Registered receivers get kMUMEventReloaded.
 */
VEX_API extern int (*MUMReload)(void);
/*
 * MUMInitialiseCallback: registers Proc (not null) with Data; *Registration
 * (not null) receives the registration, disabled until MUMEnableCallback.
 * The plug-in calls an enabled Proc for every change it makes (kMUMEventAdded,
 * kMUMEventDeleted, kMUMEventChanged with the record's MUMId) and for the
 * notifications sent below, on the changing thread, after the change is
 * stored and with no lock of the plug-in held.  kInvalidArgument (112),
 * kMUMOutOfMemory.
 */
VEX_API extern int (*MUMInitialiseCallback)(MUMNotifyProc Proc, void *Data, void **Registration);
/* MUMEnableCallback: Enable non-zero enables, 0 disables.  kInvalidArgument for an unknown registration. */
VEX_API extern int (*MUMEnableCallback)(void *Registration, int Enable);
/* MUMDeleteCallback: ends a registration; Registration is invalid afterwards.  kInvalidArgument. */
VEX_API extern int (*MUMDeleteCallback)(void *Registration);
/* MUMSendNotification: calls the one registration's Proc (when enabled).  kInvalidArgument. */
VEX_API extern int (*MUMSendNotification)(void *Registration, uint32_t Event, MUMId Id);
/* MUMSendNotificationToAll: calls every enabled registration's Proc.  Returns 0. */
VEX_API extern int (*MUMSendNotificationToAll)(uint32_t Event, MUMId Id);
/* MUMGetDomainCount: *Count (not null) receives the number of domains (named records of domain 0). */
VEX_API extern int (*MUMGetDomainCount)(uint32_t *Count);
/*
 * MUMGetDomainID: finds the domain Name (ignoring case); *DomainId receives its
 * ID and *DomainType (may be null) its record's type.  kMUMAccountNotFound
 * (both outputs 0) for an unknown domain or an empty name.
 */
VEX_API extern int (*MUMGetDomainID)(const char *Name, MUMId *DomainId, MUMType *DomainType);
/*
 * MUMEnumDomainID: one domain per call in order of ID.  *Handle 0 starts and
 * holds the cursor afterwards; Name (NameSize bytes, cut to fit) and
 * *DomainId receive the domain.  kMUMEndOfEnum at the end (then *Handle is 0,
 * Name empty, *DomainId 0).
 */
VEX_API extern int (*MUMEnumDomainID)(MUMId *Handle, char *Name, int NameSize, MUMId *DomainId);
/*
 * MUMUserAdd: adds the record Name (null or empty only in domain 0, where it
 * is refused as well when the system account exists: the empty name belongs
 * to it) to domain DomainId (0: a new domain) with the variable block Block of
 * Size bytes (a null Block or Size 0 adds an empty block; a block without
 * its closing empty entry is closed).  The record's type is the block's
 * "Type" value (decimal; 0 when absent).  *NewId (may be null) receives the
 * new record's ID.  kMUMAccountExists, kMUMAccountNotFound (no such domain),
 * kMUMBadName, kMUMBufferTooSmall (a block over kMUMBlockSize), kMUMStoreFailed.
 */
VEX_API extern int (*MUMUserAdd)(const char *Name, MUMId DomainId, const char *Block, int Size, MUMId *NewId);
/*
 * MUMUserFind: finds Name (ignoring case) in DomainId; a null or empty Name
 * finds the domain's own record, and with DomainId 0 the system account.
 * *Id and *Type (either may be null) receive the record's ID and type, both 0
 * when not found.  kMUMAccountNotFound.
 */
VEX_API extern int (*MUMUserFind)(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type);
/* MUMUserDelByName: MUMUserDel of the record MUMUserFind finds. */
VEX_API extern int (*MUMUserDelByName)(const char *Name, MUMId DomainId);
/*
 * MUMUserDel: deletes the record Id with its variables; its file area is kept
 * (MUMUserDeleteFiles removes it).  A domain's record only while the domain
 * has no accounts (kMUMDomainNotEmpty); the system account is refused
 * (kMUMBadName).  kMUMAccountNotFound, kMUMStoreFailed.
 */
VEX_API extern int (*MUMUserDel)(MUMId Id);
/*
 * MUMUserEnum: every account of every domain (domain 0 included), one per
 * call in order of ID.  *Handle 0 starts and holds the cursor afterwards;
 * Name (NameSize bytes, cut to fit), *DomainId and *Type receive the record.
 * kMUMEndOfEnum at the end (then *Handle 0, Name empty).
 */
VEX_API extern int (*MUMUserEnum)(MUMId *Handle, char *Name, int NameSize, MUMId *DomainId, MUMType *Type);
/*
 * MUMUserEnumDomain: the accounts of DomainId (for 0: the domains and the
 * system account, whose name is empty), one per call in order of ID.
 * *Handle 0 starts; afterwards it holds the ID of the record returned, and a
 * caller may resume from any such value.  TypeMask 0 returns every record,
 * otherwise only those whose type has a bit of TypeMask.  Name
 * (kMUMNameSize bytes) and *Type receive the record.  kMUMEndOfEnum at the
 * end: *Handle 0, Name empty, *Type 0.
 */
VEX_API extern int (*MUMUserEnumDomain)(MUMId *Handle, char *Name, MUMId DomainId, MUMType TypeMask,
                                        MUMType *Type);
/*
 * MUMUserVarOpen: copies the block of Id into Block (*Size bytes on entry;
 * *Size receives the block's size) and opens it in Mode (kMUMVarRead or
 * kMUMVarChange).  The open is known by Id and Block until MUMUserVarClose;
 * opens do not wait for one another (the last change closed wins).  A block
 * that does not fit gives kMUMBufferTooSmall, *Size the size needed, Block an
 * empty block (when *Size is at least 1) and no open.  A second NUL follows
 * the block when there is room.  kMUMAccountNotFound, kMUMBadName (mode),
 * kMUMOutOfMemory.
 */
VEX_API extern int (*MUMUserVarOpen)(MUMId Id, uint32_t Mode, char *Block, int *Size);
/*
 * MUMUserVarGet: the value of the variable Name (ignoring case) of Id's stored
 * block into Value (ValueSize bytes).  kMUMVarNotAvailable, kMUMBufferTooSmall
 * (Value empty), kMUMAccountNotFound.
 */
VEX_API extern int (*MUMUserVarGet)(MUMId Id, const char *Name, char *Value, int ValueSize);
/*
 * MUMUserVarSet: sets the variable Name of Id's stored block to Value (every
 * entry of that name is replaced; a null Value deletes them).  Setting "Type"
 * sets the record's type.  kMUMAccountNotFound, kMUMBadName (empty name or
 * one holding "="), kMUMBufferTooSmall (the block would exceed
 * kMUMBlockSize), kMUMStoreFailed.
 */
VEX_API extern int (*MUMUserVarSet)(MUMId Id, const char *Name, const char *Value);
/*
 * MUMUserVarGetAll: as MUMUserVarOpen in kMUMVarRead mode, without an open.
 */
VEX_API extern int (*MUMUserVarGetAll)(MUMId Id, char *Block, int *Size);
/*
 * MUMUserVarSetAll: replaces Id's block by Block, read up to its closing empty
 * entry or Size bytes, whichever comes first (a missing closing entry is
 * added).  The record's type follows the block's "Type" (0 when absent).
 * kMUMAccountNotFound, kMUMBufferTooSmall (over kMUMBlockSize), kMUMStoreFailed.
 */
VEX_API extern int (*MUMUserVarSetAll)(MUMId Id, const char *Block, int Size);
/* MUMUserVarDel: MUMUserVarSet of Name with a null Value. */
VEX_API extern int (*MUMUserVarDel)(MUMId Id, const char *Name);
/*
 * MUMUserVarClose: ends the open of Id with Block.  An open for change writes
 * Block back (as MUMUserVarSetAll, bounded by the size given at the open); an
 * open for reading writes nothing.  Closing what is not open (for instance
 * after a failed open) writes nothing and returns kFileNotOpen (98), so a
 * cleared buffer can never replace an account's variables.
 */
VEX_API extern int (*MUMUserVarClose)(MUMId Id, const char *Block);

/* ---- Files of the plug-in's store ------------------------------------------- */
/* Context is a record's ID as a pointer; kMUMAccountNotFound when there is no
 * such record, kMUMBadName for a name the area refuses; otherwise the codes of
 * the file layer's operation of the same name. */

VEX_API extern int (*MUMCreateFile)(struct FileHandleEntry **Handle, void *Context, const char *Name, DWORD Access,
                                    DWORD ShareMode, DWORD Disposition, DWORD FlagsAndAttributes, int Retries);
VEX_API extern int (*MUMReadFile)(struct FileHandleEntry *Handle, void *Buffer, DWORD *Count);
VEX_API extern int (*MUMWriteFile)(struct FileHandleEntry *Handle, const void *Data, DWORD *Count);
VEX_API extern int (*MUMCloseFile)(struct FileHandleEntry *Handle);

/* ---- Line buffers of the plug-in's files ------------------------------------ */

/* Called by FHOpenFileCR after it bound the entry's line buffer; 0 accepts it. */
VEX_API extern int (*MUMOpenFileCR)(struct FileHandleEntry *Handle, char *Buffer, DWORD Size);
VEX_API extern int (*MUMReadFileCR)(struct FileHandleEntry *Handle, char **Line);
VEX_API extern int (*MUMWriteFileCR)(struct FileHandleEntry *Handle, const char *Text, DWORD *Count);
VEX_API extern int (*MUMFlushFileCR)(struct FileHandleEntry *Handle);
/* Called by FHCloseFileCR before it closes the line buffer itself (which flushes it). */
VEX_API extern int (*MUMCloseFileCR)(struct FileHandleEntry *Handle);

/* ---- More file operations ---------------------------------------------------- */

VEX_API extern int (*MUMSetFilePointer)(struct FileHandleEntry *Handle, LONG Distance, DWORD Method, DWORD *NewPosition);
VEX_API extern int (*MUMSetFilePointerEx)(struct FileHandleEntry *Handle, int64_t Distance, DWORD Method,
                                          int64_t *NewPosition);
VEX_API extern int (*MUMGetFileSize)(struct FileHandleEntry *Handle, DWORD *Size);
VEX_API extern int (*MUMGetFileSizeEx)(struct FileHandleEntry *Handle, int64_t *Size);
/*
 * MUMCompress: tidies the store (removes what an interrupted write left
 * behind).  Returns 0 or kMUMStoreFailed.
 */
VEX_API extern int (*MUMCompress)(void);
VEX_API extern int (*MUMDeleteDirectory)(void *Context, const char *Name);
VEX_API extern int (*MUMDeleteFile)(void *Context, const char *Name);
VEX_API extern int (*MUMCopyFile)(void *FromContext, const char *From, void *ToContext, const char *To,
                                  BOOL FailIfExists);
VEX_API extern int (*MUMMoveFile)(void *FromContext, const char *From, void *ToContext, const char *To,
                                  DWORD Flags);
VEX_API extern int (*MUMGetFileTime)(struct FileHandleEntry *Handle, FILETIME *Creation, FILETIME *LastAccess,
                                     FILETIME *LastWrite);
VEX_API extern int (*MUMSetFileTime)(struct FileHandleEntry *Handle, const FILETIME *Creation,
                                     const FILETIME *LastAccess, const FILETIME *LastWrite);
VEX_API extern int (*MUMGetFileAttributes)(void *Context, const char *Name, DWORD *Attributes);
VEX_API extern int (*MUMSetFileAttributes)(void *Context, const char *Name, DWORD Attributes);
/* MUMCreateDirectory: one level; the record's area itself is created as needed. */
VEX_API extern int (*MUMCreateDirectory)(void *Context, const char *Name);
VEX_API extern int (*MUMFindFirstFile)(struct FileHandleEntry **Handle, void *Context, const char *Pattern,
                                       WIN32_FIND_DATAA *FindData);
VEX_API extern int (*MUMFindNextFile)(struct FileHandleEntry *Handle, WIN32_FIND_DATAA *FindData);
VEX_API extern int (*MUMFindClose)(struct FileHandleEntry *Handle);
VEX_API extern int (*MUMSetEndOfFile)(struct FileHandleEntry *Handle);

/* ---- Counting, aliases, names, private domains ------------------------------ */

/* MUMGetUserCount: *Count (not null) receives the number of records of DomainId. */
VEX_API extern int (*MUMGetUserCount)(MUMId DomainId, uint32_t *Count);
/*
 * MUMUserAliasAdd: makes Alias (in DomainId) stand for User: an Alias without
 * a record gets one ("Type=1", "AliasOf=User"); an existing one gets User
 * added to its "AliasOf" and the Alias bit (0x1) in its type.  User gets
 * Alias added to its "Aliases" and the Alias bit.  Lists are comma-separated,
 * compared ignoring case, a name added only when absent.
 * kMUMAccountNotFound (no User), kMUMBadName, kMUMBufferTooSmall.
 */
VEX_API extern int (*MUMUserAliasAdd)(const char *User, MUMId DomainId, const char *Alias);
/*
 * MUMUserAliasDel: undoes MUMUserAliasAdd: User leaves Alias's "AliasOf" (an
 * alias record of type 1 whose list becomes empty is deleted; another record
 * loses "AliasOf" and the Alias bit when its "Aliases" is empty too) and
 * Alias leaves User's "Aliases" (an empty list is deleted and the Alias bit
 * cleared unless "AliasOf" remains).  kMUMAccountNotFound.
 */
VEX_API extern int (*MUMUserAliasDel)(const char *User, MUMId DomainId, const char *Alias);
/*
 * MUMGetFilename: the full path of Name in the file area of the record
 * Context into Out (OutSize bytes; kMUMBufferTooSmall and Out empty when it
 * does not fit); a null or empty Name gives the area itself, ending in "/".
 */
VEX_API extern int (*MUMGetFilename)(void *Context, const char *Name, char *Out, int OutSize);
/*
 * MUMInterpretUserID: *DomainId and Name (NameSize bytes, cut to fit) receive
 * the record's domain and name.  A domain's own record gives its own ID and an
 * empty name, the system account 0 and an empty name.  kMUMAccountNotFound
 * (outputs 0 and empty).
 */
VEX_API extern int (*MUMInterpretUserID)(MUMId Id, MUMId *DomainId, char *Name, int NameSize);
/* Export "MUMSetPrivateIdProc": records DomainId as the domain Id was last found for.  kMUMAccountNotFound. */
VEX_API extern int (*MUMSetPrivateId)(MUMId Id, MUMId DomainId);
/*
 * Export "MUMGetPrivateIdProc": *DomainId receives the domain recorded by
 * MUMSetPrivateId, 0xFFFFFFFF when none was.  kMUMAccountNotFound.
 */
VEX_API extern int (*MUMGetPrivateId)(MUMId Id, MUMId *DomainId);
/*
 * MUMUserDeleteFiles: removes the record's file area with everything in it.
 * 0 also when there is none.  kMUMAccountNotFound, kFileNotOpen (98) when
 * something in it cannot be removed.
 */
VEX_API extern int (*MUMUserDeleteFiles)(MUMId Id);

VEX_END_DECLS

#endif /* !VEX_MUM_PLUGIN */

#endif /* VEX_MUM_H */
