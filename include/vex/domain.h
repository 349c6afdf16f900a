/*
 * vex/domain.h - the server's domain table.
 *
 * The hosting program fills the table (Domain, MaxDomain) and the module only
 * reads it, always under UpdateRegistrySection.  Each record is 3532 bytes,
 * a layout shared with the host: the fields the library reads sit at fixed
 * offsets, the rest belongs to the host.  The record is packed so that the
 * pointers keep their fixed (not naturally aligned) offsets; read them by
 * value, never take their address.
 */
#ifndef VEX_DOMAIN_H
#define VEX_DOMAIN_H

#include <stdint.h>

#include "vex/export.h"

enum DomainType {
  kDomainOrdinary = 1,  /* sub-addressing allowed */
  kDomainSingle2 = 2,   /* the whole domain is one account named like the domain */
  kDomainSingle4 = 4,
  kDomainVirtual = 8
};

enum DomainRecordSize { kDomainRecordSize = 3532, kDomainNameSize = 256, kDomainIPSize = 64 };

typedef struct __attribute__((packed)) DomainRecord {
  uint8_t HostArea0[432];
  uint32_t Type;              /* 432: DomainType */
  uint8_t HostArea1[676];
  uint32_t SystemGroup;       /* 1112: system-group switch */
  uint8_t HostArea2[16];
  uint32_t ExtraValue;        /* 1132: copied into the extra block */
  uint8_t HostArea3[16];
  uint32_t DLLAliasMode;      /* 1152: 1 and 2 enable validation-library aliases */
  uint8_t HostArea4[664];
  char *NameList;             /* 1820: names and patterns, separated by space, tab, ":", ";" or "," */
  uint8_t HostArea5[184];
  char *PostfixFile;          /* 2012: name of the domain's postfix file */
  uint8_t HostArea6[328];
  char *SystemGroupName;      /* 2348: the system group's name */
  uint8_t HostArea7[168];
  char Name[kDomainNameSize]; /* 2524: the domain's primary name */
  uint32_t Id;                /* 2780: domain ID */
  char IPAddress[kDomainIPSize]; /* 2784: the domain's IP address as text, empty when none */
  uint8_t HostArea8[684];
} DomainRecord;

VEX_BEGIN_DECLS

/* The table: MaxDomain records, or null with MaxDomain 0 while the host has not filled it. */
VEX_API extern DomainRecord *Domain;
VEX_API extern int MaxDomain;

VEX_END_DECLS

#endif /* VEX_DOMAIN_H */
