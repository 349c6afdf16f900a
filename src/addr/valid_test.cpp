// valid_test.cpp - strict address syntax.

#include <gtest/gtest.h>

#include <string>

#include "vex/addr.h"

namespace {

TEST(IsValidEmailAddress2, ChecksBothParts) {
  struct Case {
    const char *user;
    const char *domain;
    int want;
  };
  // Both parts must be non-empty and must not start or end with a dot. The domain needs a dot, so
  // localhost fails, while a bracketed address literal passes. A quoted local part may hold a
  // space, and the UTF-8 bytes of é are rejected.
  const Case cases[] = {
      {"user", "example.org", 1},
      {"first.last+tag", "mail.example.org", 1},
      {"\"John Smith\"", "example.org", 1},
      {"user", "[192.168.1.10]", 1},
      {".user", "example.org", 0},
      {"user.", "example.org", 0},
      {"user", "localhost", 0},
      {"user", ".example.org", 0},
      {"user", "example.org.", 0},
      {"", "example.org", 0},
      {"user", "", 0},
      {nullptr, "example.org", 0},
      {"user", nullptr, 0},
      {"us/er", "example.org", 0},   // the slash is kept by the parser, not valid
      {"user", "exa/mple.org", 0},
      {"us(er", "example.org", 0},
      {"user", "exa mple.org", 0},
      {"user", "example.org\n", 0},
      {"us\xC3\xA9r", "example.org", 0},
  };
  for (const Case &c : cases) {
    // A null part is printed as "(null)" so the trace never streams a null pointer.
    SCOPED_TRACE(std::string(c.user ? c.user : "(null)") + " @ " + (c.domain ? c.domain : "(null)"));
    EXPECT_EQ(IsValidEmailAddress2(c.user, c.domain), c.want);
  }
}

TEST(IsValidEmailAddress, SplitsThenChecks) {
  struct Case {
    const char *address;
    int want;
  };
  // The address is split before checking, so a display name is dropped. "<>" and "postmaster"
  // leave an empty part and fail.
  const Case cases[] = {
      {"John Doe <john@example.org>", 1},
      {"postmaster", 0},
      {"<>", 0},
      {"user@localhost", 0},
      {"", 0},
      {nullptr, 0},
      {"user@example.org...", 1},  // the parser drops the trailing dots
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address ? c.address : "(null)");
    EXPECT_EQ(IsValidEmailAddress(c.address), c.want);
  }
}

}  // namespace
