// store.h - the account store shared by both plug-ins: records in memory,
// written through to a storage back end (files or registry) on every change.
#ifndef VEX_PLUGINS_USERSTORE_STORE_H
#define VEX_PLUGINS_USERSTORE_STORE_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef VEX_MUM_PLUGIN
#define VEX_MUM_PLUGIN
#endif
#include "vex/mum.h"
#include "userstore/record_index.h"

namespace vex::plugin {

// GetPrivateId's answer for a record that was never given a private domain.
inline constexpr MUMId kNoPrivateId = 0xFFFFFFFFu;

// One record: a domain (in domain 0), the system account (domain 0, empty
// name) or an account.  Block holds the entries, each with its NUL, and the
// closing empty entry's NUL.
struct Record {
  MUMId id = 0;
  MUMId domain = 0;
  std::string name;
  MUMType type = 0;
  MUMId private_id = kNoPrivateId;
  std::string block = std::string(1, '\0');
};

// Where records live between runs.  Every call is one whole change; a
// failure leaves the previous state readable.
class Storage {
 public:
  virtual ~Storage() = default;
  // Reads every record and the next free identifier (1 for a new store).
  virtual int Load(std::map<MUMId, Record> &records, MUMId &next_id) = 0;
  // Stores the next free identifier.
  virtual int PutNextId(MUMId next_id) = 0;
  // Stores (adds or replaces) one record.
  virtual int Put(const Record &record) = 0;
  // Removes one record.
  virtual int Remove(MUMId id) = 0;
  // Removes what an interrupted write left behind.
  virtual int Tidy() = 0;
};

// The back end of this plug-in (defined once per plug-in).
std::unique_ptr<Storage> MakeStorage();

// The base directory of the store and the file areas, ending in "/"; empty
// when the module has none yet.
std::string StoreBase();

// ---- Names and blocks ----

// A name the store accepts for a record: not empty, shorter than
// kMUMNameSize, no "/", "\", control character, and not "." or "..".
bool ValidName(std::string_view name);
// ASCII lower case, for comparing names and naming directories.
std::string Lower(std::string_view text);
// Case-insensitive equality of ASCII names.
bool SameName(std::string_view a, std::string_view b);

// The block given by a caller, read up to its closing empty entry or size
// bytes, in stored form (entries and the closing NUL).  Nullopt when it
// exceeds kMUMBlockSize - 1 bytes (room for the second NUL callers expect).
std::optional<std::string> NormaliseBlock(const char *block, int size);
// The value of the first entry named name (ignoring case), or nullopt.
std::optional<std::string_view> BlockGet(std::string_view block, std::string_view name);
// The block with every entry named name replaced by name=value (appended
// when absent) or, for a null value, removed.
std::string BlockSet(std::string_view block, std::string_view name, const char *value);
// The record type a block states ("Type", decimal; 0 when absent).
MUMType BlockType(std::string_view block);
// Copies a stored block to a caller's buffer of *size bytes: the block's size
// goes to *size; kMUMBufferTooSmall (and an empty block) when it does not fit.
int CopyBlockOut(std::string_view block, char *out, int *size);
// Copies text into out (size bytes), cut to fit and terminated.
void CopyText(std::string_view text, char *out, int size);

// ---- The store ----

// One open of a block by MUMUserVarOpen, known by its account and buffer.
struct BlockOpen {
  MUMId id;
  const char *buffer;
  int size;
  uint32_t mode;
};

// An event to deliver after the store's lock is released.
struct Event {
  uint32_t kind;
  MUMId id;
};

// The records and their back end.  Not locked itself: the operations hold
// the plug-in's lock around every call.  Lookups by name and by domain go
// through an index kept in step with every add and delete and rebuilt
// whenever the back end is read again; records a second process changes are
// seen after the next Open (MUMReload), as before.
class Store {
 public:
  explicit Store(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}

  // Reads the back end (again); creates the system account when missing.
  int Open();
  bool opened() const { return opened_; }

  const Record *Get(MUMId id) const;
  // The record name in domain, or the domain's own record (system account
  // for domain 0) for an empty name.
  const Record *Find(std::string_view name, MUMId domain) const;
  // A domain's record: a named record of domain 0.
  const Record *Domain(MUMId id) const;
  // The first record of domain with an ID above after (0 starts), or null.
  const Record *NextIn(MUMId domain, MUMId after, MUMType mask) const;
  // The first record with an ID above after, any domain.
  const Record *Next(MUMId after) const;

  int Add(std::string_view name, MUMId domain, std::string block, MUMId *new_id);
  int Delete(MUMId id);
  int SetBlock(MUMId id, std::string block);
  int SetPrivate(MUMId id, MUMId domain);
  uint32_t CountIn(MUMId domain) const;
  int Tidy() { return storage_->Tidy(); }

  std::vector<BlockOpen> &opens() { return opens_; }
  std::vector<Event> &events() { return events_; }

 private:
  int Write(const Record &record);

  std::unique_ptr<Storage> storage_;
  std::map<MUMId, Record> records_;
  RecordIndex index_;
  MUMId next_id_ = 1;
  bool opened_ = false;
  std::vector<BlockOpen> opens_;
  std::vector<Event> events_;
};

}  // namespace vex::plugin

#endif  // VEX_PLUGINS_USERSTORE_STORE_H
