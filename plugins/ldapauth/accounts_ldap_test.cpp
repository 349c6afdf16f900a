// accounts_ldap_test.cpp - MUMUserFindEx finding the users of a real
// directory through ldapauth.so: users without a record of their own, each
// kind of entry, and a name the directory does not know.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ldapauth/settings.h"
#include "ldapauth/slapd_fixture.h"
#include "test_support.h"
#include "vex/accounts.h"
#include "vex/config.h"
#include "vex/domain.h"
#include "vex/mum.h"
#include "vex/text.h"
#include "vex/udb.h"
#include "vorrel/registry.h"

namespace {

using vex::ldapauth::test::Slapd;

void Set(const char *name, const std::string &value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, vex::ldapauth::kSettingsKey, &key), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

TEST(AccountsThroughTheDirectory, LibraryUsersAndTheirKinds) {
  Slapd slapd;  // stopped when the test ends, failed or not
  ASSERT_TRUE(slapd.Start(VEX_LDAPAUTH_TESTDATA "/directory.ldif")) << slapd.why();
  vex::plugintest::Home home;
  ASSERT_TRUE(home.Install(VEX_PLUGIN_REG, "qbxuserreg.so"));
  ASSERT_EQ(LoadMUMDLL(), 1);
  MUMId domain = 0;
  ASSERT_EQ(MUMUserAdd("example.com", 0, nullptr, 0, &domain), 0);
  DomainRecord record;
  std::memset(&record, 0, sizeof(record));
  record.Id = domain;
  record.Type = kDomainOrdinary;
  Strcpy(record.Name, "example.com", sizeof(record.Name));
  Domain = &record;
  MaxDomain = 1;
  Set("ServerURI", slapd.uri());
  Set("BaseDN", "dc=example,dc=com");
  Set("UserFilter", "(mail=%s@%s)");  // the list's entry is found by its address
  // Kept mapped after the module releases it, as in ldapauth's own tests:
  // OpenLDAP's process-wide state would otherwise be unmapped and read as leaked.
  ASSERT_NE(dlopen(VEX_LDAPAUTH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr) << dlerror();
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", VEX_LDAPAUTH);
  ASSERT_EQ(LoadUserDLL(nullptr), 1);
  const std::string pop = std::string("Type=2") + '\0' + '\0';
  ASSERT_EQ(MUMUserAdd("carol", domain, pop.data(), static_cast<int>(pop.size()), nullptr), 0);

  struct Case {
    const char *name;
    int result;
    MUMType type;
    bool has_record;
  } cases[] = {
      {"alice", 0, kMUMTypeLibraryUser, false},                  // a plain user
      {"ALICE", 0, kMUMTypeLibraryUser, false},
      {"bob", 0, kMUMTypeLibrary | kMUMTypeAlias, false},        // carries alias addresses
      {"staff", 0, kMUMTypeLibraryUser | kMUMTypeAlias, false},  // an entry that is a list
      {"carol", 0, 2, true},                                     // the plug-in's record is final
      {"nobody", kAccountLibraryUnresolved, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MUMId id = 99;
    MUMType type = 99;
    EXPECT_EQ(MUMUserFindEx(c.name, domain, 0, &id, &type), c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(id != 0, c.has_record);
  }
  MUMId id = 0;
  MUMType type = 0;
  EXPECT_EQ(MUMUserFindEx("alice", domain, 1, &id, &type), kMUMAccountNotFound);

  UnloadUserDLL();
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", "");
  Domain = nullptr;
  MaxDomain = 0;
}

}  // namespace
