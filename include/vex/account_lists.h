/*
 * vex/account_lists.h - enumerating, listing and counting the accounts of a
 * domain: the plug-in's records, then the members of the domain's system
 * group, then the validation library's users (vex/accounts.h, vex/udb.h),
 * each account once.
 *
 * Enumeration state is kept per thread in an enumeration context (also
 * stored in the thread-local slot MUMEnumStateExIndex while a plug-in is
 * loaded); one thread runs one enumeration at a time, and the context is
 * released when the thread ends.
 */
#ifndef VEX_ACCOUNT_LISTS_H
#define VEX_ACCOUNT_LISTS_H

#include <stdint.h>

#include "vex/export.h"
#include "vex/mum.h"

/* The per-thread enumeration context (opaque). */
struct Var;

enum AccountStatistics {
  /* Counters of the statistics operations. */
  kUserStatisticsCounters = 10,
  /* MUMGetUserStatistics looks this many days back. */
  kStatisticsDays = 90
};

typedef struct MUMEnumContext MUMEnumContext;

VEX_BEGIN_DECLS

/*
 * The members of the operating system's group Group as one text of names
 * each followed by ":" into Members (Size bytes; members that do not fit
 * are left out); returns their number.  Points at a scan of the group
 * database with getgrent_r (a 10240-byte buffer, names of at most 253
 * characters); a host or a test may point it at its own before any
 * enumeration runs.
 */
VEX_API extern int (*MUMSystemGroupList)(const char *Group, char *Members, int Size);

/* The calling thread's context, made on first use; null when memory is exhausted. */
VEX_API MUMEnumContext *MUMGetEnumContextEx(void);
/* Back to the start: phase 0, both member lists released.  Null is ignored.  Returns 0. */
VEX_API int MUMResetEnumContextEx(MUMEnumContext *Context);

/*
 * One account of DomainId per call into NameOut (kMUMNameSize bytes) and
 * *Type; *Handle 0 starts (afterwards opaque).  Phase 0: the plug-in's
 * records (MUMUserEnumDomain with PluginArg as its type mask) whose type has
 * a bit besides Alias and none of kMUMTypeExternal; in a virtual domain
 * those with 0x800 and the postfix, which is stripped; elsewhere those
 * without 0x800 unless IncludeVirtual.  Phase 1 (system-group switch on):
 * group members without an account (type 0x48000) or with a 0x8000 record.
 * Phase 2 (library loaded with ListUserDomain): library users without an
 * account (0x60000, 0x60800 in a virtual domain) or with a 0x20000 record.
 * 0; kMUMEndOfEnum at the end (*Handle 0, NameOut empty, the context reset);
 * kMUMOutOfMemory without a context; a plug-in failure.
 */
VEX_API int MUMUserEnumDomainEx(MUMId *Handle, char *NameOut, MUMId DomainId, int IncludeVirtual, MUMType PluginArg,
                                MUMType *Type);

/*
 * Appends the domain's users (or, MUMAliasListDomain, its pure aliases),
 * each followed by ":", to the growable buffer *List, *Capacity, *Length
 * (vex/text.h) and adds their number to *Count: the plug-in's records (a
 * virtual domain's without their postfix; elsewhere no account of another
 * domain's postfix), then the system group's members (users only), then
 * the library's list whole.  A library failure is logged and does not fail
 * the list.  0, kMUMOutOfMemory, or the plug-in's failure.
 */
VEX_API int MUMUserListDomain(MUMId DomainId, char **List, int *Capacity, int *Length, int *Count);
VEX_API int MUMAliasListDomain(MUMId DomainId, char **List, int *Capacity, int *Length, int *Count);

/*
 * Counts the enumerated accounts (with IncludeVirtual) whose type, without
 * 0x20001 and (unless All) without kMUMTypeNotUsers, has a bit left; DomainId
 * 0 counts every domain of the domain table but the virtual ones.  *Count
 * receives the number; the result is 0 at the end of the enumeration, else
 * the enumeration's failure.
 */
VEX_API int MUMGetUserCountEx(MUMId DomainId, int All, int *Count);
/* As MUMGetUserCountEx, counting the accounts with the "List" bit (0x8). */
VEX_API int MUMGetListCountEx(MUMId DomainId, int Ignored, int *Count);

/*
 * Adds one account's activity to Counters (kUserStatisticsCounters): [0]
 * always; when "LastClientAccess", "LastMailReceived" or "LastMailSent" is
 * later than Since (a date value of vex/dates.h): [1]; a recent client
 * access [2]; recent mail [3]; with a recent client access, the bits 0x1,
 * 0x2, 0x10, 0x8, 0x4, 0x20 of "LastClientAccessTypes" [4] to [9].  Returns
 * 0 (kInvalidArgument for a null argument).
 */
VEX_API int GetUserStatistics(const struct Var *Since, const char *Name, MUMId DomainId, int32_t *Counters);
/*
 * Zeroes Counters and runs GetUserStatistics, since kStatisticsDays days
 * ago, for every account MUMGetUserCountEx counts (DomainId 0: every
 * non-virtual domain).  0 or the enumeration's failure.
 */
VEX_API int MUMGetUserStatistics(MUMId DomainId, int32_t *Counters);

VEX_END_DECLS

#endif /* VEX_ACCOUNT_LISTS_H */
