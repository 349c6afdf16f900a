// convert_test.cpp - joining user and domain.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/addr.h"

namespace {

TEST(ConvertToAddress, JoinsAndQuotes) {
  struct Case {
    const char *user;
    const char *domain;
    int size;
    std::string want;
  };
  // Size counts the terminator, so 8 leaves "jsmith@" (7 bytes) and 6 leaves "\"John"; a user with
  // a blank is quoted unless it already starts with a quote.
  const Case cases[] = {
      {"John Smith", "example.org", 256, "\"John Smith\"@example.org"},
      {"John Smith", "", 256, "\"John Smith\""},
      {"John Smith", nullptr, 256, "\"John Smith\""},
      {"\"John Smith\"", "example.org", 256, "\"John Smith\"@example.org"},
      {"jsmith", "example.org", 256, "jsmith@example.org"},
      {"jsmith", "", 256, "jsmith"},
      {"", "example.org", 256, "@example.org"},
      {nullptr, "example.org", 256, "@example.org"},
      {"jsmith", "example.org", 8, "jsmith@"},
      {"John Smith", "example.org", 6, "\"John"},
      {"jsmith", "example.org", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    char out[300];
    // The '#' fill lets the byte at out[c.size] show that nothing was written past the OutSize
    // bytes given.
    memset(out, '#', sizeof out);
    EXPECT_EQ(ConvertToAddress(c.user, c.domain, out, c.size), 0);
    EXPECT_EQ(std::string(out), c.want);
    EXPECT_EQ(out[c.size], '#');
  }
  // A null output buffer still returns 0 and writes nothing.
  EXPECT_EQ(ConvertToAddress("a", "b", nullptr, 10), 0);
}

}  // namespace
