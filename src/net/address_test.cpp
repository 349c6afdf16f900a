// address_test.cpp - dotted IPv4 address texts and blank texts.

#include <gtest/gtest.h>

#include <string>

#include "vex/net.h"

namespace {

// The text need only begin with an address. A bracket may stand on either side or on just one,
// leading zeros are fine, and the fourth part must be followed by the end or by whitespace.
TEST(IsIPAddress, RecognisesADottedAddressAtTheStart) {
  struct Case {
    std::string text;
    int want;
  };
  // 1.2.3..4 fails because only the first three parts skip runs of dots. A run of twenty nines is
  // turned down by the 255 limit.
  const Case cases[] = {
      {"192.168.1.10", 1},
      {"0.0.0.0", 1},
      {"255.255.255.255", 1},
      {"[192.168.1.10]", 1},
      {"[192.168.1.10", 1},
      {"192.168.1.10]", 1},
      {"192.168.1.10 more", 1},
      {"192.168.1.10\tmore", 1},
      {"192.168.1.10\r\n", 1},
      {"010.001.000.1", 1},
      {"1..2.3.4", 1},  // runs of dots between the first parts count as one
      {"192.168.1.10x", 0},
      {"192.168.1.10]x", 0},
      {"192.168.1.10]]", 0},
      {"192.168.1", 0},
      {"192.168.1.", 0},
      {"1.2.3", 0},
      {"1.2.3.4.5", 0},
      {"1.2.3..4", 0},
      {"256.1.1.1", 0},
      {"1.256.1.1", 0},
      {"1.1.1.256", 0},
      {"1.1.1.99999999999999999999", 0},
      {"99999999999999999999.1.1.1", 0},
      {"1a.2.3.4", 0},
      {"1.2.3.-4", 0},
      {".1.2.3.4", 0},
      {" 1.2.3.4", 0},
      {"[[1.2.3.4]", 0},
      {"[", 0},
      {"", 0},
      {"example.org", 0},
      {"...", 0},
      {"no digits at all", 0},
      {"1.2.3.4" + std::string(300, ' '), 1},
      // Only the first 255 characters are looked at.
      {"1.2.3." + std::string(248, '0') + "4x", 1},
      {"1.2.3.4" + std::string(300, 'x'), 0},
      {std::string(251, '0') + "1.1.1.1", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsIPAddress(c.text.c_str()), c.want);
  }
  EXPECT_EQ(IsIPAddress(nullptr), 0);
}

TEST(IsBlank, NoLetterAndNoDigit) {
  struct Case {
    const char *text;
    int want;
  };
  // Only ASCII letters and digits count as content, so the two high bytes give 1.
  const Case cases[] = {
      {"", 1}, {"  -- ", 1}, {"\t\r\n", 1}, {"!@#$%^&*()", 1}, {"\xc3\xa9", 1},
      {" a ", 0}, {"Z", 0}, {"--0--", 0}, {"9", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsBlank(c.text), c.want);
  }
  EXPECT_EQ(IsBlank(nullptr), 1);
}

TEST(SocketFacts, AreFixed) {
  EXPECT_EQ(IsTCPIPInstalled(), 1);
  EXPECT_EQ(GetDefaultBacklog(), 128);
}

}  // namespace
