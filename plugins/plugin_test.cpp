// plugin_test.cpp - both plug-ins through the module's bound pointers:
// domains, accounts, variable blocks, enumeration, the system account,
// files in an account's area, and everything found again after a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace {

using vex::plugintest::Home;

// One plug-in under test. file is the built library that Install copies, installed_as is its name
// in bin/, and type is the MUMDLLType value ChooseType writes before loading: 1 for the registry
// store and 2 for the file store in the instantiation below.
struct PlugIn {
  const char *file;
  const char *installed_as;
  int type;
};

// Block - a variable block from its entries
std::string Block(std::initializer_list<const char *> entries) {
  // Each entry is followed by a NUL, and the block ends with one more NUL. So Block({"Type=2"}) is
  // "Type=2\0\0", 8 bytes, and an empty list gives a single NUL.
  std::string out;
  for (const char *entry : entries) {
    out += entry;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

// Context - a record's file context
void *Context(MUMId id) { return reinterpret_cast<void *>(static_cast<uintptr_t>(id)); }

// Each test gets a new Home, with a fresh temporary directory and registry file. The store starts
// empty apart from what the plug-in creates itself, such as the system account.
class PlugInTest : public ::testing::TestWithParam<PlugIn> {
 protected:
  void SetUp() override {
    // The type must be in the registry before LoadMUMDLL reads which plug-in to load. LoadMUMDLL
    // reports success with 1, not 0.
    home_.ChooseType(GetParam().type);
    ASSERT_TRUE(home_.Install(GetParam().file, GetParam().installed_as));
    ASSERT_EQ(LoadMUMDLL(), 1);
  }

  // AddDomainWithUsers - example.com with alice (Pop) and a list
  void AddDomainWithUsers() {
    const std::string domain = Block({"Type=1"});
    // The domain is added under domain 0, and its ID then parents Alice and the list. Alice is
    // stored with a capital A: lookups ignore case, but MUMInterpretUserID returns the stored
    // spelling.
    ASSERT_EQ(MUMUserAdd("example.com", 0, domain.data(), static_cast<int>(domain.size()), &domain_), 0);
    const std::string alice = Block({"Type=2", "Mailbox=InBox.mbx"});
    ASSERT_EQ(MUMUserAdd("Alice", domain_, alice.data(), static_cast<int>(alice.size()), &alice_), 0);
    const std::string list = Block({"Type=8"});
    ASSERT_EQ(MUMUserAdd("staff", domain_, list.data(), static_cast<int>(list.size()), &list_), 0);
  }

  Home home_;
  // domain_, alice_ and list_ stay 0 unless the test calls AddDomainWithUsers.
  MUMId domain_ = 0;
  MUMId alice_ = 0;
  MUMId list_ = 0;
};

TEST_P(PlugInTest, FindsAccountsDomainsAndTheSystemAccount) {
  MUMId system = 0;
  MUMType type = 99;
  // The system account is found before any domain exists, so the plug-in provides it without being
  // asked.
  ASSERT_EQ(MUMUserFind(nullptr, 0, &system, &type), 0);
  EXPECT_NE(system, 0u);
  AddDomainWithUsers();
  struct Case {
    const char *name;
    MUMId domain;
    int code;
    MUMId id;
    MUMType type;
  };
  // Lookups ignore case. An empty or null name in a domain finds the domain itself (type 1), and a
  // null name in domain 0 finds the system account (type 0). A name in domain 0 matches only
  // domains, so "alice" is not found there, nor under a domain ID that does not exist.
  const Case cases[] = {
      {"alice", domain_, 0, alice_, 2},
      {"ALICE", domain_, 0, alice_, 2},
      {"staff", domain_, 0, list_, 8},
      {"", domain_, 0, domain_, 1},
      {nullptr, domain_, 0, domain_, 1},
      {nullptr, 0, 0, system, 0},
      {"example.com", 0, 0, domain_, 1},
      {"bob", domain_, kMUMAccountNotFound, 0, 0},
      {"alice", 0, kMUMAccountNotFound, 0, 0},
      {"alice", domain_ + 100, kMUMAccountNotFound, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    // The 77 presets show that a failed find writes 0 into id and type rather than leaving them
    // unchanged.
    MUMId id = 77;
    MUMType found_type = 77;
    EXPECT_EQ(MUMUserFind(c.name, c.domain, &id, &found_type), c.code);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(found_type, c.type);
  }
  MUMId domain_id = 0;
  // Domain lookup ignores case too, and its last argument may be null.
  EXPECT_EQ(MUMGetDomainID("EXAMPLE.COM", &domain_id, nullptr), 0);
  EXPECT_EQ(domain_id, domain_);
  char name[kMUMNameSize];
  MUMId in_domain = 0;
  EXPECT_EQ(MUMInterpretUserID(alice_, &in_domain, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "Alice");
  EXPECT_EQ(in_domain, domain_);
  // Interpreting a domain's own ID gives an empty name and the domain itself as its domain.
  EXPECT_EQ(MUMInterpretUserID(domain_, &in_domain, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(in_domain, domain_);
}

TEST_P(PlugInTest, RefusesBadAndDuplicateNames) {
  AddDomainWithUsers();
  struct Case {
    const char *name;
    MUMId domain;
    int code;
  };
  // Slash, backslash, "..", a tab and an empty name are refused inside a domain, and "alice"
  // clashes with Alice regardless of case. An empty name in domain 0 reports an existing account,
  // and an unknown domain ID reports not found.
  const Case cases[] = {
      {"alice", domain_, kMUMAccountExists}, {"a/b", domain_, kMUMBadName},   {"a\\b", domain_, kMUMBadName},
      {"..", domain_, kMUMBadName},          {"a\tb", domain_, kMUMBadName},  {"", domain_, kMUMBadName},
      {"", 0, kMUMAccountExists},            {"carol", 9999, kMUMAccountNotFound},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The preset 5 checks that every refused add clears the ID to 0.
    MUMId id = 5;
    EXPECT_EQ(MUMUserAdd(c.name, c.domain, nullptr, 0, &id), c.code);
    EXPECT_EQ(id, 0u);
  }
  // A domain that still holds accounts cannot be deleted.
  EXPECT_EQ(MUMUserDel(domain_), kMUMDomainNotEmpty);
}

TEST_P(PlugInTest, VariablesOpenChangeAndClose) {
  AddDomainWithUsers();
  char block[kMUMBlockSize];
  int size = sizeof(block);
  // Opening for change returns the stored block, with its length in size. MUMUserVarClose then
  // writes the buffer back, and the record's type follows the new Type= entry, as the later find
  // of type 3 shows.
  ASSERT_EQ(MUMUserVarOpen(alice_, kMUMVarChange, block, &size), 0);
  EXPECT_EQ(std::string(block, static_cast<size_t>(size)), Block({"Type=2", "Mailbox=InBox.mbx"}));
  const std::string changed = Block({"Type=3", "Mailbox=InBox.mbx", "Group=staff"});
  // The buffer is changed in place. Close takes no size, so the block must carry its own
  // double-NUL end, which Block supplies.
  std::memcpy(block, changed.data(), changed.size());
  ASSERT_EQ(MUMUserVarClose(alice_, block), 0);

  // A read open, and a close of something never opened, write nothing.
  char other[kMUMBlockSize];
  size = sizeof(other);
  ASSERT_EQ(MUMUserVarOpen(alice_, kMUMVarRead, other, &size), 0);
  // The buffer is zeroed so that a close which wrote it back would empty the block, which the
  // GetAll below would reveal.
  std::memset(other, 0, sizeof(other));
  EXPECT_EQ(MUMUserVarClose(alice_, other), 0);
  EXPECT_EQ(MUMUserVarClose(alice_, other), kFileNotOpen);

  size = sizeof(block);
  ASSERT_EQ(MUMUserVarGetAll(alice_, block, &size), 0);
  EXPECT_EQ(std::string(block, static_cast<size_t>(size)), changed);
  MUMType type = 0;
  ASSERT_EQ(MUMUserFind("alice", domain_, nullptr, &type), 0);
  EXPECT_EQ(type, 3u);

  char value[64];
  // Variable names match without regard to case: group, Group and GROUP all reach the same entry.
  EXPECT_EQ(MUMUserVarGet(alice_, "group", value, sizeof(value)), 0);
  EXPECT_STREQ(value, "staff");
  EXPECT_EQ(MUMUserVarSet(alice_, "Group", "staff,all"), 0);
  EXPECT_EQ(MUMUserVarGet(alice_, "Group", value, sizeof(value)), 0);
  EXPECT_STREQ(value, "staff,all");
  EXPECT_EQ(MUMUserVarDel(alice_, "GROUP"), 0);
  EXPECT_EQ(MUMUserVarGet(alice_, "Group", value, sizeof(value)), kMUMVarNotAvailable);

  // Too small a buffer: the size needed, an empty block, nothing opened.
  char small[4] = {'x', 'x', 'x', 'x'};
  size = sizeof(small);
  EXPECT_EQ(MUMUserVarGetAll(alice_, small, &size), kMUMBufferTooSmall);
  // The needed size with Group deleted: "Type=3\0" is 7 bytes, "Mailbox=InBox.mbx\0" is 18, plus
  // the final NUL, giving 26.
  EXPECT_EQ(size, static_cast<int>(Block({"Type=3", "Mailbox=InBox.mbx"}).size()));
  EXPECT_EQ(small[0], '\0');
  // size is now 26, enough for Alice's block, so the unknown ID is the only reason this call can
  // fail.
  EXPECT_EQ(MUMUserVarGetAll(12345, block, &size), kMUMAccountNotFound);
}

TEST_P(PlugInTest, SystemAccountKeepsTheServiceSettings) {
  MUMId system = 0;
  ASSERT_EQ(MUMUserFind(nullptr, 0, &system, nullptr), 0);
  const std::string settings = Block({"SMTPPortReceive=2525", "Language=en-gb"});
  // SetAll replaces the system account's whole block. The size passed includes the block's final
  // NUL.
  ASSERT_EQ(MUMUserVarSetAll(system, settings.data(), static_cast<int>(settings.size())), 0);
  char block[kMUMBlockSize];
  int size = sizeof(block);
  ASSERT_EQ(MUMUserVarGetAll(system, block, &size), 0);
  EXPECT_EQ(std::string(block, static_cast<size_t>(size)), settings);
  EXPECT_EQ(block[size], '\0');  // the second NUL readers scan for
  // The system account cannot be deleted, and the refusal is reported as kMUMBadName.
  EXPECT_EQ(MUMUserDel(system), kMUMBadName);
}

TEST_P(PlugInTest, EnumeratesADomainAndEndsWith52) {
  AddDomainWithUsers();
  struct Case {
    MUMType mask;
    std::vector<std::string> names;
  };
  // Mask 0 lists every account in the order added, mask 8 only the list (whose block says Type=8),
  // and 0x400 matches neither account.
  const Case cases[] = {{0, {"Alice", "staff"}}, {8, {"staff"}}, {0x400, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    // The handle starts at 0 and each call advances it. At the end it is back at 0 and name is
    // empty, so the next case starts from the same variables.
    MUMId handle = 0;
    char name[kMUMNameSize];
    MUMType type = 0;
    std::vector<std::string> seen;
    int code = 0;
    while ((code = MUMUserEnumDomain(&handle, name, domain_, c.mask, &type)) == 0) seen.push_back(name);
    EXPECT_EQ(code, kMUMEndOfEnum);
    EXPECT_EQ(handle, 0u);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(seen, c.names);
  }
  uint32_t count = 0;
  // One domain and two accounts in it: the domain's own record is not counted among its users.
  EXPECT_EQ(MUMGetDomainCount(&count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(MUMGetUserCount(domain_, &count), 0);
  EXPECT_EQ(count, 2u);
}

TEST_P(PlugInTest, PrivateDomainAndAliases) {
  AddDomainWithUsers();
  MUMId private_domain = 0;
  EXPECT_EQ(MUMGetPrivateId(alice_, &private_domain), 0);
  // Before any set, the private ID reads 0xFFFFFFFF.
  EXPECT_EQ(private_domain, 0xFFFFFFFFu);
  EXPECT_EQ(MUMSetPrivateId(alice_, domain_), 0);
  EXPECT_EQ(MUMGetPrivateId(alice_, &private_domain), 0);
  EXPECT_EQ(private_domain, domain_);

  // The alias is added by the owner's name, not its ID. It becomes its own record, found with type
  // 1 and listed in the owner's Aliases variable. The owner reads as type 3 while it holds the
  // alias and as type 2 once it is removed.
  ASSERT_EQ(MUMUserAliasAdd("alice", domain_, "al"), 0);
  MUMType type = 0;
  ASSERT_EQ(MUMUserFind("al", domain_, nullptr, &type), 0);
  EXPECT_EQ(type, 1u);
  char value[64];
  EXPECT_EQ(MUMUserVarGet(alice_, "Aliases", value, sizeof(value)), 0);
  EXPECT_STREQ(value, "al");
  ASSERT_EQ(MUMUserFind("alice", domain_, nullptr, &type), 0);
  EXPECT_EQ(type, 3u);
  ASSERT_EQ(MUMUserAliasDel("alice", domain_, "al"), 0);
  EXPECT_EQ(MUMUserFind("al", domain_, nullptr, nullptr), kMUMAccountNotFound);
  ASSERT_EQ(MUMUserFind("alice", domain_, nullptr, &type), 0);
  EXPECT_EQ(type, 2u);
}

TEST_P(PlugInTest, FilesInAnAccountsAreaGoThroughTheFileLayer) {
  AddDomainWithUsers();
  FileHandleEntry *file = nullptr;
  // The context carries list_'s ID. The test expects Virtual to be 1 for a file inside an
  // account's area.
  ASSERT_EQ(FHCreateFile(&file, Context(list_), "member.txt", 0xC0000000u, 0, 2, 128, 0), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Virtual, 1);
  char buffer[64];
  ASSERT_EQ(FHOpenFileCR(file, buffer, sizeof(buffer)), 0);
  DWORD count = 0;
  // The CR calls write and read one line at a time through the buffer given to FHOpenFileCR.
  EXPECT_EQ(FHWriteFileCR(file, "alice@example.com", &count), 0);
  EXPECT_EQ(FHWriteFileCR(file, "bob@example.org", &count), 0);
  EXPECT_EQ(FHCloseFileCR(file), 0);
  EXPECT_EQ(FHCloseFile(file), 0);

  struct stat info;
  // The file lands under domains/<domain>/<account>/ in the base directory, named with the
  // account's stored name.
  EXPECT_EQ(stat((home_.base() + "domains/example.com/staff/member.txt").c_str(), &info), 0);

  ASSERT_EQ(FHCreateFile(&file, Context(list_), "member.txt", 0x80000000u, 1, 3, 128, 0), 0);
  int64_t size = 0;
  EXPECT_EQ(FHGetFileSizeEx(file, &size), 0);
  EXPECT_EQ(size, 36);
  ASSERT_EQ(FHOpenFileCR(file, buffer, sizeof(buffer)), 0);
  char *line = nullptr;
  ASSERT_EQ(FHReadFileCR(file, &line), 0);
  EXPECT_STREQ(line, "alice@example.com");
  int64_t position = -1;
  // Seeking back to the start makes the next read return the first line again.
  EXPECT_EQ(FHSetFilePointerEx(file, 0, FILE_BEGIN, &position), 0);
  EXPECT_EQ(position, 0);
  ASSERT_EQ(FHReadFileCR(file, &line), 0);
  EXPECT_STREQ(line, "alice@example.com");
  ASSERT_EQ(FHReadFileCR(file, &line), 0);
  EXPECT_STREQ(line, "bob@example.org");
  EXPECT_EQ(FHReadFileCR(file, &line), kEndOfFile);
  EXPECT_EQ(FHCloseFileCR(file), 0);
  EXPECT_EQ(FHCloseFile(file), 0);

  EXPECT_EQ(FHCopyFile(Context(list_), "member.txt", Context(list_), "member.txt.bak", FALSE), 0);
  FileHandleEntry *search = nullptr;
  WIN32_FIND_DATAA found;
  ASSERT_EQ(FHFindFirstFile(&search, Context(list_), "member.*", &found), 0);
  // Counting starts at 1 because FHFindFirstFile already returned the first match; member.txt and
  // member.txt.bak make 2.
  int matches = 1;
  while (FHFindNextFile(search, &found) == 0) ++matches;
  EXPECT_EQ(matches, 2);
  EXPECT_EQ(FHFindClose(search), 0);
  EXPECT_EQ(FHDeleteFile(Context(list_), "member.txt.bak"), 0);
  EXPECT_EQ(FHDeleteFile(Context(list_), "member.txt.bak"), kNotFound);

  struct Case {
    const char *name;
    int code;
  };
  // Names the file layer hands on ("../" counts as fully specified there and
  // never arrives) that would leave the area.
  const Case refused[] = {{"../alice/x", kMUMBadName}, {"a/../../x", kMUMBadName}, {"", kMUMBadName},
                          {"/etc/passwd", kMUMBadName}, {"a/./b", kMUMBadName}};
  for (const Case &c : refused) {
    SCOPED_TRACE(c.name);
    // MUMCreateFile is called directly, the way the file layer would pass these names on. Each
    // refusal leaves file null.
    EXPECT_EQ(MUMCreateFile(&file, Context(list_), c.name, 0x40000000u, 0, 2, 128, 0), c.code);
    EXPECT_EQ(file, nullptr);
  }
  // An unknown account ID reached through the file layer reports kMUMAccountNotFound.
  EXPECT_EQ(FHCreateFile(&file, Context(4242), "x", 0x40000000u, 0, 2, 128, 0), kMUMAccountNotFound);
  // Deleting an account's files removes its whole directory, so the stat fails.
  EXPECT_EQ(MUMUserDeleteFiles(list_), 0);
  EXPECT_NE(stat((home_.base() + "domains/example.com/staff").c_str(), &info), 0);
}

TEST_P(PlugInTest, EverythingIsFoundAgainAfterARestart) {
  AddDomainWithUsers();
  MUMId system = 0;
  ASSERT_EQ(MUMUserFind(nullptr, 0, &system, nullptr), 0);
  const std::string settings = Block({"MaxMessageSize=1000"});
  ASSERT_EQ(MUMUserVarSetAll(system, settings.data(), static_cast<int>(settings.size())), 0);
  ASSERT_EQ(MUMSetPrivateId(alice_, domain_), 0);
  ASSERT_EQ(MUMUserDel(list_), 0);

  // After unloading, loading again and reloading, everything checked below must come from the
  // store.
  ASSERT_EQ(UnloadMUMDLL(), 0);
  ASSERT_EQ(LoadMUMDLL(), 1);
  ASSERT_EQ(MUMReload(), 0);  // and once more from the store, whether or not the unload unmapped it

  MUMId id = 0;
  MUMType type = 0;
  EXPECT_EQ(MUMUserFind(nullptr, 0, &id, nullptr), 0);
  EXPECT_EQ(id, system);
  char block[kMUMBlockSize];
  int size = sizeof(block);
  ASSERT_EQ(MUMUserVarGetAll(system, block, &size), 0);
  EXPECT_EQ(std::string(block, static_cast<size_t>(size)), settings);
  EXPECT_EQ(MUMUserFind("alice", domain_, &id, &type), 0);
  EXPECT_EQ(id, alice_);
  EXPECT_EQ(type, 2u);
  // staff, deleted before the restart, stays gone.
  EXPECT_EQ(MUMUserFind("staff", domain_, nullptr, nullptr), kMUMAccountNotFound);
  MUMId private_domain = 0;
  EXPECT_EQ(MUMGetPrivateId(alice_, &private_domain), 0);
  EXPECT_EQ(private_domain, domain_);
  // Identifiers are never given out twice, also across a restart.
  MUMId carol = 0;
  ASSERT_EQ(MUMUserAdd("carol", domain_, nullptr, 0, &carol), 0);
  // carol gets an ID above list_'s even though list_ was deleted, so the freed ID is not handed
  // out again.
  EXPECT_GT(carol, list_);
}

// Names stay findable, and free again, through every change that adds or
// removes a record: deletes by name and by ID, re-adds in another case,
// aliases added and removed, an alias of a deleted account.
TEST_P(PlugInTest, NamesFollowAddsDeletesAndAliases) {
  AddDomainWithUsers();
  enum Op { kAdd, kDelByName, kDelById, kAliasAdd, kAliasDel, kFind };
  struct Step {
    Op op;
    const char *name;
    const char *alias;  // kAliasAdd/kAliasDel: the alias; kDelById: the name whose ID is deleted
    int code;
    MUMType type;  // kFind: the type found
  };
  const Step steps[] = {
      {kAdd, "Dave", nullptr, 0, 0},
      {kFind, "DAVE", nullptr, 0, 2},
      {kDelByName, "dAVE", nullptr, 0, 0},
      {kFind, "dave", nullptr, kMUMAccountNotFound, 0},
      {kAdd, "DAVE", nullptr, 0, 0},  // the name is free again, in any case
      {kFind, "Dave", nullptr, 0, 2},
      {kAdd, "dave", nullptr, kMUMAccountExists, 0},
      {kAliasAdd, "dave", "DV", 0, 0},
      {kFind, "dv", nullptr, 0, 1},
      {kAdd, "Dv", nullptr, kMUMAccountExists, 0},
      {kAliasDel, "DAVE", "dv", 0, 0},  // the pure alias goes with its last owner
      {kFind, "DV", nullptr, kMUMAccountNotFound, 0},
      {kAdd, "dv", nullptr, 0, 0},
      {kFind, "dv", nullptr, 0, 2},
      {kAdd, "erin", nullptr, 0, 0},
      {kDelById, nullptr, "ERIN", 0, 0},
      {kAliasAdd, "erin", "er", kMUMAccountNotFound, 0},  // an alias of a deleted account
      {kFind, "er", nullptr, kMUMAccountNotFound, 0},
      {kAliasAdd, "alice", "al", 0, 0},
      {kDelByName, "AL", nullptr, 0, 0},  // the alias record itself
      {kAdd, "Al", nullptr, 0, 0},
      {kFind, "al", nullptr, 0, 2},
      {kFind, "alice", nullptr, 0, 3},  // still marked as holding an alias
  };
  // The steps run in order, and each depends on the state the earlier ones left. SCOPED_TRACE(i)
  // names the index of the step that failed.
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step &s = steps[i];
    SCOPED_TRACE(i);
    // Every add uses a Type=2 block, so an account found under its own name has type 2 and an
    // alias record has type 1.
    const std::string block = Block({"Type=2"});
    // type is reset to 0 before each step, so a failed find must leave 0 there.
    MUMType type = 0;
    MUMId id = 0;
    switch (s.op) {
      case kAdd:
        EXPECT_EQ(MUMUserAdd(s.name, domain_, block.data(), static_cast<int>(block.size()), nullptr), s.code);
        break;
      case kDelByName:
        EXPECT_EQ(MUMUserDelByName(s.name, domain_), s.code);
        break;
      case kDelById:
        // ASSERT, because without the ID the delete step cannot run.
        ASSERT_EQ(MUMUserFind(s.alias, domain_, &id, nullptr), 0);
        EXPECT_EQ(MUMUserDel(id), s.code);
        break;
      case kAliasAdd:
        EXPECT_EQ(MUMUserAliasAdd(s.name, domain_, s.alias), s.code);
        break;
      case kAliasDel:
        EXPECT_EQ(MUMUserAliasDel(s.name, domain_, s.alias), s.code);
        break;
      case kFind:
        EXPECT_EQ(MUMUserFind(s.name, domain_, &id, &type), s.code);
        EXPECT_EQ(type, s.type);
        break;
    }
  }
  uint32_t count = 0;
  EXPECT_EQ(MUMGetUserCount(domain_, &count), 0);
  EXPECT_EQ(count, 5u);  // Alice, staff, DAVE, dv, Al
}

// Records another process adds and deletes are found (or gone) here after
// MUMReload, and their names refused or free accordingly.
TEST_P(PlugInTest, AnotherProcessesChangesAreFoundAfterReload) {
  AddDomainWithUsers();
  // The child has the same loaded plug-in and the same store on disk. Its changes reach this
  // process only through the store, which MUMReload reads again.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MUMId zed = 0;
    // Zed has no block: type 0, and 1 once it holds an alias.
    const bool ok = MUMUserAdd("Zed", domain_, nullptr, 0, &zed) == 0 && MUMUserDelByName("alice", domain_) == 0 &&
                    MUMUserAliasAdd("zed", domain_, "z") == 0;
    // _exit ends the child without running exit handlers or flushing stdio buffers inherited from
    // the parent. The exit status tells the parent whether all three calls succeeded.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // If the child failed, the store's state is unknown, so the test stops here.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(MUMReload(), 0);

  struct Case {
    const char *name;
    int code;
    MUMType type;
  };
  // After the reload, zed holds an alias and reads as type 1, its alias Z is found with type 1,
  // alice is gone and staff is untouched.
  const Case cases[] = {{"zed", 0, 1}, {"Z", 0, 1}, {"alice", kMUMAccountNotFound, 0}, {"staff", 0, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MUMType type = 0;
    EXPECT_EQ(MUMUserFind(c.name, domain_, nullptr, &type), c.code);
    EXPECT_EQ(type, c.type);
  }
  // The new name clashes, ignoring case, with the record the other process added.
  EXPECT_EQ(MUMUserAdd("ZED", domain_, nullptr, 0, nullptr), kMUMAccountExists);
  MUMId alice = 0;
  ASSERT_EQ(MUMUserAdd("ALICE", domain_, nullptr, 0, &alice), 0);
  // ALICE gets a new ID; the ID of the record the child deleted is not reused.
  EXPECT_NE(alice, alice_);
  MUMId found = 0;
  EXPECT_EQ(MUMUserFind("alice", domain_, &found, nullptr), 0);
  EXPECT_EQ(found, alice);
}

// VEX_PLUGIN_REG and VEX_PLUGIN_FILE name the built libraries that Install copies into bin/.
INSTANTIATE_TEST_SUITE_P(BothStores, PlugInTest,
                         ::testing::Values(PlugIn{VEX_PLUGIN_REG, "qbxuserreg.so", 1},
                                           PlugIn{VEX_PLUGIN_FILE, "qbxuserfile.so", 2}),
                         [](const ::testing::TestParamInfo<PlugIn> &info) {
                           // Test names end in /File for type 2 and in /Registry otherwise.
                           return info.param.type == 2 ? std::string("File") : std::string("Registry");
                         });

}  // namespace
