// filter_test.cpp - RFC 4515 escaping and template expansion.
#include "ldapauth/filter.h"

#include <gtest/gtest.h>

namespace {

using vex::ldapauth::EscapeFilterValue;
using vex::ldapauth::ExpandFilter;

// Each case pairs a raw value with the exact text EscapeFilterValue must return, so one loop
// covers plain text, every special character and an injection-shaped name.
TEST(Filter, EscapesTheFourSpecialCharactersAndNul) {
  struct Case {
    std::string value;
    const char *escaped;
  };
  // The NUL case is built with an explicit length of 8, so the std::string keeps the byte after
  // "nul" and the bytes after it; the UTF-8 case shows that bytes above 0x7f pass unescaped.
  const Case cases[] = {
      {"alice", "alice"},
      {"*", "\\2a"},
      {"a*b(c)\\d", "a\\2ab\\28c\\29\\5cd"},
      {"alice)(mail=*", "alice\\29\\28mail=\\2a"},
      {std::string("nul\0byte", 8), "nul\\00byte"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // UTF-8 stays as it is
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(EscapeFilterValue(c.value), c.escaped);
  }
}

TEST(Filter, ExpandsEachPlaceInOrder) {
  std::string out;
  // The values fill the places in order: "a*" becomes "a\2a" and "ex(ample)" becomes
  // "ex\28ample\29", while the template's own parentheses stay as written.
  ASSERT_TRUE(ExpandFilter("(&(objectClass=inetOrgPerson)(mail=%s@%s))", {"a*", "ex(ample)"}, &out));
  EXPECT_EQ(out, "(&(objectClass=inetOrgPerson)(mail=a\\2a@ex\\28ample\\29))");
  // "%%" gives one literal "%", and its "%s" takes no value.
  ASSERT_TRUE(ExpandFilter("(uid=%s)(x=100%%)", {"bob"}, &out));
  EXPECT_EQ(out, "(uid=bob)(x=100%)");
}

TEST(Filter, RefusesTemplatesThatDoNotFitTheValues) {
  std::string out;
  // Each template is offered the single value "one": two places, an unknown "%d", a lone trailing
  // "%" and no place at all must each be refused.
  for (const char *pattern : {"(mail=%s@%s)", "(mail=%d)", "(mail=%s%", "(mail=x)"}) {
    SCOPED_TRACE(pattern);
    EXPECT_FALSE(ExpandFilter(pattern, {"one"}, &out));
  }
}

}  // namespace
