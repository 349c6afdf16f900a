// registry_storage.cpp - the records of qbxuserreg.so in the registry:
// "SOFTWARE\Tessaryn\Mail\Users" holds "NextId", and each record is the key
// "Records\<id>" below it with the values "Domain", "Type", "Private",
// "Variables" (the block, binary) and "Name", written last so that a record
// cut short by a failure is recognised and skipped.
#include <string>
#include <vector>

#include "userstore/store.h"
#include "vorrel/registry.h"

namespace vex::plugin {
namespace {

constexpr char kUsersKey[] = "SOFTWARE\\Tessaryn\\Mail\\Users";
constexpr char kRecordsKey[] = "SOFTWARE\\Tessaryn\\Mail\\Users\\Records";
constexpr DWORD kKeyNameSize = 256;

// Key - an open registry key, closed on scope exit
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key &) = delete;
  Key &operator=(const Key &) = delete;
  HKEY *out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// RecordPath - the key path of one record
std::string RecordPath(MUMId id) { return std::string(kRecordsKey) + "\\" + std::to_string(id); }

// PutWord - a REG_DWORD value
bool PutWord(HKEY key, const char *name, uint32_t value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}

// GetWord - a REG_DWORD value
bool GetWord(HKEY key, const char *name, uint32_t *value) {
  DWORD type = 0;
  DWORD size = sizeof(*value);
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof(*value);
}

// GetBytes - a value of any type as bytes
bool GetBytes(HKEY key, const char *name, std::string *out) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
  std::vector<BYTE> data(size + 2);
  DWORD capacity = static_cast<DWORD>(data.size());
  if (RegQueryValueExA(key, name, nullptr, nullptr, data.data(), &capacity) != ERROR_SUCCESS) return false;
  out->assign(reinterpret_cast<const char *>(data.data()), capacity);
  return true;
}

class RegistryStorage final : public Storage {
 public:
  // Load - every record key
  int Load(std::map<MUMId, Record> &records, MUMId &next_id) override {
    Key users;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kRecordsKey, users.out()) != ERROR_SUCCESS) return kMUMStoreFailed;
    Key top;
    next_id = 1;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kUsersKey, top.out()) == ERROR_SUCCESS) GetWord(top.get(), "NextId", &next_id);
    char name[kKeyNameSize];
    for (DWORD index = 0; RegEnumKeyA(users.get(), index, name, sizeof(name)) == ERROR_SUCCESS; ++index) {
      Key key;
      if (RegOpenKeyA(users.get(), name, key.out()) != ERROR_SUCCESS) return kMUMStoreFailed;
      Record record;
      record.id = static_cast<MUMId>(std::strtoul(name, nullptr, 10));
      std::string text;
      if (!GetBytes(key.get(), "Name", &text)) continue;  // never finished: see the file comment
      record.name = text.c_str();
      if (record.id == 0 || !GetWord(key.get(), "Domain", &record.domain) ||
          !GetWord(key.get(), "Type", &record.type) || !GetWord(key.get(), "Private", &record.private_id) ||
          !GetBytes(key.get(), "Variables", &record.block) || record.block.empty() ||
          record.block.back() != '\0') {
        return kMUMStoreFailed;
      }
      if (record.id >= next_id) next_id = record.id + 1;
      records.emplace(record.id, std::move(record));
    }
    return 0;
  }

  // PutNextId - the counter value
  int PutNextId(MUMId next_id) override {
    Key top;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kUsersKey, top.out()) != ERROR_SUCCESS) return kMUMStoreFailed;
    return PutWord(top.get(), "NextId", next_id) ? 0 : int{kMUMStoreFailed};
  }

  // Put - one record key and its values
  int Put(const Record &record) override {
    Key key;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, RecordPath(record.id).c_str(), key.out()) != ERROR_SUCCESS) {
      return kMUMStoreFailed;
    }
    const bool ok =
        PutWord(key.get(), "Domain", record.domain) && PutWord(key.get(), "Type", record.type) &&
        PutWord(key.get(), "Private", record.private_id) &&
        RegSetValueExA(key.get(), "Variables", 0, REG_BINARY, reinterpret_cast<const BYTE *>(record.block.data()),
                       static_cast<DWORD>(record.block.size())) == ERROR_SUCCESS &&
        RegSetValueExA(key.get(), "Name", 0, REG_SZ, reinterpret_cast<const BYTE *>(record.name.c_str()),
                       static_cast<DWORD>(record.name.size() + 1)) == ERROR_SUCCESS;
    return ok ? 0 : int{kMUMStoreFailed};
  }

  // Remove - one record key
  int Remove(MUMId id) override {
    const LSTATUS status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, RecordPath(id).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : int{kMUMStoreFailed};
  }

  // Tidy - each change is one registry transaction per value: nothing to tidy
  int Tidy() override { return 0; }
};

}  // namespace

// MakeStorage - records in the registry
std::unique_ptr<Storage> MakeStorage() { return std::unique_ptr<Storage>(new (std::nothrow) RegistryStorage()); }

}  // namespace vex::plugin
