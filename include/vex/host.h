/*
 * vex/host.h - the record and the service table a mail host hands the module.
 *
 * For every message addressed to a list-manager account the host calls
 * MailExtension with a HostContext.  The host's services (submission,
 * event log, settings, password check, account file paths) are reached
 * through a table of function pointers that the host stores in a
 * thread-local slot (vorrel/tls.h): TlsGetValue(Context->ServiceSlot) gives
 * the table's first entry.  Look the table up afresh on the calling thread
 * before every call; keep no copy.
 *
 * The layout of HostContext is fixed (32-bit words, no gaps) and shared by
 * both sides; the assertions at the end of this header hold it in place.
 * The host owns the record and the table; the module only reads them.
 *
 * This header declares types and constants only: nothing here is exported
 * by the module.
 */
#ifndef VEX_HOST_H
#define VEX_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "vex/export.h"

VEX_BEGIN_DECLS

enum HostContextSize { kHostTextSize = 256 };

/*
 * One message handed to the module.  All texts are NUL-terminated within
 * their 256 bytes.  The words at offsets 0 and 4 belong to the host; the
 * module does not read them.
 */
typedef struct HostContext {
  uint32_t HostWord0;                /* 0: host's own */
  uint32_t HostWord4;                /* 4: host's own */
  uint32_t ServiceSlot;              /* 8: thread-local slot holding the service table */
  uint32_t SubmitContext;            /* 12: opaque, passed back as the last argument of slot 0 */
  char MessagePath[kHostTextSize];   /* 16: path of the request's message file (host-owned) */
  char EnvelopeSender[kHostTextSize];    /* 272: envelope sender of the request */
  char EnvelopeRecipient[kHostTextSize]; /* 528: the list-manager account's address */
} HostContext;

/* Slot numbers of the service table. */
enum HostServiceSlot {
  kHostSubmitSlot = 0,
  kHostLogEventSlot = 1,
  kHostUnusedSlot2 = 2,
  kHostCreateSettingSlot = 3,
  kHostReadSettingSlot = 4,
  kHostWriteSettingSlot = 5,
  kHostUnusedSlot6 = 6,
  kHostUnusedSlot7 = 7,
  kHostUnusedSlot8 = 8,
  kHostCheckPasswordSlot = 9,
  kHostUnusedSlot10 = 10,
  kHostAccountFileSlot = 11,
  kHostServiceCount = 12
};

/*
 * Result codes of the services beside those of vex/codes.h (kNotFound,
 * kInvalidArgument, kOutOfMemory).  0 is success everywhere.
 */
enum HostServiceResult {
  kHostOk = 0,
  kHostNotServed = 1,         /* slots 2, 6, 7, 8, 10: the host offers nothing there */
  kHostWriteFault = 29,       /* a file or the settings store could not be written */
  kHostBufferTooSmall = 122,  /* the path does not fit the caller's buffer */
  kHostInvalidName = 123,     /* an address or file name slot 11 refuses */
  kHostSettingExists = 183,   /* slot 3: the key already holds a value */
  kHostWrongPassword = 1326   /* slot 9: unknown account or wrong password */
};

/* The table is an array of kHostServiceCount entries of this generic type; cast each to its slot's type. */
typedef void (*HostService)(void);

/*
 * Slot 0: takes the message file at Path (envelope Sender and Recipient,
 * either may be empty) into the host's outbox before returning, so the
 * caller may delete the file afterwards.  Context is the HostContext word
 * at offset 12.  0 when the message was taken.
 */
typedef int (*HostSubmitProc)(const char *Path, const char *Sender, const char *Recipient, uint32_t Context);
/* Slot 1: appends one event (Level, numeric Code, Text) to the host's event log.  0 when written. */
typedef int (*HostLogEventProc)(int Level, int Code, const char *Text);
/*
 * Slot 3: creates setting Key ("domain\name\value", the name empty for a
 * domain-wide value) with Value.  0 created; kHostSettingExists when Key
 * already holds a value (the value is left alone); another code on failure.
 */
typedef int (*HostCreateSettingProc)(const char *Key, const char *Value);
/*
 * Slot 4: reads setting Key into Value (Size bytes, terminator included).
 * Value is overwritten only when the key holds a value: then at most
 * Size - 1 characters and a terminator are copied and 0 is returned.
 * Otherwise Value keeps what the caller put there (its default) and
 * kNotFound is returned.
 */
typedef int (*HostReadSettingProc)(const char *Key, char *Value, int Size);
/* Slot 5: stores Value under Key, replacing any earlier value.  0 when written. */
typedef int (*HostWriteSettingProc)(const char *Key, const char *Value);
/* Slot 9: 0 when Password is the password of account Address; kHostWrongPassword otherwise. */
typedef int (*HostCheckPasswordProc)(const char *Address, const char *Password);
/*
 * Slot 11: the path of file Name in the area of account Address into Path
 * (Size bytes, terminator included), creating the account's directories.
 * 0 path written; kHostInvalidName for an address or name the host refuses;
 * kHostBufferTooSmall when the path does not fit (Path is then empty).
 */
typedef int (*HostAccountFileProc)(const char *Address, const char *Name, char *Path, int Size);
/* Slots 2, 6, 7, 8 and 10: not served; they return kHostNotServed. */
typedef int (*HostUnusedProc)(void);

/* Entry points the host binds in the module by these names. */
typedef int (*MailExtensionProc)(HostContext *Context);
typedef int32_t (*DllMainProc)(void *Instance, uint32_t Reason, void *Reserved);
typedef int (*GetExtensionVersionProc)(void *Record);

/* DllMain reasons. */
enum HostDllReason {
  kDllProcessDetach = 0,
  kDllProcessAttach = 1,
  kDllThreadAttach = 2,
  kDllThreadDetach = 3
};

VEX_END_DECLS

VEX_STATIC_ASSERT(offsetof(HostContext, ServiceSlot) == 8, "service slot at 8");
VEX_STATIC_ASSERT(offsetof(HostContext, SubmitContext) == 12, "submit context at 12");
VEX_STATIC_ASSERT(offsetof(HostContext, MessagePath) == 16, "message path at 16");
VEX_STATIC_ASSERT(offsetof(HostContext, EnvelopeSender) == 272, "envelope sender at 272");
VEX_STATIC_ASSERT(offsetof(HostContext, EnvelopeRecipient) == 528, "envelope recipient at 528");
VEX_STATIC_ASSERT(sizeof(HostContext) == 784, "no tail padding");

#endif /* VEX_HOST_H */
