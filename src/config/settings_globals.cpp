// settings_globals.cpp - globals derived from the service settings, and the store's directories.
#include "vex/config.h"

extern "C" {
VEX_API int ShowRealHost = 2;
VEX_API int EnforceRFC822Header = 6;
VEX_API char TimeZoneName[kTimeZoneNameSize] = "GMT+0000BST";
VEX_API int MaxThreads = 0;

VEX_API char MailDir[kServiceDirSize];
VEX_API char OutDir[kServiceDirSize];
VEX_API char SmtpInDir[kServiceDirSize];
VEX_API char QuarantineDir[kServiceDirSize];
VEX_API char MesLogDir[kServiceDirSize];
VEX_API char FailedLockDir[kServiceDirSize];
}
