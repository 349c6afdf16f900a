// host_services.cpp - typed calls into the host's service table.
#include "listmgr/host_services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vorrel/tls.h"

namespace vex::listmgr {
namespace {

// Service - the entry of slot Slot in the calling thread's table, typed
template <typename Proc>
Proc Service(const HostContext& context, HostServiceSlot slot) {
  auto* table = static_cast<HostService*>(TlsGetValue(context.ServiceSlot));
  if (table == nullptr) return nullptr;
  return reinterpret_cast<Proc>(table[slot]);
}

// Terminate - a host-filled buffer ends within its size whatever the host wrote
void Terminate(char* text, int size) {
  if (text != nullptr && size > 0) text[size - 1] = '\0';
}

}  // namespace

// CopyHostText - a host field, terminated within its 256 bytes whatever the host left there
void CopyHostText(char* out, const char* field) {
  const size_t n = strnlen(field, kHostTextSize - 1);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

// HostSubmit - slot 0, submit a finished message file
int HostSubmit(const HostContext& context, const char* path, const char* sender, const char* recipient) {
  auto submit = Service<HostSubmitProc>(context, kHostSubmitSlot);
  if (submit == nullptr) return kHostNotServed;
  return submit(path, sender, recipient, context.SubmitContext);
}

// HostLogEvent - slot 1, one event for the administrator
void HostLogEvent(const HostContext& context, int code, const char* format, ...) {
  char text[kEventTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  auto log = Service<HostLogEventProc>(context, kHostLogEventSlot);
  if (log != nullptr) log(kEventLevel, code, text);
}

// HostCreateSetting - slot 3, create a setting that must not exist yet
int HostCreateSetting(const HostContext& context, const char* key, const char* value) {
  auto create = Service<HostCreateSettingProc>(context, kHostCreateSettingSlot);
  if (create == nullptr) return kHostNotServed;
  return create(key, value);
}

// HostReadSetting - slot 4, read a setting over the caller's default
void HostReadSetting(const HostContext& context, const char* key, char* value, int size) {
  auto read = Service<HostReadSettingProc>(context, kHostReadSettingSlot);
  if (read != nullptr) read(key, value, size);
  Terminate(value, size);
}

// HostWriteSetting - slot 5, store a setting
int HostWriteSetting(const HostContext& context, const char* key, const char* value) {
  auto write = Service<HostWriteSettingProc>(context, kHostWriteSettingSlot);
  if (write == nullptr) return kHostNotServed;
  return write(key, value);
}

// HostCheckPassword - slot 9, the host decides whether the password is right
int HostCheckPassword(const HostContext& context, const char* address, const char* password) {
  auto check = Service<HostCheckPasswordProc>(context, kHostCheckPasswordSlot);
  if (check == nullptr) return kHostNotServed;
  return check(address, password);
}

// HostAccountFile - slot 11, where an account keeps a file
int HostAccountFile(const HostContext& context, const char* address, const char* name, char* path, int size) {
  if (path != nullptr && size > 0) path[0] = '\0';
  auto locate = Service<HostAccountFileProc>(context, kHostAccountFileSlot);
  if (locate == nullptr) return kHostNotServed;
  const int result = locate(address, name, path, size);
  Terminate(path, size);
  return result;
}

}  // namespace vex::listmgr
