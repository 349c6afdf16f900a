// list_manager_fuzz.cpp - the whole list manager: MailExtension on a
// request file made of the input, through a small in-process host.  The
// host's service table sits in a thread-local slot; slot 9 accepts one
// fixed password for every account so that the fuzzer can reach addlist;
// slots 3, 4 and 5 keep settings in memory (emptied for every input);
// slot 11 gives paths inside the scratch folder and refuses names that
// would leave it; slot 0 takes the reply and does nothing with it.  No
// user-manager plug-in is loaded: the manager reaches accounts through the
// host only.
//
// Input: a selector byte (which envelope), then the request file.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "vex/codes.h"
#include "vex/ext.h"
#include "vex/host_table.h"
#include "vex/text.h"
#include "vorrel/registry.h"
#include "vorrel/tls.h"

namespace {

constexpr const char *kPassword = "fuzz-pass";
constexpr const char *kSenders[] = {"admin@example.com", "", "<>", "someone@elsewhere.org"};
constexpr const char *kRecipients[] = {"lists@example.com", "lists@other.example", "lists", ""};

std::map<std::string, std::string> *settings = nullptr;
std::string *account_root = nullptr;

// CopyOut - a bounded copy into the module's buffer
void CopyOut(char *out, int size, const std::string &text) {
  if (out != nullptr && size > 0) Strcpy(out, text.c_str(), size);
}

// Submit - slot 0: the reply is taken and dropped
int Submit(const char *, const char *, const char *, uint32_t) { return kHostOk; }
// LogEvent - slot 1
int LogEvent(int, int, const char *text) {
  (void)std::strlen(text);
  return kHostOk;
}
// CreateSetting - slot 3
int CreateSetting(const char *key, const char *value) {
  return settings->emplace(key, value).second ? kHostOk : kHostSettingExists;
}
// ReadSetting - slot 4: the caller's default stays when the key is absent
int ReadSetting(const char *key, char *value, int size) {
  const auto found = settings->find(key);
  if (found == settings->end()) return kNotFound;
  CopyOut(value, size, found->second);
  return kHostOk;
}
// WriteSetting - slot 5
int WriteSetting(const char *key, const char *value) {
  (*settings)[key] = value;
  return kHostOk;
}
// CheckPassword - slot 9: one password opens every account
int CheckPassword(const char *address, const char *password) {
  (void)std::strlen(address);
  return std::strcmp(password, kPassword) == 0 ? kHostOk : kHostWrongPassword;
}
// Plain - a name slot 11 accepts: no "/", not empty, not a dot name
bool Plain(const char *name) {
  return name[0] != '\0' && name[0] != '.' && std::strchr(name, '/') == nullptr;
}
// AccountFile - slot 11: <scratch>/accounts/<address>/<name>
int AccountFile(const char *address, const char *name, char *path, int size) {
  if (!Plain(address) || !Plain(name)) return kHostInvalidName;
  const std::string dir = *account_root + address;
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::string full = dir + "/" + name;
  if (full.size() + 1 > static_cast<size_t>(size)) {
    CopyOut(path, size, "");
    return kHostBufferTooSmall;
  }
  CopyOut(path, size, full);
  return kHostOk;
}
// Unused - the slots no host serves
int Unused() { return kHostNotServed; }

constexpr HostServices kServices = {Submit,       LogEvent,      CreateSetting, ReadSetting,
                                    WriteSetting, CheckPassword, AccountFile,   Unused};
HostService service_table[kHostServiceCount];

// Slot - the thread-local slot of the table, and the base directory in the registry, once
DWORD Slot() {
  static const DWORD slot = [] {
    const std::string &scratch = vex::fuzz::Scratch();
    settings = new std::map<std::string, std::string>();
    account_root = new std::string(scratch + "accounts/");
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, VEX_PARAMETERS_KEY, &key) == ERROR_SUCCESS) {
      RegSetValueExA(key, "BaseDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(scratch.c_str()),
                     static_cast<DWORD>(scratch.size() + 1));
      RegCloseKey(key);
    }
    const DWORD index = TlsAlloc();
    HostBuildServiceTable(&kServices, service_table);
    TlsSetValue(index, service_table);
    return index;
  }();
  return slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const DWORD slot = Slot();
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();

  settings->clear();
  (*settings)["example.com\\\\DomainType"] = "1";
  (*settings)["example.com\\\\IPAddress"] = "127.0.0.1";

  HostContext context{};
  context.ServiceSlot = slot;
  context.SubmitContext = 0x5eed;
  const std::string path = vex::fuzz::WriteFile("request.msg", reader.Rest());
  Strcpy(context.MessagePath, path.c_str(), sizeof context.MessagePath);
  Strcpy(context.EnvelopeSender, kSenders[selector % 4], sizeof context.EnvelopeSender);
  Strcpy(context.EnvelopeRecipient, kRecipients[(selector >> 2) % 4], sizeof context.EnvelopeRecipient);
  MailExtension(&context);

  std::error_code ignored;
  std::filesystem::remove_all(*account_root, ignored);
  return 0;
}
