// settings_load_test.cpp - loading settings from a fake system account and deriving the servers' values.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vex/config.h"
#include "vex/core.h"
#include "vex/mum.h"
#include "vex/net.h"
#include "vex/text.h"

namespace {

// Id the fake finder hands back for the system account; FakeUserVarGetAll answers only for this
// id, so a load that asks for variables under any other id gets kNotFound.
constexpr MUMId kSystemId = 7;
// Error code both fakes return; MissingSystemAccountLoadsNothing expects SvcLoadGlobals to pass it
// through unchanged.
constexpr int kNotFound = 55;

// The fake plug-in's system account: its block, and whether it can be found at all.
std::string g_block;
// Cleared by MissingSystemAccountLoadsNothing to make FakeUserFind fail; SetUp sets it back to
// true before every test.
bool g_found = true;
// Counts FakeUserVarGetAll calls, so tests can check that a load reads the block exactly once, or
// not at all when the account lookup fails.
int g_var_calls = 0;

// FakeUserFind - only the system account (no name, domain 0) exists
int FakeUserFind(const char *Name, MUMId DomainId, MUMId *Id, MUMType *Type) {
  // Only a null or empty name in domain 0 matches; any other name, any other domain, or g_found
  // false gives kNotFound and leaves Id and Type unwritten.
  if (!g_found || (Name != nullptr && *Name != '\0') || DomainId != 0) {
    return kNotFound;
  }
  *Id = kSystemId;
  *Type = 0;
  return 0;
}

// FakeUserVarGetAll - the system account's block, when it fits
int FakeUserVarGetAll(MUMId Id, char *Block, int *Size) {
  ++g_var_calls;
  // *Size holds the caller's buffer size on entry; a block larger than that is refused rather than
  // cut short, so a load that offers too small a buffer sees kNotFound.
  if (Id != kSystemId || static_cast<size_t>(*Size) < g_block.size()) {
    return kNotFound;
  }
  // The block is copied raw, embedded zeros included, and *Size becomes its byte count.
  memcpy(Block, g_block.data(), g_block.size());
  *Size = static_cast<int>(g_block.size());
  return 0;
}

// SettingsLoadTest - fake operations, a known base directory and host name; everything restored after
class SettingsLoadTest : public ::testing::Test {
 protected:
  // The real pointers and globals are saved before being overwritten so TearDown can put them
  // back; MaxThreads starts at 0 so each load bounds it afresh.
  void SetUp() override {
    saved_find_ = MUMUserFind;
    saved_get_all_ = MUMUserVarGetAll;
    MUMUserFind = FakeUserFind;
    MUMUserVarGetAll = FakeUserVarGetAll;
    Strcpy(saved_base_, BaseDir, sizeof saved_base_);
    Strcpy(saved_host_, Hostname, sizeof saved_host_);
    Strcpy(BaseDir, "/base/", sizeof BaseDir);
    Strcpy(Hostname, "mail.example.com", sizeof Hostname);
    saved_max_threads_ = MaxThreads;
    MaxThreads = 0;
    g_found = true;
    g_var_calls = 0;
    // A single zero byte is an empty variable list, so a load that does not go through load()
    // finds no stored values.
    g_block.assign(1, '\0');
  }

  void TearDown() override {
    // Mode 1 frees every text buffer, so one test's loaded strings never carry into the next; the
    // three globals below are reset to the table defaults because a load overwrites them.
    SvcUnloadGlobals(1);
    MUMUserFind = saved_find_;
    MUMUserVarGetAll = saved_get_all_;
    Strcpy(BaseDir, saved_base_, sizeof BaseDir);
    Strcpy(Hostname, saved_host_, sizeof Hostname);
    MaxThreads = saved_max_threads_;
    ShowRealHost = 2;
    EnforceRFC822Header = 6;
    Strcpy(TimeZoneName, "GMT+0000BST", sizeof TimeZoneName);
  }

  // load - store the entries as the system account's variables and load them
  static int load(const std::vector<std::string> &entries) {
    g_block.clear();
    for (const std::string &entry : entries) {
      g_block += entry;
      g_block += '\0';
    }
    // The extra zero ends the list: {"A=1","B=2"} becomes A=1, zero, B=2, zero, zero, which is 9
    // bytes.
    g_block += '\0';
    return SvcLoadGlobals();
  }

  // Walks the table to its null-named terminator; a missing key records a failure but still
  // returns the terminator entry, so callers read its fields instead of running past the table.
  template <typename Entry>
  static Entry &find(Entry *table, const char *key) {
    Entry *e = table;
    while (e->Name != nullptr && strcmp(e->Name, key) != 0) {
      ++e;
    }
    EXPECT_NE(e->Name, nullptr) << key;
    return *e;
  }
  static int32_t int_of(const char *key) { return find(SvcGlobalInts, key).Value; }
  static int32_t long_of(const char *key) { return find(SvcGlobalLongs, key).Value; }
  static uint32_t unsigned_of(const char *key) { return find(SvcGlobalUnsigned, key).Value; }
  // A null value gives "(none)", so the comparison that follows fails with a readable message
  // instead of building a string from null.
  static std::string text_of(const char *key) {
    const SvcStringEntry &e = find(SvcGlobalStrings, key);
    EXPECT_NE(e.Value, nullptr) << key;
    if (e.Value == nullptr) {
      return "(none)";
    }
    // Every loaded or derived text records the size of the text it holds.
    EXPECT_GE(e.Size, static_cast<int32_t>(strlen(e.Value) + 1)) << key;
    return e.Value;
  }

  // These two are protected, unlike the other saved values, so WithoutAPlugInTheLoadFailsCleanly
  // can put the real pointers back inside a test.
  decltype(MUMUserFind) saved_find_ = nullptr;
  decltype(MUMUserVarGetAll) saved_get_all_ = nullptr;

 private:
  char saved_base_[256] = {};
  char saved_host_[kHostnameSize] = {};
  int saved_max_threads_ = 0;
};

// port - a port as the tables hold it, in network byte order
int32_t port(uint16_t host_order) { return htons(host_order); }

TEST_F(SettingsLoadTest, StoredValuesAndDefaultsGiveEveryDerivedValue) {
  ASSERT_EQ(load({
                "IMAPThreads=2", "IMAPRecvThreads=50", "POPThreads=1000", "WWWThreads=10", "WWWRecvThreads=8",
                "CollaborationThreads=3", "CollaborationRecvThreads=4", "SMTPPortReceive=0", "POPPort=0",
                "SMTPPortSend=2525", "AlertMaxEntries=9000", "SMTPMaxConnections=-4", "SMTPTimeReceive=-1",
                "IMAPTimeClient=60", "IMAPTcpBlockSize=4", "POPTcpBlockSize=-2", "SMTPBandwidth=3000000",
                "POSTReturnTime=2000", "LISTFileLimit=-1", "RcptLimit=50", "MessageLimit=-5",
                "ProxyPurgeInterval=0", "ShowRealHost=1", "TimeZoneName=CET+0100CEST",
                "SMTPLogonMsg=220-Welcome", "WWWCacheDir=/srv/cache", "WWWReverseCacheDir=/srv/rc/",
                "DNSServers=10.0.0.1", "IMAPPublicPrefix=Public", "IMAPPublicAccount=pub", "Language=de",
            }),
            0);
  // The whole block arrives in one call, and the fake refuses buffers that are too small, so the
  // load's first buffer must already be large enough.
  EXPECT_EQ(g_var_calls, 1);

  // Derived globals.
  EXPECT_EQ(ShowRealHost, 1);
  EXPECT_EQ(EnforceRFC822Header, 6);
  EXPECT_STREQ(TimeZoneName, "CET+0100CEST");
  // MaxThreads was 0 after SetUp, and the load raises it to 255.
  EXPECT_EQ(MaxThreads, 255);

  // Ports in network order: stored, from the services database or fixed, or 0.
  struct PortCase {
    const char *key;
    int32_t value;
  };
  // A stored 0 for SMTPPortReceive and POPPort becomes 25 and 110, SMTPPortSend keeps its stored
  // 2525, and WWWSSLPort stays 0; values compare after htons, so 25 appears as 6400 on a
  // little-endian host.
  const PortCase ports[] = {
      {"SMTPPortReceive", port(25)}, {"SMTPPortSend", port(2525)}, {"POPPort", port(110)},
      {"IMAPPort", port(143)},       {"IMAPSSLPort", port(993)},   {"WWWPort", port(80)},
      {"DNSPort", port(53)},         {"WWWScriptMMLPort", port(8025)}, {"WWWSSLPort", 0},
      {"SMTPSubmissionPortReceive", port(587)},
  };
  for (const PortCase &c : ports) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(int_of(c.key), c.value);
  }

  // Thread counts under MaxThreads, their parents, and at least 5.
  struct ThreadCase {
    const char *key;
    uint32_t value;
  };
  // Worked cases: POPThreads 1000 is cut to MaxThreads 255; IMAPThreads 2 rises to 5;
  // IMAPRecvThreads 50 is cut to its parent's 5; WWWRecvThreads 8 stays under WWWThreads 10;
  // CollaborationRecvThreads 4 rises to 5.
  const ThreadCase threads[] = {
      {"IMAPThreads", 5},         {"IMAPRecvThreads", 5},        {"POPThreads", 255},
      {"POSTThreads", 20},        {"SMTPThreads", 20},           {"WWWThreads", 10},
      {"WWWRecvThreads", 8},      {"IMThreads", 20},             {"IMRecvThreads", 5},
      {"CollaborationThreads", 5}, {"CollaborationRecvThreads", 5}, {"LISTThreads", 4},
  };
  for (const ThreadCase &c : threads) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(unsigned_of(c.key), c.value);
  }

  // The other numeric steps.
  struct IntCase {
    const char *key;
    int32_t value;
  };
  // Pinned results of the stored values: AlertMaxEntries 9000 becomes 5000, SMTPMaxConnections -4
  // becomes 0, SMTPTimeReceive -1 becomes 6, IMAPTimeClient 60 becomes 180, IMAPTcpBlockSize 4
  // becomes 4096 while POPTcpBlockSize -2 is kept, SMTPBandwidth 3000000 becomes INT32_MAX,
  // POSTReturnTime 2000 becomes 1488, LISTFileLimit -1 becomes 999, MessageLimit -5 becomes 100
  // and ProxyPurgeInterval 0 becomes 1; keys that were not stored show their defaults.
  const IntCase ints[] = {
      {"AlertMaxEntries", 5000},
      {"SMTPMaxConnections", 0},
      {"SMTPTimeReceive", 6},
      {"POSTTimeSend", 240},
      {"POPTimeClient", 60},
      {"IMAPTimeClient", 180},
      {"IMAPTimeConnection", 12},
      {"IMAPTcpBlockSize", 4096},
      {"POPTcpBlockSize", -2},
      {"SMTPBandwidth", INT32_MAX},
      {"POSTRetryTime", 720},
      {"POSTReturnTime", 1488},
      {"POSTWarningTime", 24},
      {"LISTFileLimit", 999},
      {"RcptLimit", 50},
      {"MessageLimit", 100},
      {"SMTPBadRcptLimit", 50},
      {"ProxyPurgeInterval", 1},
      {"DNSCacheExpiry", 4 * 3600000},
      {"DNSCacheFlush", 5 * 60000},
      {"DNSTimeClient", 30000},
      {"MaxLineLen", 78},
      {"SMTPLog", kServiceLogMaskDefault},
  };
  for (const IntCase &c : ints) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(int_of(c.key), c.value);
  }
  EXPECT_EQ(long_of("MaxHTTPHeaderLength"), 10 * 1024);
  EXPECT_EQ(long_of("MaxHTTPDataLength"), 20480 * 1024);
  EXPECT_EQ(long_of("LogAutoDelete"), 1024);

  // Texts: stored, defaults, and those derived from this machine and the base directory.
  struct TextCase {
    const char *key;
    std::string value;
  };
  // Stored directories gain a trailing slash (/srv/cache becomes /srv/cache/, while /srv/rc/ is
  // kept); unset directories and the administrator addresses are built from the BaseDir /base/ and
  // Hostname mail.example.com set in SetUp.
  const TextCase texts[] = {
      {"Language", "de"},
      {"IMAPFolderDelimiter", "."},
      {"SNMPCommunity", ""},
      {"SMTPLogonMsg", "220-Welcome"},
      {"Administrator", "postmaster@mail.example.com"},
      {"VPPAdministrator", "postmaster@mail.example.com"},
      {"WWWMMLRoot", "/base/mml/"},
      {"WWWCacheDir", "/srv/cache/"},
      {"WWWReverseCacheDir", "/srv/rc/"},
      {"DNSCacheDir", "/base/bin/"},
      {"DNSServers", "10.0.0.1"},
      {"SQLPassword", "Vorrelweb-k8vqzre-m#71t4xn"},
      {"SQLDataDir", "/base/mysql/data"},
      {"IMAPSharedPrefix", "Shared"},
      {"IMAPPublicPrefix", "Public"},
      {"IMAPPublicAccount", "pub"},
      {"TimeZoneName", "CET+0100CEST"},
  };
  for (const TextCase &c : texts) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(text_of(c.key), c.value);
  }

  // Addresses left empty come from the machine itself, whatever it has.
  char *local = nullptr;
  // The expected text comes from asking the machine directly, so the check holds on any host; a
  // failed or null answer is expected as an empty text.
  const std::string expected_local = GetLocalIPs(&local) == 0 && local != nullptr ? local : "";
  // The returned buffer is released here with free once it has been copied into the string.
  free(local);
  EXPECT_EQ(text_of("LocalIP"), expected_local);
  char *hosted = nullptr;
  GetHostedIPs(&hosted);
  const std::string expected_hosted = hosted != nullptr ? hosted : "";
  free(hosted);
  EXPECT_EQ(text_of("HostedIP"), expected_hosted);
}

TEST_F(SettingsLoadTest, MaxThreadsIsBoundedAndBoundsTheCounts) {
  struct Case {
    int max_threads;
    int bounded;
    uint32_t pop_threads;
  };
  // Each case: MaxThreads 0 or below becomes 255 and 2000 is cut to 1024; POPThreads 1000 is then
  // bounded by that result, except that MaxThreads 3 still leaves POPThreads at the minimum of 5.
  const Case cases[] = {{0, 255, 255}, {-1, 255, 255}, {100, 100, 100}, {2000, 1024, 1000}, {3, 3, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.max_threads);
    MaxThreads = c.max_threads;
    // Each iteration loads again without TearDown, so it also reloads over the previous
    // iteration's values.
    ASSERT_EQ(load({"POPThreads=1000"}), 0);
    EXPECT_EQ(MaxThreads, c.bounded);
    EXPECT_EQ(unsigned_of("POPThreads"), c.pop_threads);
  }
}

TEST_F(SettingsLoadTest, LogonMessageSurvivesOnlyAsAContinuation) {
  struct Case {
    const char *stored;
    const char *loaded;
  };
  // Texts containing a hyphen load unchanged; those without one, including the complete reply 220
  // Welcome, the short 22 and the empty text, load as empty.
  const Case cases[] = {
      {"220-Welcome to mail", "220-Welcome to mail"}, {"220-", "220-"}, {"-more", "-more"},
      {"220 Welcome", ""}, {"Welcome", ""}, {"22", ""}, {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(load({std::string("SMTPLogonMsg=") + c.stored}), 0);
    EXPECT_EQ(text_of("SMTPLogonMsg"), c.loaded);
  }
}

TEST_F(SettingsLoadTest, ImapNamespacesAreMadeConsistent) {
  struct Case {
    const char *delimiter;
    const char *shared;
    const char *public_prefix;
    const char *account;
    const char *shared_after;
    const char *public_after;
    const char *account_after;
  };
  // With delimiter '.', a shared prefix that contains it is emptied; both public values are
  // emptied when the public prefix or account contains the delimiter, when either one is empty,
  // when the public prefix equals the shared prefix ignoring case, or when the account equals the
  // public prefix ignoring case. With '/', dots are ordinary characters.
  const Case cases[] = {
      {".", "Shared", "Public", "pub", "Shared", "Public", "pub"},
      {".", "Sh.ared", "Public", "pub", "", "Public", "pub"},
      {".", "Shared", "SHARED", "pub", "Shared", "", ""},
      {".", "Shared", "Pub.lic", "pub", "Shared", "", ""},
      {".", "Shared", "Public", "p.ub", "Shared", "", ""},
      {".", "Shared", "Public", "", "Shared", "", ""},
      {".", "Shared", "", "pub", "Shared", "", ""},
      {".", "Shared", "Public", "PUBLIC", "Shared", "", ""},
      {"/", "Sh.ared", "Pub.lic", "p.ub", "Sh.ared", "Pub.lic", "p.ub"},
      {"/", "Sh/ared", "Public", "pub", "", "Public", "pub"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.delimiter) + " " + c.shared + " " + c.public_prefix + " " + c.account);
    ASSERT_EQ(load({std::string("IMAPFolderDelimiter=") + c.delimiter, std::string("IMAPSharedPrefix=") + c.shared,
                    std::string("IMAPPublicPrefix=") + c.public_prefix,
                    std::string("IMAPPublicAccount=") + c.account}),
              0);
    EXPECT_EQ(text_of("IMAPSharedPrefix"), c.shared_after);
    EXPECT_EQ(text_of("IMAPPublicPrefix"), c.public_after);
    EXPECT_EQ(text_of("IMAPPublicAccount"), c.account_after);
  }
}

TEST_F(SettingsLoadTest, DirectoriesAndAdministratorWithoutAHostName) {
  // With no host name the default administrator is a bare postmaster with no domain, and the empty
  // BaseDir makes the derived cache directory relative (cache/).
  Strcpy(Hostname, "", sizeof Hostname);
  Strcpy(BaseDir, "", sizeof BaseDir);
  ASSERT_EQ(load({"WWWMMLRoot=mml//", "VPPAdministrator=vpp@example.com", "SQLDataDir=/db"}), 0);
  EXPECT_EQ(text_of("Administrator"), "postmaster");
  EXPECT_EQ(text_of("VPPAdministrator"), "vpp@example.com");
  // A stored MML root is kept as written, doubled slash included.
  EXPECT_EQ(text_of("WWWMMLRoot"), "mml//");
  EXPECT_EQ(text_of("WWWCacheDir"), "cache/");
  EXPECT_EQ(text_of("SQLDataDir"), "/db");
}

TEST_F(SettingsLoadTest, NumbersReadAsDecimalAndStayInTheirWord) {
  // "  72abc" reads as 72 (leading spaces skipped, trailing letters ignored); values beyond 32
  // bits saturate at INT32_MAX or INT32_MIN; 0x10 stops at the x and gives 0; -1 in an unsigned
  // entry reads back as UINT32_MAX.
  ASSERT_EQ(load({"MaxLineLen=  72abc", "MaxHopCount=99999999999", "LogonDelay=-99999999999", "FAXPriority=0x10",
                  "LISTThreads=-1"}),
            0);
  EXPECT_EQ(int_of("MaxLineLen"), 72);
  EXPECT_EQ(int_of("MaxHopCount"), INT32_MAX);
  EXPECT_EQ(int_of("LogonDelay"), INT32_MIN);
  EXPECT_EQ(int_of("FAXPriority"), 0);
  EXPECT_EQ(unsigned_of("LISTThreads"), UINT32_MAX);
}

TEST_F(SettingsLoadTest, ReloadReusesBuffersThatAreLargeEnough) {
  ASSERT_EQ(load({"Language=en-gb", "NTComputer=short"}), 0);
  // The buffer addresses are kept so they can be compared after the reload.
  const char *language = find(SvcGlobalStrings, "Language").Value;
  const char *computer = find(SvcGlobalStrings, "NTComputer").Value;
  ASSERT_EQ(load({"Language=fr", "NTComputer=a much longer name"}), 0);
  // fr, 3 bytes with its zero, fits the en-gb buffer, which is reused; Size records the new text's
  // 3 bytes rather than the buffer's capacity. The longer NTComputer text does not fit its 6-byte
  // buffer, so a new one is taken.
  EXPECT_EQ(find(SvcGlobalStrings, "Language").Value, language);
  EXPECT_EQ(find(SvcGlobalStrings, "Language").Size, 3);
  EXPECT_EQ(text_of("Language"), "fr");
  EXPECT_NE(find(SvcGlobalStrings, "NTComputer").Value, computer);
  EXPECT_EQ(text_of("NTComputer"), "a much longer name");
  // Not stored any more: back to the default.
  ASSERT_EQ(load({}), 0);
  // An empty list sends each key back to its default: en-us for Language and empty for NTComputer.
  EXPECT_EQ(text_of("Language"), "en-us");
  EXPECT_EQ(text_of("NTComputer"), "");
}

TEST_F(SettingsLoadTest, UnloadEmptiesOrReleasesTheTexts) {
  ASSERT_EQ(load({"Language=de"}), 0);
  SvcStringEntry &language = find(SvcGlobalStrings, "Language");
  const char *buffer = language.Value;
  // Mode 0 keeps the buffer and its Size but empties the text; mode 1 below releases every buffer,
  // leaving each Value null and each Size 0.
  EXPECT_EQ(SvcUnloadGlobals(0), 0);
  EXPECT_EQ(language.Value, buffer);
  EXPECT_STREQ(language.Value, "");
  EXPECT_EQ(language.Size, 3);
  EXPECT_EQ(SvcUnloadGlobals(1), 0);
  for (const SvcStringEntry *e = SvcGlobalStrings; e->Name != nullptr; ++e) {
    ASSERT_EQ(e->Value, nullptr) << e->Name;
    ASSERT_EQ(e->Size, 0) << e->Name;
  }
  // Repeating either mode after everything has been released still returns 0.
  EXPECT_EQ(SvcUnloadGlobals(0), 0);
  EXPECT_EQ(SvcUnloadGlobals(1), 0);
}

TEST_F(SettingsLoadTest, MissingSystemAccountLoadsNothing) {
  g_found = false;
  // Values set before the failed load must survive it: MaxLineLen stays 40, MaxThreads 7 is not
  // bounded, and no text buffer is allocated.
  SetIntValue(SvcGlobalInts, "MaxLineLen", 40);
  MaxThreads = 7;
  // The account lookup's code comes back unchanged, and the variable block is never fetched.
  EXPECT_EQ(load({"MaxLineLen=60"}), kNotFound);
  EXPECT_EQ(g_var_calls, 0);
  EXPECT_EQ(int_of("MaxLineLen"), 40);
  EXPECT_EQ(MaxThreads, 7);
  EXPECT_EQ(find(SvcGlobalStrings, "Language").Value, nullptr);
}

TEST_F(SettingsLoadTest, WithoutAPlugInTheLoadFailsCleanly) {
  // What the pointers held before the fakes: the stand-ins of an unbound plug-in.
  MUMUserFind = saved_find_;
  MUMUserVarGetAll = saved_get_all_;
  EXPECT_NE(SvcLoadGlobals(), 0);
  EXPECT_EQ(find(SvcGlobalStrings, "Language").Value, nullptr);
}

}  // namespace
