// nameservice.cpp - host and service look-ups, and the facts of the socket layer.
//
// Callers expect the classic one-record answers; they are built with the
// re-entrant system calls into storage of the calling thread, so two threads
// looking up names at once never overwrite each other's record.

#include <netdb.h>

#include <cerrno>
#include <cstdlib>

#include "vex/net.h"

namespace vex::net {
namespace {

// First size of a thread's look-up buffer; it doubles while the system asks for more.
constexpr size_t kLookupStart = 1024;
// A look-up answer larger than this is refused rather than chased.
constexpr size_t kLookupMax = 1u << 20;

// LookupBuffer - a thread's growable scratch for one kind of look-up record
class LookupBuffer {
 public:
  LookupBuffer() = default;
  ~LookupBuffer() { std::free(data_); }
  LookupBuffer(const LookupBuffer &) = delete;
  LookupBuffer &operator=(const LookupBuffer &) = delete;

  // grow - a larger buffer; false when it would pass kLookupMax or memory runs out
  bool grow() {
    size_t size = size_ == 0 ? kLookupStart : size_ * 2;
    if (size > kLookupMax) {
      return false;
    }
    char *data = static_cast<char *>(std::realloc(data_, size));
    if (data == nullptr) {
      return false;
    }
    data_ = data;
    size_ = size;
    return true;
  }
  char *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char *data_ = nullptr;
  size_t size_ = 0;
};

// HostSlot - one thread's answer of one host look-up function
struct HostSlot {
  hostent entry{};
  LookupBuffer buffer;
};

// ServiceSlot - one thread's answer of the service look-up
struct ServiceSlot {
  servent entry{};
  LookupBuffer buffer;
};

// with_buffer - runs call(buffer, size) until the buffer is large enough; its result
template <typename Call>
int with_buffer(LookupBuffer &buffer, Call call) {
  if (buffer.size() == 0 && !buffer.grow()) {
    return ENOMEM;
  }
  int rc = call(buffer.data(), buffer.size());
  while (rc == ERANGE && buffer.grow()) {
    rc = call(buffer.data(), buffer.size());
  }
  return rc;
}

// host_lookup - a host look-up into the thread's slot; *error gets the resolver's error on failure
template <typename Call>
hostent *host_lookup(HostSlot &slot, int *error, Call call) {
  int herr = 0;
  hostent *result = nullptr;
  with_buffer(slot.buffer, [&](char *data, size_t size) { return call(&slot.entry, data, size, &result, &herr); });
  if (result == nullptr && error != nullptr) {
    *error = herr != 0 ? herr : NO_RECOVERY;
  }
  return result;
}

}  // namespace
}  // namespace vex::net

// Gethostbyname - the host record of a name
struct hostent *Gethostbyname(const char *Name, void * /*Buffer*/, int *Error) {
  thread_local vex::net::HostSlot slot;
  if (Error != nullptr) {
    *Error = 0;
  }
  if (Name == nullptr) {
    if (Error != nullptr) {
      *Error = HOST_NOT_FOUND;
    }
    return nullptr;
  }
  return vex::net::host_lookup(slot, Error, [&](hostent *e, char *b, size_t n, hostent **r, int *h) {
    return gethostbyname_r(Name, e, b, n, r, h);
  });
}

// Gethostbyaddr - the host record of an address
struct hostent *Gethostbyaddr(const void *Address, int Length, int Type, void * /*Buffer*/, int *Error) {
  thread_local vex::net::HostSlot slot;
  if (Error != nullptr) {
    *Error = 0;
  }
  if (Address == nullptr || Length < 0) {
    if (Error != nullptr) {
      *Error = HOST_NOT_FOUND;
    }
    return nullptr;
  }
  return vex::net::host_lookup(slot, Error, [&](hostent *e, char *b, size_t n, hostent **r, int *h) {
    return gethostbyaddr_r(Address, static_cast<socklen_t>(Length), Type, e, b, n, r, h);
  });
}

// Getservbyname - the service record of a name and protocol
struct servent *Getservbyname(const char *Name, const char *Protocol, void * /*Buffer*/, int *Error) {
  thread_local vex::net::ServiceSlot slot;
  if (Error != nullptr) {
    *Error = 0;
  }
  if (Name == nullptr) {
    return nullptr;
  }
  servent *result = nullptr;
  int rc = vex::net::with_buffer(slot.buffer, [&](char *data, size_t size) {
    return getservbyname_r(Name, Protocol, &slot.entry, data, size, &result);
  });
  return rc == 0 ? result : nullptr;
}

// IsTCPIPInstalled - the system always has TCP/IP
int IsTCPIPInstalled(void) {
  return 1;
}

// GetDefaultBacklog - the listen backlog of the suite's servers
int GetDefaultBacklog(void) {
  return kDefaultBacklog;
}
