// state.h - the plug-in's one store and its lock.
#ifndef VEX_PLUGINS_USERSTORE_STATE_H
#define VEX_PLUGINS_USERSTORE_STATE_H

#include <mutex>
#include <string>

#include "userstore/store.h"

namespace vex::plugin {

// Holds the plug-in's lock for one operation and gives the store, read from
// its back end on first use.  Change events gathered meanwhile go to the
// registered receivers after the lock is released.
class StoreAccess {
 public:
  StoreAccess();
  ~StoreAccess();
  StoreAccess(const StoreAccess &) = delete;
  StoreAccess &operator=(const StoreAccess &) = delete;

  // The store, or null when it cannot be read (code() says why).
  Store *store() const { return store_; }
  int code() const { return code_; }

 private:
  std::unique_lock<std::mutex> lock_;
  Store *store_ = nullptr;
  int code_ = 0;
};

// Drops the store from memory and reads it again (MUMReload).
int ReloadStore();

// The file area of a record, ending in "/": empty when the record is unknown
// or there is no base directory.
std::string AreaOf(const Store &store, const Record &record);

// Delivers one event to every enabled receiver (no lock held).
void Notify(uint32_t kind, MUMId id);

}  // namespace vex::plugin

#endif  // VEX_PLUGINS_USERSTORE_STATE_H
