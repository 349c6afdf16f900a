// record_index.h - the store's lookups without a scan: records by domain and
// name (ASCII case ignored), and each domain's records in ID order.
//
// The index holds pointers to records the store owns (nodes of its map, which
// stay put until erased).  The store inserts a record once it is in its map,
// erases it before it leaves, and clears and rebuilds the index whenever it
// reads its back end again; nothing else changes a record's domain or name.
#ifndef VEX_PLUGINS_USERSTORE_RECORD_INDEX_H
#define VEX_PLUGINS_USERSTORE_RECORD_INDEX_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#ifndef VEX_MUM_PLUGIN
#define VEX_MUM_PLUGIN
#endif
#include "vex/mum.h"

namespace vex::plugin {

struct Record;

class RecordIndex {
 public:
  // A domain's records by ID.
  using Members = std::map<MUMId, const Record *>;

  void Clear();
  // Adds a record; records come in ascending ID order.  A second record of
  // the same domain and name (a store two processes wrote at once) is kept
  // aside: the first is found, and the lowest ID kept aside takes its place
  // when it goes.
  void Insert(const Record &record);
  // Removes a record inserted before.
  void Erase(const Record &record);

  // The record name in domain (the lowest ID among equal names), or null.
  const Record *Find(MUMId domain, std::string_view name) const;
  // The records of domain, or null when it has none.
  const Members *MembersOf(MUMId domain) const;
  uint32_t CountIn(MUMId domain) const;

 private:
  // The key of a domain and name: the domain's four bytes, then the name
  // in ASCII lower case.
  static std::string KeyOf(MUMId domain, std::string_view name);

  std::unordered_map<std::string, const Record *> names_;
  // Records whose domain and name an earlier ID already holds, by key.
  std::unordered_multimap<std::string, const Record *> shadowed_;
  std::unordered_map<MUMId, Members> members_;
};

}  // namespace vex::plugin

#endif  // VEX_PLUGINS_USERSTORE_RECORD_INDEX_H
