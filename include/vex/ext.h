/*
 * vex/ext.h - the extension frame: the entry points the host calls, the
 * module's one-time set-up and its version record.  Includes the module-wide
 * values (vex/core.h) and the list manager (vex/listmgr.h), so that a host
 * needs this one header.
 */
#ifndef VEX_EXT_H
#define VEX_EXT_H

#include <stddef.h>
#include <stdint.h>

#include "vex/core.h"
#include "vex/export.h"
#include "vex/host.h"
#include "vex/listmgr.h"

enum ExtensionVersionValue {
  /* Product version 19.05.4233 packed as major*1000000 + minor*10000 + build. */
  kExtensionVersion = 19054233,
  kExtensionSecondWord = 4,
  kExtensionThirdWord = 0,
  /* Each text of the version record, terminator included. */
  kExtensionTextSize = 1024,
  /* The whole record as the host allocates it. */
  kExtensionRecordSize = 2060
};

VEX_BEGIN_DECLS

/*
 * The record GetExtensionVersion fills: three words and two texts, no gaps,
 * 2060 bytes in all; the host allocates it.
 */
typedef struct ExtensionVersion {
  uint32_t Version;                       /* 0: kExtensionVersion */
  uint32_t SecondWord;                    /* 4: kExtensionSecondWord */
  uint32_t ThirdWord;                     /* 8: kExtensionThirdWord */
  char Description[kExtensionTextSize];   /* 12: Description, cut to 1023 characters */
  char Notice[kExtensionTextSize];        /* 1036: Copyright, cut to 1023 characters */
} ExtensionVersion;

/* 3; exported for the suite's other programs, not read inside the module. */
VEX_API extern int32_t BrenteqVersion;
/* "Kelm List Manager": the module's description in its version record. */
VEX_API extern const char *Description;
/* The notice line of the version record. */
VEX_API extern const char *Copyright;

/*
 * The module's one-time set-up; later calls do nothing.  Reads the base
 * directory (registry value "BaseDir" of the key
 * "SOFTWARE\Tessaryn\Mail\Parameters" under HKEY_LOCAL_MACHINE,
 * a "/" appended when missing) into CorvaneBaseDir and BaseDir, starts the
 * file layer, creates the module-wide locks and the "GetMessageNumber"
 * mutex, loads the user-manager plug-in, the service settings and the
 * validation library they name (LoadUserDLL, vex/udb.h), and records the
 * machine's name in Hostname.  When the host has left TempDir
 * empty and there is a base directory, TempDir becomes BaseDir "tmp/"
 * (created).  No step can fail the call.  Safe to call from several
 * threads.  Returns 1.
 */
VEX_API int Initialise(void);

/*
 * Load and unload notification.  Reason kDllProcessAttach runs Initialise;
 * kDllThreadAttach and kDllThreadDetach do nothing; kDllProcessDetach
 * releases the service settings, the validation library and the plug-in,
 * then deletes UpdateFileSection (when the file layer created it) and
 * UpdateRegistrySection and closes hGetMessageNumber (then null).  The
 * module is not initialised again afterwards: detach only before unloading.
 * Instance and Reserved are not read.  Returns 1.
 */
VEX_API int32_t DllMain(void *Instance, uint32_t Reason, void *Reserved);

/*
 * Runs Initialise and fills the caller's record (kExtensionRecordSize
 * bytes).  Returns 0, or kInvalidArgument for a null Record (nothing written).
 */
VEX_API int GetExtensionVersion(ExtensionVersion *Record);

/* Runs Initialise; nothing else is configurable.  Returns 0. */
VEX_API int ConfigureExtension(void);

/*
 * One message addressed to the list-manager account: runs Initialise, then
 * MessageToManager.  Returns its result, kModuleNotReady when the module
 * could not be initialised, or kInvalidArgument for a null Context.
 */
VEX_API int MailExtension(HostContext *Context);

VEX_END_DECLS

VEX_STATIC_ASSERT(offsetof(ExtensionVersion, SecondWord) == 4, "second word at 4");
VEX_STATIC_ASSERT(offsetof(ExtensionVersion, ThirdWord) == 8, "third word at 8");
VEX_STATIC_ASSERT(offsetof(ExtensionVersion, Description) == 12, "description at 12");
VEX_STATIC_ASSERT(offsetof(ExtensionVersion, Notice) == 1036, "notice at 1036");
VEX_STATIC_ASSERT(sizeof(ExtensionVersion) == kExtensionRecordSize, "2060 bytes, no tail padding");

#endif /* VEX_EXT_H */
