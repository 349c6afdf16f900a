// domain_table.cpp - the server's domain table, filled by the host.
#include <cstddef>

#include "vex/domain.h"

// These asserts fix the record size and the offsets of chosen fields at compile time, so any
// change to the DomainRecord layout fails the build.
static_assert(sizeof(DomainRecord) == kDomainRecordSize);
static_assert(offsetof(DomainRecord, Type) == 432);
static_assert(offsetof(DomainRecord, SystemGroup) == 1112);
static_assert(offsetof(DomainRecord, ExtraValue) == 1132);
static_assert(offsetof(DomainRecord, DLLAliasMode) == 1152);
static_assert(offsetof(DomainRecord, NameList) == 1820);
static_assert(offsetof(DomainRecord, PostfixFile) == 2012);
static_assert(offsetof(DomainRecord, SystemGroupName) == 2348);
static_assert(offsetof(DomainRecord, Name) == 2524);
static_assert(offsetof(DomainRecord, Id) == 2780);
static_assert(offsetof(DomainRecord, IPAddress) == 2784);

extern "C" {
// The table starts empty, a null pointer with a count of 0, until it is filled.
VEX_API DomainRecord *Domain = nullptr;
VEX_API int MaxDomain = 0;
}
