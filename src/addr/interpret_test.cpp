// interpret_test.cpp - splitting address texts into user and domain.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/addr.h"
#include "vex/codes.h"

namespace {

// One expected split: the address text, the user and domain strings InterpretAddress should leave
// behind, and the return code it should give, written as the bare number the cases use.
struct Case {
  std::string address;
  std::string user;
  std::string domain;
  int code;
};

// Both part buffers are filled with 'x' and left unterminated, so a case passes only if
// InterpretAddress writes its own terminator into every part it is handed. SCOPED_TRACE tags each
// failure with the address that caused it.
void ExpectSplits(const Case &c) {
  SCOPED_TRACE(c.address);
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  memset(user, 'x', sizeof user);
  memset(domain, 'x', sizeof domain);
  // Passing both buffers makes take_domain run first and cut the text at the "@", so take_user
  // only sees the local part.
  EXPECT_EQ(InterpretAddress(c.address.c_str(), user, domain), c.code);
  EXPECT_EQ(std::string(user), c.user);
  EXPECT_EQ(std::string(domain), c.domain);
}

TEST(InterpretAddress, SplitsTheAddressesMailCarries) {
  const Case cases[] = {
      {"John Doe <john@example.org>", "john", "example.org", 0},
      {"<@relay.example,@other.example:user@example.org>", "user", "example.org", 0},
      {"user@example.org (Main office)", "user", "example.org", 0},
      {"<user@example.org> ORCPT=rfc822;x@y", "user", "example.org", 0},
      {"<user@example.org> ENVID=abc", "user", "example.org", 0},
      {"<user@example.org> transid=abc", "user", "example.org", 0},
      {"<>", "null", "", 27},
      {"postmaster", "postmaster", "", 0},
      {"SALES\\jsmith", "jsmith", "SALES", 0},
      {"\"John Smith\"@example.org", "\"John Smith\"", "example.org", 0},
      {"\"jsmith\"@example.org", "jsmith", "example.org", 0},
      {"user@example.org...", "user", "example.org", 0},
      {"user@exa mple.org", "user", "exa", 0},
      {"a@example.org, b@example.net", "a", "example.org", 0},
      {"<a, b@example.net>", "b", "example.net", 27},
      {"   ", "null", "", 27},
      {"user%host@relay", "user%host", "relay", 0},
      {"host!user", "host!user", "", 0},
      {"Doe, John <j@example.org>", "j", "example.org", 0},
      {"\"Doe, John\" <j@example.org>", "j", "example.org", 0},
      {"'john@example.org'", "john", "example.org", 0},
      {"user@[192.168.1.10]", "user", "[192.168.1.10]", 0},
      {"user@@example.org", "user", "example.org", 0},
      {"user@ example.org", "user", "example.org", 0},
      {"user@a@b", "user", "a", 0},
      {"USER@EXAMPLE.ORG", "USER", "EXAMPLE.ORG", 0},
      {"user@.", "user", ".", 0},  // the first character of the domain stays
      {"List <list@example.org> (by way of Fred <f@example.org>)", "list", "example.org", 0},
      {"user@exa(more)mple.org", "user", "example.org", 0},
      {"user@example.org (nested (twice) comment)", "user", "example.org", 0},
      {"user@example.org (unclosed comment", "user", "example.org", 0},
      {"user@example.org (escaped \\) paren)", "user", "example.org", 0},
      {"\"unclosed user@example.org", "\"unclosed user\"", "example.org", 0},
      {"\"a b@example.org", "\"a b\"", "example.org", 0},
      {"<unclosed@example.org", "unclosed", "example.org", 0},
      {"unopened@example.org>", "unopened", "example.org", 0},
      {"\"quoted <x@y>\" <real@example.org>", "real", "example.org", 0},
      {"x<y@z>", "y", "z", 0},
      {"<<y@z>>", "y", "z", 0},
      {"user@example.org\r\n", "user", "example.org", 0},
      {"j\xC3\xB6rg@example.org", "j", "example.org", 0},  // cut at the first 8-bit byte
      {"\xC3\xB6@example.org", "null", "example.org", 0},   // nothing left of the user
      {"user@exa,mple.org", "user", "exa", 0},
      {"<user>", "user", "", 0},
  };
  // Each case runs separately under its own trace, so one failure does not hide the rest.
  for (const Case &c : cases) ExpectSplits(c);
}

// For "ENVID=x", cut_parameters cuts at the keyword and leaves nothing. For "list.members:", only
// the text after the colon is kept, and that text is empty. Both return the empty code with both
// outputs cleared.
TEST(InterpretAddress, ReportsNothingToSplit) {
  const Case cases[] = {
      {"", "", "", 51},
      {"ENVID=x", "", "", 51},
      {"list.members:", "", "", 51},
      {"<ORCPT=rfc822;x@y>", "", "", 51},
  };
  for (const Case &c : cases) ExpectSplits(c);
  // The buffers start as "old" to show that a null address still clears both parts before
  // returning.
  char user[kAddressPartSize] = "old";
  char domain[kAddressPartSize] = "old";
  EXPECT_EQ(InterpretAddress(nullptr, user, domain), 51);
  EXPECT_STREQ(user, "");
  EXPECT_STREQ(domain, "");
  // Asking for neither part is rejected before the address is read at all.
  EXPECT_EQ(InterpretAddress("a@b", nullptr, nullptr), kInvalidArgument);
}

// When only the user is asked for, the "@" is still cut so take_user reads the local part. When
// only the domain is asked for, the user side is never touched.
TEST(InterpretAddress, FillsEitherPartAlone) {
  struct OneCase {
    std::string address;
    std::string user;
    std::string domain;
  };
  const OneCase cases[] = {
      {"John Doe <john@example.org>", "john", "example.org"},
      {"\"John Smith\"@example.org", "\"John Smith\"", "example.org"},
      {"postmaster", "postmaster", ""},
  };
  for (const OneCase &c : cases) {
    SCOPED_TRACE(c.address);
    // One buffer serves both calls; each call clears it first, so nothing from the user call leaks
    // into the domain result.
    char part[kAddressPartSize];
    EXPECT_EQ(InterpretAddress(c.address.c_str(), part, nullptr), 0);
    EXPECT_EQ(std::string(part), c.user);
    EXPECT_EQ(InterpretAddress(c.address.c_str(), nullptr, part), 0);
    EXPECT_EQ(std::string(part), c.domain);
  }
}

// These inputs outgrow the kAddrWork work copy or the kAddressPartSize parts. Each part is
// expected to hold at most 255 characters plus its terminator. For example, 300 'u' before the "@"
// still yields a 255-character user.
TEST(InterpretAddress, BoundsLongAddressesToThePartBuffers) {
  struct LongCase {
    std::string address;
    size_t user_len;
    size_t domain_len;
  };
  const std::string huge(20000, 'a');
  const LongCase cases[] = {
      {std::string(300, 'u') + "@" + std::string(300, 'd'), 255, 255},
      {huge + "@example.org", 255, 0},       // the "@" lies past the work copy
      {"u@" + huge, 1, 255},
      {std::string(10239, 'a'), 255, 0},
      {std::string(10240, 'a'), 255, 0},
      {"\"" + huge, 255, 0},                  // unclosed quote, no room to close it
      {"u@d (" + huge, 1, 1},                 // an unclosed comment swallows the rest
      {"<" + huge, 255, 0},
      {std::string(5000, '<') + "u@d" + std::string(5000, '>'), 1, 1},
  };
  for (const LongCase &c : cases) {
    SCOPED_TRACE(c.address.size());
    // The extra byte holds a '#' sentinel that must survive the call, which proves nothing was
    // written past the part size.
    char user[kAddressPartSize + 1];
    char domain[kAddressPartSize + 1];
    user[kAddressPartSize] = '#';
    domain[kAddressPartSize] = '#';
    InterpretAddress(c.address.c_str(), user, domain);
    EXPECT_EQ(strlen(user), c.user_len);
    EXPECT_EQ(strlen(domain), c.domain_len);
    EXPECT_EQ(user[kAddressPartSize], '#');
    EXPECT_EQ(domain[kAddressPartSize], '#');
  }
}

}  // namespace
