// converter.cpp - a small per-thread cache of iconv descriptors.
//
// Opening a descriptor costs far more than a typical header-sized conversion,
// and a descriptor may not be shared between threads, so each thread keeps
// the few it used last.
#include "converter.h"

#include <bit>
#include <cstddef>

namespace vorrel::codepage {
namespace {

// Descriptors a thread keeps; mail rarely mixes more code pages than this.
constexpr size_t kCachedConverters = 8;

constexpr const char* kWideName = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct Entry {
  const CodePage* cp = nullptr;
  Direction direction = Direction::kToWide;
  iconv_t cd = nullptr;  // empty slot
};

// The thread's descriptors, closed when the thread ends.
struct Cache {
  Entry entries[kCachedConverters];
  size_t next_victim = 0;
  ~Cache() {
    for (Entry& e : entries) {
      if (e.cd) iconv_close(e.cd);
    }
  }
};

thread_local Cache t_cache;

}  // namespace

// thread_converter - the thread's descriptor for a code page and direction
iconv_t thread_converter(const CodePage& cp, Direction direction) {
  if (!cp.iconv_name) return nullptr;
  Cache& cache = t_cache;
  for (Entry& e : cache.entries) {
    if (e.cd && e.cp == &cp && e.direction == direction) {
      iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
      return e.cd;
    }
  }
  iconv_t cd = direction == Direction::kToWide ? iconv_open(kWideName, cp.iconv_name)
                                               : iconv_open(cp.iconv_name, kWideName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  Entry& slot = cache.entries[cache.next_victim];
  cache.next_victim = (cache.next_victim + 1) % kCachedConverters;
  if (slot.cd) iconv_close(slot.cd);
  slot = Entry{&cp, direction, cd};
  return cd;
}

}  // namespace vorrel::codepage
