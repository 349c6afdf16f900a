// store_test.cpp - the host's tables in the home's SQLite file.
#include "store.h"

#include <gtest/gtest.h>

#include "test_home.h"

namespace vex::host {
namespace {

// Each test opens a fresh registry.db in its own temporary directory; the ASSERT stops the test
// and reports Open's error when the file cannot be used.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = Store::Open(dir_.path() + "/registry.db", &error);
    ASSERT_NE(store_, nullptr) << error;
  }
  test::TempDir dir_;
  std::unique_ptr<Store> store_;
};

// The keys mix case, backslashes, a '%' and the near-miss list "salesx", so SettingsWithPrefix is
// shown to match a literal prefix ignoring case, not a LIKE pattern.
TEST_F(StoreTest, PrefixKeepsBackslashesLiteral) {
  for (const char *key : {"example.com\\sales\\Type", "Example.com\\Sales\\ListOwner", "example.com\\salesx\\Type",
                          "example.com\\\\DomainType", "example.com%sales\\Type", "other.org\\sales\\Type"}) {
    ASSERT_TRUE(store_->WriteSetting(key, "v"));
  }
  struct Case {
    const char *name;
    const char *prefix;
    std::vector<std::string> keys;
  } cases[] = {
      {"one list, any case", "EXAMPLE.COM\\sales\\", {"Example.com\\Sales\\ListOwner", "example.com\\sales\\Type"}},
      {"domain-wide values", "example.com\\\\", {"example.com\\\\DomainType"}},
      {"% and _ are not patterns", "example.com_", {}},
      {"everything", "", {"example.com%sales\\Type", "example.com\\\\DomainType", "Example.com\\Sales\\ListOwner",
                          "example.com\\sales\\Type", "example.com\\salesx\\Type", "other.org\\sales\\Type"}},
  };
  // Expected keys follow ORDER BY key under NOCASE: '%' (0x25) sorts before '\' (0x5c), which
  // sorts before 'x' and the letters, so "example.com%sales" comes first and "sales\" before
  // "salesx". "example.com_" finds nothing, since '_' is no wildcard here.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys;
    for (const auto &entry : store_->SettingsWithPrefix(c.prefix)) keys.push_back(entry.first);
    EXPECT_EQ(keys, c.keys);
  }
}

// Ids are handed out 1 then 2 and written back into each row. A name differing only in case gives
// kExists and adds nothing. FindDomain ignores case and does not match "example" as a prefix of a
// stored name.
TEST_F(StoreTest, DomainsGetIncreasingIdsAndUniqueNames) {
  DomainRow first{0, "example.com", "", ""};
  DomainRow second{0, "lists.example.org", "192.0.2.7", "lists.example.net"};
  DomainRow again{0, "EXAMPLE.com", "", ""};
  EXPECT_EQ(store_->AddDomain(&first), PutResult::kCreated);
  EXPECT_EQ(store_->AddDomain(&second), PutResult::kCreated);
  EXPECT_EQ(store_->AddDomain(&again), PutResult::kExists);
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(second.id, 2);
  const auto all = store_->Domains();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].ip, "192.0.2.7");
  EXPECT_EQ(all[1].aliases, "lists.example.net");
  EXPECT_TRUE(store_->FindDomain("Lists.Example.org").has_value());
  EXPECT_FALSE(store_->FindDomain("example").has_value());
}

// A case variant of an existing address gives kExists and keeps the first hash. SetAccountHash
// finds the row in any case, returns false for an unknown address, and creates nothing.
TEST_F(StoreTest, AccountsAreAddedOnceAndUpdatedOnlyWhenPresent) {
  EXPECT_EQ(store_->AddAccount("admin@example.com", "$y$one"), PutResult::kCreated);
  EXPECT_EQ(store_->AddAccount("ADMIN@example.com", "$y$two"), PutResult::kExists);
  EXPECT_EQ(store_->AccountHash("admin@example.com").value_or(""), "$y$one");
  EXPECT_TRUE(store_->SetAccountHash("admin@EXAMPLE.com", "$y$three"));
  EXPECT_EQ(store_->AccountHash("admin@example.com").value_or(""), "$y$three");
  EXPECT_FALSE(store_->SetAccountHash("nobody@example.com", "$y$four"));
  EXPECT_FALSE(store_->AccountHash("nobody@example.com").has_value());
}

// Two Stores on one file: the second sees the first's insert, so CreateSetting gives kExists
// there, and a read in other case still finds the value.
TEST_F(StoreTest, TwoConnectionsShareTheFile) {
  std::string error;
  auto other = Store::Open(dir_.path() + "/registry.db", &error);
  ASSERT_NE(other, nullptr) << error;
  EXPECT_EQ(store_->CreateSetting("a\\b\\Type", "8"), PutResult::kCreated);
  EXPECT_EQ(other->CreateSetting("a\\b\\Type", "8"), PutResult::kExists);
  EXPECT_EQ(other->ReadSetting("A\\B\\type").value_or(""), "8");
}

// A path in a missing directory makes Open return null, with an error that names the path.
TEST(StoreOpen, UnusableFileIsReported) {
  std::string error;
  EXPECT_EQ(Store::Open("/nonexistent/dir/registry.db", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/dir/registry.db"), std::string::npos);
}

}  // namespace
}  // namespace vex::host
