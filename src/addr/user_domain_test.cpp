// user_domain_test.cpp - recognising the server's own domains.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/domain.h"
#include "vex/core.h"

namespace {

struct Record {
  const char *names;
  const char *ip;
};

// Points the module's domain table at records built for one test.
class UserDomainTest : public ::testing::Test {
 protected:
  // Copies every name list into names_ before taking any pointer into it, because emplace_back may
  // reallocate and move the characters of short strings. A null names becomes an empty
  // placeholder, so names_[i] always lines up with table_[i]. The table is then published through
  // the Domain and MaxDomain globals and stays valid until the next Use or the end of the fixture.
  void Use(const std::vector<Record> &records) {
    names_.clear();
    for (const Record &r : records) names_.emplace_back(r.names != nullptr ? r.names : "");
    // Value-initialised records leave IPAddress zero-filled, so copying at most kDomainIPSize - 1
    // bytes always leaves it terminated.
    table_.assign(records.size(), DomainRecord{});
    for (size_t i = 0; i < records.size(); ++i) {
      table_[i].NameList = records[i].names != nullptr ? names_[i].data() : nullptr;
      strncpy(table_[i].IPAddress, records[i].ip, kDomainIPSize - 1);
    }
    // An empty table is published as a null Domain rather than as the data() of an empty vector.
    Domain = table_.empty() ? nullptr : table_.data();
    MaxDomain = static_cast<int>(table_.size());
  }

  // Resets the globals so a later test never reads the table this fixture is about to free.
  void TearDown() override {
    Domain = nullptr;
    MaxDomain = 0;
  }

 private:
  std::vector<std::string> names_;
  std::vector<DomainRecord> table_;
};

// local is the expected return value, domain the text expected in the output buffer and index the
// expected table row.
struct Case {
  std::string address;
  int local;
  std::string domain;
  int index;
};

void ExpectDomain(const Case &c) {
  SCOPED_TRACE(c.address);
  char domain[kAddressPartSize];
  // The '#' fill and the index of -1 fail the test unless UserDomain terminates the buffer and
  // writes the index.
  memset(domain, '#', sizeof domain);
  int index = -1;
  EXPECT_EQ(UserDomain(c.address.c_str(), domain, &index), c.local);
  EXPECT_EQ(std::string(domain), c.domain);
  EXPECT_EQ(index, c.index);
}

TEST_F(UserDomainTest, MatchesNamesPatternsAndAddresses) {
  // The rows use space, semicolon, comma and colon separators, leading blanks, a '!' exclusion, a
  // pattern excluded by a later entry of the same row, and one row with an address but no names.
  Use({
      {"example.org mail.example.org;*.example.org", "192.168.1.10"},
      {"  example.net,!bad.example.net:*.example.net", "192.168.1.20"},
      {"*.shop.example,!*.shop.example", ""},
      {nullptr, "10.0.0.1"},
  });
  const Case cases[] = {
      {"user@example.org", 1, "example.org", 0},
      {"user@EXAMPLE.ORG", 1, "example.org", 0},
      {"user@sub.example.org", 1, "example.org", 0},
      {"user@example.org.", 1, "example.org", 0},  // one trailing dot dropped
      {"user@example.net", 1, "example.net", 1},
      {"user@www.example.net", 1, "example.net", 1},
      {"user@bad.example.net", 0, "bad.example.net", 0},       // the exclusion wins
      {"user@a.shop.example", 0, "a.shop.example", 0},         // a later exclusion too
      {"user@192.168.1.20", 1, "example.net", 1},
      {"user@[192.168.1.20]", 1, "example.net", 1},
      {"user@10.0.0.1", 1, "", 3},                             // no names: no primary name
      {"user@192.168.1.99", 0, "192.168.1.99", 0},
      {"user@localhost", 1, "example.org", 0},
      {"user@LOCALHOST", 1, "example.org", 0},
      {"user@127.0.0.1", 1, "example.org", 0},
      {"user@other.example", 0, "other.example", 0},
      {"user@other.example trailing words", 0, "other.example", 0},
      {"user@other.example>", 0, "other.example", 0},
      {"EXAMPLE\\user", 0, "EXAMPLE", 0},
      {"example.org\\user", 1, "example.org", 0},
      {"postmaster", 0, "", 0},
      {"user@", 0, "", 0},
      {"user@ example.org", 0, "", 0},
      {"user@" + std::string(20000, 'd'), 0, std::string(255, 'd'), 0},
  };
  for (const Case &c : cases) ExpectDomain(c);
}

TEST_F(UserDomainTest, AnExclusionStillLeavesLocalhostLocal) {
  // Listing localhost as an exclusion still leaves it local and reported under the row's first
  // name.
  Use({{"example.org !localhost", ""}});
  ExpectDomain({"user@localhost", 1, "example.org", 0});
  ExpectDomain({"user@example.org", 1, "example.org", 0});
}

TEST_F(UserDomainTest, AnEmptyTableKnowsNoDomain) {
  // With no rows even localhost is not local, but its domain is still reported.
  Use({});
  ExpectDomain({"user@localhost", 0, "localhost", 0});
  ExpectDomain({"user@example.org", 0, "example.org", 0});
}

TEST_F(UserDomainTest, AcceptsAbsentOutputs) {
  Use({{"example.org", ""}});
  EXPECT_EQ(UserDomain("user@example.org", nullptr, nullptr), 1);
  // A null address returns 0, and 118 shows that it still resets the domain to "" and the index to
  // 0.
  EXPECT_EQ(UserDomain(nullptr, nullptr, nullptr), 0);
  char domain[kAddressPartSize] = "old";
  int index = 7;
  EXPECT_EQ(UserDomain(nullptr, domain, &index), 0);
  EXPECT_STREQ(domain, "");
  EXPECT_EQ(index, 0);
}

}  // namespace
