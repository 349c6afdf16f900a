// file_storage.cpp - the records of qbxuserfile.so as files under the base
// directory: users/records/<id>.rec, one per record, and users/nextid.
// Every file is written whole to a temporary name and renamed over the old
// one, so a reader (or a restart after a crash) sees the old or the new
// record, never a part of one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "userstore/store.h"

namespace vex::plugin {
namespace {

constexpr char kMagic[] = "QBXUSER 1\n";
constexpr char kTempSuffix[] = ".tmp";
constexpr char kRecordSuffix[] = ".rec";

// WriteWhole - write all bytes to a descriptor
bool WriteWhole(int fd, const std::string &data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// ReplaceFile - write path through a temporary file and rename it into place
bool ReplaceFile(const std::string &path, const std::string &data) {
  const std::string temp = path + kTempSuffix;
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, data) && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// ReadWhole - a whole file, or false
bool ReadWhole(const std::string &path, std::string *data) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  data->clear();
  char chunk[8192];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    data->append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Field - the value of "Key=value\n" at the cursor; advances it
bool Field(const std::string &data, size_t *at, const char *key, std::string *value) {
  const size_t key_length = std::strlen(key);
  if (data.compare(*at, key_length, key) != 0 || data.size() <= *at + key_length ||
      data[*at + key_length] != '=') {
    return false;
  }
  const size_t start = *at + key_length + 1;
  const size_t end = data.find('\n', start);
  if (end == std::string::npos) return false;
  *value = data.substr(start, end - start);
  *at = end + 1;
  return true;
}

// Number - a decimal field as a 32-bit word
bool Number(const std::string &data, size_t *at, const char *key, uint32_t *out) {
  std::string text;
  if (!Field(data, at, key, &text) || text.empty()) return false;
  char *end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' || value > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

// Encode - one record as file text
std::string Encode(const Record &record) {
  std::string out = kMagic;
  out += "Id=" + std::to_string(record.id) + "\n";
  out += "Domain=" + std::to_string(record.domain) + "\n";
  out += "Type=" + std::to_string(record.type) + "\n";
  out += "Private=" + std::to_string(record.private_id) + "\n";
  out += "Name=" + record.name + "\n";
  out += "Block=" + std::to_string(record.block.size()) + "\n";
  out += record.block;
  return out;
}

// Decode - file text as a record; false for anything malformed
bool Decode(const std::string &data, Record *record) {
  if (data.compare(0, sizeof(kMagic) - 1, kMagic) != 0) return false;
  size_t at = sizeof(kMagic) - 1;
  uint32_t block_size = 0;
  if (!Number(data, &at, "Id", &record->id) || !Number(data, &at, "Domain", &record->domain) ||
      !Number(data, &at, "Type", &record->type) || !Number(data, &at, "Private", &record->private_id) ||
      !Field(data, &at, "Name", &record->name) || !Number(data, &at, "Block", &block_size)) {
    return false;
  }
  if (data.size() - at != block_size || block_size == 0 || data.back() != '\0') return false;
  record->block = data.substr(at);
  return record->id != 0 && (record->name.empty() || ValidName(record->name));
}

// HasSuffix - does name end in suffix
bool HasSuffix(const std::string &name, const char *suffix) {
  const size_t n = std::strlen(suffix);
  return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

class FileStorage final : public Storage {
 public:
  // Load - every record file of the directory
  int Load(std::map<MUMId, Record> &records, MUMId &next_id) override {
    if (!Prepare()) return kMUMStoreFailed;
    std::string text;
    next_id = 1;
    if (ReadWhole(NextIdPath(), &text)) next_id = static_cast<MUMId>(std::strtoul(text.c_str(), nullptr, 10));
    DIR *directory = opendir(RecordsDir().c_str());
    if (directory == nullptr) return kMUMStoreFailed;
    int code = 0;
    while (dirent *entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (!HasSuffix(name, kRecordSuffix)) continue;
      std::string data;
      Record record;
      // A record that cannot be read is a store fault: refusing to open keeps
      // it from being overwritten by a record that reuses its name.
      if (!ReadWhole(RecordsDir() + name, &data) || !Decode(data, &record)) {
        code = kMUMStoreFailed;
        break;
      }
      if (record.id >= next_id) next_id = record.id + 1;
      records.emplace(record.id, std::move(record));
    }
    closedir(directory);
    return code;
  }

  // PutNextId - the counter file
  int PutNextId(MUMId next_id) override {
    if (!Prepare()) return kMUMStoreFailed;
    return ReplaceFile(NextIdPath(), std::to_string(next_id) + "\n") ? 0 : int{kMUMStoreFailed};
  }

  // Put - one record file
  int Put(const Record &record) override {
    if (!Prepare()) return kMUMStoreFailed;
    return ReplaceFile(RecordPath(record.id), Encode(record)) ? 0 : int{kMUMStoreFailed};
  }

  // Remove - one record file
  int Remove(MUMId id) override {
    return unlink(RecordPath(id).c_str()) == 0 || errno == ENOENT ? 0 : int{kMUMStoreFailed};
  }

  // Tidy - temporary files an interrupted write left
  int Tidy() override {
    DIR *directory = opendir(RecordsDir().c_str());
    if (directory == nullptr) return kMUMStoreFailed;
    while (dirent *entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (HasSuffix(name, kTempSuffix)) unlink((RecordsDir() + name).c_str());
    }
    closedir(directory);
    return 0;
  }

 private:
  // Prepare - the store's directories exist (the base must be known)
  bool Prepare() {
    const std::string base = StoreBase();
    if (base.empty()) return false;
    const std::string users = base + "users";
    if (mkdir(users.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return mkdir(RecordsDir().c_str(), 0700) == 0 || errno == EEXIST;
  }
  std::string RecordsDir() const { return StoreBase() + "users/records/"; }
  std::string NextIdPath() const { return StoreBase() + "users/nextid"; }
  std::string RecordPath(MUMId id) const { return RecordsDir() + std::to_string(id) + kRecordSuffix; }
};

}  // namespace

// MakeStorage - records in files
std::unique_ptr<Storage> MakeStorage() { return std::unique_ptr<Storage>(new (std::nothrow) FileStorage()); }

}  // namespace vex::plugin
