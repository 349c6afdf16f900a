// settings_load.cpp - loading the service settings from the system account, and releasing them.
//
// The settings are the variables of the server's system account.  The load
// reads each table entry's value (or takes its default), then turns the raw
// values into what the servers use: ports in network byte order, bounded
// thread counts, time-outs in ticks, sizes in bytes, intervals in
// milliseconds, this machine's addresses and directories where none were
// set, and consistent IMAP namespaces.
#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/module_locks.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/core.h"
#include "vex/mum.h"
#include "vex/net.h"
#include "vex/text.h"
#include "vex/users.h"

namespace vex::config {
namespace {

// Bounds the load applies.
constexpr int32_t kMaxAlertEntries = 5000;
constexpr int32_t kDefaultMaxThreads = 255;
constexpr int32_t kMaxMaxThreads = 1024;
constexpr uint32_t kMinThreads = 5;
constexpr int32_t kMaxPostHours = 1488;
constexpr int32_t kDefaultListFileLimit = 999;
constexpr int32_t kDefaultMessageLimit = 100;
constexpr int32_t kKilobyte = 1024;
constexpr int32_t kHourMs = 3600000;
constexpr int32_t kMinuteMs = 60000;
constexpr int32_t kSecondMs = 1000;
constexpr int kNameServersSize = 10240;
// The database password the bundled SQL server is installed with.
constexpr const char *kSqlPasswordFormat = "%s-k8vqzre-m#71t4xn";
constexpr const char *kSqlProductName = "Vorrelweb";

// A port setting and where its value comes from when it is stored as 0.
struct PortRule {
  const char *key;
  const char *service;  // null: no service lookup
  uint16_t port;        // 0: stays 0
};

constexpr PortRule kPortRules[] = {
    {"SMTPPortReceive", "smtp", 25},
    {"SMTPPortSend", "smtp", 25},
    {"SMTPSSLPortReceive", nullptr, 465},
    {"SMTPSSLPortSend", nullptr, 465},
    {"POPPort", "pop3", 110},
    {"POPSSLPort", nullptr, 995},
    {"IMAPPort", "imap4", 143},
    {"IMAPSSLPort", nullptr, 993},
    {"IMPort", nullptr, 8367},
    {"IMSSLPort", nullptr, 8368},
    {"AlertPort", nullptr, 8081},
    {"CollaborationPort", nullptr, 8376},
    {"CollaborationSSLPort", nullptr, 8377},
    {"PasswordPort", "ppassd", 106},
    {"FingerPort", "fingerd", 79},
    {"DNSPort", "domain", 53},
    {"WWWPort", nullptr, 80},
    {"WWWProxyPort", nullptr, 8080},
    {"WWWReverseProxyPort", nullptr, 81},
    {"WWWReverseProxySSLPort", nullptr, 444},
    {"WWWAdminMMLPort", nullptr, 8000},
    {"WWWWebMailMMLPort", nullptr, 9000},
    {"WWWUserMMLPort", nullptr, 8888},
    {"WWWScriptMMLPort", nullptr, 8025},
    {"SMTPSubmissionPortReceive", nullptr, 0},
    {"SMTPSubmissionSSLPortReceive", nullptr, 0},
    {"WWWChatPort", nullptr, 0},
    {"WWWSSLPort", nullptr, 0},
    {"WWWWebMailMMLSSLPort", nullptr, 0},
    {"WWWAdminMMLSSLPort", nullptr, 0},
    {"WWWUserMMLSSLPort", nullptr, 0},
};

// A thread count, the counts it is also capped at (after MaxThreads), in the order they are bounded.
struct ThreadRule {
  const char *key;
  const char *parent;  // null: MaxThreads only
};

constexpr ThreadRule kThreadRules[] = {
    {"IMAPThreads", nullptr},          {"IMAPRecvThreads", "IMAPThreads"},
    {"POPThreads", nullptr},           {"POSTThreads", nullptr},
    {"SMTPThreads", nullptr},          {"WWWThreads", nullptr},
    {"WWWRecvThreads", "WWWThreads"},  {"IMThreads", nullptr},
    {"IMRecvThreads", "IMThreads"},    {"CollaborationThreads", nullptr},
    {"CollaborationRecvThreads", "CollaborationThreads"},
};

// Settings counted in kilobytes that the servers use in bytes.
constexpr const char *kKilobyteSettings[] = {
    "IMAPTcpBlockSize",    "POPTcpBlockSize",   "POSTTcpBlockSize", "WWWTcpBlockSize",
    "CollaborationTcpBlockSize", "IMAPFetchBufferSize", "POPRetrBufferSize", "WWWGetBufferSize",
    "TNEFGetBufferSize",   "SMTPBandwidth",     "POSTBandwidth",
};

// Directories that default to a folder under the base directory.
struct DirectoryRule {
  const char *key;
  const char *folder;
};

constexpr DirectoryRule kDirectoryRules[] = {
    {"WWWMMLRoot", "mml"},
    {"WWWCacheDir", "cache"},
    {"WWWReverseCacheDir", "reversecache"},
    {"DNSCacheDir", "bin"},
};

// entry - the entry of a table by key; the keys used here are all in the tables (the tests check)
template <typename Entry>
Entry &entry(Entry *table, const char *key) {
  Entry *found = table;
  while (found->Name != nullptr && strcasecmp(found->Name, key) != 0) {
    ++found;
  }
  return *found;
}

int32_t &int_value(const char *key) { return entry(SvcGlobalInts, key).Value; }
int32_t &long_value(const char *key) { return entry(SvcGlobalLongs, key).Value; }
uint32_t &unsigned_value(const char *key) { return entry(SvcGlobalUnsigned, key).Value; }
SvcStringEntry &text(const char *key) { return entry(SvcGlobalStrings, key); }

// text_of - the current text of a text setting, empty when it has none (always NUL-terminated)
std::string_view text_of(const char *key) {
  const SvcStringEntry &e = text(key);
  return e.Value != nullptr ? e.Value : "";
}

// clamp_to - a parsed number brought into the range of the value word
template <typename T>
T clamp_to(long long value, long long low, long long high) {
  return static_cast<T>(value < low ? low : value > high ? high : value);
}

// scale - value times factor, saturating instead of overflowing
int32_t scale(int32_t value, int32_t factor) {
  return clamp_to<int32_t>(static_cast<long long>(value) * factor, INT32_MIN, INT32_MAX);
}

// lookup - the stored text of a setting, if the block holds it
const char *lookup(char *block, const char *key) {
  char *value = nullptr;
  return MUMVarGet(block, key, &value) == 0 ? value : nullptr;
}

// load_numbers - every numeric table from the block, defaults where nothing is stored
void load_numbers(char *block) {
  for (SvcUnsignedEntry *e = SvcGlobalUnsigned; e->Name != nullptr; ++e) {
    const char *stored = lookup(block, e->Name);
    // A negative text wraps as the 32-bit word it is stored in.
    e->Value = stored != nullptr ? static_cast<uint32_t>(clamp_to<int64_t>(strtoll(stored, nullptr, 10), INT32_MIN,
                                                                             UINT32_MAX))
                                 : e->Default;
  }
  for (SvcIntEntry *table : {SvcGlobalInts, SvcGlobalLongs}) {
    for (SvcIntEntry *e = table; e->Name != nullptr; ++e) {
      const char *stored = lookup(block, e->Name);
      e->Value = stored != nullptr ? clamp_to<int32_t>(strtoll(stored, nullptr, 10), INT32_MIN, INT32_MAX)
                                   : e->Default;
    }
  }
}

// load_texts - every text setting from the block, reusing buffers that are large enough
int load_texts(char *block) {
  for (SvcStringEntry *e = SvcGlobalStrings; e->Name != nullptr; ++e) {
    const char *stored = lookup(block, e->Name);
    const char *value = stored != nullptr ? stored : e->Default != nullptr ? e->Default : "";
    const size_t size = strlen(value) + 1;
    if (e->Value == nullptr || e->Size < 0 || static_cast<size_t>(e->Size) < size) {
      char *buffer = static_cast<char *>(malloc(size));
      if (buffer == nullptr) {
        return kOutOfMemory;
      }
      free(e->Value);
      e->Value = buffer;
    }
    memcpy(e->Value, value, size);
    e->Size = static_cast<int32_t>(size);
  }
  return kOk;
}

// replace_text - give a text setting a fresh buffer holding exactly the new text
int replace_text(const char *key, std::string_view value) {
  SvcStringEntry &e = text(key);
  char *buffer = static_cast<char *>(malloc(value.size() + 1));
  if (buffer == nullptr) {
    return kOutOfMemory;
  }
  memcpy(buffer, value.data(), value.size());
  buffer[value.size()] = '\0';
  free(e.Value);
  e.Value = buffer;
  e.Size = static_cast<int32_t>(value.size() + 1);
  return kOk;
}

// replace_joined - replace_text with the concatenation of a few parts, bounded by a path buffer
int replace_joined(const char *key, std::initializer_list<std::string_view> parts) {
  char joined[kHeaderWork];
  joined[0] = '\0';
  for (std::string_view part : parts) {
    const size_t length = strlen(joined);
    const size_t room = sizeof joined - 1 - length;
    const size_t n = part.size() < room ? part.size() : room;
    memcpy(joined + length, part.data(), n);
    joined[length + n] = '\0';
  }
  return replace_text(key, joined);
}

// empty_text - empty a text setting, keeping its buffer
void empty_text(const char *key) {
  SvcStringEntry &e = text(key);
  if (e.Value != nullptr) {
    e.Value[0] = '\0';
  }
}

// derive_ports - network byte order, and the standard port for a port stored as 0
void derive_ports() {
  for (const PortRule &rule : kPortRules) {
    int32_t &port = int_value(rule.key);
    if (port != 0) {
      port = htons(static_cast<uint16_t>(port));
      continue;
    }
    if (rule.service != nullptr) {
      if (const servent *service = Getservbyname(rule.service, "tcp", nullptr, nullptr)) {
        port = static_cast<uint16_t>(service->s_port);
        continue;
      }
    }
    port = htons(rule.port);
  }
}

// derive_threads - MaxThreads bounded, then every thread count bounded by it and by its parent
void derive_threads() {
  // A negative limit is as good as none; unbounded it would let the counts below run wild.
  if (MaxThreads <= 0) {
    MaxThreads = kDefaultMaxThreads;
  } else if (MaxThreads > kMaxMaxThreads) {
    MaxThreads = kMaxMaxThreads;
  }
  const uint32_t limit = static_cast<uint32_t>(MaxThreads);
  for (const ThreadRule &rule : kThreadRules) {
    uint32_t &count = unsigned_value(rule.key);
    if (count > limit) {
      count = limit;
    }
    if (rule.parent != nullptr && count > unsigned_value(rule.parent)) {
      count = unsigned_value(rule.parent);
    }
    if (count < kMinThreads) {
      count = kMinThreads;
    }
  }
}

// derive_numbers - time-outs, sizes, limits and intervals (the numeric steps after the ports)
void derive_numbers() {
  int32_t &smtp_connections = int_value("SMTPMaxConnections");
  if (smtp_connections < 0) {
    smtp_connections = 0;
  }
  derive_threads();

  // Time-outs in the servers' ticks: five seconds, or ten for IMAP.
  struct Timeout {
    const char *key;
    int32_t floor;
    bool negative_only;
    int32_t tick;
  };
  constexpr Timeout kTimeouts[] = {
      {"SMTPTimeReceive", 30, true, 5}, {"POSTTimeSend", 30, true, 5},       {"POPTimeClient", 10, true, 5},
      {"IMAPTimeClient", 1800, false, 10}, {"IMAPTimeConnection", 60, false, 10},
  };
  for (const Timeout &t : kTimeouts) {
    int32_t &value = int_value(t.key);
    if (t.negative_only ? value < 0 : value < t.floor) {
      value = t.floor;
    }
    value /= t.tick;
  }

  for (const char *key : kKilobyteSettings) {
    int32_t &value = int_value(key);
    if (value > 0) {
      value = scale(value, kKilobyte);
    }
  }

  int32_t &retry = int_value("POSTRetryTime");
  retry = scale(retry, 60);
  for (const char *key : {"POSTReturnTime", "POSTWarningTime"}) {
    int32_t &hours = int_value(key);
    if (hours > kMaxPostHours) {
      hours = kMaxPostHours;
    }
  }

  int32_t &file_limit = int_value("LISTFileLimit");
  if (file_limit == 0 || file_limit == -1) {
    file_limit = kDefaultListFileLimit;
  }

  int32_t &rcpt_limit = int_value("RcptLimit");
  int32_t &bad_rcpt_limit = int_value("SMTPBadRcptLimit");
  for (int32_t *limit : {&rcpt_limit, &int_value("MessageLimit"), &bad_rcpt_limit}) {
    if (*limit < 0) {
      *limit = kDefaultMessageLimit;
    }
  }
  if (rcpt_limit != 0 && bad_rcpt_limit != 0 && rcpt_limit < bad_rcpt_limit) {
    bad_rcpt_limit = rcpt_limit;
  }

  for (const char *key : {"MaxHTTPHeaderLength", "MaxHTTPDataLength"}) {
    int32_t &value = long_value(key);
    if (value > 0) {
      value = scale(value, kKilobyte);
    }
  }

  int32_t &purge = int_value("ProxyPurgeInterval");
  if (purge < 1) {
    purge = 1;
  }

  int32_t &expiry = int_value("DNSCacheExpiry");
  expiry = scale(expiry, kHourMs);
  int32_t &flush = int_value("DNSCacheFlush");
  flush = scale(flush, kMinuteMs);
  int32_t &client = int_value("DNSTimeClient");
  client = scale(client, kSecondMs);
}

// derive_logon_message - keep only a continuation banner ("220-..." or "-...")
void derive_logon_message() {
  const std::string_view message = text_of("SMTPLogonMsg");
  if (strncasecmp(message.data(), "220-", 4) != 0 && message.substr(0, 1) != "-") {
    empty_text("SMTPLogonMsg");
  }
}

// derive_identity - this machine's addresses and the administrator's address where none are set
int derive_identity() {
  if (text_of("LocalIP").empty()) {
    char *list = nullptr;
    const int result = GetLocalIPs(&list);
    int stored = kOk;
    if (result == kOk && list != nullptr) {
      stored = replace_text("LocalIP", list);
    }
    free(list);
    if (stored != kOk) {
      return stored;
    }
  }
  if (text_of("HostedIP").empty()) {
    char *list = nullptr;
    GetHostedIPs(&list);
    const int stored = list != nullptr ? replace_text("HostedIP", list) : kOk;
    free(list);
    if (stored != kOk) {
      return stored;
    }
  }
  if (text_of("Administrator").empty()) {
    const std::string_view host(Hostname, strnlen(Hostname, sizeof Hostname));
    const int stored = host.empty() ? replace_text("Administrator", "postmaster")
                                    : replace_joined("Administrator", {"postmaster", "@", host});
    if (stored != kOk) {
      return stored;
    }
  }
  if (text_of("VPPAdministrator").empty()) {
    return replace_text("VPPAdministrator", text_of("Administrator"));
  }
  return kOk;
}

// derive_directories - server folders ending in "/", under the base directory when not set
int derive_directories() {
  const std::string_view base(BaseDir, strnlen(BaseDir, sizeof BaseDir));
  for (const DirectoryRule &rule : kDirectoryRules) {
    const std::string_view set = text_of(rule.key);
    int stored = kOk;
    if (set.empty()) {
      stored = replace_joined(rule.key, {base, rule.folder, "/"});
    } else if (set.back() != '/') {
      stored = replace_joined(rule.key, {set, "/"});
    }
    if (stored != kOk) {
      return stored;
    }
  }
  if (text_of("DNSServers").empty()) {
    char servers[kNameServersSize];
    servers[0] = '\0';
    GetNameServers(servers, sizeof servers);
    if (servers[0] != '\0') {
      if (const int stored = replace_text("DNSServers", servers); stored != kOk) {
        return stored;
      }
    }
  }
  if (text_of("SQLPassword").empty()) {
    char password[kPathSize];
    Snprintf(password, sizeof password, kSqlPasswordFormat, kSqlProductName);
    if (const int stored = replace_text("SQLPassword", password); stored != kOk) {
      return stored;
    }
  }
  if (text_of("SQLDataDir").empty()) {
    return replace_joined("SQLDataDir", {base, "mysql", "/", "data"});
  }
  return kOk;
}

// contains - whether text holds the delimiter (an empty delimiter is held by nothing)
bool contains(std::string_view text, char delimiter) {
  return delimiter != '\0' && text.find(delimiter) != std::string_view::npos;
}

// derive_namespaces - IMAP shared and public namespaces that clients can use
void derive_namespaces() {
  const char delimiter = text_of("IMAPFolderDelimiter").empty() ? '\0' : text_of("IMAPFolderDelimiter")[0];
  if (contains(text_of("IMAPSharedPrefix"), delimiter)) {
    empty_text("IMAPSharedPrefix");
  }
  if (strcasecmp(text_of("IMAPPublicPrefix").data(), text_of("IMAPSharedPrefix").data()) == 0 ||
      contains(text_of("IMAPPublicPrefix"), delimiter)) {
    empty_text("IMAPPublicPrefix");
  }
  if (contains(text_of("IMAPPublicAccount"), delimiter)) {
    empty_text("IMAPPublicAccount");
  }
  const std::string_view prefix = text_of("IMAPPublicPrefix");
  const std::string_view account = text_of("IMAPPublicAccount");
  if (prefix.empty() || account.empty() || strcasecmp(prefix.data(), account.data()) == 0) {
    empty_text("IMAPPublicPrefix");
    empty_text("IMAPPublicAccount");
  }
}

// load - the whole load, under the caller's lock
int load() {
  MUMId id = 0;
  MUMType type = 0;
  if (const int found = MUMUserFind(nullptr, 0, &id, &type); found != kOk) {
    return found;
  }
  char block[kVarBlockSize] = {};
  int size = sizeof block;
  // A failed fetch leaves an empty block: every setting takes its default.
  if (MUMUserVarGetAll(id, block, &size) != kOk) {
    block[0] = '\0';
  }
  // Whatever the plug-in wrote, the block ends inside its buffer.
  block[sizeof block - 2] = '\0';
  block[sizeof block - 1] = '\0';

  load_numbers(block);
  if (const int loaded = load_texts(block); loaded != kOk) {
    return loaded;
  }

  ShowRealHost = int_value("ShowRealHost");
  EnforceRFC822Header = int_value("EnforceRFC822Header");
  Strcpy(TimeZoneName, text("TimeZoneName").Value, sizeof TimeZoneName);

  int32_t &alerts = int_value("AlertMaxEntries");
  if (alerts > kMaxAlertEntries) {
    alerts = kMaxAlertEntries;
  }
  derive_ports();
  derive_numbers();
  derive_logon_message();
  if (const int derived = derive_identity(); derived != kOk) {
    return derived;
  }
  if (const int derived = derive_directories(); derived != kOk) {
    return derived;
  }
  derive_namespaces();
  return kOk;
}

}  // namespace
}  // namespace vex::config

extern "C" {

// SvcLoadGlobals - load and derive every service setting
VEX_API int SvcLoadGlobals(void) {
  vex::core::SectionLock lock(vex::core::registry_section());
  return vex::config::load();
}

// SvcUnloadGlobals - free or empty every text setting
VEX_API int SvcUnloadGlobals(int Release) {
  vex::core::SectionLock lock(vex::core::registry_section());
  for (SvcStringEntry *e = SvcGlobalStrings; e->Name != nullptr; ++e) {
    if (Release != 0) {
      free(e->Value);
      e->Value = nullptr;
      e->Size = 0;
    } else if (e->Value != nullptr) {
      e->Value[0] = '\0';
    }
  }
  return kOk;
}

}  // extern "C"
