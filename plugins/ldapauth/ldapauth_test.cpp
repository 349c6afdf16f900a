// ldapauth_test.cpp - ldapauth.so against a real slapd: finding accounts,
// checking passwords by bind, kinds, listing, changing a password, names
// that must not widen a search, and a server that is down or silent.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ldapauth/errors.h"
#include "ldapauth/settings.h"
#include "ldapauth/slapd_fixture.h"
#include "vex/config.h"
#include "vex/udb.h"
#include "vorrel/registry.h"

namespace {

using namespace vex::ldapauth;
using vex::ldapauth::test::FreeLoopbackPort;
using vex::ldapauth::test::Slapd;

// The library's entry points, looked up by name as the module does.
struct Library {
  // The handle stays null when dlopen fails; each function pointer is null when dlsym finds no
  // symbol of that name.
  void *handle = nullptr;
  UserVerifyUserProc verify_user = nullptr;
  UserVerifyPasswordProc verify_password = nullptr;
  UserChangePasswordProc change_password = nullptr;
  UserGetMailboxNameProc mailbox = nullptr;
  UserGetErrorMessageProc message = nullptr;
  UserInitLoggingProc init_logging = nullptr;
  UserListProc list = nullptr;
  UserListFreeProc list_free = nullptr;
  UserListProc list_aliases = nullptr;
};

// Every line the library logs during the current test; SetUp clears it, failures print it, and
// tests search it to show that no password reached the log.
std::string logged;

// Record - the logging function handed to InitLogging: keeps every line
void Record(LogRecord *, int, uint32_t, const char *format, ...) {
  // vsnprintf cuts a longer line to 2047 characters and still ends it with NUL.
  char line[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  logged += line;
  logged += '\n';
}

// One slapd and one mapping of the library serve the whole suite; each test gets a fresh registry
// file and an empty captured log.
class LdapAuth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartSuite(false); }
  static void StartSuite(bool tls) {
    // An empty why_ means the server started; otherwise it holds the reason and SetUp fails every
    // test of the suite with it.
    why_.clear();
    slapd_ = new Slapd();
    if (!slapd_->Start(VEX_LDAPAUTH_TESTDATA "/directory.ldif", tls)) why_ = slapd_->why();
    // Kept mapped to the end: OpenLDAP's process-wide state (its ldap.conf
    // options) would otherwise be unmapped with it and read as leaked.
    library_.handle = dlopen(VEX_LDAPAUTH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library_.handle == nullptr) return;
    // Looked up by name as the module does; a missing symbol leaves its member null, which SetUp
    // checks only for verify_password.
    auto get = [](const char *name) { return dlsym(library_.handle, name); };
    library_.verify_user = reinterpret_cast<UserVerifyUserProc>(get("VerifyUser"));
    library_.verify_password = reinterpret_cast<UserVerifyPasswordProc>(get("VerifyPassword"));
    library_.change_password = reinterpret_cast<UserChangePasswordProc>(get("ChangePassword"));
    library_.mailbox = reinterpret_cast<UserGetMailboxNameProc>(get("GetMailboxName"));
    library_.message = reinterpret_cast<UserGetErrorMessageProc>(get("GetErrorMessage"));
    library_.init_logging = reinterpret_cast<UserInitLoggingProc>(get("InitLogging"));
    library_.list = reinterpret_cast<UserListProc>(get("ListUserDomain"));
    library_.list_free = reinterpret_cast<UserListFreeProc>(get("ListUserFree"));
    library_.list_aliases = reinterpret_cast<UserListProc>(get("ListAliasDomain"));
  }
  static void TearDownTestSuite() {
    delete slapd_;  // stops the server, also after failed tests
    slapd_ = nullptr;
    // Resetting library_ to nulls keeps stale pointers from surviving into the TLS suite, which
    // calls StartSuite again and loads the library afresh.
    if (library_.handle != nullptr) dlclose(library_.handle);
    library_ = Library();
  }

  void SetUp() override {
    ASSERT_TRUE(why_.empty()) << why_;
    ASSERT_NE(library_.handle, nullptr) << dlerror();
    ASSERT_NE(library_.verify_password, nullptr);
    // A registry of its own for every test: no setting leaks into the next.
    static int tests = 0;
    registry_ = slapd_->folder() + "/registry-" + std::to_string(++tests) + ".db";
    // From here on the registry calls in Set, SetNumber and the library's ReadSettings all go to
    // this file.
    ASSERT_EQ(VorrelSetRegistryPath(registry_.c_str()), ERROR_SUCCESS);
    Set("ServerURI", slapd_->uri());
    Set("BaseDN", "dc=example,dc=com");
    // "description" is the attribute MailboxFromTheConfiguredAttribute expects to hold the mailbox
    // path.
    Set("MailboxAttribute", "description");
    // A short time-out keeps tests that fail against the server from waiting the default 5 seconds
    // per request.
    SetNumber("TimeoutSeconds", 2);
    logged.clear();
    // The library's Log returns at once when no procedure is stored, so TearDown's null call
    // silences it after each test.
    library_.init_logging(Record, nullptr, nullptr);
  }
  void TearDown() override {
    library_.init_logging(nullptr, nullptr, nullptr);
    VorrelSetRegistryPath(nullptr);
  }

  // An ASSERT here returns only from Set, not from the test; the size counts the terminating NUL,
  // as a REG_SZ value holds it.
  static void Set(const char *name, const std::string &value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSettingsKey, &key), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  // ReadSettings reads StartTLS and TimeoutSeconds as REG_DWORD and clamps a time-out to 1 through
  // 300 seconds, so values here must be written with this type.
  static void SetNumber(const char *name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSettingsKey, &key), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
    RegCloseKey(key);
  }
  static std::string Message(int code) {
    // Sized as GetErrorMessage expects: it copies at most kUserDLLMessageSize - 1 characters and
    // always ends them with NUL.
    char text[kUserDLLMessageSize];
    library_.message(code, text);
    return text;
  }

  static Slapd *slapd_;
  static std::string why_;
  static Library library_;
  std::string registry_;
};

Slapd *LdapAuth::slapd_ = nullptr;
std::string LdapAuth::why_;
Library LdapAuth::library_;

TEST_F(LdapAuth, PasswordsAreCheckedByBindingAsTheEntry) {
  struct Case {
    const char *name;
    const char *domain;
    const char *password;
    int result;
  };
  const Case cases[] = {
      {"alice", "example.com", "alice-secret", kOk},
      {"ALICE", "EXAMPLE.COM", "alice-secret", kOk},  // mail matches ignoring case
      {"alice", "example.com", "Alice-secret", kWrongPassword},
      {"alice", "example.com", "", kEmptyPassword},  // never an anonymous bind
      {"alice", "other.org", "other-secret", kOk},   // the domain chooses the entry
      {"alice", "other.org", "alice-secret", kWrongPassword},
      {"nobody", "example.com", "alice-secret", kNoSuchUser},
      {"nopass", "example.com", "anything", kWrongPassword},
      {"a*b(c)\\d", "example.com", "tricky-secret", kOk},
      {"", "example.com", "x", kBadName},
      {"alice", "", "x", kBadName},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + "@" + c.domain);
    // The captured log is printed only when a case fails.
    EXPECT_EQ(library_.verify_password(c.name, c.domain, c.password), c.result) << logged;
  }
  // Both the wrong and the right password were sent above; neither may appear in any logged line.
  EXPECT_EQ(logged.find("Alice-secret"), std::string::npos);
  EXPECT_EQ(logged.find("alice-secret"), std::string::npos);
}

// Characters that mean something in a filter are matched as themselves:
// none of these names may find an entry (or several), so none may log in.
TEST_F(LdapAuth, NamesCannotWidenTheSearch) {
  // "alice\\2a" is the literal text alice, backslash, 2, a: the backslash is escaped to "\5c",
  // giving "alice\5c2a", so it cannot match as "alice*" would.
  const char *names[] = {"*", "car*", "*)(uid=*", "alice)(mail=*", "alice\\2a", "(alice)", "\\", "a*b(c)*"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(library_.verify_password(name, "example.com", "alice-secret"), kNoSuchUser);
    EXPECT_EQ(library_.verify_password(name, "example.com", "carol-secret"), kNoSuchUser);
    // VerifyUser writes the kind only on success, so the marker 3 must survive every failed
    // lookup.
    int kind = 3;
    EXPECT_EQ(library_.verify_user(name, "example.com", &kind), kNoSuchUser);
    EXPECT_EQ(kind, 3);
  }
  // A "*" domain is escaped too, so it matches no mail address.
  EXPECT_EQ(library_.verify_password("alice", "*", "alice-secret"), kNoSuchUser);
}

// A filter that selects several entries chooses none of them.
TEST_F(LdapAuth, AnAmbiguousFilterChoosesNoEntry) {
  // The name argument fills the first place and the domain the second, so the template's own "*"
  // after "car" matches both carol and carla, giving more than one entry.
  Set("UserFilter", "(&(objectClass=inetOrgPerson)(sn=Singer)(mail=*@%s)(uid=%s*))");
  // The template's own "*" stays; the values are still escaped.
  EXPECT_EQ(library_.verify_password("example.com", "car", "carol-secret"), kAmbiguousUser);
  Set("UserFilter", "(&(objectClass=inetOrgPerson)(mail=%s@%s)");  // unbalanced: the server refuses it
  // Only a failure is required; which code an unbalanced filter gives depends on how the server
  // answers it.
  EXPECT_NE(library_.verify_password("alice", "example.com", "alice-secret"), kOk);
  Set("UserFilter", "(mail=%s)");  // one place for two values
  // One place for two values makes ExpandFilter refuse the template, which Request reports as a
  // bad setting before any search.
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kBadSetting);
}

TEST_F(LdapAuth, KindsOfAccounts) {
  // This filter has no objectClass test, so the groupOfNames entry "staff" can be found as well as
  // persons.
  Set("UserFilter", "(mail=%s@%s)");
  struct Case {
    const char *name;
    int result;
    int kind;
  };
  const Case cases[] = {
      {"alice", kOk, kUserKindPlain},
      {"bob", kOk, kUserKindAliasHolder},  // has mailLocalAddress values
      {"staff", kOk, kUserKindAliasList},  // a groupOfNames entry
      {"nobody", kNoSuchUser, kUserKindUnresolved},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int kind = kUserKindUnresolved;
    EXPECT_EQ(library_.verify_user(c.name, "example.com", &kind), c.result);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST_F(LdapAuth, MailboxFromTheConfiguredAttribute) {
  // The buffer holds the caller's default; GetMailboxName overwrites it only when the entry's
  // attribute is non-empty.
  char mailbox[kUserDLLMailboxSize] = "default.mbx";
  EXPECT_EQ(library_.mailbox("alice", "example.com", mailbox), kOk);
  EXPECT_STREQ(mailbox, "/var/mail/alice.mbx");
  std::strcpy(mailbox, "default.mbx");
  EXPECT_EQ(library_.mailbox("carol", "example.com", mailbox), kOk);  // none: the default stays
  EXPECT_STREQ(mailbox, "default.mbx");
  EXPECT_EQ(library_.mailbox("nobody", "example.com", mailbox), kNoSuchUser);
}

TEST_F(LdapAuth, ListsADomainsUsers) {
  char *list = nullptr;
  int count = 0;
  ASSERT_EQ(library_.list("example.com", &list, &count), kOk);
  ASSERT_NE(list, nullptr);
  // The escaped name in the filter still returns the entry's name raw, each followed by ":", and
  // the count matches the seven names.
  EXPECT_STREQ(list, "alice:bob:carol:carla:dave:a*b(c)\\d:nopass:");
  EXPECT_EQ(count, 7);
  library_.list_free(list);
  ASSERT_EQ(library_.list("other.org", &list, &count), kOk);
  EXPECT_STREQ(list, "alice:");
  library_.list_free(list);
  // Even an empty result is a malloc'd one-byte string, so it still has to go to list_free.
  ASSERT_EQ(library_.list("*", &list, &count), kOk);  // escaped: no domain is "*"
  EXPECT_STREQ(list, "");
  EXPECT_EQ(count, 0);
  library_.list_free(list);
}

TEST_F(LdapAuth, ListsADomainsAliases) {
  ASSERT_NE(library_.list_aliases, nullptr);
  char *list = nullptr;
  int count = 0;
  ASSERT_EQ(library_.list_aliases("example.com", &list, &count), kOk);
  EXPECT_STREQ(list, "robert:");
  EXPECT_EQ(count, 1);
  library_.list_free(list);
  ASSERT_EQ(library_.list_aliases("other.org", &list, &count), kOk);
  EXPECT_STREQ(list, "");
  library_.list_free(list);
  // Setting the attribute to text with parentheses must be refused as a bad setting, and
  // ListDomain has already set the list to null by then.
  Set("AliasAttribute", "mail)(objectClass=*");  // not an attribute name
  EXPECT_EQ(library_.list_aliases("example.com", &list, &count), kBadSetting);
  EXPECT_EQ(list, nullptr);
}

TEST_F(LdapAuth, ChangesAPasswordAsTheAccountItself) {
  // The change is made as the account itself, so a wrong old password fails its bind.
  EXPECT_EQ(library_.change_password("dave", "example.com", "wrong", "dave-new"), kWrongPassword);
  // An empty new password is refused before any modify request.
  EXPECT_EQ(library_.change_password("dave", "example.com", "dave-secret", ""), kEmptyPassword);
  ASSERT_EQ(library_.change_password("dave", "example.com", "dave-secret", "dave-new"), kOk) << logged;
  // The new password stays in this suite's directory for the rest of its tests.
  EXPECT_EQ(library_.verify_password("dave", "example.com", "dave-new"), kOk);
  EXPECT_EQ(library_.verify_password("dave", "example.com", "dave-secret"), kWrongPassword);
  EXPECT_EQ(logged.find("dave-new"), std::string::npos);
}

TEST_F(LdapAuth, SearchAccountFromTheSettings) {
  const std::string file = slapd_->folder() + "/reader.pw";
  // The trailing newline is dropped by FirstLine; settings are read again on each request, so
  // rewriting the file takes effect at once.
  std::ofstream(file) << "reader-secret\n";
  Set("BindDN", "cn=reader,dc=example,dc=com");
  Set("BindPasswordFile", file);
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kOk);
  std::ofstream(file) << "wrong\n";
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kSearchBindFailed);
  // A password file that cannot be read makes ReadSettings fail with a bad setting.
  Set("BindPasswordFile", file + ".missing");
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kBadSetting);
}

TEST_F(LdapAuth, StartTlsRefusedByAServerWithoutTls) {
  // The plain suite's server was started without TLS, so its refusal of StartTLS must be reported
  // as such.
  SetNumber("StartTLS", 1);
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kStartTlsFailed);
}

TEST_F(LdapAuth, MissingSettings) {
  // An empty ServerURI counts as not configured, while a URI of an unknown scheme counts as an
  // unusable setting.
  Set("ServerURI", "");
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kNotConfigured);
  Set("ServerURI", "nonsense://here");
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kBadSetting);
}

// A server that is down, or one that accepts the connection and never
// answers, gives a clear error within the time-out instead of a hang.
TEST_F(LdapAuth, ServerDownOrSilentIsAClearErrorWithoutAHang) {
  SetNumber("TimeoutSeconds", 1);
  Set("ServerURI", "ldap://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/");
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kServerUnreachable);
  EXPECT_EQ(Message(kServerUnreachable), "the directory server cannot be reached");

  // Bound to port 0 so the kernel picks a free loopback port; listen lets the kernel complete
  // connects, but nothing accepts or reads, so only the time-out can end the request.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  // getsockname reads back the port the kernel chose.
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
  Set("ServerURI", "ldap://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kServerUnreachable);
  // Thirty seconds is loose against a one-second time-out, so a slow machine passes while a hang
  // fails.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  close(silent);
}

// The module loads the library by the service setting and its user database
// asks it for accounts the store does not hold (here no store is loaded).
TEST_F(LdapAuth, TheModulesUserDatabaseAsksTheDirectory) {
  ASSERT_EQ(SetStringValue(SvcGlobalStrings, "UserDLLLocation", VEX_LDAPAUTH), 0);
  // Loading takes the path from the service's UserDLLLocation string set just above.
  ASSERT_EQ(LoadUserDLL(nullptr), 1);
  MUMId id = 0;
  EXPECT_EQ(UDBValidUser("alice", "example.com", &id), 0);
  EXPECT_EQ(UDBValidUser("nobody", "example.com", &id), kUDBNotValid);
  EXPECT_EQ(UDBValidPassword("alice", "example.com", &id, "alice-secret"), 0);
  EXPECT_NE(UDBValidPassword("alice", "example.com", &id, "wrong"), 0);
  // A "*" name goes through the module's user database too and must still match no account.
  EXPECT_NE(UDBValidPassword("*", "example.com", &id, "alice-secret"), 0);
  EXPECT_EQ(UDBVerifyPassword("carol", "example.com", &id, "carol-secret"), 0);
  EXPECT_EQ(UnloadUserDLL(), 0);
  // With the library unloaded and its location cleared, the module can no longer ask the
  // directory, so alice's right password fails.
  SetStringValue(SvcGlobalStrings, "UserDLLLocation", "");
  EXPECT_NE(UDBValidPassword("alice", "example.com", &id, "alice-secret"), 0);
}

// The same directory behind StartTLS, with a certificate from a CA of its own.
class LdapAuthTls : public LdapAuth {
 protected:
  // gtest calls this suite's SetUpTestSuite in place of the base one, so these tests get a new
  // slapd started with TLS.
  static void SetUpTestSuite() { StartSuite(true); }
};

TEST_F(LdapAuthTls, StartTlsWithTheServersCa) {
  SetNumber("StartTLS", 1);
  Set("TLSCACertFile", slapd_->ca_file());
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kOk) << logged;
  EXPECT_EQ(library_.verify_password("alice", "example.com", "wrong"), kWrongPassword);
}

// A certificate that does not verify ends the request before any password
// is sent, whatever the system's ldap.conf says.
TEST_F(LdapAuthTls, StartTlsRefusesACertificateThatDoesNotVerify) {
  SetNumber("StartTLS", 1);
  // The first request trusts only the system's defaults and the second a CA that did not sign the
  // server's certificate; both must stop at StartTLS.
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kStartTlsFailed);
  Set("TLSCACertFile", slapd_->stranger_ca_file());
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kStartTlsFailed);
}

TEST_F(LdapAuthTls, LdapsWithTheServersCa) {
  Set("ServerURI", slapd_->ldaps_uri());
  Set("TLSCACertFile", slapd_->ca_file());
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kOk) << logged;
  Set("TLSCACertFile", slapd_->stranger_ca_file());
  // With ldaps the TLS handshake is part of connecting, so an unverified certificate shows up as
  // an unreachable server rather than a StartTLS failure.
  EXPECT_EQ(library_.verify_password("alice", "example.com", "alice-secret"), kServerUnreachable);
}

TEST_F(LdapAuth, EveryCodeHasAText) {
  // Every code from 0 up to kResultCount - 1 needs its own text; -1 and kResultCount fall outside
  // that range and get the fallback.
  for (int code = 0; code < kResultCount; ++code) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(Message(code).empty());
    EXPECT_NE(Message(code), "unknown error");
  }
  EXPECT_EQ(Message(-1), "unknown error");
  EXPECT_EQ(Message(kResultCount), "unknown error");
}

}  // namespace
