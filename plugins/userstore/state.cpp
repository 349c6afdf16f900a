// state.cpp - the plug-in's store, its lock, and the change receivers.
#include "userstore/state.h"

#include <list>
#include <vector>

#include "userstore/operations.h"

namespace vex::plugin {
namespace {

// One registration of MUMInitialiseCallback.
struct Receiver {
  MUMNotifyProc proc;
  void *data;
  bool enabled;
};

// The lock and state live from first use until the plug-in is unloaded; they
// start empty, so loading the plug-in runs no code.
std::mutex store_lock;
std::mutex receivers_lock;
Store *the_store;
std::list<Receiver> *receivers;

// FindReceiver - the receiver a registration names, or null
Receiver *FindReceiver(void *registration) {
  if (receivers == nullptr) return nullptr;
  for (Receiver &receiver : *receivers) {
    if (&receiver == registration) return &receiver;
  }
  return nullptr;
}

// Deliver - call each receiver in the list (copied, so a receiver may register or leave)
void Deliver(const std::vector<Receiver> &targets, uint32_t kind, MUMId id) {
  for (const Receiver &receiver : targets) receiver.proc(receiver.data, kind, id);
}

// EnabledReceivers - copy of the enabled receivers
std::vector<Receiver> EnabledReceivers() {
  std::lock_guard<std::mutex> guard(receivers_lock);
  std::vector<Receiver> out;
  if (receivers != nullptr) {
    for (const Receiver &receiver : *receivers) {
      if (receiver.enabled) out.push_back(receiver);
    }
  }
  return out;
}

// ReleaseState - free everything when the plug-in is unloaded
__attribute__((destructor)) void ReleaseState() {
  delete the_store;
  the_store = nullptr;
  delete receivers;
  receivers = nullptr;
}

}  // namespace

// StoreAccess::StoreAccess - lock, and read the store when not yet read
StoreAccess::StoreAccess() : lock_(store_lock) {
  if (the_store == nullptr) {
    std::unique_ptr<Storage> storage = MakeStorage();
    if (storage == nullptr) {
      code_ = kMUMStoreFailed;
      return;
    }
    the_store = new (std::nothrow) Store(std::move(storage));
    if (the_store == nullptr) {
      code_ = kMUMOutOfMemory;
      return;
    }
  }
  if (!the_store->opened()) {
    code_ = the_store->Open();
    if (code_ != 0) return;
  }
  store_ = the_store;
}

// StoreAccess::~StoreAccess - unlock, then tell the receivers what changed
StoreAccess::~StoreAccess() {
  std::vector<Event> events;
  if (the_store != nullptr) events.swap(the_store->events());
  lock_.unlock();
  if (events.empty()) return;
  const std::vector<Receiver> targets = EnabledReceivers();
  for (const Event &event : events) Deliver(targets, event.kind, event.id);
}

// ReloadStore - forget the records in memory and read them again
int ReloadStore() {
  int code = 0;
  {
    std::lock_guard<std::mutex> guard(store_lock);
    if (the_store != nullptr) code = the_store->Open();
  }
  if (code == 0) {
    StoreAccess access;  // reads a store that was never read before
    code = access.code();
  }
  if (code == 0) Notify(kMUMEventReloaded, 0);
  return code;
}

// AreaOf - the directory of a record's files
std::string AreaOf(const Store &store, const Record &record) {
  const std::string base = StoreBase();
  if (base.empty()) return std::string();
  if (record.domain == 0) {
    if (record.name.empty()) return base + "system/";
    return base + "domains/" + Lower(record.name) + "/";
  }
  const Record *domain = store.Domain(record.domain);
  if (domain == nullptr) return std::string();
  return base + "domains/" + Lower(domain->name) + "/" + Lower(record.name) + "/";
}

// Notify - deliver one event to the enabled receivers
void Notify(uint32_t kind, MUMId id) { Deliver(EnabledReceivers(), kind, id); }

// MUMInitialiseCallback - register a receiver, disabled
int MUMInitialiseCallback(MUMNotifyProc Proc, void *Data, void **Registration) {
  if (Proc == nullptr || Registration == nullptr) return kMUMBadName;
  *Registration = nullptr;
  std::lock_guard<std::mutex> guard(receivers_lock);
  if (receivers == nullptr) receivers = new (std::nothrow) std::list<Receiver>();
  if (receivers == nullptr) return kMUMOutOfMemory;
  receivers->push_back({Proc, Data, false});
  *Registration = &receivers->back();
  return 0;
}

// MUMEnableCallback - switch a receiver on or off
int MUMEnableCallback(void *Registration, int Enable) {
  std::lock_guard<std::mutex> guard(receivers_lock);
  Receiver *receiver = FindReceiver(Registration);
  if (receiver == nullptr) return kMUMBadName;
  receiver->enabled = Enable != 0;
  return 0;
}

// MUMDeleteCallback - end a registration
int MUMDeleteCallback(void *Registration) {
  std::lock_guard<std::mutex> guard(receivers_lock);
  if (FindReceiver(Registration) == nullptr) return kMUMBadName;
  receivers->remove_if([Registration](const Receiver &receiver) { return &receiver == Registration; });
  return 0;
}

// MUMSendNotification - deliver to one receiver
int MUMSendNotification(void *Registration, uint32_t Event, MUMId Id) {
  std::vector<Receiver> target;
  {
    std::lock_guard<std::mutex> guard(receivers_lock);
    Receiver *receiver = FindReceiver(Registration);
    if (receiver == nullptr) return kMUMBadName;
    if (receiver->enabled) target.push_back(*receiver);
  }
  Deliver(target, Event, Id);
  return 0;
}

// MUMSendNotificationToAll - deliver to every enabled receiver
int MUMSendNotificationToAll(uint32_t Event, MUMId Id) {
  Notify(Event, Id);
  return 0;
}

}  // namespace vex::plugin
