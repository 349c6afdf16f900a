// store_test.cpp - the store's lookups by name and by domain stay in step
// with its records: adds, deletes, re-adds in another case, failed writes,
// one name left twice by two writers, and a second store over the same
// records reading them again.
#include "userstore/store.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using vex::plugin::Record;
using vex::plugin::Storage;
using vex::plugin::Store;

// Shared - the records as a back end keeps them, for one store or several
struct Shared {
  std::map<MUMId, Record> records;
  MUMId next_id = 1;
  bool fail_put = false;
  bool fail_remove = false;
};

// MemoryStorage - a back end in memory; stores over one Shared see each
// other's writes when they read it again, like processes over one store
class MemoryStorage final : public Storage {
 public:
  explicit MemoryStorage(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  int Load(std::map<MUMId, Record> &records, MUMId &next_id) override {
    records = shared_->records;
    next_id = shared_->next_id;
    return 0;
  }
  int PutNextId(MUMId next_id) override {
    shared_->next_id = next_id;
    return 0;
  }
  int Put(const Record &record) override {
    if (shared_->fail_put) return kMUMStoreFailed;
    shared_->records[record.id] = record;
    return 0;
  }
  int Remove(MUMId id) override {
    if (shared_->fail_remove) return kMUMStoreFailed;
    shared_->records.erase(id);
    return 0;
  }
  int Tidy() override { return 0; }

 private:
  std::shared_ptr<Shared> shared_;
};

std::unique_ptr<Store> OpenStore(const std::shared_ptr<Shared> &shared) {
  auto store = std::make_unique<Store>(std::make_unique<MemoryStorage>(shared));
  EXPECT_EQ(store->Open(), 0);
  return store;
}

// ScanFind - what a walk over every record in ID order finds for a name
const Record *ScanFind(const Store &store, std::string_view name, MUMId domain) {
  for (const Record *record = store.Next(0); record != nullptr; record = store.Next(record->id)) {
    if (record->domain == domain && vex::plugin::SameName(record->name, name)) return record;
  }
  return nullptr;
}

// ScanDomain - the IDs of a domain's records (of mask) in ID order, by a walk over every record
std::vector<MUMId> ScanDomain(const Store &store, MUMId domain, MUMType mask) {
  std::vector<MUMId> ids;
  for (const Record *record = store.Next(0); record != nullptr; record = store.Next(record->id)) {
    if (record->domain == domain && (mask == 0 || (record->type & mask) != 0)) ids.push_back(record->id);
  }
  return ids;
}

// EnumerateDomain - the same IDs through the store's own enumeration
std::vector<MUMId> EnumerateDomain(const Store &store, MUMId domain, MUMType mask) {
  std::vector<MUMId> ids;
  for (const Record *record = store.NextIn(domain, 0, mask); record != nullptr;
       record = store.NextIn(domain, record->id, mask)) {
    ids.push_back(record->id);
  }
  return ids;
}

// IdOf - the ID a name finds (0: none)
MUMId IdOf(const Store &store, std::string_view name, MUMId domain) {
  const Record *record = store.Find(name, domain);
  return record != nullptr ? record->id : 0;
}

std::string Typed(int type) { return "Type=" + std::to_string(type) + std::string(2, '\0'); }

class StoreIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = OpenStore(shared_);
    ASSERT_EQ(store_->Add("one.example", 0, Typed(1), &one_), 0);
    ASSERT_EQ(store_->Add("two.example", 0, Typed(1), &two_), 0);
  }
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::unique_ptr<Store> store_;
  MUMId one_ = 0;
  MUMId two_ = 0;
};

// Each step changes or looks up one name; the ID a lookup expects is the
// one an earlier step's add gave (by its step number), 0 for none.
TEST_F(StoreIndexTest, NamesAreFoundAfterEveryAddAndDelete) {
  enum Op { kAdd, kDelete, kFind, kCount };
  struct Step {
    Op op;
    const char *name;
    int domain;  // 1 or 2
    int code;
    int added_at;  // kFind: the step whose add the name finds (-1: none); kCount: the count
  };
  const Step steps[] = {
      {kAdd, "Dave", 1, 0, 0},                      // 0
      {kFind, "dave", 1, 0, 0},                     // 1
      {kFind, "DAVE", 1, 0, 0},                     // 2
      {kFind, "dave", 2, 0, -1},                    // 3: another domain
      {kAdd, "DAVE", 1, kMUMAccountExists, 0},      // 4
      {kAdd, "dave", 2, 0, 0},                      // 5: the same name in the other domain
      {kFind, "Dave", 2, 0, 5},                     // 6
      {kDelete, "dAvE", 1, 0, 0},                   // 7
      {kFind, "dave", 1, 0, -1},                    // 8
      {kFind, "dave", 2, 0, 5},                     // 9: the other domain's keeps its place
      {kAdd, "DAVE", 1, 0, 0},                      // 10: re-added in another case
      {kFind, "dave", 1, 0, 10},                    // 11
      {kCount, "", 1, 0, 1},                        // 12
      {kDelete, "nobody", 1, kMUMAccountNotFound, 0},  // 13
      {kAdd, "nobody-here", 1, 0, 0},               // 14: a longer name than the inline buffers
      {kAdd, "(200 x)", 1, 0, 0},                   // 15: longer than any inline buffer
      {kFind, "NOBODY-HERE", 1, 0, 14},             // 16
      {kDelete, "dave", 2, 0, 0},                   // 17
      {kCount, "", 2, 0, 0},                        // 18
      {kFind, "dave", 1, 0, 10},                    // 19
  };
  std::vector<MUMId> ids(std::size(steps), 0);
  const std::string long_name(200, 'x');
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE(i);
    const MUMId domain = s.domain == 1 ? one_ : two_;
    const std::string name = i == 15 ? long_name : s.name;
    switch (s.op) {
      case kAdd:
        EXPECT_EQ(store_->Add(name, domain, Typed(2), &ids[i]), s.code);
        break;
      case kDelete: {
        const Record *record = store_->Find(name, domain);
        EXPECT_EQ(record != nullptr ? store_->Delete(record->id) : int{kMUMAccountNotFound}, s.code);
        break;
      }
      case kFind:
        EXPECT_EQ(IdOf(*store_, name, domain), s.added_at < 0 ? 0 : ids[static_cast<size_t>(s.added_at)]);
        break;
      case kCount:
        EXPECT_EQ(store_->CountIn(domain), static_cast<uint32_t>(s.added_at));
        break;
    }
  }
  EXPECT_EQ(IdOf(*store_, std::string(200, 'X'), one_), ids[15]);
}

// A refused write changes nothing the lookups see.
TEST_F(StoreIndexTest, FailedWritesLeaveTheLookupsAsTheyWere) {
  MUMId erin = 0;
  ASSERT_EQ(store_->Add("erin", one_, Typed(2), &erin), 0);
  shared_->fail_put = true;
  EXPECT_EQ(store_->Add("frank", one_, Typed(2), nullptr), kMUMStoreFailed);
  EXPECT_EQ(store_->Find("frank", one_), nullptr);
  EXPECT_EQ(store_->CountIn(one_), 1u);
  shared_->fail_put = false;
  shared_->fail_remove = true;
  EXPECT_EQ(store_->Delete(erin), kMUMStoreFailed);
  EXPECT_EQ(IdOf(*store_, "ERIN", one_), erin);
  EXPECT_EQ(EnumerateDomain(*store_, one_, 0), std::vector<MUMId>{erin});
  shared_->fail_remove = false;
  EXPECT_EQ(store_->Add("frank", one_, Typed(2), nullptr), 0);
  EXPECT_EQ(store_->Delete(erin), 0);
  EXPECT_EQ(store_->Find("erin", one_), nullptr);
}

// Two writers that added one name at once leave two records: the lowest ID
// is found, and each delete lets the next one be found, in any order.
TEST_F(StoreIndexTest, OneNameStoredTwiceFindsTheLowestIdLeft) {
  struct Case {
    std::vector<MUMId> deletes;
    std::vector<MUMId> found_after;  // after each delete
  };
  const Case cases[] = {
      {{50, 70, 90}, {70, 90, 0}},
      {{70, 50, 90}, {50, 90, 0}},
      {{90, 70, 50}, {50, 50, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deletes.front());
    auto shared = std::make_shared<Shared>(*shared_);
    for (const auto &[id, name] : {std::pair<MUMId, const char *>{90, "gina"}, {50, "Gina"}, {70, "GINA"}}) {
      Record record;
      record.id = id;
      record.domain = one_;
      record.name = name;
      shared->records[id] = record;
    }
    shared->next_id = 100;
    std::unique_ptr<Store> store = OpenStore(shared);
    EXPECT_EQ(IdOf(*store, "gina", one_), 50u);
    EXPECT_EQ(store->CountIn(one_), 3u);
    for (size_t i = 0; i < c.deletes.size(); ++i) {
      ASSERT_EQ(store->Delete(c.deletes[i]), 0);
      EXPECT_EQ(IdOf(*store, "gInA", one_), c.found_after[i]);
    }
    EXPECT_EQ(store->Add("Gina", one_, Typed(2), nullptr), 0);
  }
}

// A second store over the same records (another process) sees the first
// one's changes once it reads them again, and its own changes replace what
// the first one knew once that one reads again.
TEST_F(StoreIndexTest, AnotherStoresChangesAreFoundAfterReadingAgain) {
  MUMId alice = 0;
  ASSERT_EQ(store_->Add("alice", one_, Typed(2), &alice), 0);
  std::unique_ptr<Store> other = OpenStore(shared_);
  EXPECT_EQ(IdOf(*other, "ALICE", one_), alice);

  MUMId zed = 0;
  ASSERT_EQ(other->Add("Zed", one_, Typed(2), &zed), 0);
  ASSERT_EQ(other->Delete(alice), 0);
  MUMId alice_again = 0;
  ASSERT_EQ(other->Add("ALICE", one_, Typed(8), &alice_again), 0);

  ASSERT_EQ(store_->Open(), 0);
  EXPECT_EQ(IdOf(*store_, "zed", one_), zed);
  EXPECT_EQ(IdOf(*store_, "alice", one_), alice_again);
  EXPECT_EQ(store_->Get(alice), nullptr);
  EXPECT_EQ(EnumerateDomain(*store_, one_, 0), (std::vector<MUMId>{zed, alice_again}));
  EXPECT_EQ(EnumerateDomain(*store_, one_, 8), std::vector<MUMId>{alice_again});
  EXPECT_EQ(store_->Add("zed", one_, Typed(2), nullptr), kMUMAccountExists);
  EXPECT_EQ(store_->Delete(one_), kMUMDomainNotEmpty);
  EXPECT_EQ(IdOf(*store_, "", one_), one_);
  EXPECT_EQ(IdOf(*store_, "ONE.example", 0), one_);
}

// Random adds and deletes of a few names in mixed case over three domains
// (the domains themselves included): after every step the lookups, counts
// and enumerations answer what a walk over every record answers, also after
// the store is read again.
TEST_F(StoreIndexTest, LookupsAgreeWithAWalkOverEveryRecord) {
  const char *const names[] = {"a", "A", "b", "ab", "aB", "user12345678", "USER12345678", "c.d"};
  std::mt19937 random(20261213);
  std::vector<MUMId> domains = {0, one_, two_};
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const MUMId domain = domains[random() % domains.size()];
    const std::string name = names[random() % std::size(names)];
    if (random() % 3 != 0) {
      const bool existed = ScanFind(*store_, name, domain) != nullptr;
      const int code = store_->Add(name, domain, Typed(random() % 2 == 0 ? 2 : 8), nullptr);
      ASSERT_EQ(code, existed ? int{kMUMAccountExists} : 0);
    } else if (const Record *record = store_->Find(name, domain)) {
      const int code = store_->Delete(record->id);
      if (code != 0) {
        ASSERT_EQ(code, kMUMDomainNotEmpty);
        continue;
      }
    }
    if (step % 500 == 499) {
      ASSERT_EQ(store_->Open(), 0);
    }
    for (const MUMId d : domains) {
      for (const char *n : names) {
        ASSERT_EQ(store_->Find(n, d), ScanFind(*store_, n, d)) << n << " in " << d;
      }
      for (const MUMType mask : {0u, 8u}) {
        ASSERT_EQ(EnumerateDomain(*store_, d, mask), ScanDomain(*store_, d, mask)) << d << " mask " << mask;
      }
      ASSERT_EQ(store_->CountIn(d), ScanDomain(*store_, d, 0).size());
    }
  }
}

}  // namespace
