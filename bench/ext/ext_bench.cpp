// ext_bench.cpp - MailExtension on "addlist" requests in one process, beside
// the bare file work of one request (read the request, write a reply and a
// member file of the same sizes, delete the reply).  The member file is
// written as durably as a list's must be (beside it, flushed, renamed, the
// folder flushed): without that the baseline would measure the disk's
// promise the module keeps and it does not.
//
// The host is a minimal service table kept here: settings live in a map,
// submission reads the reply, the password check accepts, account files go
// under a temporary folder.  The list manager loads no user-manager plug-in:
// nothing on its path calls one.  Every iteration creates the list anew (its
// settings are dropped after the call), and a run whose iterations did not
// all create it is reported as an error.
//
// The ratio printed after the runs is the commands per second (wall clock:
// the file system's own time is part of a command) of
// MailExtension over those of the bare file work (1.0: the module costs no
// more than the files it must touch).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "vex/codes.h"
#include "vex/domain.h"
#include "vex/ext.h"
#include "vex/fh.h"
#include "vex/host.h"
#include "vorrel/registry.h"
#include "vorrel/tls.h"

namespace {

constexpr const char *kParametersKey = "SOFTWARE\\Tessaryn\\Mail\\Parameters";
constexpr const char *kListPrefix = "example.com\\sales\\";
constexpr const char *kDomainName = "example.com";
constexpr int kCreatedEvent = 3350;
constexpr int kDomainTypeOrdinary = 1;
constexpr size_t kCopyBuffer = 65536;
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;
constexpr int kMaxOpenFolders = 16;

constexpr const char kRequest[] =
    "From: admin@example.com\r\n"
    "To: listmanager@example.com\r\n"
    "Subject: create the sales list\r\n"
    "Message-Id: <bench@example.com>\r\n"
    "\r\n"
    "password secret\r\n"
    "addlist\r\n"
    "domain example.com\r\n"
    "listname sales\r\n"
    "postallow M\r\n"
    "listmanager admin@example.com\r\n"
    "members\r\n"
    "<user1@example.org>\r\n"
    "  user2@example.net\r\n"
    "Carol Example <carol@example.com>\r\n";

// Host - what the service table works on; one per process
struct Host {
  std::string top;      // temporary folder, removed at the end
  std::string base;     // BaseDir
  std::string request;  // the request file
  std::mutex lock;
  std::map<std::string, std::string> settings;  // keys lower-cased
  std::atomic<long> created{0};
  std::atomic<long> reply_bytes{0};
};

// TheHost - the process's host, made on first use (no global constructor)
Host &TheHost() {
  static Host host;
  return host;
}

// Lower - a setting key compared without regard to case
std::string Lower(const char *text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Submit - slot 0: read the reply as a host copying it out would
int Submit(const char *path, const char *, const char *, uint32_t) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return kHostWriteFault;
  char buffer[kCopyBuffer];
  long total = 0;
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) total += n;
  close(fd);
  TheHost().reply_bytes = total;
  return kHostOk;
}

// LogEvent - slot 1: count the creations, drop the rest
int LogEvent(int, int code, const char *) {
  if (code == kCreatedEvent) ++TheHost().created;
  return kHostOk;
}

// CreateSetting - slot 3
int CreateSetting(const char *key, const char *value) {
  Host &host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.settings.emplace(Lower(key), value).second ? kHostOk : kHostSettingExists;
}

// ReadSetting - slot 4: at most size - 1 characters; the buffer untouched when absent
int ReadSetting(const char *key, char *value, int size) {
  Host &host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  const auto it = host.settings.find(Lower(key));
  if (it == host.settings.end() || size < 1) return kNotFound;
  const size_t n = std::min(it->second.size(), static_cast<size_t>(size) - 1);
  std::memcpy(value, it->second.data(), n);
  value[n] = '\0';
  return kHostOk;
}

// WriteSetting - slot 5
int WriteSetting(const char *key, const char *value) {
  Host &host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.settings[Lower(key)] = value;
  return kHostOk;
}

// CheckPassword - slot 9: every password is right
int CheckPassword(const char *, const char *) { return kHostOk; }

// AccountFile - slot 11: <top>/lists/<address>/<name>, the folder created
int AccountFile(const char *address, const char *name, char *path, int size) {
  const std::string folder = TheHost().top + "/lists/" + address;
  mkdir(folder.c_str(), kFolderMode);
  const std::string file = folder + "/" + name;
  if (size < 1 || file.size() >= static_cast<size_t>(size)) {
    if (size > 0) path[0] = '\0';
    return kHostBufferTooSmall;
  }
  std::memcpy(path, file.c_str(), file.size() + 1);
  return kHostOk;
}

// NotServed - the unused slots
int NotServed() { return kHostNotServed; }

// ServiceTable - the table the TLS slot points at
HostService *ServiceTable() {
  static HostService table[kHostServiceCount] = {
      reinterpret_cast<HostService>(Submit),        reinterpret_cast<HostService>(LogEvent),
      reinterpret_cast<HostService>(NotServed),     reinterpret_cast<HostService>(CreateSetting),
      reinterpret_cast<HostService>(ReadSetting),   reinterpret_cast<HostService>(WriteSetting),
      reinterpret_cast<HostService>(NotServed),     reinterpret_cast<HostService>(NotServed),
      reinterpret_cast<HostService>(NotServed),     reinterpret_cast<HostService>(CheckPassword),
      reinterpret_cast<HostService>(NotServed),     reinterpret_cast<HostService>(AccountFile)};
  return table;
}

// WriteWhole - a file of exactly these bytes; false on any failure
bool WriteWhole(const std::string &path, const char *data, size_t size, bool durable = false) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kFileMode);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && size > 0) {
    const ssize_t n = write(fd, data, size);
    ok = n > 0;
    if (ok) {
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  if (durable) ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

// ReplaceDurably - what a list's member file must be written with: a file
// beside it, flushed, renamed over it, and the folder flushed
bool ReplaceDurably(const std::string &folder, const std::string &name, const char *data, size_t size) {
  const std::string temporary = folder + "/" + name + ".new";
  if (!WriteWhole(temporary, data, size, /*durable=*/true)) return false;
  if (rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0) return false;
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) return false;
  const bool ok = fsync(dir) == 0;
  return close(dir) == 0 && ok;
}

// RemoveEntry - nftw callback of RemoveTree
int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// RemoveTree - the temporary folder and everything in it
void RemoveTree(const std::string &path) { nftw(path.c_str(), RemoveEntry, kMaxOpenFolders, FTW_DEPTH | FTW_PHYS); }

// Module - the module's set-up and tear-down around the runs
class Module {
 public:
  // Points the platform layer at a temporary folder and attaches the module; false on failure.
  bool Start() {
    Host &host = TheHost();
    const char *tmp = std::getenv("VEX_TEST_TMP");
    std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    mkdir(parent.c_str(), kFolderMode);
    std::string pattern = parent + "/ext_bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    host.top = pattern;
    host.base = host.top + "/base/";
    for (const char *folder : {"/base", "/base/tmp", "/lists", "/locks"}) {
      mkdir((host.top + folder).c_str(), kFolderMode);
    }
    setenv("VORREL_LOCKDIR", (host.top + "/locks").c_str(), 1);
    if (VorrelSetRegistryPath((host.top + "/registry.db").c_str()) != ERROR_SUCCESS) return false;
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kParametersKey, &key) != ERROR_SUCCESS) return false;
    const LSTATUS set = RegSetValueExA(key, "BaseDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(host.base.c_str()),
                                       static_cast<DWORD>(host.base.size() + 1));
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) return false;
    std::snprintf(TempDir, sizeof TempDir, "%stmp/", host.base.c_str());

    host.request = host.top + "/request.eml";
    if (!WriteWhole(host.request, kRequest, sizeof kRequest - 1)) return false;
    host.settings[Lower("example.com\\\\DomainType")] = std::to_string(kDomainTypeOrdinary);

    domain_ = static_cast<DomainRecord *>(std::calloc(1, sizeof(DomainRecord)));
    if (domain_ == nullptr) return false;
    domain_->Type = kDomainTypeOrdinary;
    domain_->NameList = names_;
    domain_->Id = 1;
    std::snprintf(domain_->Name, sizeof domain_->Name, "%s", kDomainName);
    Domain = domain_;
    MaxDomain = 1;

    slot_ = TlsAlloc();
    if (slot_ == TLS_OUT_OF_INDEXES) return false;
    DllMain(nullptr, kDllProcessAttach, nullptr);
    attached_ = true;
    return true;
  }

  // One request through MailExtension; true when the list was created.
  bool Request() {
    Host &host = TheHost();
    TlsSetValue(slot_, ServiceTable());
    HostContext context{};
    context.ServiceSlot = slot_;
    context.SubmitContext = 1;
    std::snprintf(context.MessagePath, sizeof context.MessagePath, "%s", host.request.c_str());
    std::snprintf(context.EnvelopeSender, sizeof context.EnvelopeSender, "admin@example.com");
    std::snprintf(context.EnvelopeRecipient, sizeof context.EnvelopeRecipient, "listmanager@example.com");
    const long before = host.created;
    const int rc = MailExtension(&context);
    DropList();
    return rc == kOk && host.created == before + 1;
  }

  ~Module() {
    if (attached_) DllMain(nullptr, kDllProcessDetach, nullptr);
    Domain = nullptr;
    MaxDomain = 0;
    std::free(domain_);
    if (slot_ != TLS_OUT_OF_INDEXES) TlsFree(slot_);
    if (!TheHost().top.empty()) RemoveTree(TheHost().top);
  }

 private:
  // DropList - forget the list's settings, so the next request creates it again
  static void DropList() {
    Host &host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    const std::string prefix = Lower(kListPrefix);
    auto it = host.settings.lower_bound(prefix);
    while (it != host.settings.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = host.settings.erase(it);
  }

  DomainRecord *domain_ = nullptr;
  char names_[sizeof "example.com"] = "example.com";
  DWORD slot_ = TLS_OUT_OF_INDEXES;
  bool attached_ = false;
};

// Sizes - the reply and member file of one request, measured once
struct Sizes {
  long reply = 0;
  long member = 0;
};

Module *the_module = nullptr;
Sizes sizes;

// BM_MailExtension - one "addlist" request per iteration, the list created each time
void BM_MailExtension(benchmark::State &state) {
  long failed = 0;
  for (auto _ : state) {
    if (!the_module->Request()) ++failed;
  }
  if (failed != 0) state.SkipWithError("a request did not create its list");
  state.counters["cmds"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MailExtension)->Unit(benchmark::kMicrosecond)->UseRealTime();

// BM_BareFileWork - read the request, write reply and member files of the
// same sizes (the member file as durably as a list's must be), delete the reply
void BM_BareFileWork(benchmark::State &state) {
  const Host &host = TheHost();
  const std::string reply_path = host.top + "/base/tmp/BAREWORK.qbx";
  const std::string member_folder = host.top + "/lists/bare";
  mkdir(member_folder.c_str(), kFolderMode);
  const std::vector<char> reply(static_cast<size_t>(sizes.reply), 'r');
  const std::vector<char> member(static_cast<size_t>(sizes.member), 'm');
  bool ok = true;
  for (auto _ : state) {
    char buffer[kCopyBuffer];
    const int fd = open(host.request.c_str(), O_RDONLY);
    ok = fd >= 0 && ok;
    if (fd >= 0) {
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) benchmark::DoNotOptimize(buffer);
      close(fd);
    }
    ok = WriteWhole(reply_path, reply.data(), reply.size()) && ok;
    ok = ReplaceDurably(member_folder, "member.txt", member.data(), member.size()) && ok;
    ok = unlink(reply_path.c_str()) == 0 && ok;
  }
  if (!ok) state.SkipWithError("a file operation failed");
  state.counters["cmds"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareFileWork)->Unit(benchmark::kMicrosecond)->UseRealTime();


}  // namespace

// main - set up the module, check one request, run both benchmarks and print the ratio
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  Module module;
  if (!module.Start()) {
    std::fprintf(stderr, "ext_bench: cannot set up the module's folder and registry\n");
    return 1;
  }
  the_module = &module;
  // One request up front: it must create the list, and it gives the file sizes the baseline writes.
  if (!module.Request()) {
    std::fprintf(stderr, "ext_bench: MailExtension did not create the list\n");
    return 1;
  }
  sizes.reply = TheHost().reply_bytes;
  struct stat member {};
  if (stat((TheHost().top + "/lists/sales@example.com/member.txt").c_str(), &member) != 0) {
    std::fprintf(stderr, "ext_bench: no member file was written\n");
    return 1;
  }
  sizes.member = static_cast<long>(member.st_size);
  std::printf("reply %ld bytes, member file %ld bytes\n", sizes.reply, sizes.member);
  // Wall-clock times: most of a request's time is the disk's.
  vex::bench::RatioReporter reporter({{"MailExtension/bare file work", "BM_MailExtension/real_time",
                                       "BM_BareFileWork/real_time"}},
                                     /*real_time=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  the_module = nullptr;
  return 0;
}
