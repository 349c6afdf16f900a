// tls.cpp - thread-local slots.
//
// Every slot has a process-wide generation number, odd while the slot is
// allocated.  A thread keeps, per slot, the value it stored together with the
// generation it stored it under.  A value whose generation no longer matches
// belongs to an earlier allocation of the index and reads as null, so a fresh
// or reused slot is null in every thread without visiting the threads.
#include "vorrel/tls.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace vorrel::tls {
namespace {

constexpr DWORD kSlotCount = VORREL_TLS_SLOT_COUNT;
// First size of a thread's slot array; most processes use a handful of slots.
constexpr size_t kInitialThreadSlots = 16;

// Constant-initialised: no constructor runs at load time.
constinit std::mutex g_alloc_lock;
constinit std::atomic<uint64_t> g_generation[kSlotCount] = {};

struct Entry {
  uint64_t generation;
  void* value;
};

// The calling thread's values; freed when the thread ends.
struct ThreadSlots {
  Entry* entries = nullptr;
  size_t size = 0;
  ~ThreadSlots() { delete[] entries; }
};

thread_local ThreadSlots t_slots;

// is_allocated - odd generations mark a slot in use
bool is_allocated(uint64_t generation) { return (generation & 1u) != 0; }

// current_generation - the slot's generation, or 0 for a bad or free index
uint64_t current_generation(DWORD index) {
  if (index >= kSlotCount) return 0;
  uint64_t g = g_generation[index].load(std::memory_order_acquire);
  return is_allocated(g) ? g : 0;
}

// grow - make room for index in the thread's array
bool grow(ThreadSlots& slots, DWORD index) {
  size_t want = std::max<size_t>({static_cast<size_t>(index) + 1, slots.size * 2, kInitialThreadSlots});
  want = std::min<size_t>(want, kSlotCount);
  Entry* fresh = new (std::nothrow) Entry[want]();
  if (!fresh) return false;
  if (slots.size) std::memcpy(fresh, slots.entries, slots.size * sizeof(Entry));
  delete[] slots.entries;
  slots.entries = fresh;
  slots.size = want;
  return true;
}

}  // namespace
}  // namespace vorrel::tls

extern "C" {

// TlsAlloc - lowest free slot index
VORREL_API DWORD TlsAlloc(void) {
  using namespace vorrel::tls;
  std::lock_guard<std::mutex> guard(g_alloc_lock);
  for (DWORD i = 0; i < kSlotCount; ++i) {
    if (!is_allocated(g_generation[i].load(std::memory_order_relaxed))) {
      g_generation[i].fetch_add(1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

// TlsGetValue - this thread's value of a slot
VORREL_API LPVOID TlsGetValue(DWORD index) {
  using namespace vorrel::tls;
  uint64_t g = current_generation(index);
  if (!g) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  ThreadSlots& slots = t_slots;
  if (index >= slots.size || slots.entries[index].generation != g) return nullptr;
  return slots.entries[index].value;
}

// TlsSetValue - store this thread's value of a slot
VORREL_API BOOL TlsSetValue(DWORD index, LPVOID value) {
  using namespace vorrel::tls;
  uint64_t g = current_generation(index);
  if (!g) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadSlots& slots = t_slots;
  if (index >= slots.size && !grow(slots, index)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  slots.entries[index] = Entry{g, value};
  return TRUE;
}

// TlsFree - release a slot in all threads
VORREL_API BOOL TlsFree(DWORD index) {
  using namespace vorrel::tls;
  std::lock_guard<std::mutex> guard(g_alloc_lock);
  if (!current_generation(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Moving to the next (even) generation orphans every thread's value at once.
  g_generation[index].fetch_add(1, std::memory_order_release);
  return TRUE;
}

}  // extern "C"
