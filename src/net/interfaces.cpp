// interfaces.cpp - the machine's IPv4 interfaces: primary address, local networks, hosted addresses.
//
// The interface list comes from the socket request SIOCGIFCONF.  Its records
// are the system's struct ifreq (32 bytes on 32-bit Linux, 40 on 64-bit), so
// the walk steps by sizeof(ifreq) rather than by a fixed width.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "net/net_internal.h"
#include "vex/codes.h"
#include "vex/net.h"
#include "vex/text.h"

namespace vex::net {
namespace {

// Interface-list buffer used when the system will not say how large the list is.
constexpr int kDefaultListBytes = 32768;

// Dotted decimal text of an address, with room for ".*".
constexpr size_t kDottedSize = 20;

// The loopback address the primary address falls back to, host order.
constexpr uint32_t kLoopback = 0x7f000001u;

// is_internet - does the record carry an IPv4 address
bool is_internet(const ifreq &r) { return r.ifr_addr.sa_family == AF_INET; }

// address_of - the record's IPv4 address, network order
uint32_t address_of(const ifreq &r) {
  sockaddr_in in;
  std::memcpy(&in, &r.ifr_addr, sizeof in);
  return in.sin_addr.s_addr;
}

// dotted - the record's address as dotted decimal text
void dotted(const ifreq &r, char (&out)[kDottedSize]) {
  in_addr in{};
  in.s_addr = address_of(r);
  if (inet_ntop(AF_INET, &in, out, sizeof out) == nullptr) {
    out[0] = '\0';
  }
}

// starts_with - does the text begin with prefix
bool starts_with(const char *text, std::string_view prefix) {
  return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// network_pattern - "a.b.c.*" for the record's address
void network_pattern(const ifreq &r, char (&out)[kDottedSize]) {
  dotted(r, out);
  char *last_dot = std::strrchr(out, '.');
  if (last_dot != nullptr) {
    std::memcpy(last_dot, ".*", 3);
  }
}

// local_network - the record's network pattern when it counts as a local network
bool local_network(const ifreq &r, char (&out)[kDottedSize]) {
  if (!is_internet(r)) {
    return false;
  }
  dotted(r, out);
  if (starts_with(out, "127.") || starts_with(out, "255.")) {
    return false;
  }
  network_pattern(r, out);
  return true;
}

// InterfaceList - the system's interface records, read through one socket
class InterfaceList {
 public:
  // status: kOk, kOutOfMemory or kNoInterfaceList; has_socket false when no socket could be had
  InterfaceList() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
      return;
    }
    has_socket_ = true;
    ifconf conf{};
    int bytes = ioctl(fd, SIOCGIFCONF, &conf) == 0 && conf.ifc_len > 0 ? conf.ifc_len : kDefaultListBytes;
    buffer_ = static_cast<char *>(std::calloc(1, static_cast<size_t>(bytes)));
    if (buffer_ == nullptr) {
      status_ = kOutOfMemory;
    } else {
      conf.ifc_len = bytes;
      conf.ifc_buf = buffer_;
      if (ioctl(fd, SIOCGIFCONF, &conf) != 0) {
        status_ = kNoInterfaceList;
      } else {
        count_ = static_cast<size_t>(conf.ifc_len) / sizeof(ifreq);
      }
    }
    close(fd);
  }
  ~InterfaceList() { std::free(buffer_); }
  InterfaceList(const InterfaceList &) = delete;
  InterfaceList &operator=(const InterfaceList &) = delete;

  bool has_socket() const { return has_socket_; }
  int status() const { return status_; }
  std::span<const ifreq> records() const {
    return {reinterpret_cast<const ifreq *>(buffer_), count_};
  }

 private:
  bool has_socket_ = false;
  int status_ = kOk;
  char *buffer_ = nullptr;
  size_t count_ = 0;
};

// append - adds text to a growable list
int append(char **list, int *capacity, int *length, const char *text) {
  return AddStringGrow(list, capacity, length, text);
}

}  // namespace

// PrimaryIPFrom - the first non-loopback, non-alias address, or loopback
uint32_t PrimaryIPFrom(std::span<const ifreq> records) {
  for (const ifreq &r : records) {
    char text[kDottedSize];
    dotted(r, text);
    if (!is_internet(r) || starts_with(text, "127.") || memchr(r.ifr_name, ':', sizeof r.ifr_name) != nullptr) {
      continue;
    }
    uint32_t host = ntohl(address_of(r));
    if (host == 0 || (host >> 8) == (kLoopback >> 8) || (host >> 24) == 255) {
      break;
    }
    return address_of(r);
  }
  return htonl(kLoopback);
}

// LocalIPsFrom - each local network once, at its last occurrence in the list
int LocalIPsFrom(std::span<const ifreq> records, char **list) {
  char *text = nullptr;
  int capacity = 0;
  int length = 0;
  int rc = kOk;
  for (size_t i = 0; i < records.size() && rc == kOk; ++i) {
    char pattern[kDottedSize];
    if (!local_network(records[i], pattern)) {
      continue;
    }
    bool later = false;
    for (size_t j = i + 1; j < records.size() && !later; ++j) {
      char other[kDottedSize];
      later = local_network(records[j], other) && std::strcmp(pattern, other) == 0;
    }
    if (later) {
      continue;
    }
    if (length > 0) {
      rc = append(&text, &capacity, &length, " ");
    }
    if (rc == kOk) {
      rc = append(&text, &capacity, &length, pattern);
    }
  }
  if (rc != kOk) {
    std::free(text);
    text = nullptr;
  }
  *list = text;
  return rc;
}

// HostedIPsFrom - every non-loopback address, duplicates kept
void HostedIPsFrom(std::span<const ifreq> records, char **list) {
  char *text = nullptr;
  int capacity = 0;
  int length = 0;
  for (const ifreq &r : records) {
    char address[kDottedSize];
    dotted(r, address);
    if (!is_internet(r) || starts_with(address, "127.")) {
      continue;
    }
    if (append(&text, &capacity, &length, address) != kOk || append(&text, &capacity, &length, " ") != kOk) {
      break;
    }
  }
  if (text != nullptr && length > 0 && text[length - 1] == ' ') {
    text[length - 1] = '\0';
  }
  *list = text;
}

}  // namespace vex::net

// GetPrimaryIP - the machine's first usable IPv4 address
uint32_t GetPrimaryIP(void) {
  vex::net::InterfaceList interfaces;
  if (interfaces.status() != kOk) {
    return htonl(vex::net::kLoopback);
  }
  return vex::net::PrimaryIPFrom(interfaces.records());
}

// GetLocalIPs - the machine's local networks as "a.b.c.*" entries
int GetLocalIPs(char **List) {
  if (List == nullptr) {
    return kInvalidArgument;
  }
  *List = nullptr;
  vex::net::InterfaceList interfaces;
  if (!interfaces.has_socket()) {
    return kOk;
  }
  if (interfaces.status() != kOk) {
    return interfaces.status();
  }
  return vex::net::LocalIPsFrom(interfaces.records(), List);
}

// GetHostedIPs - the machine's non-loopback addresses
void GetHostedIPs(char **List) {
  if (List == nullptr) {
    return;
  }
  *List = nullptr;
  vex::net::InterfaceList interfaces;
  if (interfaces.status() == kOk) {
    vex::net::HostedIPsFrom(interfaces.records(), List);
  }
}
