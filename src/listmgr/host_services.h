// host_services.h - typed calls into the host's service table.
//
// The host keeps its service table in a thread-local slot named by the
// HostContext; a host may swap the table between calls (or give each of its
// threads its own), so every call looks the table up afresh on the calling
// thread and nothing keeps a copy.  A missing table or slot counts as a
// refusal: settings keep their defaults, a password is not accepted, a
// creation or path request fails with kHostNotServed.
#pragma once

#include "vex/host.h"

namespace vex::listmgr {

enum HostServiceLimit {
  // Events are logged at this level only.
  kEventLevel = 2,
  // An event's text: two 256-byte addresses and a path fit with room to spare.
  kEventTextSize = 1024,
  // A setting key: domain, name (each up to 255 characters) and a value name.
  kSettingKeySize = 1024
};

// Copies a text field of the HostContext (kHostTextSize bytes) into Out (at
// least kHostTextSize bytes), terminated whatever the host left in the field.
void CopyHostText(char* out, const char* field);

// Slot 0: hands the file at Path to the host (Sender, Recipient) with the
// context's submit word.  The host's result, or kHostNotServed.
int HostSubmit(const HostContext& context, const char* path, const char* sender, const char* recipient);

// Slot 1: logs event Code at level 2 with the printf-style text (cut to
// kEventTextSize - 1 characters).
void HostLogEvent(const HostContext& context, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Slot 3: creates setting Key with Value.  0 created, else the host's code
// (kHostNotServed when there is no such service).
int HostCreateSetting(const HostContext& context, const char* key, const char* value);

// Slot 4: reads setting Key into Value (Size bytes).  The caller fills Value
// with its default first; it is overwritten only when the key holds a value.
// Value is NUL-terminated within Size afterwards in every case.
void HostReadSetting(const HostContext& context, const char* key, char* value, int size);

// Slot 5: stores Value under Key.  0 stored, else the host's code
// (kHostNotServed when there is no such service).
int HostWriteSetting(const HostContext& context, const char* key, const char* value);

// Slot 9: 0 when Password is the password of Address, else non-zero.
int HostCheckPassword(const HostContext& context, const char* address, const char* password);

// Slot 11: the path of file Name in the area of account Address into Path
// (Size bytes; emptied first and NUL-terminated within Size afterwards).
// 0 when written, else the host's code (kHostNotServed without the service).
int HostAccountFile(const HostContext& context, const char* address, const char* name, char* path, int size);

}  // namespace vex::listmgr
