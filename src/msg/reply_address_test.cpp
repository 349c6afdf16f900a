// reply_address_test.cpp - originator and recipient lines of a composed header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vex/domain.h"
#include "vex/msg.h"

namespace {

// A reply context with its two domains set, released at the end.
class ReplyContext {
 public:
  // In the expected bare-name lines, index 3 supplies the from-domain ("from.example") and index 4
  // the to-domain ("to.example").
  ReplyContext() {
    MGInit(0, &ctx_, nullptr, 0);
    MGSetIndexField(0, &ctx_, 3, "from.example");
    MGSetIndexField(0, &ctx_, 4, "to.example");
  }
  ~ReplyContext() { MGRelease(0, &ctx_, 0); }
  ReplyContext(const ReplyContext &) = delete;
  ReplyContext &operator=(const ReplyContext &) = delete;
  MGContext *get() { return &ctx_; }

 private:
  MGContext ctx_;
};

// Puts a one-record domain table in place for one scope.
class OneDomain {
 public:
  // The table swaps the globals Domain and MaxDomain for one zeroed record whose NameList is the
  // given text. The destructor puts the saved values back, so the call under test must run while
  // the object lives.
  explicit OneDomain(const char *names) : names_(names) {
    std::memset(&record_, 0, sizeof record_);
    record_.NameList = names_.data();
    saved_ = Domain;
    saved_max_ = MaxDomain;
    Domain = &record_;
    MaxDomain = 1;
  }
  ~OneDomain() {
    Domain = saved_;
    MaxDomain = saved_max_;
  }
  OneDomain(const OneDomain &) = delete;
  OneDomain &operator=(const OneDomain &) = delete;

 private:
  // names_ owns the text that record_.NameList points into, which keeps that pointer valid for as
  // long as the table is installed.
  std::string names_;
  DomainRecord record_;
  DomainRecord *saved_;
  int saved_max_;
};

// MGCreateAddress first keeps only the text after the first "<", up to the next ">". An unclosed
// bracket runs to the end, and a lone ">" still cuts. A null Name makes the reduced address the
// display name, while an empty Name stays empty.
TEST(MGCreateAddress, Forms) {
  struct Case {
    const char *label;
    const char *field;
    const char *name;
    const char *address;
    const char *want;
  };
  // Addresses are split at the last "@" (strrchr), so "\"a@b c\"@example.org" keeps its inner "@"
  // in the local part. A spaced local part is quoted inside the brackets. An already quoted one is
  // used as it is, and then the display name is left unquoted ("From: Jo"). "To:" matched without
  // case selects the to-domain, and any other field, "Cc:" included, selects the from-domain.
  const Case cases[] = {
      {"named originator", "From:", "List Manager", "lists@example", "From: \"List Manager\" <lists@example>"},
      {"unnamed address is its own name", "To:", nullptr, "fred@example.org",
       "To: \"fred@example.org\" <fred@example.org>"},
      {"angle brackets reduce the text", "To:", nullptr, "Fred Smith <fred@example.org> (home)",
       "To: \"fred@example.org\" <fred@example.org>"},
      {"unclosed bracket runs to the end", "To:", nullptr, "Fred <fred@example.org",
       "To: \"fred@example.org\" <fred@example.org>"},
      {"without bracket cut at a closing one", "To:", nullptr, "fred@example.org> rest",
       "To: \"fred@example.org\" <fred@example.org>"},
      {"empty name stays empty", "From:", "", "a@b.example", "From: \"\" <a@b.example>"},
      {"space in the local part gets quoted", "To:", nullptr, "john smith@example.org",
       "To: \"john smith\" <\"john smith\"@example.org>"},
      {"space in the local part, named", "From:", "Jo", "john smith@example.org",
       "From: \"Jo\" <\"john smith\"@example.org>"},
      {"quoted local part stays as it is", "To:", nullptr, "\"john smith\"@example.org",
       "To: \"john smith\" <\"john smith\"@example.org>"},
      {"quoted local part, named", "From:", "Jo", "\"john smith\"@example.org",
       "From: Jo <\"john smith\"@example.org>"},
      {"split at the last at sign", "To:", nullptr, "\"a@b c\"@example.org",
       "To: \"a@b c\" <\"a@b c\"@example.org>"},
      {"IP address", "To:", nullptr, "10.0.0.1", "To: PostMaster <PostMaster@10.0.0.1>"},
      {"bracketed IP address", "From:", "x", "[10.0.0.1]", "From: PostMaster <PostMaster@[10.0.0.1]>"},
      {"bare name for To: takes the to-domain", "To:", nullptr, "fred", "To: fred <fred@to.example>"},
      {"field name compared without case", "to:", nullptr, "fred", "to: fred <fred@to.example>"},
      {"bare name elsewhere takes the from-domain", "From:", nullptr, "fred", "From: fred <fred@from.example>"},
      {"bare name with a display name", "Cc:", "Fred B", "fred", "Cc: Fred B <fred@from.example>"},
      {"bare name with a space gets quoted", "To:", nullptr, "fred bloggs",
       "To: fred bloggs <\"fred bloggs\"@to.example>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ReplyContext ctx;
    char out[kMGComposeLine];
    // A fresh context per case keeps the domains of one case from leaking into the next.
    ASSERT_EQ(MGCreateAddress(0, ctx.get(), c.field, c.name, c.address, out, sizeof out), kOk);
    EXPECT_STREQ(out, c.want);
  }
}

// An address that reduces to empty (empty, "<>" or null) gives the PostMaster line. Its domain is
// the first name of the first table record, cut at the first space, colon, semicolon or tab, e.g.
// "first.example;second.example" gives "first.example". The display name "ignored" never appears.
TEST(MGCreateAddress, EmptyAddressIsThePostMasterOfTheFirstDomain) {
  struct Case {
    const char *label;
    const char *names;  // null: no domain table
    const char *address;
    const char *want;
  };
  const Case cases[] = {
      {"first name cut at a semicolon", "first.example;second.example", "", "From: PostMaster <null@first.example>"},
      {"cut at a colon", "first.example:x", "<>", "From: PostMaster <null@first.example>"},
      {"cut at a tab", "first.example\tx", nullptr, "From: PostMaster <null@first.example>"},
      {"cut at a space", "first.example x", "", "From: PostMaster <null@first.example>"},
      {"no table: no domain", nullptr, "", "From: PostMaster <null@>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ReplyContext ctx;
    char out[kMGComposeLine];
    if (c.names != nullptr) {
      // The table exists only inside this block, so the call has to happen here, before the
      // destructor restores the globals.
      OneDomain table(c.names);
      ASSERT_EQ(MGCreateAddress(0, ctx.get(), "From:", "ignored", c.address, out, sizeof out), kOk);
    } else {
      // Domain null with MaxDomain 0 makes FirstDomainName return its empty string, giving
      // "null@". The globals are restored by hand afterwards.
      DomainRecord *saved = Domain;
      const int saved_max = MaxDomain;
      Domain = nullptr;
      MaxDomain = 0;
      ASSERT_EQ(MGCreateAddress(0, ctx.get(), "From:", "ignored", c.address, out, sizeof out), kOk);
      Domain = saved;
      MaxDomain = saved_max;
    }
    EXPECT_STREQ(out, c.want);
  }
}

TEST(MGCreateAddress, LongAddressIsCutAndOutIsBounded) {
  ReplyContext ctx;
  // 300 characters before the at sign: the address keeps its first 255, so
  // the domain is lost and the text is completed as a bare name.
  const std::string address = std::string(300, 'a') + "@example.org";
  char out[kMGComposeLine];
  // The cut text has no "@", no space and is not an IP address. Name is null, so the display
  // repeats the 255-character local part, and "To:" selects to.example.
  ASSERT_EQ(MGCreateAddress(0, ctx.get(), "To:", nullptr, address.c_str(), out, sizeof out), kOk);
  const std::string local(255, 'a');
  EXPECT_EQ(std::string(out), "To: " + local + " <" + local + "@to.example>");

  // A small buffer receives the line's beginning and nothing past its size.
  std::vector<char> small(12 + 4, '#');
  ASSERT_EQ(MGCreateAddress(0, ctx.get(), "From:", "List Manager", "lists@example", small.data(), 12), kOk);
  EXPECT_STREQ(small.data(), "From: \"List");
  for (size_t i = 12; i < small.size(); ++i) EXPECT_EQ(small[i], '#');
  // An OutSize of 0 returns kOk before anything is written, so the 'F' from the previous call
  // survives.
  EXPECT_EQ(MGCreateAddress(0, ctx.get(), "From:", "x", "a@b", small.data(), 0), kOk);
  EXPECT_EQ(small[0], 'F');
}

// Each of the context, field name and output pointers is checked. Name and Address may be null,
// and a null Address counts as empty.
TEST(MGCreateAddress, NullArguments) {
  ReplyContext ctx;
  char out[64];
  EXPECT_EQ(MGCreateAddress(0, nullptr, "To:", nullptr, "a@b", out, sizeof out), kInvalidArgument);
  EXPECT_EQ(MGCreateAddress(0, ctx.get(), nullptr, nullptr, "a@b", out, sizeof out), kInvalidArgument);
  EXPECT_EQ(MGCreateAddress(0, ctx.get(), "To:", nullptr, "a@b", nullptr, 64), kInvalidArgument);
}

}  // namespace
