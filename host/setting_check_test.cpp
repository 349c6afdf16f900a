// setting_check_test.cpp - setting set takes the keys something reads, with values of their kind.
#include "setting_check.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

// Each case runs one key and value through CheckSetting. The cases cover names in any case, a
// misspelt name, a blank command, zero, words and signs where a number is due, and keys with two
// backslashes in a row. They also cover list keys, the list Type and account HomeAccount keys
// (rejected as unknown), a key that begins with a backslash, a key with three backslashes, and a
// newline inside a value.
TEST(SettingCheck, KnownKeysAndTheirValues) {
  struct Case {
    const char *key;
    const char *value;
    // ok is true when CheckSetting should answer with an empty string.
    bool ok;
  } cases[] = {
      {"SubmitCommand", "/usr/sbin/sendmail -i -f {sender} -- {recipient}", true},
      {"submitcommand", "/bin/true", true},
      {"SubmitComand", "/bin/true", false},
      {"SubmitCommand", "  ", false},
      {"SubmitTimeout", "30", true},
      {"SubmitTimeout", "0", false},
      {"SubmitTries", "ten", false},
      {"TempMaxAge", "-5", false},
      {"ModulePath", "/usr/lib/vex/vexmgr.so", true},
      {"example.com\\\\DomainType", "8", true},
      {"example.com\\\\DomainType", "banana", false},
      {"example.com\\\\IPAddress", "192.0.2.1", true},
      {"example.com\\\\IPAddress", "999.1.1.1", false},
      {"example.com\\\\NullAccount", "null", true},
      {"example.com\\\\NullAccount", "null@example.com", false},
      {"example.com\\\\MaxRequestSize", "1048576", true},
      {"example.com\\\\EchoLines", "1e3", false},
      {"example.com\\\\ListCreation", "home", true},
      {"example.com\\\\Colour", "blue", false},
      {"example.com\\sales\\PostAllow", "M", true},
      {"example.com\\sales\\ListOwner", "Ann <ann@example.com>", true},
      {"example.com\\sales\\ListOwner", "nobody", false},
      {"example.com\\sales\\Type", "8", false},
      {"example.com\\ann\\HomeAccount", "admin", false},
      {"\\\\DomainType", "1", false},
      {"a\\b\\c\\d", "1", false},
      {"SubmitCommand", "relay\n-x", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    // A non-empty answer is the reason; it is streamed after the check, so a failing case shows
    // why it was refused.
    const std::string wrong = CheckSetting(c.key, c.value);
    EXPECT_EQ(wrong.empty(), c.ok) << wrong;
  }
  // An unknown key is answered with the keys there are.
  const std::string wrong = CheckSetting("SubmitComand", "x");
  // An unknown key's reply lists host keys bare and domain keys after "<domain>" and two
  // backslashes, so both forms are looked for.
  EXPECT_NE(wrong.find("SubmitCommand"), std::string::npos) << wrong;
  EXPECT_NE(wrong.find("<domain>\\\\DomainType"), std::string::npos) << wrong;
}

}  // namespace
}  // namespace vex::host
