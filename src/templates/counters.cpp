// counters.cpp - named counters and high-water values in the registry,
// changed only under the "GetMessageNumber" mutex.

#include "fhlib/fh_internal.h"
#include "vex/templates.h"
#include "vorrel/registry.h"

namespace vex::templates {
namespace {

// Key - a registry key opened (created when missing) and closed again
class Key {
 public:
  explicit Key(const char *path) {
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key &) = delete;
  Key &operator=(const Key &) = delete;
  bool open() const { return key_ != nullptr; }

  // read - a 4-byte REG_DWORD value; 0 for anything else
  uint32_t read(const char *name) const {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
      return 0;
    }
    return value;
  }

  bool write(const char *name, uint32_t value) const {
    const DWORD stored = value;
    return RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&stored), sizeof stored) ==
           ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace
}  // namespace vex::templates

extern "C" {

// UpdateNumber - add to a counter and give its new value
VEX_API uint32_t UpdateNumber(const char *Name, int32_t Delta) {
  using vex::templates::Key;
  if (Name == nullptr) return 0;
  const vex::fh::CounterLock lock;
  if (!lock.held()) return 0;
  const Key key(TEMPLATE_COUNTER_KEY);
  if (!key.open()) return 0;
  const uint32_t value = key.read(Name) + static_cast<uint32_t>(Delta);
  // A value that was not stored must not be handed out: the next caller
  // would be given it again.
  return key.write(Name, value) ? value : 0;
}

// SetMaxNumber - raise a high-water value, give the one stored before
VEX_API uint32_t SetMaxNumber(const char *Name, uint32_t Value) {
  using vex::templates::Key;
  if (Name == nullptr) return 0;
  const vex::fh::CounterLock lock;
  if (!lock.held()) return 0;
  const Key key(TEMPLATE_PRIVATE_KEY);
  if (!key.open()) return 0;
  const uint32_t before = key.read(Name);
  if (Value > before) key.write(Name, Value);
  return before;
}

}  // extern "C"
