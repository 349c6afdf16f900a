// user_database_test.cpp - loading a validation library, and the user
// database over a real plug-in store and a small validation library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"
#include "vex/config.h"
#include "vex/mum.h"
#include "vex/passwords.h"
#include "vex/udb.h"
#include "vex/users.h"

namespace {

using vex::plugintest::Home;

// Block - a variable block from "name=value" entries
std::string Block(std::initializer_list<std::string> entries) {
  // Each entry is followed by its own NUL, so {"Type=2"} gives "Type=2\0".
  std::string out;
  for (const std::string &e : entries) out += e + '\0';
  // A second NUL after the last entry closes the block, so {"Type=2"} ends as "Type=2\0\0".
  out += '\0';
  return out;
}

// The local "%" form of clear, exactly as UDBSetPassword would store it, so tests can compare raw
// stored values.
std::string Local(const char *clear) {
  char out[kPasswordEncodedSize];
  EncryptPassword(clear, out);
  return out;
}

// A home with the registry plug-in, the domain example.com and its accounts.
class UserDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.Install(VEX_PLUGIN_REG, "qbxuserreg.so"));
    ASSERT_EQ(LoadMUMDLL(), 1);
    ASSERT_EQ(MUMUserAdd("example.com", 0, nullptr, 0, &domain_), 0);
    // Type values follow the database's masks: 2 and 2048 (0x800) carry mailbox bits, 1 is a pure
    // alias followed through "AliasOf", and 4 has neither, so list and listalias end as
    // kUDBNotMailboxUser.
    Add("pop", Block({"Type=2", "Password=" + Local("pop-pass")}));
    Add("nopass", Block({"Type=2"}));
    // A stored "&" value longer than 14 characters; the cases below expect CheckPassword to accept
    // "password" for it.
    Add("crypted", Block({"Type=2", "Password=&$1$saltsalt$qjXMvbEw8oaL.CzflDtaK/"}));
    Add("boxed", Block({"Type=2048", "Password=boxed-pass", "Mailbox=/var/mail/boxed.mbx"}));
    Add("alias", Block({"Type=1", "AliasOf=pop"}));
    Add("list", Block({"Type=4", "Password=list-pass"}));
    Add("listalias", Block({"Type=1", "AliasOf=list"}));
    // An alias whose target does not exist, so following it fails with the store's not-found code.
    Add("dangling", Block({"Type=1", "AliasOf=nobody"}));
    // An empty location keeps every test that does not call LoadStub running without a validation
    // library.
    Configure("");
  }
  // Unloading and clearing the setting makes the next test start with no library, whatever this
  // one loaded.
  void TearDown() override {
    UnloadUserDLL();
    SetStringValue(SvcGlobalStrings, "UserDLLLocation", "");
  }

  void Add(const char *name, const std::string &block) {
    MUMId id = 0;
    ASSERT_EQ(MUMUserAdd(name, domain_, block.data(), static_cast<int>(block.size()), &id), 0) << name;
  }
  static void Configure(const std::string &location) {
    SetStringValue(SvcGlobalStrings, "UserDLLLocation", location.c_str());
  }
  static void LoadStub() {
    Configure(VEX_VALIDATION_STUB);
    ASSERT_EQ(LoadUserDLL(nullptr), 1);
  }
  // Gives 0 when the lookup fails, which is also what the database leaves in *Id after a failed
  // lookup.
  MUMId Find(const char *name) const {
    MUMId id = 0;
    MUMUserFind(name, domain_, &id, nullptr);
    return id;
  }
  // The raw "Password" variable, not decoded, so it can be compared with Local().
  std::string Password(const char *name) const {
    char value[256] = "";
    MUMUserVarGet(Find(name), "Password", value, sizeof(value));
    return value;
  }

  Home home_;
  MUMId domain_ = 0;
};

TEST_F(UserDatabase, LoadsAValidationLibraryAndCallsInitLogging) {
  LoadStub();
  EXPECT_NE(UserDLLHandle, nullptr);
  EXPECT_NE(UserVerifyUser, nullptr);
  EXPECT_NE(UserVerifyPassword, nullptr);
  EXPECT_NE(UserGetMailboxName, nullptr);
  EXPECT_NE(UserChangePassword, nullptr);
  EXPECT_NE(UserGetErrorMessage, nullptr);
  EXPECT_NE(UserInitLogging, nullptr);
  EXPECT_EQ(UserListUser, nullptr);  // optional, and absent
  // The stub counts its InitLogging calls; exactly one load must have made exactly one call.
  auto calls = reinterpret_cast<int (*)()>(dlsym(UserDLLHandle, "StubInitLoggingCalls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(UnloadUserDLL(), 0);
  EXPECT_EQ(UserDLLHandle, nullptr);
  EXPECT_EQ(UserVerifyPassword, nullptr);
  // A second unload with nothing loaded still reports 0.
  EXPECT_EQ(UnloadUserDLL(), 0);
}

TEST_F(UserDatabase, RefusesALibraryLackingARequiredEntry) {
  struct Case {
    const char *label;
    std::string location;
  };
  const Case cases[] = {
      {"no VerifyUser", VEX_VALIDATION_NO_VERIFY},
      {"no setting", ""},
      {"no such file", home_.base() + "missing.so"},
  };
  // Each failed load must leave every entry pointer null, so later code takes the no-library
  // paths.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Configure(c.location);
    EXPECT_EQ(LoadUserDLL(nullptr), 0);
    EXPECT_EQ(UserDLLHandle, nullptr);
    EXPECT_EQ(UserVerifyPassword, nullptr);
    EXPECT_EQ(UserGetErrorMessage, nullptr);
  }
}

TEST_F(UserDatabase, FindsMailboxUsersDirectlyAndThroughOneAlias) {
  struct Case {
    const char *name;
    int result;
    const char *reached;  // account *Id names afterwards (null: 0)
  };
  const Case cases[] = {
      {"pop", 0, "pop"},
      {"POP", 0, "pop"},
      {"boxed", 0, "boxed"},
      {"alias", 0, "pop"},
      {"list", kUDBNotMailboxUser, nullptr},
      {"listalias", kUDBNotMailboxUser, nullptr},
      {"dangling", kMUMAccountNotFound, nullptr},
      {"nobody", kMUMAccountNotFound, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 99 shows that a failed lookup writes 0 back rather than leaving a stale
    // account.
    MUMId id = 99;
    MUMType type = 0;
    EXPECT_EQ(UDBFindValidUser(c.name, domain_, &id, &type), c.result);
    EXPECT_EQ(id, c.reached != nullptr ? Find(c.reached) : 0u);
  }
}

TEST_F(UserDatabase, ValidUserAsksTheLibraryOnlyForAccountsTheStoreLacks) {
  MUMId id = 0;
  EXPECT_EQ(UDBValidUser("pop", "example.com", &id), 0);
  EXPECT_EQ(id, Find("pop"));
  id = 0;
  EXPECT_EQ(UDBValidUser("outside", "example.com", &id), kUDBNotValid);
  id = 0;
  EXPECT_EQ(UDBValidUser("list", "example.com", &id), kUDBNotValid);
  id = 0;
  // The domain lookup fails first, and with no library loaded the result is kUDBNotValid.
  EXPECT_EQ(UDBValidUser("pop", "unknown.example", &id), kUDBNotValid);
  LoadStub();
  id = 0;
  EXPECT_EQ(UDBValidUser("outside", "example.com", &id), 0);
  id = 0;
  EXPECT_EQ(UDBValidUser("stranger", "example.com", &id), kUDBNotValid);
  // LookUpValid returns 0 at once when *Id is already set, so even a non-mailbox account passes
  // here.
  id = Find("list");  // a known account is taken as valid without a lookup
  EXPECT_EQ(UDBValidUser("list", "example.com", &id), 0);
}

TEST_F(UserDatabase, PasswordsFromTheStoreThenTheLibrary) {
  struct Case {
    const char *name;
    const char *clear;
    bool library;
    int valid;   // UDBValidPassword
    int verify;  // UDBVerifyPassword
  };
  const Case cases[] = {
      {"pop", "pop-pass", false, 0, 0},
      {"pop", "Pop-pass", false, kUDBWrongPassword, kUDBWrongPassword},
      {"alias", "pop-pass", false, 0, kUDBWrongPassword},  // verify reads the alias's own block
      {"crypted", "password", false, 0, 0},
      {"crypted", "passwore", false, kUDBWrongPassword, kUDBWrongPassword},
      {"boxed", "boxed-pass", false, 0, 0},
      {"list", "list-pass", false, kUDBNotMailboxUser, 0},  // verify takes any type
      // An account without a password lets no password in.
      {"nopass", "", false, kUDBWrongPassword, kUDBWrongPassword},
      {"nopass", "anything", false, kUDBWrongPassword, kUDBWrongPassword},
      {"nopass", "anything", true, kUDBWrongPassword, kUDBWrongPassword},
      {"outside", "outside-pass", false, kMUMAccountNotFound, kMUMAccountNotFound},
      {"outside", "outside-pass", true, 0, 0},
      {"outside", "wrong", true, kMUMAccountNotFound, kMUMAccountNotFound},
      {"pop", "outside-pass", true, kUDBWrongPassword, kUDBWrongPassword},  // the store's answer is final
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.clear + (c.library ? " / library" : ""));
    // Unloading before each case makes the library's presence depend on c.library alone.
    UnloadUserDLL();
    if (c.library) LoadStub();
    MUMId id = 0;
    EXPECT_EQ(UDBValidPassword(c.name, "example.com", &id, c.clear), c.valid);
    id = 0;
    EXPECT_EQ(UDBVerifyPassword(c.name, "example.com", &id, c.clear), c.verify);
  }
}

TEST_F(UserDatabase, SetPassword) {
  MUMId id = 0;
  // The length test comes before LookUpValid, so id is still 0 afterwards.
  EXPECT_EQ(UDBSetPassword("pop", "example.com", &id, "pop-pass", "four"), kUDBTooShort);
  EXPECT_EQ(id, 0u);  // refused before any lookup
  // A wrong old password closes the block unchanged; id now holds pop's account and is reused by
  // the next call.
  EXPECT_EQ(UDBSetPassword("pop", "example.com", &id, "wrong", "new-pass"), kUDBNotChanged);
  EXPECT_EQ(Password("pop"), Local("pop-pass"));
  EXPECT_EQ(UDBSetPassword("pop", "example.com", &id, "pop-pass", "new-pass"), 0);
  EXPECT_EQ(Password("pop"), Local("new-pass"));
  id = 0;
  // A value starting with "%" or "*" is copied as supplied instead of being encrypted again.
  EXPECT_EQ(UDBSetPassword("pop", "example.com", &id, "new-pass", "%ABCDEFGH"), 0);
  EXPECT_EQ(Password("pop"), "%ABCDEFGH");  // a stored form is kept as supplied
  id = 0;
  // With no stored password the old one is not checked, so "" is enough.
  EXPECT_EQ(UDBSetPassword("nopass", "example.com", &id, "", "first-pass"), 0);
  EXPECT_EQ(Password("nopass"), Local("first-pass"));

  LoadStub();
  id = 0;
  // The store does not know "outside", so its not-found code is returned even though the library's
  // ChangePassword ran; the stub records the new password it received.
  EXPECT_EQ(UDBSetPassword("outside", "example.com", &id, "outside-pass", "changed"), kMUMAccountNotFound);
  auto changed_to = reinterpret_cast<const char *(*)()>(dlsym(UserDLLHandle, "StubChangedTo"));
  ASSERT_NE(changed_to, nullptr);
  EXPECT_STREQ(changed_to(), "changed");
}

TEST_F(UserDatabase, PopAccountInfoGivesTheStoredForm) {
  char out[kUDBPasswordOutSize] = "untouched";
  // With *Id already set, the call returns 0 before any lookup and leaves out untouched.
  MUMId id = Find("pop");
  EXPECT_EQ(UDBGetPopAccountInfo("pop", "example.com", &id, out), 0);
  EXPECT_STREQ(out, "untouched");
  id = 0;
  EXPECT_EQ(UDBGetPopAccountInfo("pop", "example.com", &id, out), 0);
  EXPECT_EQ(out, Local("pop-pass"));
  id = 0;
  // LookUpValid rejects the non-mailbox type before the block is read.
  EXPECT_EQ(UDBGetPopAccountInfo("list", "example.com", &id, out), kUDBNotMailboxUser);
}

TEST_F(UserDatabase, MailboxFile) {
  char out[kUDBMailboxOutSize];
  MUMId id = 0;
  EXPECT_EQ(UDBGetMailboxFile("boxed", "example.com", &id, out), 0);
  EXPECT_STREQ(out, "/var/mail/boxed.mbx");
  id = 0;
  EXPECT_EQ(UDBGetMailboxFile("pop", "example.com", &id, out), 0);
  // pop has no "Mailbox" variable, so the default name is copied.
  EXPECT_STREQ(out, "InBox.mbx");
  id = 0;
  // Without a library an unknown account gets kUDBNotValid and the emptied PathOut.
  EXPECT_EQ(UDBGetMailboxFile("outside", "example.com", &id, out), kUDBNotValid);
  EXPECT_STREQ(out, "");
  LoadStub();
  id = 0;
  EXPECT_EQ(UDBGetMailboxFile("outside", "example.com", &id, out), 0);
  // The stub's GetMailboxName overwrites the default path the database first wrote into out.
  EXPECT_STREQ(out, "/mail/outside.mbx");
  id = 0;
  // The stub refuses "stranger", so its non-zero code becomes kUDBNotValid.
  EXPECT_EQ(UDBGetMailboxFile("stranger", "example.com", &id, out), kUDBNotValid);
}

}  // namespace
