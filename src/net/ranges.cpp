// ranges.cpp - address-list entries: networks, ranges, wildcard patterns and limits.
//
// Access and connection lists are texts of entries "[!]range[:limit]".  An
// entry that does not read as the network or range it claims to be matches no
// address: a typing slip in such a list must never open it to every address.

#include <arpa/inet.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/chars.h"
#include "vex/net.h"
#include "vex/text.h"

namespace vex::net {
namespace {

constexpr unsigned kMaxOctet = 255;
constexpr unsigned kMaxPrefix = 32;
constexpr int kOctets = 4;

// Dotted decimal text of an address, terminator included.
constexpr size_t kDottedSize = 16;

using text::is_digit;

// read_number - a run of only digits no larger than max; false for anything else
bool read_number(std::string_view text, unsigned max, unsigned *value) {
  if (text.empty()) {
    return false;
  }
  unsigned v = 0;
  for (char c : text) {
    if (!is_digit(c)) {
      return false;
    }
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > max) {
      return false;
    }
  }
  *value = v;
  return true;
}

// read_octets - one to four dotted octets; how many were read, 0 for anything else
int read_octets(std::string_view text, unsigned (&octets)[kOctets]) {
  int count = 0;
  for (;;) {
    size_t dot = text.find('.');
    if (count == kOctets || !read_number(text.substr(0, dot), kMaxOctet, &octets[count])) {
      return 0;
    }
    ++count;
    if (dot == std::string_view::npos) {
      return count;
    }
    text.remove_prefix(dot + 1);
  }
}

// pack - four octets as a host-order address, the missing ones set to fill
uint32_t pack(const unsigned (&octets)[kOctets], int count, unsigned fill) {
  uint32_t value = 0;
  for (int i = 0; i < kOctets; ++i) {
    value = (value << 8) | (i < count ? octets[i] : fill);
  }
  return value;
}

// in_network - "a.b.c.d/n": address and network agree in the n high bits
bool in_network(uint32_t address, std::string_view network, std::string_view prefix) {
  unsigned octets[kOctets] = {};
  unsigned bits = 0;
  int count = read_octets(network, octets);
  if (count == 0 || !read_number(prefix, kMaxPrefix, &bits)) {
    return false;
  }
  uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (kMaxPrefix - bits);
  return (address & mask) == (pack(octets, count, 0) & mask);
}

// in_span - "low-high": the high end is the low text with its last octet replaced
bool in_span(uint32_t address, std::string_view low, std::string_view high) {
  unsigned octets[kOctets] = {};
  int count = read_octets(low, octets);
  unsigned last = 0;
  if (count == 0 || !read_number(high.substr(0, high.find('.')), kMaxOctet, &last)) {
    return false;
  }
  uint32_t from = pack(octets, count, 0);
  octets[count - 1] = last;
  uint32_t to = pack(octets, count, kMaxOctet);
  return from <= address && address <= to;
}

// entry_range - the range part of an entry: without its ":limit" and leading "!"
std::string_view entry_range(std::string_view entry) {
  entry = entry.substr(0, entry.find(':'));
  if (!entry.empty() && entry.front() == '!') {
    entry.remove_prefix(1);
  }
  return entry;
}

// entry_limit - the entry's limit, or fallback when it carries none
int entry_limit(std::string_view entry, int fallback) {
  size_t colon = entry.find(':');
  if (colon == std::string_view::npos || colon + 1 == entry.size()) {
    return fallback;
  }
  // A decimal number, read as far as it goes and held within int.
  std::string_view text = entry.substr(colon + 1);
  bool negative = text.front() == '-';
  if (negative || text.front() == '+') {
    text.remove_prefix(1);
  }
  long long value = 0;
  for (size_t i = 0; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace
}  // namespace vex::net

// IsAddressInRange - does the address lie in one list entry's range
int IsAddressInRange(uint32_t Address, const char *Spec) {
  using namespace vex::net;
  if (Spec == nullptr) {
    return 0;
  }
  char entry[kAddressTextSize];
  Strcpy(entry, Spec, sizeof entry);
  std::string_view range = entry_range(entry);
  uint32_t address = ntohl(Address);
  if (size_t slash = range.find('/'); slash != std::string_view::npos) {
    return in_network(address, range.substr(0, slash), range.substr(slash + 1)) ? 1 : 0;
  }
  if (size_t dash = range.find('-'); dash != std::string_view::npos) {
    return in_span(address, range.substr(0, dash), range.substr(dash + 1)) ? 1 : 0;
  }
  // The matcher needs the pattern terminated where the range part ends.
  entry[range.data() + range.size() - entry] = '\0';
  char dotted[kDottedSize];
  in_addr in{};
  in.s_addr = Address;
  if (inet_ntop(AF_INET, &in, dotted, sizeof dotted) == nullptr) {
    return 0;
  }
  return WildCardMatch(dotted, range.data()) ? 1 : 0;
}

// CheckIPListLimit - the limit of the last list entry that holds the address
int CheckIPListLimit(uint32_t Address, int Default, const char *List) {
  using namespace vex::net;
  if (List == nullptr) {
    return Default;
  }
  std::string_view list(List, strnlen(List, kIPListSize - 1));
  int result = Default;
  while (!list.empty()) {
    size_t start = list.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
      break;
    }
    list.remove_prefix(start);
    size_t end = list.find_first_of(" \t");
    std::string_view item = list.substr(0, end);
    list.remove_prefix(item.size());
    // Each entry is examined as IsAddressInRange would: its first
    // kAddressTextSize - 1 characters.
    char entry[kAddressTextSize];
    size_t n = item.size() < sizeof entry - 1 ? item.size() : sizeof entry - 1;
    std::memcpy(entry, item.data(), n);
    entry[n] = '\0';
    if (IsAddressInRange(Address, entry)) {
      result = entry_limit(std::string_view(entry, n), Default);
    }
  }
  return result;
}

// IsAddressWildcard - is the entry anything but a plain address
int IsAddressWildcard(const char *Spec) {
  if (Spec == nullptr) {
    return 0;
  }
  if (Spec[0] == '!' || std::strpbrk(Spec, "/-") != nullptr) {
    return 1;
  }
  return WildCardExists(Spec) ? 1 : 0;
}
