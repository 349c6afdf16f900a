// store.cpp - the records of the store, written through to the back end.
#include "userstore/store.h"

#include "vex/core.h"
#include "vex/fh.h"

namespace vex::plugin {

// StoreBase - the module's base directory, else the file layer's
std::string StoreBase() {
  std::string base = BaseDir[0] != '\0' ? std::string(BaseDir) : std::string(FHBaseDir);
  if (!base.empty() && base.back() != '/') base.push_back('/');
  return base;
}

// Store::Open - read every record; make sure the system account exists
int Store::Open() {
  index_.Clear();  // first: it points into the records
  records_.clear();
  opens_.clear();
  next_id_ = 1;
  opened_ = false;
  const int loaded = storage_->Load(records_, next_id_);
  if (loaded != 0) {
    records_.clear();
    return loaded;
  }
  for (const auto &[id, record] : records_) index_.Insert(record);
  if (Find("", 0) == nullptr) {
    const int added = Add("", 0, std::string(1, '\0'), nullptr);
    if (added != 0) return added;
  }
  opened_ = true;
  return 0;
}

// Store::Get - the record with that ID
const Record *Store::Get(MUMId id) const {
  auto it = records_.find(id);
  return it != records_.end() ? &it->second : nullptr;
}

// Store::Find - a record by name, or the domain's own record for ""
const Record *Store::Find(std::string_view name, MUMId domain) const {
  if (name.empty() && domain != 0) return Domain(domain);
  return index_.Find(domain, name);
}

// Store::Domain - a domain's record
const Record *Store::Domain(MUMId id) const {
  const Record *record = Get(id);
  return record != nullptr && record->domain == 0 && !record->name.empty() ? record : nullptr;
}

// Store::NextIn - next record of a domain after a cursor
const Record *Store::NextIn(MUMId domain, MUMId after, MUMType mask) const {
  const RecordIndex::Members *members = index_.MembersOf(domain);
  if (members == nullptr) return nullptr;
  for (auto it = members->upper_bound(after); it != members->end(); ++it) {
    if (mask == 0 || (it->second->type & mask) != 0) return it->second;
  }
  return nullptr;
}

// Store::Next - next record of any domain after a cursor
const Record *Store::Next(MUMId after) const {
  auto it = records_.upper_bound(after);
  return it != records_.end() ? &it->second : nullptr;
}

// Store::Write - hand one record to the back end
int Store::Write(const Record &record) { return storage_->Put(record) == 0 ? 0 : int{kMUMStoreFailed}; }

// Store::Add - a new record with a fresh ID
int Store::Add(std::string_view name, MUMId domain, std::string block, MUMId *new_id) {
  if (new_id != nullptr) *new_id = 0;
  if (!name.empty() && !ValidName(name)) return kMUMBadName;
  if (name.empty() && domain != 0) return kMUMBadName;
  if (domain != 0 && Domain(domain) == nullptr) return kMUMAccountNotFound;
  if (Find(name, domain) != nullptr) return kMUMAccountExists;
  if (next_id_ == 0 || next_id_ == kNoPrivateId) return kMUMStoreFailed;  // identifiers used up
  Record record;
  record.id = next_id_;
  record.domain = domain;
  record.name = std::string(name);
  record.type = BlockType(block);
  record.block = std::move(block);
  // The counter is stored before the record: after a failure in between, an
  // identifier is skipped, never given out twice.
  if (storage_->PutNextId(next_id_ + 1) != 0) return kMUMStoreFailed;
  ++next_id_;
  if (Write(record) != 0) return kMUMStoreFailed;
  if (new_id != nullptr) *new_id = record.id;
  events_.push_back({kMUMEventAdded, record.id});
  const auto [placed, inserted] = records_.emplace(record.id, std::move(record));
  if (inserted) index_.Insert(placed->second);
  return 0;
}

// Store::Delete - remove a record (a domain only when empty)
int Store::Delete(MUMId id) {
  const Record *record = Get(id);
  if (record == nullptr) return kMUMAccountNotFound;
  if (record->domain == 0 && record->name.empty()) return kMUMBadName;
  if (record->domain == 0 && CountIn(id) != 0) return kMUMDomainNotEmpty;
  if (storage_->Remove(id) != 0) return kMUMStoreFailed;
  index_.Erase(*record);
  records_.erase(id);
  std::erase_if(opens_, [id](const BlockOpen &open) { return open.id == id; });
  events_.push_back({kMUMEventDeleted, id});
  return 0;
}

// Store::SetBlock - replace a record's block; its type follows "Type"
int Store::SetBlock(MUMId id, std::string block) {
  auto it = records_.find(id);
  if (it == records_.end()) return kMUMAccountNotFound;
  Record changed = it->second;
  changed.type = BlockType(block);
  changed.block = std::move(block);
  if (Write(changed) != 0) return kMUMStoreFailed;
  it->second = std::move(changed);
  events_.push_back({kMUMEventChanged, id});
  return 0;
}

// Store::SetPrivate - remember the domain a record was found for
int Store::SetPrivate(MUMId id, MUMId domain) {
  auto it = records_.find(id);
  if (it == records_.end()) return kMUMAccountNotFound;
  if (it->second.private_id == domain) return 0;
  Record changed = it->second;
  changed.private_id = domain;
  if (Write(changed) != 0) return kMUMStoreFailed;
  it->second = std::move(changed);
  return 0;
}

// Store::CountIn - records of one domain
uint32_t Store::CountIn(MUMId domain) const { return index_.CountIn(domain); }

}  // namespace vex::plugin
