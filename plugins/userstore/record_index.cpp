// record_index.cpp - records by domain and name, and by domain in ID order.
#include "userstore/record_index.h"

#include <cstring>

#include "userstore/store.h"

namespace vex::plugin {

// RecordIndex::KeyOf - the domain's four bytes, then the name in lower case
std::string RecordIndex::KeyOf(MUMId domain, std::string_view name) {
  std::string key(sizeof(domain), '\0');
  std::memcpy(key.data(), &domain, sizeof(domain));
  key += Lower(name);
  return key;
}

// RecordIndex::Clear - forget every record
void RecordIndex::Clear() {
  names_.clear();
  shadowed_.clear();
  members_.clear();
}

// RecordIndex::Insert - index one record
void RecordIndex::Insert(const Record &record) {
  members_[record.domain].emplace(record.id, &record);
  std::string key = KeyOf(record.domain, record.name);
  // Records come in ID order (read in order, then each new one the highest),
  // so the name's first record is its lowest ID, as a walk would find it.
  if (!names_.try_emplace(key, &record).second) shadowed_.emplace(std::move(key), &record);
}

// RecordIndex::Erase - drop one record; a record kept aside under its name takes its place
void RecordIndex::Erase(const Record &record) {
  auto domain = members_.find(record.domain);
  if (domain != members_.end()) {
    domain->second.erase(record.id);
    if (domain->second.empty()) members_.erase(domain);
  }
  const std::string key = KeyOf(record.domain, record.name);
  auto [first, last] = shadowed_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second == &record) {
      shadowed_.erase(it);
      return;
    }
  }
  auto named = names_.find(key);
  if (named == names_.end() || named->second != &record) return;
  if (first == last) {
    names_.erase(named);
    return;
  }
  auto lowest = first;
  for (auto it = first; it != last; ++it) {
    if (it->second->id < lowest->second->id) lowest = it;
  }
  named->second = lowest->second;
  shadowed_.erase(lowest);
}

// RecordIndex::Find - a record by domain and name
const Record *RecordIndex::Find(MUMId domain, std::string_view name) const {
  auto it = names_.find(KeyOf(domain, name));
  return it != names_.end() ? it->second : nullptr;
}

// RecordIndex::MembersOf - a domain's records in ID order
const RecordIndex::Members *RecordIndex::MembersOf(MUMId domain) const {
  auto it = members_.find(domain);
  return it != members_.end() ? &it->second : nullptr;
}

// RecordIndex::CountIn - number of records of a domain
uint32_t RecordIndex::CountIn(MUMId domain) const {
  const Members *members = MembersOf(domain);
  return members != nullptr ? static_cast<uint32_t>(members->size()) : 0;
}

}  // namespace vex::plugin
