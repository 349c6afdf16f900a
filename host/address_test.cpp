// address_test.cpp - addresses and names the host accepts in paths.
#include "address.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(Address, Validity) {
  struct Case {
    const char *text;
    bool valid;
  } cases[] = {
      {"sales@example.com", true},
      {"first.last+tag@mail.example.co.uk", true},
      {"o'brien@example.com", true},
      {"x@localhost", true},
      {"a@b-c.example", true},
      {"", false},
      {"sales", false},
      {"@example.com", false},
      {"sales@", false},
      {".sales@example.com", false},
      {"sales.@example.com", false},
      {"sa..les@example.com", false},
      {"sa/les@example.com", false},
      {"sa\\les@example.com", false},
      {"sa les@example.com", false},
      {"sales@-example.com", false},
      {"sales@example-.com", false},
      {"sales@example..com", false},
      {"sales@example.com.", false},
      {"sales@exa_mple.com", false},
      {"sales@exa/mple.com", false},
      {"<sales@example.com>", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidAddress(c.text), c.valid);
  }
  // The limits from both sides: a local part of 65 characters fails and one of 64 passes, and a
  // domain label of 64 characters exceeds the 63-character label limit.
  EXPECT_FALSE(IsValidAddress(std::string(65, 'a') + "@example.com"));
  EXPECT_TRUE(IsValidAddress(std::string(64, 'a') + "@example.com"));
  EXPECT_FALSE(IsValidDomain(std::string(64, 'a') + ".com"));
}

// BareAddress takes the text after the last "<", so a quoted "<b>" inside the display name is
// passed over. "<>" yields an empty string, and an unclosed "<" leaves the whole text, only
// trimmed.
TEST(Address, BareAddress) {
  struct Case {
    const char *text;
    const char *bare;
  } cases[] = {
      {"sales@example.com", "sales@example.com"},
      {"  sales@example.com \t", "sales@example.com"},
      {"Sales Team <sales@example.com>", "sales@example.com"},
      {"\"a <b>\" <sales@example.com>", "sales@example.com"},
      {"<>", ""},
      {"broken <sales@example.com", "broken <sales@example.com"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BareAddress(c.text), c.bare);
  }
}

// ".hidden" and "a.b.c" pass because only an exact "." or any ".." is refused. Bytes below 0x20
// and 0x7f are refused as control characters.
TEST(Address, SafeFileNames) {
  struct Case {
    const char *name;
    bool safe;
  } cases[] = {
      {"member.txt", true}, {".hidden", true},  {"a.b.c", true},     {"", false},
      {".", false},         {"..", false},      {"a..b", false},     {"a/b", false},
      {"/", false},         {"a\\b", false},    {"a\nb", false},     {"a\x1f", false},
      {"a\x7f", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeFileName(c.name), c.safe);
  }
}

}  // namespace
}  // namespace vex::host
