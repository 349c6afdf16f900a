// accounts_test.cpp - lookup, adding, deleting, aliases and account
// variables over a real plug-in store, every case run against both plug-ins.
#include "vex/accounts.h"

#include "vex/account_lists.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>

#include "test_support.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/dates.h"
#include "vex/domain.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/passwords.h"
#include "vex/postfix.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vex/users.h"

namespace {

using vex::plugintest::Home;

// Builds a variable block in the store's format: each "Name=value" ends in a NUL, and one more NUL
// ends the block. For example, {"Type=2"} gives "Type=2\0\0" (8 bytes), and an empty list gives a
// single NUL.
std::string Block(std::initializer_list<std::string> entries) {
  std::string out;
  for (const std::string &e : entries) out += e + '\0';
  out += '\0';
  return out;
}

// The system group the tests give the lookup: "staff" with two members.
int TestGroup(const char *group, const char *name) {
  // The group name is matched exactly and the member name ignoring case, so "SYSOP" and "keeper"
  // both count as members; returns 1 or 0.
  return std::strcmp(group, "staff") == 0 && (strcasecmp(name, "sysop") == 0 || strcasecmp(name, "Keeper") == 0);
}
// The same group for enumeration, with "pop" (an ordinary account) as well.
int TestGroupList(const char *group, char *members, int size) {
  // Members are separated and ended by ':'. The returned count matches the names: 3 for staff and
  // 0 for any other group, whose list is empty.
  const char *list = std::strcmp(group, "staff") == 0 ? "sysop:keeper:pop:" : "";
  Strcpy(members, list, size);
  return std::strcmp(group, "staff") == 0 ? 3 : 0;
}

// One plug-in that every parameterized test runs against: path and file go to Home::Install and
// type goes to ChooseType. Type 2 is named "file" in test names, and any other type "registry".
struct PluginChoice {
  const char *path;
  const char *file;
  int type;
};

class Accounts : public ::testing::TestWithParam<PluginChoice> {
 protected:
  // Order matters: the plug-in is installed and loaded before any record is added, and the domain
  // table is published through the globals Domain and MaxDomain before accounts are added to it.
  void SetUp() override {
    ASSERT_TRUE(home_.Install(GetParam().path, GetParam().file));
    home_.ChooseType(GetParam().type);
    ASSERT_EQ(LoadMUMDLL(), 1);
    // Both domains are records in domain 0, and their ids become the ids in the table.
    ASSERT_EQ(MUMUserAdd("example.com", 0, nullptr, 0, &domain_), 0);
    ASSERT_EQ(MUMUserAdd("single.example", 0, nullptr, 0, &single_), 0);
    // Zeroes all three records, so the third slot stays blank until AddVirtualDomain fills it.
    std::memset(records_, 0, sizeof(records_));
    Fill(records_[0], domain_, "example.com", kDomainOrdinary);
    Fill(records_[1], single_, "single.example", kDomainSingle2);
    Domain = records_;
    MaxDomain = 2;
    // The global group hooks are saved and replaced; TearDown restores them, so no test sees the
    // real system groups.
    saved_group_ = MUMSystemGroupMember;
    MUMSystemGroupMember = TestGroup;
    saved_group_list_ = MUMSystemGroupList;
    MUMSystemGroupList = TestGroupList;
    // These are the base accounts every test relies on: the mailbox "pop", the list "news",
    // "robot" of type 66, and the single-user domain's own account.
    Add("pop", {"Type=2", "DateCreated=2020-01-02 03:04:05"});
    Add("news", {"Type=8"});
    Add("robot", {"Type=66"});
    Add("single.example", {"Type=2"}, single_);
  }
  void TearDown() override {
    // Undoes SetUp: the hooks, the loaded library and its location, and then the globals that
    // point into records_, which ends with the fixture.
    MUMSystemGroupMember = saved_group_;
    MUMSystemGroupList = saved_group_list_;
    UnloadUserDLL();
    SetStringValue(SvcGlobalStrings, "UserDLLLocation", "");
    Domain = nullptr;
    MaxDomain = 0;
  }

  void Fill(DomainRecord &record, MUMId id, const char *name, uint32_t type) {
    record.Id = id;
    record.Type = type;
    Strcpy(record.Name, name, sizeof(record.Name));
    // The record keeps a pointer to the fixture's postfix_file_, which is valid only while the
    // fixture lives.
    record.PostfixFile = postfix_file_;
  }
  void Add(const char *name, std::initializer_list<std::string> entries, MUMId domain = 0) {
    // A failed add stops the calling test and reports the account name.
    const std::string block = Block(entries);
    // A domain of 0 means domain_, so Add cannot place an account in domain 0; tests that need
    // that call MUMUserAdd directly.
    ASSERT_EQ(MUMUserAddEx(name, domain != 0 ? domain : domain_, block.data(), static_cast<int>(block.size()), nullptr),
              0)
        << name;
  }
  // A virtual domain "virt.example" over example.com with the postfix "vt"
  void AddVirtualDomain() {
    // The virtual domain's own record is in domain 0, like the other domains.
    const std::string block = Block({"Type=8", "BaseDomain=example.com", "PostFix=vt"});
    ASSERT_EQ(MUMUserAddEx("virt.example", 0, block.data(), static_cast<int>(block.size()), &virtual_), 0);
    // The table entry is filled only after the record exists, because it needs the record's id;
    // MaxDomain rises to 3 to include it.
    Fill(records_[2], virtual_, "virt.example", kDomainVirtual);
    MaxDomain = 3;
  }
  std::string Var(const char *name, const char *variable, MUMId domain = 0) const {
    MUMId id = 0;
    // Two distinct sentinels: "(no record)" when the account is not found and "(none)" when it
    // lacks the variable. Values are cut at 511 characters.
    if (MUMUserFind(name, domain != 0 ? domain : domain_, &id, nullptr) != 0) return "(no record)";
    char value[512] = "";
    if (MUMUserVarGet(id, variable, value, sizeof(value)) != 0) return "(none)";
    return value;
  }
  MUMType StoredType(const char *name) const {
    MUMType type = 0;
    MUMId id = 0;
    // All ones means no stored record; tests compare against it instead of a real type.
    return MUMUserFind(name, domain_, &id, &type) == 0 ? type : 0xFFFFFFFFu;
  }

  Home home_;
  MUMId domain_ = 0;
  MUMId single_ = 0;
  MUMId virtual_ = 0;
  DomainRecord records_[3];
  char postfix_file_[16] = "postfixes.txt";
  int (*saved_group_)(const char *, const char *) = nullptr;
  int (*saved_group_list_)(const char *, char *, int) = nullptr;

  // Enumerate - every name and type of one enumeration, "name=type " each
  std::string Enumerate(MUMId domain, int include_virtual) {
    std::string out;
    MUMId handle = 0;
    char name[kMUMNameSize];
    MUMType type = 0;
    int result = 0;
    int guard = 0;
    // The loop ends at the first nonzero result, and the guard stops a runaway enumeration after
    // 99 names.
    while ((result = MUMUserEnumDomainEx(&handle, name, domain, include_virtual, 0, &type)) == 0 && ++guard < 100) {
      out += std::string(name) + "=" + std::to_string(type) + " ";
    }
    // A completed enumeration must end with kMUMEndOfEnum, hand back a zero handle and leave the
    // name cleared.
    EXPECT_EQ(result, kMUMEndOfEnum);
    EXPECT_EQ(handle, 0u);
    EXPECT_STREQ(name, "");
    return out;
  }
  std::string List(MUMId domain, bool users, int *count) {
    char *list = nullptr;
    int capacity = 0;
    int length = 0;
    *count = 0;
    // The call allocates the list, and it is freed here with std::free; capacity and length are
    // not checked.
    const int result = users ? MUMUserListDomain(domain, &list, &capacity, &length, count)
                             : MUMAliasListDomain(domain, &list, &capacity, &length, count);
    EXPECT_EQ(result, 0);
    // A null list reads as an empty string.
    std::string out = list != nullptr ? list : "";
    std::free(list);
    return out;
  }
};

TEST_P(Accounts, FindEx) {
  // Dash suffixes reach only the list "news" (type 8), and dot-digit suffixes reach only "robot"
  // (type 66). The same suffixes on "pop" are not found, and neither is "robot.1a".
  struct Case {
    const char *name;
    MUMId domain_index;  // 0 example.com, 1 single.example
    int result;
    const char *found;   // record the lookup must land on, null for none
    MUMType type;
  } cases[] = {
      {"pop", 0, 0, "pop", 2},
      {"POP", 0, 0, "pop", 2},
      {"news-help", 0, 0, "news", 8 | kMUMTypeSubAddress},
      {"news-a-b-c", 0, 0, "news", 8 | kMUMTypeSubAddress},
      {"pop-anything", 0, kMUMAccountNotFound, nullptr, 0},
      {"robot.12", 0, 0, "robot", 66},
      {"robot.1-2", 0, 0, "robot", 66},
      {"robot.1a", 0, kMUMAccountNotFound, nullptr, 0},
      {"pop.12", 0, kMUMAccountNotFound, nullptr, 0},
      {"nobody", 0, kMUMAccountNotFound, nullptr, 0},
      {"sysop", 0, kMUMAccountNotFound, nullptr, 0},  // no system group configured yet
      {"anyone", 1, 0, "single.example", 2},
  };
  const MUMId domains[] = {domain_, single_};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The 99s prove that the call writes both outputs, including on a miss, where 0 is expected.
    MUMId id = 99;
    MUMType type = 99;
    EXPECT_EQ(MUMUserFindEx(c.name, domains[c.domain_index], 0, &id, &type), c.result);
    MUMId expected = 0;
    // expected stays 0 when the case names no record.
    if (c.found != nullptr) MUMUserFind(c.found, domains[c.domain_index], &expected, nullptr);
    EXPECT_EQ(id, expected);
    EXPECT_EQ(type, c.type);
  }
}

TEST_P(Accounts, SystemGroupMembersWithoutARecord) {
  // Turns on the system group for example.com; the group name points at a local array that is only
  // read while this test runs.
  records_[0].SystemGroup = 1;
  char group[] = "staff";
  records_[0].SystemGroupName = group;
  // keeper has a placeholder record, yet the lookup reports it as a system member rather than by
  // its stored type.
  Add("keeper", {"Type=32768"});  // a placeholder of a group member
  struct Case {
    const char *name;
    int no_external;
    int result;
    MUMType type;
  } cases[] = {
      {"sysop", 0, 0, kMUMTypeSystemMember},
      {"SYSOP", 0, 0, kMUMTypeSystemMember},
      {"sysop", 1, kMUMAccountNotFound, 0},
      {"keeper", 0, 0, kMUMTypeSystemMember},
      {"pop", 0, 0, 2},
      {"stranger", 0, kMUMAccountNotFound, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MUMId id = 0;
    MUMType type = 0;
    // With no_external 1, sysop is hidden because it has no record of its own.
    EXPECT_EQ(MUMUserFindEx(c.name, domain_, c.no_external, &id, &type), c.result);
    EXPECT_EQ(type, c.type);
  }
  // The placeholder of a member who left the group is no account.
  records_[0].SystemGroupName = nullptr;
  MUMId id = 0;
  MUMType type = 0;
  EXPECT_EQ(MUMUserFindEx("keeper", domain_, 0, &id, &type), kMUMAccountNotFound);
  // MUMValidUser agrees: without a group name, sysop is unknown.
  EXPECT_EQ(MUMValidUser("sysop", domain_, &id, &type), kMUMAccountNotFound);
}

TEST_P(Accounts, AllUsersIsLookedUpInDomainZero) {
  MUMId all = 0;
  const std::string group = Block({"Type=16384"});
  // "allusers" is a group record in domain 0, not in example.com.
  ASSERT_EQ(MUMUserAdd("allusers", 0, group.data(), static_cast<int>(group.size()), &all), 0);
  MUMId id = 0;
  MUMType type = 0;
  // It is found as "AllUsers" from example.com, even with no_external 1.
  EXPECT_EQ(MUMUserFindEx("AllUsers", domain_, 1, &id, &type), 0);
  EXPECT_EQ(id, all);
  MUMId private_domain = 0;
  // The record's private id is expected to be example.com's id.
  EXPECT_EQ(MUMGetPrivateId(all, &private_domain), 0);
  EXPECT_EQ(private_domain, domain_);
}

TEST_P(Accounts, NamesThatWouldBeCutAreRefused) {
  // kMUMNameSize-1 characters fit together with their NUL; kMUMNameSize characters do not.
  const std::string long_name(kMUMNameSize - 1, 'a');
  const std::string too_long(kMUMNameSize, 'a');
  MUMId id = 0;
  MUMType type = 0;
  EXPECT_EQ(MUMUserFindEx(too_long.c_str(), domain_, 0, &id, &type), kMUMBadName);
  EXPECT_EQ(MUMUserAddEx(too_long.c_str(), domain_, nullptr, 0, nullptr), kMUMBadName);
  AddVirtualDomain();
  // Fits alone, not with ".vt": refused rather than stored as another name.
  EXPECT_EQ(MUMUserAddEx(long_name.c_str(), virtual_, nullptr, 0, nullptr), kMUMBadName);
  // A block one byte over kMUMBlockSize makes the add fail with kMUMBufferTooSmall instead of
  // cutting the block.
  const std::string big(kMUMBlockSize + 1, 'x');
  EXPECT_EQ(MUMUserAddEx("big", domain_, big.data(), static_cast<int>(big.size()), nullptr), kMUMBufferTooSmall);
}

TEST_P(Accounts, VirtualDomainAccountsLiveInTheBaseDomain) {
  AddVirtualDomain();
  char postfix[kMUMNameSize] = "";
  char base[kMUMNameSize] = "";
  MUMId domain = virtual_;
  // domain goes in as the virtual domain's id and comes back as its base domain's id.
  ASSERT_EQ(MUMGetVirtualDomainInfo(&domain, nullptr, postfix, base), 0);
  EXPECT_EQ(domain, domain_);
  EXPECT_STREQ(postfix, "vt");
  EXPECT_STREQ(base, "example.com");
  // The postfix was registered with the base domain.
  std::string again = "vt";
  EXPECT_EQ(AddPostFix(domain_, again.data()), kPostfixExists);

  Add("carol", {"Type=2"}, virtual_);
  Add("helpers", {"Type=8"}, virtual_);
  EXPECT_EQ(StoredType("carol.vt"), 2u);
  // The account is stored only under its postfixed name, in the base domain.
  EXPECT_EQ(StoredType("carol"), 0xFFFFFFFFu);
  MUMId id = 0;
  MUMType type = 0;
  EXPECT_EQ(MUMUserFindEx("Carol", virtual_, 1, &id, &type), 0);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(MUMUserFindEx("helpers-x", virtual_, 1, &id, &type), 0);
  EXPECT_EQ(type, 8u | kMUMTypeSubAddress);
  // Looked up from the base domain, plain "carol" does not reach carol.vt.
  EXPECT_EQ(MUMUserFindEx("carol", domain_, 1, &id, &type), kMUMAccountNotFound);

  // Deletion takes the plain name and the virtual domain; the postfix is added internally.
  EXPECT_EQ(MUMUserDelByNameEx("carol", virtual_), 0);
  EXPECT_EQ(StoredType("carol.vt"), 0xFFFFFFFFu);

  // Deleting the domain's record releases its postfix.
  EXPECT_EQ(MUMUserDelByNameEx("helpers", virtual_), 0);
  // The domain record itself is deleted after its accounts, and then "vt" can be registered again.
  EXPECT_EQ(MUMUserDelEx(virtual_), 0);
  std::string free_again = "vt";
  EXPECT_EQ(AddPostFix(domain_, free_again.data()), 0);
}

TEST_P(Accounts, FindExInAVirtualDomain) {
  AddVirtualDomain();
  Add("carol", {"Type=2"}, virtual_);
  Add("helpers", {"Type=8"}, virtual_);
  Add("robot", {"Type=66"}, virtual_);
  Add("dotted.12", {"Type=2"}, virtual_);  // stored whole: "dotted" is no DLL account
  const std::string longest(kMUMNameSize - 4, 'a');  // with ".vt" and its NUL exactly fills the buffer
  // One more character leaves no room for the NUL after ".vt", so the name is refused instead of
  // being looked up.
  const std::string too_long(kMUMNameSize - 3, 'a');
  struct Case {
    std::string name;
    int result;
    const char *found;  // stored name the lookup must land on, null for none
    MUMType type;
  } cases[] = {
      {"carol", 0, "carol.vt", 2},
      {"CAROL", 0, "carol.vt", 2},
      {"robot.12", 0, "robot.vt", 66},
      {"robot.1-2", 0, "robot.vt", 66},
      {"robot.", kMUMAccountNotFound, nullptr, 0},
      {"dotted.12", 0, "dotted.12.vt", 2},
      {"carol.12", kMUMAccountNotFound, nullptr, 0},  // a mailbox takes no dot suffix
      {"helpers-a-b", 0, "helpers.vt", 8 | kMUMTypeSubAddress},
      {"helpers.vt-x", kMUMAccountNotFound, nullptr, 0},  // the postfix is added, never taken from the name
      {"carol-x", kMUMAccountNotFound, nullptr, 0},   // a mailbox has no sub-addresses
      {"-helpers", kMUMAccountNotFound, nullptr, 0},
      {"pop", kMUMAccountNotFound, nullptr, 0},       // the base domain's own account
      {"robot.12-x", kMUMAccountNotFound, nullptr, 0},  // a letter after the dot: no suffix
      {longest, kMUMAccountNotFound, nullptr, 0},
      {too_long, kMUMBadName, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MUMId id = 99;
    MUMType type = 99;
    // Every lookup here passes no_external 1.
    EXPECT_EQ(MUMUserFindEx(c.name.c_str(), virtual_, 1, &id, &type), c.result);
    MUMId expected = 0;
    if (c.found != nullptr) {
      // Expected ids come from the stored postfixed names in the base domain.
      ASSERT_EQ(MUMUserFind(c.found, domain_, &expected, nullptr), 0);
    }
    EXPECT_EQ(id, expected);
    EXPECT_EQ(type, c.type);
  }
  // The domain table is read on every lookup: a change shows at once.
  MUMId id = 0;
  MUMType type = 0;
  // While the record is marked ordinary, carol is looked up without the postfix and missed;
  // restoring kDomainVirtual finds it again.
  records_[2].Type = kDomainOrdinary;
  EXPECT_EQ(MUMUserFindEx("carol", virtual_, 1, &id, &type), kMUMAccountNotFound);
  records_[2].Type = kDomainVirtual;
  EXPECT_EQ(MUMUserFindEx("carol", virtual_, 1, &id, &type), 0);
  EXPECT_EQ(type, 2u);
}

TEST_P(Accounts, AVirtualDomainWhosePostfixIsTakenIsRefused) {
  std::string taken = "vt";
  // "vt" is taken in the base domain before the virtual domain is added.
  ASSERT_EQ(AddPostFix(domain_, taken.data()), 0);
  const std::string block = Block({"Type=8", "BaseDomain=example.com", "PostFix=vt"});
  EXPECT_EQ(MUMUserAddEx("virt.example", 0, block.data(), static_cast<int>(block.size()), nullptr), kPostfixExists);
  // The refused domain leaves no record in domain 0.
  EXPECT_NE(MUMUserFind("virt.example", 0, nullptr, nullptr), 0);
}

TEST_P(Accounts, AliasesBothWaysIgnoringCase) {
  EXPECT_EQ(MUMUserAliasAddEx("pop", domain_, "Postmaster"), 0);
  // The same pair again, differing only in case, adds nothing: "Aliases" still lists "Postmaster"
  // once.
  EXPECT_EQ(MUMUserAliasAddEx("POP", domain_, "postmaster"), 0);  // once only
  EXPECT_EQ(Var("postmaster", "AliasOf"), "pop");
  // The alias record has type 1, pop's type rises from 2 to 3, and "Aliases" keeps the spelling
  // first given.
  EXPECT_EQ(StoredType("postmaster"), 1u);
  EXPECT_EQ(Var("pop", "Aliases"), "Postmaster");
  EXPECT_EQ(StoredType("pop"), 3u);
  EXPECT_EQ(MUMUserAliasAddEx("pop", domain_, "abuse"), 0);
  EXPECT_EQ(Var("pop", "Aliases"), "Postmaster,abuse");
  // An alias of an unknown account is refused.
  EXPECT_EQ(MUMUserAliasAddEx("nobody", domain_, "x"), kMUMAccountNotFound);

  // Deletion matches both names ignoring case.
  EXPECT_EQ(MUMUserAliasDelEx("Pop", domain_, "POSTMASTER"), 0);
  EXPECT_EQ(StoredType("postmaster"), 0xFFFFFFFFu);  // a pure alias standing for nobody goes
  EXPECT_EQ(Var("pop", "Aliases"), "abuse");
  EXPECT_EQ(MUMUserAliasDelEx("pop", domain_, "abuse"), 0);
  EXPECT_EQ(Var("pop", "Aliases"), "(none)");
  // With no aliases left, pop's type returns to 2 and its "Aliases" variable is gone.
  EXPECT_EQ(StoredType("pop"), 2u);
  // Deleting an alias that no longer exists returns kMUMAccountNotFound.
  EXPECT_EQ(MUMUserAliasDelEx("pop", domain_, "abuse"), kMUMAccountNotFound);
}

TEST_P(Accounts, AMailboxThatIsAnAliasBecomesAPureAlias) {
  Add("dave", {"Type=2", "DateCreated=2021-05-06 07:08:09", "Password=x"});
  ASSERT_EQ(MUMUserAliasAddEx("pop", domain_, "dave"), 0);
  EXPECT_EQ(StoredType("dave"), 3u);
  // Deleting dave, who is also an alias of pop, keeps his record.
  EXPECT_EQ(MUMUserDelByNameEx("dave", domain_), 0);
  MUMId id = 0;
  ASSERT_EQ(MUMUserFind("dave", domain_, &id, nullptr), 0);
  char block[kMUMBlockSize];
  int size = sizeof(block);
  ASSERT_EQ(MUMUserVarGetAll(id, block, &size), 0);
  // Only Type (now 1), DateCreated and the new AliasOf remain, and Password is gone; the block is
  // compared byte for byte, in this order.
  const std::string expected = Block({"Type=1", "DateCreated=2021-05-06 07:08:09", "AliasOf=pop"});
  EXPECT_EQ(std::string(block, static_cast<size_t>(size)), expected);
}

TEST_P(Accounts, DeletingAnAccountLetsItsAliasesGo) {
  Add("erin", {"Type=2"});
  // "shared" is already an alias of pop, so adding it for erin appends "erin" to its AliasOf.
  Add("shared", {"Type=1", "AliasOf=pop"});
  ASSERT_EQ(MUMUserAliasAddEx("erin", domain_, "helpdesk"), 0);
  ASSERT_EQ(MUMUserAliasAddEx("erin", domain_, "shared"), 0);
  EXPECT_EQ(Var("shared", "AliasOf"), "pop,erin");
  // Deleting erin removes the pure alias helpdesk and drops erin from shared's AliasOf, leaving
  // "pop".
  EXPECT_EQ(MUMUserDelByNameEx("erin", domain_), 0);
  EXPECT_EQ(StoredType("erin"), 0xFFFFFFFFu);
  EXPECT_EQ(StoredType("helpdesk"), 0xFFFFFFFFu);
  EXPECT_EQ(Var("shared", "AliasOf"), "pop");
}

TEST_P(Accounts, GroupMembersAreNotDeleted) {
  Add("member", {"Type=2", "Group=staff"});
  // An empty "Group" counts as belonging to no group.
  Add("left", {"Type=2", "Group="});
  MUMId id = 0;
  ASSERT_EQ(MUMUserFind("member", domain_, &id, nullptr), 0);
  // All three deletion calls refuse a group member with kAccountInGroup.
  EXPECT_EQ(MUMNonGroupUserDel(id), kAccountInGroup);
  EXPECT_EQ(MUMUserDelByNameEx("member", domain_), kAccountInGroup);
  EXPECT_EQ(MUMUserDelEx(id), kAccountInGroup);
  EXPECT_EQ(MUMUserDelByNameEx("left", domain_), 0);
  // The second deletion finds nothing to delete.
  EXPECT_EQ(MUMUserDelByNameEx("left", domain_), kMUMAccountNotFound);
}

TEST_P(Accounts, ExternalRecordsArePlaceholders) {
  // Adding an external account stores nothing; a placeholder gives way to a real account.
  const std::string external = Block({"Type=131072"});
  EXPECT_EQ(MUMUserAddEx("ext", domain_, external.data(), static_cast<int>(external.size()), nullptr), 0);
  EXPECT_EQ(StoredType("ext"), 0xFFFFFFFFu);
  const std::string placeholder = Block({"Type=131073"});
  // MUMUserAdd, unlike MUMUserAddEx, does store the record, here a placeholder of type 131073.
  ASSERT_EQ(MUMUserAdd("ext", domain_, placeholder.data(), static_cast<int>(placeholder.size()), nullptr), 0);
  // Adding a real mailbox with the same name replaces the placeholder.
  Add("ext", {"Type=2"});
  EXPECT_EQ(StoredType("ext"), 2u);
}

TEST_P(Accounts, TheLastAliasOfAPlaceholderDeletesIt) {
  // A type-0 placeholder; adding an alias to it turns it into type 1.
  Add("holder", {"Type=0"});
  ASSERT_EQ(MUMUserAliasAddEx("holder", domain_, "front"), 0);
  EXPECT_EQ(StoredType("holder"), 1u);
  // Removing its last alias removes both records.
  EXPECT_EQ(MUMUserAliasDelEx("holder", domain_, "front"), 0);
  EXPECT_EQ(StoredType("holder"), 0xFFFFFFFFu);
  EXPECT_EQ(StoredType("front"), 0xFFFFFFFFu);
}

TEST_P(Accounts, LibraryUsersWithoutARecord) {
  // The validation library is the test stub; LoadUserDLL returns 1 once it is loaded.
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", VEX_VALIDATION_STUB);
  ASSERT_EQ(LoadUserDLL(nullptr), 1);
  MUMId id = 7;
  MUMType type = 0;
  // "outside" has no record, so it is found with id 0 and the library-user type; id starts at 7 to
  // prove that it is reset.
  EXPECT_EQ(MUMUserFindEx("outside", domain_, 0, &id, &type), 0);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(type, static_cast<MUMType>(kMUMTypeLibraryUser));
  // no_external 1 hides library users.
  EXPECT_EQ(MUMUserFindEx("outside", domain_, 1, &id, &type), kMUMAccountNotFound);
  // "unknown" gives kAccountLibraryUnresolved rather than not found.
  EXPECT_EQ(MUMUserFindEx("unknown", domain_, 0, &id, &type), kAccountLibraryUnresolved);
  // An account with a stored record takes precedence over the library: pop keeps type 2.
  EXPECT_EQ(MUMUserFindEx("pop", domain_, 0, &id, &type), 0);
  EXPECT_EQ(type, 2u);

  // An alias of a library user gives it a placeholder record.
  ASSERT_EQ(MUMUserAliasAddEx("outside", domain_, "out"), 0);
  // The placeholder's type combines the library-user and alias bits.
  EXPECT_EQ(StoredType("outside"), static_cast<MUMType>(kMUMTypeLibraryUser | kMUMTypeAlias));
  EXPECT_EQ(MUMUserFindEx("outside", domain_, 0, &id, &type), 0);
  EXPECT_NE(id, 0u);
  char block[kMUMBlockSize];
  int size = sizeof(block);
  // Type 0 reads the stored block, whose "Aliases" holds "out".
  ASSERT_EQ(MUMUserVarGetAllEx(id, 0, block, &size), 0);
  char value[32] = "";
  EXPECT_EQ(MUMVarFind(block, "Aliases", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "out");
  ASSERT_EQ(MUMUserAliasDelEx("outside", domain_, "out"), 0);
  // Removing the alias also removes the placeholder.
  EXPECT_EQ(StoredType("outside"), 0xFFFFFFFFu);
}

TEST_P(Accounts, VariablesThroughTheAccountOperations) {
  MUMId id = 0;
  ASSERT_EQ(MUMUserFind("pop", domain_, &id, nullptr), 0);
  char block[kMUMBlockSize];
  int size = sizeof(block);
  // Opened for change: closing writes the edited block back.
  ASSERT_EQ(MUMUserVarOpenEx(id, 0, kMUMVarChange, block, &size), 0);
  MUMVarSet(block, sizeof(block), "Mailbox", "box");
  EXPECT_EQ(MUMUserVarCloseEx(id, block), 0);
  EXPECT_EQ(Var("pop", "Mailbox"), "box");

  // Opened for reading: closing writes nothing.
  size = sizeof(block);
  ASSERT_EQ(MUMUserVarOpenEx(id, 0, kMUMVarRead, block, &size), 0);
  MUMVarSet(block, sizeof(block), "Mailbox", "other");
  MUMUserVarCloseEx(id, block);
  EXPECT_EQ(Var("pop", "Mailbox"), "box");

  // No block: nothing read, nothing written.
  size = sizeof(block);
  // With kMUMTypeNoBlock, a read returns 0 bytes and a whole-block write changes nothing.
  ASSERT_EQ(MUMUserVarGetAllEx(id, kMUMTypeNoBlock, block, &size), 0);
  EXPECT_EQ(size, 0);
  const std::string replacement = Block({"Type=2", "Mailbox=new"});
  EXPECT_EQ(MUMUserVarSetAllEx(id, kMUMTypeNoBlock, replacement.data(), static_cast<int>(replacement.size())), 0);
  EXPECT_EQ(Var("pop", "Mailbox"), "box");
  // The same replacement written with type 0 is stored.
  EXPECT_EQ(MUMUserVarSetAllEx(id, 0, replacement.data(), static_cast<int>(replacement.size())), 0);
  EXPECT_EQ(Var("pop", "Mailbox"), "new");
  EXPECT_EQ(MUMUserVarDelEx(id), 0);
  // An id with no record returns kMUMAccountNotFound.
  EXPECT_EQ(MUMUserVarDelEx(123456), kMUMAccountNotFound);
}

// One enumeration: the plug-in's records, then group members and library
// users without an ordinary record, each once; virtual-domain accounts only
// when asked for.
TEST_P(Accounts, EnumerationListsAndCounts) {
  records_[0].SystemGroup = 1;
  char group[] = "staff";
  records_[0].SystemGroupName = group;
  // Placeholders (added past MUMUserAddEx, which stores no external record):
  // a group member's, and a library user's that the library no longer lists.
  const std::string member = Block({"Type=32768"});
  ASSERT_EQ(MUMUserAdd("keeper", domain_, member.data(), static_cast<int>(member.size()), nullptr), 0);
  const std::string external = Block({"Type=131073"});
  ASSERT_EQ(MUMUserAdd("ghost", domain_, external.data(), static_cast<int>(external.size()), nullptr), 0);
  Add("old", {"Type=2050"});  // 0x800: a virtual domain's account
  // An alias: aliases appear only in alias lists, never in this enumeration or in the user lists.
  Add("postmaster", {"Type=1", "AliasOf=pop"});
  const std::string plugin = "pop=2 news=8 robot=66 ";
  // sysop comes from the group hook without a record and keeper from its placeholder; ghost is not
  // listed.
  EXPECT_EQ(Enumerate(domain_, 0), plugin + "sysop=294912 keeper=32768 ");
  // include_virtual 1 adds "old".
  EXPECT_EQ(Enumerate(domain_, 1), "pop=2 news=8 robot=66 old=2050 sysop=294912 keeper=32768 ");

  SetStringValue(SvcGlobalStrings, "UserDLLLocation", VEX_VALIDATION_STUB);
  ASSERT_EQ(LoadUserDLL(nullptr), 1);
  // "pop" is also in the library's list: it has an ordinary record, so once only.
  EXPECT_EQ(Enumerate(domain_, 0), plugin + "sysop=294912 keeper=32768 outside=393216 ");

  int count = 0;
  // Unlike the enumeration, the list repeats names: pop comes from the store, from the group
  // hook's "sysop:keeper:pop:" and from the library, 8 entries in all.
  EXPECT_EQ(List(domain_, true, &count), "pop:news:robot:sysop:keeper:pop:outside:pop:");
  EXPECT_EQ(count, 8);
  // The alias list holds the stored postmaster and the library's outalias.
  EXPECT_EQ(List(domain_, false, &count), "postmaster:outalias:");
  EXPECT_EQ(count, 2);

  // Users: pop, robot, old, sysop (0x48000), keeper (0x8000), outside
  // (0x60000 less 0x20001); news is a list, counted only with All.
  EXPECT_EQ(MUMGetUserCountEx(domain_, 0, &count), 0);
  // Users are counted without All.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(MUMGetUserCountEx(domain_, 1, &count), 0);
  // With All (1), news is counted too, giving 7.
  EXPECT_EQ(count, 7);
  EXPECT_EQ(MUMGetListCountEx(domain_, 0, &count), 0);
  // The only list is news.
  EXPECT_EQ(count, 1);
}

TEST_P(Accounts, StatisticsOfTheLastNinetyDays) {
  char now[kVarDateTextSize];
  // now lies inside the ninety-day window, and the 2001 dates lie outside it.
  MUMGetCurrentDate(now, sizeof(now));
  Add("active", {"Type=2", std::string("LastClientAccess=") + now, "LastClientAccessTypes=19",
                 "LastMailReceived=2001-01-01 00:00:00"});
  Add("mailer", {"Type=2", std::string("LastMailSent=") + now});
  // idle was last accessed in 2001, so it counts as a user but not as recently active.
  Add("idle", {"Type=2", "LastClientAccess=2001-01-01 00:00:00", "LastClientAccessTypes=63"});
  int32_t counters[kUserStatisticsCounters];
  ASSERT_EQ(MUMGetUserStatistics(domain_, counters), 0);
  // Counted: pop, robot, active, mailer, idle (news is a list).  Types 19:
  // 0x1, 0x2 and 0x10, the fifth, sixth and seventh counters.
  const int32_t expected[kUserStatisticsCounters] = {5, 2, 1, 1, 1, 1, 1, 0, 0, 0};
  // The index is printed so a failure shows which counter differs.
  for (int i = 0; i < kUserStatisticsCounters; ++i) EXPECT_EQ(counters[i], expected[i]) << i;
}

TEST_P(Accounts, EnumerationOfAVirtualDomain) {
  AddVirtualDomain();
  Add("carol", {"Type=2"}, virtual_);
  Add("dan", {"Type=2"}, virtual_);
  // The alias appears only in the alias list below.
  Add("alias", {"Type=1", "AliasOf=carol"}, virtual_);
  // From the virtual domain, names come without the postfix.
  EXPECT_EQ(Enumerate(virtual_, 0), "carol=2 dan=2 ");
  // The base domain hides them unless asked for.
  EXPECT_EQ(Enumerate(domain_, 0), "pop=2 news=8 robot=66 ");
  // From the base domain with include_virtual 1, the same accounts appear postfixed.
  EXPECT_EQ(Enumerate(domain_, 1), "pop=2 news=8 robot=66 carol.vt=2 dan.vt=2 ");
  int count = 0;
  EXPECT_EQ(List(virtual_, true, &count), "carol:dan:");
  EXPECT_EQ(List(virtual_, false, &count), "alias:");
  EXPECT_EQ(List(domain_, true, &count), "pop:news:robot:");
  EXPECT_EQ(List(domain_, false, &count), "");
  // An empty alias list gives a count of 0.
  EXPECT_EQ(count, 0);
}

TEST_P(Accounts, AnEnumerationStoppedEarlyStartsAgain) {
  MUMId handle = 0;
  char name[kMUMNameSize];
  MUMType type = 0;
  ASSERT_EQ(MUMUserEnumDomainEx(&handle, name, domain_, 0, 0, &type), 0);
  EXPECT_STREQ(name, "pop");
  // Resetting the shared context lets a fresh enumeration, with handle zeroed, start again at the
  // first name.
  MUMResetEnumContextEx(MUMGetEnumContextEx());
  handle = 0;
  ASSERT_EQ(MUMUserEnumDomainEx(&handle, name, domain_, 0, 0, &type), 0);
  EXPECT_STREQ(name, "pop");
  // Reset again so later tests do not inherit an open enumeration.
  MUMResetEnumContextEx(MUMGetEnumContextEx());
}

// Group membership: the member file, "Group" and "NumberMembers" in step.
class Groups : public Accounts {
 protected:
  void SetUp() override {
    Accounts::SetUp();
    // TempDir is a global, pointed here at a tmp folder under the test home and cleared in
    // TearDown; Leftovers scans it.
    std::snprintf(TempDir, sizeof(TempDir), "%stmp/", home_.base().c_str());
    std::filesystem::create_directories(TempDir);
    // The group account is added after the base accounts, in example.com.
    Add("staff", {"Type=16384"});
  }
  void TearDown() override {
    TempDir[0] = '\0';
    Accounts::TearDown();
  }
  std::string MemberPath() const {
    MUMId id = 0;
    MUMUserFind("staff", domain_, &id, nullptr);
    char out[kPathSize] = "";
    // The group's id is passed as an opaque pointer-sized handle, and the file name is
    // "member.txt".
    MUMGetFilename(reinterpret_cast<void *>(static_cast<uintptr_t>(id)), "member.txt", out, sizeof(out));
    return out;
  }
  std::string Members() const {
    std::ifstream in(MemberPath(), std::ios::binary);
    // Returns "(none)" when the member file does not exist yet.
    if (!in) return "(none)";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteMembers(const std::string &text) const {
    std::filesystem::create_directories(std::filesystem::path(MemberPath()).parent_path());
    // Binary mode writes CRLF endings exactly as given.
    std::ofstream(MemberPath(), std::ios::binary) << text;
  }
  // Leftovers - files beside the member file or in the temporary folder
  size_t Leftovers() const {
    size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(MemberPath()).parent_path())) {
      // Anything beside member.txt, and anything in TempDir, counts as a leftover; every change
      // must leave zero.
      if (entry.path().filename() != "member.txt") ++count;
    }
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(TempDir)) ++count;
    return count;
  }
};

TEST_P(Groups, AddAndRemoveKeepTheThreeInStep) {
  // Cases run in order, each on the state the previous one left, and the file, pop's "Group" and
  // staff's "NumberMembers" are checked after every step. Adding twice in another case, or
  // removing a member never added, changes nothing and still returns 0.
  struct Case {
    const char *step;
    bool add;
    const char *member;
    const char *group;
    int result;
    const char *file;
    const char *groups;   // pop's "Group"
    const char *count;    // staff's "NumberMembers"
  } cases[] = {
      {"add", true, "pop", "staff@example.com", 0, "pop\r\n", "staff", "1"},
      {"add twice", true, "POP", "Staff@example.com", 0, "pop\r\n", "staff", "1"},
      {"a list cannot be a member", true, "news", "staff@example.com", kMemberNotFound, "pop\r\n", "staff", "1"},
      {"no such member", true, "nobody", "staff@example.com", kMemberNotFound, "pop\r\n", "staff", "1"},
      {"not a group", true, "robot", "pop@example.com", kGroupNotFound, "pop\r\n", "staff", "1"},
      {"allusers is built in", true, "robot", "allusers@example.com", kGroupNotFound, "pop\r\n", "staff", "1"},
      {"everyone too", false, "pop", "\"Everyone\"@example.com", kGroupNotFound, "pop\r\n", "staff", "1"},
      {"second member", true, "robot", "staff@example.com", 0, "pop\r\nrobot\r\n", "staff", "2"},
      {"remove", false, "pop", "staff@example.com", 0, "robot\r\n", "", "1"},
      {"remove never added", false, "pop", "staff@example.com", 0, "robot\r\n", "", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(c.add ? MUMAddToGroup(nullptr, c.member, c.group) : MUMDelFromGroup(nullptr, c.member, c.group),
              c.result);
    EXPECT_EQ(Members(), c.file);
    // After removal, pop's "Group" is an empty value, not "(none)".
    EXPECT_EQ(Var("pop", "Group"), c.groups);
    EXPECT_EQ(Var("staff", "NumberMembers"), c.count);
    EXPECT_EQ(Leftovers(), 0u);
  }
  // Out of every group again, the account can be deleted; a member cannot.
  EXPECT_EQ(MUMUserDelByNameEx("robot", domain_), kAccountInGroup);
  EXPECT_EQ(MUMUserDelByNameEx("pop", domain_), 0);
}

TEST_P(Groups, ALineListedTwiceLosesOnePerRemoval) {
  ASSERT_EQ(MUMAddToGroup(nullptr, "pop", "staff@example.com"), 0);
  // Writes the file directly, listing pop twice in different case.
  WriteMembers("pop\r\nrobot\r\nPOP\r\n");
  // Removal takes out only the first matching line, "pop", and keeps "POP".
  EXPECT_EQ(RemoveFromGroupFile(nullptr, "pop", "staff", domain_), 0);
  EXPECT_EQ(Members(), "robot\r\nPOP\r\n");
  // An absent name leaves the file unchanged and still returns 0.
  EXPECT_EQ(RemoveFromGroupFile(nullptr, "absent", "staff", domain_), 0);
  EXPECT_EQ(Members(), "robot\r\nPOP\r\n");
  // A name containing CRLF is refused with kInvalidArgument.
  EXPECT_EQ(RemoveFromGroupFile(nullptr, "bad\r\nline", "staff", domain_), kInvalidArgument);
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_P(Groups, EnumeratingMembersAsAddresses) {
  const auto members = [](const char *group) {
    std::string out;
    MUMId handle = 0;
    char address[kMUMNameSize];
    MUMType type = 0;
    int result = 0;
    int guard = 0;
    // The guard stops after 49 addresses; each member comes back as name@domain.
    while ((result = MUMUserEnumGroupEx(group, &handle, address, sizeof(address), &type)) == 0 && ++guard < 50) {
      // handle is nonzero while addresses come and zero at the end.
      EXPECT_NE(handle, 0u);
      out += std::string(address) + " ";
    }
    EXPECT_EQ(result, kMUMEndOfEnum);
    EXPECT_EQ(handle, 0u);
    return out;
  };
  ASSERT_EQ(MUMAddToGroup(nullptr, "pop", "staff@example.com"), 0);
  ASSERT_EQ(MUMAddToGroup(nullptr, "robot", "staff@example.com"), 0);
  EXPECT_EQ(members("staff@example.com"), "pop@example.com robot@example.com ");
  WriteMembers("pop\r\ngone\r\n\r\nrobot\r\n");  // a member that went, an empty line
  // The departed "gone" and the empty line are both skipped.
  EXPECT_EQ(members("staff@example.com"), "pop@example.com robot@example.com ");
  // "everyone" lists every account of example.com, lists and groups included, but not the
  // single-user domain's account.
  EXPECT_EQ(members("everyone@example.com"), "pop@example.com news@example.com robot@example.com staff@example.com ");
  // "AllUsers" also includes the single-user domain's account.
  EXPECT_EQ(members("AllUsers@example.com"),
            "pop@example.com news@example.com robot@example.com staff@example.com single.example@single.example ");
}

// A process killed at a random moment while it adds and removes members
// never leaves a half-written member file, and the member file, the
// members' "Group" and the group's "NumberMembers" differ by at most the one
// member in flight.  Each round starts from an agreeing state.
TEST_P(Groups, KilledWhileChangingMembersLeavesTheThreeInStep) {
  constexpr int kMembers = 12;
  constexpr int kRounds = 24;
  for (int i = 0; i < kMembers; ++i) Add(("m" + std::to_string(i)).c_str(), {"Type=2"});
  // A fixed seed gives the same sleep lengths on every run.
  std::mt19937 random(20261213);
  int rounds_with_members = 0;  // the child got somewhere before it was killed
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child only adds and removes members until it is killed; it never returns to the test
    // framework.
    if (child == 0) {
      for (;;) {
        for (int i = 0; i < kMembers; ++i) {
          MUMAddToGroup(nullptr, ("m" + std::to_string(i)).c_str(), "staff@example.com");
        }
        for (int i = 0; i < kMembers; ++i) {
          MUMDelFromGroup(nullptr, ("m" + std::to_string(i)).c_str(), "staff@example.com");
        }
      }
    }
    // random() % 60 gives 0 to 59, so the child runs for 5 to 64 ms before SIGKILL.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so no zombie is left.
    waitpid(child, &status, 0);
    // Rereads the store after the child's writes, before anything is checked.
    ASSERT_EQ(MUMReload(), 0);

    // The member file: whole lines of known members only.
    const std::string file = Members();
    std::multiset<std::string> lines;
    if (file != "(none)") {
      // An existing file must be empty or end in CRLF; a half-written last line fails here.
      ASSERT_TRUE(file.empty() || file.size() >= 2) << file;
      if (!file.empty()) {
        ASSERT_EQ(file.substr(file.size() - 2), "\r\n") << file;
      }
      size_t start = 0;
      while (start < file.size()) {
        const size_t end = file.find("\r\n", start);
        // Every line must end in CRLF.
        ASSERT_NE(end, std::string::npos) << file;
        lines.insert(file.substr(start, end - start));
        start = end + 2;
      }
    }
    std::set<std::string> grouped;
    for (int i = 0; i < kMembers; ++i) {
      const std::string name = "m" + std::to_string(i);
      // Membership as the members' own "Group" variables record it.
      if (Var(name.c_str(), "Group") == "staff") grouped.insert(name);
    }
    // No member may be listed twice.
    for (const std::string &line : lines) EXPECT_LE(lines.count(line), 1u) << line;
    size_t disagree = 0;
    // Counts names that appear in only one of the file and the variables; the one member in flight
    // allows a single difference.
    for (const std::string &name : grouped) disagree += lines.count(name) == 0 ? 1 : 0;
    for (const std::string &line : lines) disagree += grouped.count(line) == 0 ? 1 : 0;
    EXPECT_LE(disagree, 1u) << file;
    const std::string count = Var("staff", "NumberMembers");
    // A missing count reads as 0.
    const long number = count == "(none)" ? 0 : std::atol(count.c_str());
    EXPECT_LE(std::labs(number - static_cast<long>(grouped.size())), 1L) << count;

    if (!grouped.empty() || !lines.empty()) ++rounds_with_members;

    // Agree again for the next round: the members' "Group" decides.
    std::string agreed;
    for (const std::string &name : grouped) agreed += name + "\r\n";
    // The file and the count are rewritten to match the variables before the next round.
    WriteMembers(agreed);
    MUMId group = 0;
    ASSERT_EQ(MUMUserFind("staff", domain_, &group, nullptr), 0);
    ASSERT_EQ(MUMUserVarSet(group, "NumberMembers", std::to_string(grouped.size()).c_str()), 0);
  }
  // More than 12 of the 24 rounds must have seen members, so an idle child cannot pass the test.
  EXPECT_GT(rounds_with_members, kRounds / 2);
}

INSTANTIATE_TEST_SUITE_P(BothPlugins, Groups,
                         ::testing::Values(PluginChoice{VEX_PLUGIN_REG, "qbxuserreg.so", 1},
                                           PluginChoice{VEX_PLUGIN_FILE, "qbxuserfile.so", 2}),
                         [](const ::testing::TestParamInfo<PluginChoice> &info) {
                           // Test names end in "file" or "registry", after the plug-in type.
                           return info.param.type == 2 ? std::string("file") : std::string("registry");
                         });

INSTANTIATE_TEST_SUITE_P(BothPlugins, Accounts,
                         ::testing::Values(PluginChoice{VEX_PLUGIN_REG, "qbxuserreg.so", 1},
                                           PluginChoice{VEX_PLUGIN_FILE, "qbxuserfile.so", 2}),
                         [](const ::testing::TestParamInfo<PluginChoice> &info) {
                           return info.param.type == 2 ? std::string("file") : std::string("registry");
                         });

// The system's password database the password tests give the lookup.
std::string system_field;
// Only "sysuser" has a system password, taken from system_field; any other name reports none by
// returning 0.
int TestSystemPassword(const char *name, char *out, int size) {
  if (std::strcmp(name, "sysuser") != 0) return 0;
  Strcpy(out, system_field.c_str(), size);
  return 1;
}

class Passwords : public Accounts {
 protected:
  void SetUp() override {
    Accounts::SetUp();
    char local[kPasswordEncodedSize];
    // owner holds the encrypted form of "pop-pass", postmaster a clear "pm-pass", and waiting a
    // clear text behind '-'.
    EncryptPassword("pop-pass", local);
    Add("owner", {"Type=2", std::string("Password=") + local});
    Add("postmaster", {"Type=2", "Password=pm-pass"});
    Add("nopass", {"Type=2"});
    Add("waiting", {"Type=2", "Password=-wait-pass"});
    // boxed and homed serve the mailbox tests.
    Add("boxed", {"Type=2", "Mailbox=/var/mail/Boxed", "PasswordExpiryState=1"});
    Add("homed", {"Type=2", "HomeDir=/home/homed", "Mailbox=in.MBX"});
    char crypted[kPasswordCryptSize + 64];
    // The system field is a crypt string made from "sys-pass"; the buffer is 64 bytes larger than
    // kPasswordCryptSize.
    system_field = pw_encrypt("sys-pass", "$1$saltsalt$", crypted, sizeof(crypted));
    saved_system_ = MUMSystemPassword;
    // The system password hook stays replaced until TearDown restores it.
    MUMSystemPassword = TestSystemPassword;
  }
  void TearDown() override {
    MUMSystemPassword = saved_system_;
    // Both settings are reset so later tests start with them off.
    SetIntValue(SvcGlobalInts, "AllowOwnPassword", 0);
    SetIntValue(SvcGlobalInts, "AllowUnixPassword", 0);
    Accounts::TearDown();
  }
  int (*saved_system_)(const char *, char *, int) = nullptr;
};

TEST_P(Passwords, ValidPasswordInOrder) {
  struct Case {
    const char *name;
    int own;
    int unix_passwords;
    const char *clear;
    int result;
  } cases[] = {
      {"owner", 1, 0, "pop-pass", 0},
      {"owner", 1, 0, "wrong", kPasswordMismatch},
      {"OWNER", 1, 0, "pop-pass", 0},
      {"nopass", 1, 0, "", kPasswordMismatch},
      {"nopass", 1, 0, "anything", kPasswordMismatch},
      {"owner", 0, 0, "pop-pass", kPasswordMismatch},  // own passwords off
      {"postmaster", 0, 0, "pm-pass", 0},              // but postmaster keeps its own
      {"postmaster", 0, 0, "wrong", kPasswordMismatch},
      {"sysuser", 0, 1, "sys-pass", 0},
      {"sysuser", 0, 1, "wrong", kPasswordMismatch},
      {"sysuser", 0, 0, "sys-pass", kPasswordMismatch},  // system passwords off
      {"nobody", 1, 1, "x", kPasswordMismatch},
  };
  // nopass has no Password and falls through to the system and the library, neither of which knows
  // it. With own passwords off, owner is never checked against the store.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " own " + std::to_string(c.own) + " unix " + std::to_string(c.unix_passwords));
    // Each case sets both switches before the call.
    SetIntValue(SvcGlobalInts, "AllowOwnPassword", c.own);
    SetIntValue(SvcGlobalInts, "AllowUnixPassword", c.unix_passwords);
    MUMId id = 0;
    EXPECT_EQ(MUMValidPassword(c.name, domain_, &id, c.clear, nullptr), c.result);
  }
}

TEST_P(Passwords, AWaitingClearTextIsConvertedOnlyAfterASuccess) {
  SetIntValue(SvcGlobalInts, "AllowOwnPassword", 1);
  MUMId id = 0;
  // A wrong guess leaves "-wait-pass" stored as it was.
  EXPECT_EQ(MUMValidPassword("waiting", domain_, &id, "wrong", nullptr), kPasswordMismatch);
  EXPECT_EQ(Var("waiting", "Password"), "-wait-pass");
  // The right password converts the stored value, which then starts with '%' and still checks.
  EXPECT_EQ(MUMValidPassword("waiting", domain_, &id, "wait-pass", nullptr), 0);
  const std::string converted = Var("waiting", "Password");
  EXPECT_EQ(converted[0], '%');
  EXPECT_EQ(CheckPassword("wait-pass", converted.c_str()), 0);
  EXPECT_EQ(MUMValidPassword("waiting", domain_, &id, "wait-pass", nullptr), 0);
}

TEST_P(Passwords, SetPassword) {
  SetIntValue(SvcGlobalInts, "AllowOwnPassword", 1);
  MUMId id = 0;
  // 59 is kNotChanged: the old password is wrong.
  EXPECT_EQ(MUMSetPassword("owner", domain_, &id, "wrong", "new-pass", nullptr), 59);
  EXPECT_EQ(MUMSetPassword("owner", domain_, &id, "pop-pass", "new-pass", nullptr), 0);
  // A plain new password is stored as given.
  EXPECT_EQ(Var("owner", "Password"), "new-pass");
  EXPECT_NE(Var("owner", "PasswordChangeDate"), "(none)");
  // A new password starting with '-' is stored encrypted, and the dash is part of what verifies.
  EXPECT_EQ(MUMSetPassword("owner", domain_, &id, "new-pass", "-hidden", nullptr), 0);
  EXPECT_EQ(Var("owner", "Password")[0], '%');
  EXPECT_EQ(MUMValidPassword("owner", domain_, &id, "-hidden", nullptr), 0);
  // No "Password": refused whatever old password is given, as verifying is.
  EXPECT_EQ(MUMSetPassword("nopass", domain_, &id, "", "new-pass", nullptr), 59);
  EXPECT_EQ(Var("nopass", "Password"), "(none)");
  // 160 characters is one over the 159 limit, so it is refused.
  EXPECT_EQ(MUMSetPassword("owner", domain_, &id, "-hidden", std::string(160, 'p').c_str(), nullptr), 59);

  SetIntValue(SvcGlobalInts, "AllowOwnPassword", 0);
  // 32 is kNotAllowed: own passwords are off and there is no library.
  EXPECT_EQ(MUMSetPassword("owner", domain_, &id, "-hidden", "other-pass", nullptr), 32);
  // postmaster can still change its own password.
  EXPECT_EQ(MUMSetPassword("postmaster", domain_, &id, "pm-pass", "pm-new", nullptr), 0);
  char out[64] = "untouched";
  // Reads it back in stored form; out starts as "untouched" to show that it gets written.
  EXPECT_EQ(MUMGetPassword("postmaster", domain_, &id, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "pm-new");
  // owner's password cannot be read while own passwords are off.
  EXPECT_EQ(MUMGetPassword("owner", domain_, &id, out, sizeof(out)), kAccountNoVariable);
  EXPECT_EQ(MUMGetPassword("nobody", domain_, &id, out, sizeof(out)), kAccountNoVariable);
}

TEST_P(Passwords, Mailboxes) {
  struct Case {
    const char *name;
    const char *mailbox;
    const char *mailbox_name;
    const char *path;
  } cases[] = {
      {"boxed", "/var/mail/Boxed.mbx", "Boxed.mbx", "/var/mail/"},
      {"homed", "/home/homed/in.MBX", "in.MBX", "/home/homed/"},
      {"owner", "InBox.mbx", "InBox.mbx", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MUMId id = 0;
    ASSERT_EQ(MUMUserFind(c.name, domain_, &id, nullptr), 0);
    char out[kPathSize];
    // "/var/mail/Boxed" gains ".mbx", homed's relative "in.MBX" goes under its HomeDir, and owner
    // has no Mailbox, so it gets "InBox.mbx".
    EXPECT_EQ(MUMUserGetMailbox(id, 0, out, sizeof(out)), 0);
    EXPECT_STREQ(out, c.mailbox);
    EXPECT_EQ(MUMUserGetMailboxName(id, 0, out, sizeof(out)), 0);
    EXPECT_STREQ(out, c.mailbox_name);
    // The path is the mailbox's directory with a trailing slash, or empty for the default.
    EXPECT_EQ(MUMUserGetPath(id, 0, out, sizeof(out)), 0);
    EXPECT_STREQ(out, c.path);
    EXPECT_EQ(MUMUserGetMTAHost(id, out, sizeof(out)), 207);  // no library
  }
}

INSTANTIATE_TEST_SUITE_P(BothPlugins, Passwords,
                         ::testing::Values(PluginChoice{VEX_PLUGIN_REG, "qbxuserreg.so", 1},
                                           PluginChoice{VEX_PLUGIN_FILE, "qbxuserfile.so", 2}),
                         [](const ::testing::TestParamInfo<PluginChoice> &info) {
                           return info.param.type == 2 ? std::string("file") : std::string("registry");
                         });

// Names of kinds, domain facts without plug-in.
TEST(AccountTypes, DecodeType) {
  struct Case {
    MUMType type;
    int size;
    const char *expected;
  } cases[] = {
      {0, 64, " \t( Undefined )"},
      {0x3, 64, " \t( Alias Pop )"},
      {0x8000 | 0x40, 64, " \t( DLL NTDatabase )"},
      {0x20000, 64, " )"},         // no kind of the table: no opener either
      {0x3, 12, " \t( Alias )"},  // " Pop" no longer fits, " )" still does
      {0x3, 3, " )"},
  };
  // With size 12, " \t( Alias )" fits exactly: 11 characters and the NUL. With size 3, only " )"
  // and the NUL fit.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    char out[64];
    // Filled with 'z' so that a missing terminator would show in the comparison.
    std::memset(out, 'z', sizeof(out));
    // Returns 0 even when the text is cut to fit the size.
    EXPECT_EQ(MUMDecodeType(out, c.type, c.size), 0);
    EXPECT_STREQ(out, c.expected);
  }
  EXPECT_STREQ(MUMTypeName[0], "Undefined");
  EXPECT_STREQ(MUMTypeName[16], "NTDatabase");
}

TEST(AccountTypes, DomainFacts) {
  DomainRecord records[2];
  // Two records with ids 5 and 9; only 9 is virtual and has a system group and extra value 77.
  std::memset(records, 0, sizeof(records));
  records[0].Id = 5;
  records[1].Id = 9;
  records[1].Type = kDomainVirtual;
  records[1].SystemGroup = 1;
  records[1].ExtraValue = 77;
  char group[] = "staff";
  records[1].SystemGroupName = group;
  Strcpy(records[1].Name, "nine.example", sizeof(records[1].Name));
  Domain = records;
  MaxDomain = 2;
  EXPECT_EQ(MUMGetDomainIndex(9), 1);
  // An unknown id gives 0, the same as the first record's index.
  EXPECT_EQ(MUMGetDomainIndex(42), 0);
  char name[kMUMNameSize];
  uint32_t type = 0;
  uint32_t extra[kDomainExtraSize / 4];
  SetIntValue(SvcGlobalInts, "AllowUnixPassword", 0);
  EXPECT_EQ(MUMGetDomainInfo(9, name, &type, extra), 0);
  EXPECT_STREQ(name, "nine.example");
  EXPECT_EQ(type, static_cast<uint32_t>(kDomainVirtual));
  // With AllowUnixPassword off, the second extra word is 0; with it on, the word is 1.
  EXPECT_EQ(extra[1], 0u);
  SetIntValue(SvcGlobalInts, "AllowUnixPassword", 1);
  EXPECT_EQ(MUMGetDomainInfo(9, name, &type, extra), 0);
  EXPECT_EQ(extra[0], 0u);
  EXPECT_EQ(extra[1], 1u);
  // The third word carries ExtraValue, and the group name starts at byte 12.
  EXPECT_EQ(extra[2], 77u);
  EXPECT_STREQ(reinterpret_cast<const char *>(extra) + 12, "staff");
  SetIntValue(SvcGlobalInts, "AllowUnixPassword", 0);

  records[1].DLLAliasMode = 2;
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", "/opt/mail/bin/LDAPAuth.so");
  // With DLLAliasMode 2, domain 9 is enabled under the first library location but not under
  // "other.so"; domain 5 keeps mode 0 and is not enabled.
  EXPECT_EQ(MUMUserDLLAliasEnabled(9), 1);
  EXPECT_EQ(MUMUserDLLAliasEnabled(5), 0);
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", "other.so");
  EXPECT_EQ(MUMUserDLLAliasEnabled(9), 0);
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", "");
  Domain = nullptr;
  MaxDomain = 0;

  // Rows of kDomainNameIndexWords words, with only each row's first word set: 4, 8, 8.
  uint32_t table[3 * kDomainNameIndexWords] = {};
  table[0] = 4;
  table[kDomainNameIndexWords] = 8;
  table[2 * kDomainNameIndexWords] = 8;
  // The first matching row wins: 8 gives 1, not 2.
  EXPECT_EQ(MUMGetDomainNameIndex(table, 3, 8), 1);
  // A missing key, zero rows or a null table all give -1.
  EXPECT_EQ(MUMGetDomainNameIndex(table, 3, 5), -1);
  EXPECT_EQ(MUMGetDomainNameIndex(table, 0, 4), -1);
  EXPECT_EQ(MUMGetDomainNameIndex(nullptr, 3, 4), -1);
}

}  // namespace
