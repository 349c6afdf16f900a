/*
 * vex/host_table.h - building a host's service table from typed entries.
 *
 * A host fills a HostServices record, each member with its slot's own
 * function type, and lets HostBuildServiceTable place the entries in their
 * slots of the kHostServiceCount-entry table the module reads.  A wrong
 * signature is then a compile error instead of a cast that the table's
 * generic type would hide, and no slot number is written by hand.
 *
 * Nothing here is exported by the module: the builder is inline.
 */
#ifndef VEX_HOST_TABLE_H
#define VEX_HOST_TABLE_H

#include "vex/host.h"

VEX_BEGIN_DECLS

/* The services a host serves; Unused is what the slots without a service hold. */
typedef struct HostServices {
  HostSubmitProc Submit;                 /* slot 0 */
  HostLogEventProc LogEvent;             /* slot 1 */
  HostCreateSettingProc CreateSetting;   /* slot 3 */
  HostReadSettingProc ReadSetting;       /* slot 4 */
  HostWriteSettingProc WriteSetting;     /* slot 5 */
  HostCheckPasswordProc CheckPassword;   /* slot 9 */
  HostAccountFileProc AccountFile;       /* slot 11 */
  HostUnusedProc Unused;                 /* slots 2, 6, 7, 8 and 10 */
} HostServices;

/* Fills all kHostServiceCount entries of Table from Services. */
static inline void HostBuildServiceTable(const HostServices *Services, HostService *Table) {
  int slot;
  for (slot = 0; slot < kHostServiceCount; ++slot) Table[slot] = (HostService)Services->Unused;
  Table[kHostSubmitSlot] = (HostService)Services->Submit;
  Table[kHostLogEventSlot] = (HostService)Services->LogEvent;
  Table[kHostCreateSettingSlot] = (HostService)Services->CreateSetting;
  Table[kHostReadSettingSlot] = (HostService)Services->ReadSetting;
  Table[kHostWriteSettingSlot] = (HostService)Services->WriteSetting;
  Table[kHostCheckPasswordSlot] = (HostService)Services->CheckPassword;
  Table[kHostAccountFileSlot] = (HostService)Services->AccountFile;
}

VEX_END_DECLS

#endif /* VEX_HOST_TABLE_H */
