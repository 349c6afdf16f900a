// interfaces_test.cpp - primary address, local networks and hosted addresses
// over interface lists built here, never the machine's own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/net_internal.h"
#include "vex/codes.h"
#include "vex/net.h"

namespace {

// One row of a fabricated interface list. A ':' in the name marks an alias.
struct Interface {
  const char *name;
  const char *address;  // null: a record of another address family
};

// records - an interface list as the system's SIOCGIFCONF returns it
std::vector<ifreq> records(std::initializer_list<Interface> interfaces) {
  std::vector<ifreq> out;
  for (const Interface &i : interfaces) {
    ifreq r{};
    // The record is zeroed and its last name byte is never written, so the name stays terminated.
    // Longer names are cut.
    std::strncpy(r.ifr_name, i.name, sizeof r.ifr_name - 1);
    if (i.address == nullptr) {
      // Only the family is set, which is enough for every walk to skip the record.
      r.ifr_addr.sa_family = AF_INET6;
    } else {
      sockaddr_in in{};
      in.sin_family = AF_INET;
      // A malformed address fails the test here, rather than leaving a zero address that would
      // make PrimaryIPFrom stop and return loopback.
      EXPECT_EQ(inet_pton(AF_INET, i.address, &in.sin_addr), 1) << i.address;
      // Stored the way the walks read it back: by memcpy out of ifr_addr into a sockaddr_in.
      std::memcpy(&r.ifr_addr, &in, sizeof in);
    }
    out.push_back(r);
  }
  return out;
}

// Turns a network-order address back into text, so expectations can be written in dotted decimal.
std::string dotted(uint32_t address) {
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &in, text, sizeof text);
}

// taken - the text of a malloc'ed list, freed; "(null)" for none
std::string taken(char *list) {
  // A null list reads as "(null)", so "no list" compares as a string; free also accepts the null
  // pointer.
  std::string text = list != nullptr ? list : "(null)";
  std::free(list);
  return text;
}

TEST(PrimaryIP, FirstUsableInterfaceDecides) {
  struct Case {
    const char *label;
    std::vector<ifreq> list;
    const char *want;
  };
  // Records named "lo" at 127.x are skipped. A zero or 255.x address that is not skipped ends the
  // search at that record, so a later usable interface is ignored and loopback returned.
  const Case cases[] = {
      {"none", records({}), "127.0.0.1"},
      {"loopback only", records({{"lo", "127.0.0.1"}}), "127.0.0.1"},
      {"after loopback", records({{"lo", "127.0.0.1"}, {"eth0", "192.168.1.5"}}), "192.168.1.5"},
      {"first wins", records({{"eth0", "10.0.0.1"}, {"eth1", "192.168.1.5"}}), "10.0.0.1"},
      {"alias skipped", records({{"eth0:1", "10.0.0.9"}, {"eth0", "10.0.0.1"}}), "10.0.0.1"},
      {"other family skipped", records({{"eth0", nullptr}, {"eth1", "10.0.0.2"}}), "10.0.0.2"},
      {"zero address", records({{"eth0", "0.0.0.0"}, {"eth1", "10.0.0.2"}}), "127.0.0.1"},
      {"broadcast-like", records({{"eth0", "255.1.2.3"}, {"eth1", "10.0.0.2"}}), "127.0.0.1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(dotted(vex::net::PrimaryIPFrom(c.list)), c.want);
  }
}

TEST(LocalIPs, EachNetworkOnceAtItsLastOccurrence) {
  struct Case {
    const char *label;
    std::vector<ifreq> list;
    const char *want;
  };
  const Case cases[] = {
      {"none", records({}), "(null)"},
      {"loopback only", records({{"lo", "127.0.0.1"}}), "(null)"},
      {"machine of three",
       records({{"eth0", "192.168.1.5"}, {"eth0:1", "192.168.1.6"}, {"eth1", "10.0.0.1"}}),
       "192.168.1.* 10.0.0.*"},
      {"repeat moves to the end",
       records({{"eth0", "192.168.1.5"}, {"eth1", "10.0.0.1"}, {"eth2", "192.168.1.9"}}),
       "10.0.0.* 192.168.1.*"},
      {"skips loopback, 255 and other families",
       records({{"lo", "127.0.0.1"}, {"x", "255.255.255.255"}, {"v6", nullptr}, {"eth0", "172.16.4.4"}}),
       "172.16.4.*"},
      {"networks differ in the third octet", records({{"a", "10.0.1.1"}, {"b", "10.0.2.1"}}), "10.0.1.* 10.0.2.*"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // If LocalIPsFrom did not overwrite this self-pointer, taken would pass a stack address to
    // free.
    char *list = reinterpret_cast<char *>(&list);  // garbage on entry must not matter
    EXPECT_EQ(vex::net::LocalIPsFrom(c.list, &list), kOk);
    EXPECT_EQ(taken(list), c.want);
  }
}

TEST(HostedIPs, EveryNonLoopbackAddressInOrder) {
  struct Case {
    const char *label;
    std::vector<ifreq> list;
    const char *want;
  };
  // Aliases and repeated addresses stay in list order, and the trailing space added after the last
  // address is removed.
  const Case cases[] = {
      {"none", records({}), "(null)"},
      {"loopback only", records({{"lo", "127.0.0.1"}, {"lo:1", "127.0.0.2"}}), "(null)"},
      {"one", records({{"eth0", "192.168.1.5"}}), "192.168.1.5"},
      {"duplicates and aliases kept",
       records({{"lo", "127.0.0.1"}, {"eth0", "10.0.0.1"}, {"eth0:1", "10.0.0.2"}, {"eth1", "10.0.0.1"}}),
       "10.0.0.1 10.0.0.2 10.0.0.1"},
      {"other family skipped", records({{"v6", nullptr}, {"eth0", "10.0.0.1"}}), "10.0.0.1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    char *list = nullptr;
    vex::net::HostedIPsFrom(c.list, &list);
    EXPECT_EQ(taken(list), c.want);
  }
}

// 250 networks make 10×8 + 90×9 + 150×10 = 2390 characters plus 249 spaces, so the list must grow
// several times.
TEST(LocalIPs, ManyInterfacesGrowTheList) {
  std::vector<ifreq> list;
  std::string want;
  for (int i = 0; i < 250; ++i) {
    std::string address = "10." + std::to_string(i) + ".7.1";
    // records takes an initializer list, so each interface is built alone and its one record
    // copied across.
    std::vector<ifreq> one = records({{"eth", address.c_str()}});
    list.push_back(one[0]);
    want += (want.empty() ? "" : " ") + ("10." + std::to_string(i) + ".7.*");
  }
  char *text = nullptr;
  EXPECT_EQ(vex::net::LocalIPsFrom(list, &text), kOk);
  EXPECT_EQ(taken(text), want);
}

// The machine's own list differs everywhere; only the shape of the answers is fixed.
TEST(MachineInterfaces, AnswersHaveTheirShape) {
  char *list = nullptr;
  EXPECT_EQ(GetLocalIPs(&list), kOk);
  if (list != nullptr) {
    // Every local network ends in ".*", so the whole list does too.
    EXPECT_EQ(std::string(list).substr(std::strlen(list) - 2), ".*");
  }
  std::free(list);
  GetHostedIPs(&list);
  if (list != nullptr) {
    EXPECT_EQ(IsIPAddress(list), 1);
  }
  std::free(list);
  // GetPrimaryIP never yields zero: a failed list or no usable address gives loopback.
  EXPECT_NE(GetPrimaryIP(), 0u);
  // A null List is rejected before any socket is opened; GetHostedIPs simply returns.
  EXPECT_EQ(GetLocalIPs(nullptr), kInvalidArgument);
  GetHostedIPs(nullptr);
}

}  // namespace
