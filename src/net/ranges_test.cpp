// ranges_test.cpp - address-list entries: networks, ranges, patterns and limits.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "vex/net.h"

namespace {

// address - a dotted text as the network-order value the functions take
uint32_t address(const char *text) {
  // inet_pton gives network order, which is what the functions under test take; a bad text fails
  // the test here.
  in_addr in{};
  EXPECT_EQ(inet_pton(AF_INET, text, &in), 1) << text;
  return in.s_addr;
}

TEST(IsAddressInRange, MatchesNetworksRangesAndPatterns) {
  struct Case {
    const char *address;
    std::string spec;
    int want;
  };
  const Case cases[] = {
      // Networks.
      {"10.255.1.1", "10.0.0.0/8", 1},
      {"11.0.0.1", "10.0.0.0/8", 0},
      {"192.168.1.77", "192.168.1.0/24", 1},
      {"192.168.2.1", "192.168.1.0/24", 0},
      {"192.168.1.5", "192.168.1.5/32", 1},
      {"192.168.1.6", "192.168.1.5/32", 0},
      {"1.2.3.4", "0.0.0.0/0", 1},
      {"1.2.3.4", "200.0.0.0/0", 1},
      {"10.1.2.3", "10/8", 1},
      {"172.31.255.255", "172.16.0.0/12", 1},
      {"172.32.0.0", "172.16.0.0/12", 0},
      // Ranges: the high end replaces the low end's last octet.
      {"192.168.1.20", "192.168.1.10-20", 1},
      {"192.168.1.10", "192.168.1.10-20", 1},
      {"192.168.1.21", "192.168.1.10-20", 0},
      {"192.168.1.9", "192.168.1.10-20", 0},
      {"10.5.200.1", "10.1-5", 1},
      {"10.1.0.0", "10.1-5", 1},
      {"10.0.255.255", "10.1-5", 0},
      {"10.6.0.0", "10.1-5", 0},
      {"10.0.0.10", "10.0.0.1-10.0.0.5", 1},
      {"10.0.0.11", "10.0.0.1-10.0.0.5", 0},
      {"10.0.0.5", "10.0.0.9-3", 0},
      // Negation and limits do not change the range.
      {"10.1.1.1", "!10.0.0.0/8:5", 1},
      {"11.1.1.1", "!10.0.0.0/8:5", 0},
      {"192.168.1.15", "192.168.1.10-20:100", 1},
      // Patterns against the dotted text.
      {"192.168.4.2", "192.168.*", 1},
      {"192.169.4.2", "192.168.*", 0},
      {"10.0.0.1", "10.0.0.1", 1},
      {"10.0.0.12", "10.0.0.1", 0},
      {"10.0.0.1", "10.0.0.?", 1},
      {"10.0.0.1", "*", 1},
      {"10.0.0.1", "!*:3", 1},
      // Entries that do not read as what they claim match nothing.
      {"1.2.3.4", "10.0.0.0/", 0},
      {"1.2.3.4", "10.0.0.0/x", 0},
      {"1.2.3.4", "10.0.0.0/33", 0},
      {"1.2.3.4", "10.0.0.0/99999999999999999999", 0},
      {"1.2.3.4", "/8", 0},
      {"1.2.3.4", "garbage/0", 0},
      {"1.2.3.4", "1.2.3.4.5/0", 0},
      {"1.2.3.4", "1-", 0},
      {"1.2.3.4", "-", 0},
      {"1.2.3.4", "-9", 0},
      {"1.2.3.4", "1.2.3.x-9", 0},
      {"1.2.3.4", "1.2.3.1-999", 0},
      {"1.2.3.4", "1.2.3.999-4", 0},
      {"1.2.3.4", "", 0},
      {"1.2.3.4", "!", 0},
      {"1.2.3.4", ":5", 0},
      {"1.2.3.4", std::string(5000, '1'), 0},
      {"1.2.3.4", std::string(5000, '.') + "/8", 0},
      {"1.2.3.4", std::string(5000, '-'), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.address) + " in " + c.spec.substr(0, 40));
    EXPECT_EQ(IsAddressInRange(address(c.address), c.spec.c_str()), c.want);
  }
  // A null entry matches nothing.
  EXPECT_EQ(IsAddressInRange(address("1.2.3.4"), nullptr), 0);
}

TEST(CheckIPListLimit, TheLastMatchingEntryDecides) {
  struct Case {
    const char *address;
    std::string list;
    int want;  // with a default of -7
  };
  const std::string two = "10.0.0.0/8:5 10.1.0.0/16:9";
  // Limits are read as a decimal prefix. ":" alone gives the default, ":abc" gives 0, ":42abc"
  // gives 42, and anything past int is held at 2147483647. A later match without a limit resets to
  // the default, as the tab case shows. Only the first kIPListSize - 1 characters are scanned, so
  // an entry after 20000 spaces is never seen.
  const Case cases[] = {
      {"10.1.2.3", two, 9},
      {"10.2.0.1", two, 5},
      {"11.0.0.1", two, -7},
      {"10.1.2.3", "10.1.0.0/16:9 10.0.0.0/8:5", 5},
      {"10.1.2.3", "10.1.0.0/16:9\t10.0.0.0/8", -7},
      {"10.1.2.3", "  \t10.0.0.0/8:12\t\t ", 12},
      {"10.1.2.3", "!10.0.0.0/8:3", 3},
      {"10.1.2.3", "10.*:0", 0},
      {"10.1.2.3", "10.*:", -7},
      {"10.1.2.3", "10.*:abc", 0},
      {"10.1.2.3", "10.*:42abc", 42},
      {"10.1.2.3", "10.*:-4", -4},
      {"10.1.2.3", "10.*:99999999999999999999", 2147483647},
      {"10.1.2.3", "", -7},
      {"10.1.2.3", "   ", -7},
      {"10.1.2.3", "garbage :: -- // !!", -7},
      {"10.1.2.3", std::string(20000, ' ') + "10.*:4", -7},  // past the examined length
      {"10.1.2.3", std::string(300, 'x') + " 10.*:4", 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.address) + " in " + c.list.substr(0, 60));
    EXPECT_EQ(CheckIPListLimit(address(c.address), -7, c.list.c_str()), c.want);
  }
  // A null list yields the default.
  EXPECT_EQ(CheckIPListLimit(address("1.2.3.4"), 3, nullptr), 3);
}

TEST(IsAddressWildcard, PlainAddressesAreNot) {
  struct Case {
    const char *spec;
    int want;
  };
  const Case cases[] = {
      {"10.0.0.1", 0}, {"", 0},           {"example.org", 0}, {"!10.0.0.1", 1}, {"10.0.0.0/8", 1},
      {"10.1-5", 1},   {"10.0.0.0/-", 1}, {"10.*", 1},        {"10.0.0.?", 1},  {"10.0.0.[12]", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(IsAddressWildcard(c.spec), c.want);
  }
  // A null entry is not a wildcard.
  EXPECT_EQ(IsAddressWildcard(nullptr), 0);
}

}  // namespace
