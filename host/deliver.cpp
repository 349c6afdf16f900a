// deliver.cpp - "vexhost deliver": hands message files to the module, as a pipe transport would.
#include <fcntl.h>
#include <sys/stat.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "address.h"
#include "args.h"
#include "commands.h"
#include "delivery.h"
#include "eventlog.h"
#include "exit_codes.h"
#include "module.h"
#include "platform_setup.h"
#include "queue.h"
#include "services.h"
#include "setting_keys.h"
#include "vorrel/tls.h"

namespace vex::host {
namespace {

constexpr char kUsage[] =
    "usage: vexhost deliver [--home DIR] [--module PATH] [--sender ADDRESS]\n"
    "                       [--recipient ADDRESS] [--threads N] [FILE... | -]\n"
    "\n"
    "Hands each message file (or standard input, with no FILE or \"-\") to the\n"
    "module's MailExtension.  The envelope sender defaults to the address in\n"
    "the message's From: line; the recipient to listmanager@<first domain>.\n"
    "--threads N handles up to N files at once.\n"
    "\n"
    "Exit: 0 each message handled and its reply stored, 64 usage, 65 bad\n"
    "or empty message or address, 66 a file is missing, 75 try again later (a write\n"
    "failed, the home or its registry cannot be used, the module failed),\n"
    "78 no home or no module.  With several files the highest code is returned.\n";

constexpr char kListManagerLocal[] = "listmanager@";
constexpr int kMaxThreads = 64;
constexpr int kEventLevelError = 1;
constexpr size_t kHeaderScanLimit = 65536;
constexpr size_t kCopyBuffer = 65536;
constexpr uint32_t kDefaultDomainType = 1;
// Bytes of the request's hash that name its replies in the outbox.
constexpr unsigned int kRequestIdBytes = 16;

// FromAddress - the address of the message's first From: line, empty when none or too long
std::string FromAddress(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  size_t scanned = 0;
  while (scanned < kHeaderScanLimit && std::getline(in, line)) {
    scanned += line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;  // end of the header
    if (line.size() >= 5 && strncasecmp(line.c_str(), "From:", 5) == 0) {
      std::string address = BareAddress(std::string_view(line).substr(5));
      // What is not an address gives the null sender: nobody to answer.
      return address.size() < kHostTextSize && IsValidAddress(address) ? address : std::string();
    }
  }
  return {};
}

// RequestId - the first 128 bits of the SHA-256 of the file (and of salt, when
// not empty), in hex; empty when unreadable
std::string RequestId(const std::string &path, std::string_view salt) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (digest == nullptr || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) return {};
  std::string buffer(kCopyBuffer, '\0');
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    if (EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1) return {};
  }
  if (in.bad()) return {};
  // One message to several recipients is as many requests, each answered once.
  if (!salt.empty() && (EVP_DigestUpdate(digest.get(), "\n", 1) != 1 ||
                        EVP_DigestUpdate(digest.get(), salt.data(), salt.size()) != 1)) {
    return {};
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(digest.get(), hash, &size) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned int i = 0; i < std::min(size, kRequestIdBytes); ++i) {
    id.push_back(kHex[hash[i] >> 4]);
    id.push_back(kHex[hash[i] & 0xf]);
  }
  return id;
}

// Job - what every worker shares
struct Job {
  DeliveryHost host;
  const std::vector<std::string> *files;
  Envelope envelope;
  std::atomic<size_t> next{0};
  std::atomic<int> worst{kExitOk};
};

// Worse - keep the highest exit code (78 > 75 > 66 > 65: configuration first)
void Worse(std::atomic<int> &worst, int code) {
  int seen = worst.load();
  while (code > seen && !worst.compare_exchange_weak(seen, code)) {
  }
}

// Work - one worker: take files until none are left
void Work(Job &job, bool own_thread) {
  // The module finds the service table through this thread's slot.
  TlsSetValue(job.host.slot, ServiceTable());
  if (own_thread) job.host.module->ThreadAttach();
  for (size_t i = job.next.fetch_add(1); i < job.files->size(); i = job.next.fetch_add(1)) {
    const DeliveryResult result =
        DeliverMessage(job.host, (*job.files)[i], job.envelope, static_cast<uint32_t>(i + 1));
    Worse(job.worst, result.code == kExitOk ? kExitOk : Fail(result.code, result.message));
  }
  if (own_thread) job.host.module->ThreadDetach();
  TlsSetValue(job.host.slot, nullptr);
}

}  // namespace

// DeliverMessage - one file through MailExtension for one recipient
DeliveryResult DeliverMessage(const DeliveryHost &host, const std::string &file, const Envelope &envelope,
                              uint32_t sequence) {
  char resolved[PATH_MAX];
  if (access(file.c_str(), R_OK) != 0 || realpath(file.c_str(), resolved) == nullptr) {
    return {kExitNoInput, "cannot read " + file + ": " + std::strerror(errno)};
  }
  // Nothing to answer: an empty message would only draw the help text.
  struct stat info {};
  if (stat(resolved, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    return {kExitDataErr, "empty message, not delivered: " + file};
  }
  const std::string sender = envelope.sender_given ? envelope.sender : FromAddress(resolved);
  if (std::strlen(resolved) >= kHostTextSize) {
    return {kExitDataErr, std::string("path longer than 255 characters: ") + resolved};
  }
  if (sender.size() >= kHostTextSize || envelope.recipient.size() >= kHostTextSize) {
    return {kExitUsage, "an envelope address is longer than 255 characters"};
  }
  HostContext context{};
  context.ServiceSlot = host.slot;
  context.SubmitContext = sequence;
  std::memcpy(context.MessagePath, resolved, std::strlen(resolved) + 1);
  std::memcpy(context.EnvelopeSender, sender.c_str(), sender.size() + 1);
  std::memcpy(context.EnvelopeRecipient, envelope.recipient.c_str(), envelope.recipient.size() + 1);
  // The request is the message and the recipient it was given to: a mail
  // server hands one message to two list managers as two requests.
  const std::string request_id = RequestId(resolved, LowerAscii(envelope.recipient));
  if (request_id.empty()) return {kExitTempFail, std::string("cannot read ") + resolved};
  // Delivered again (after a crash or a code 75), the same request finds
  // its reply in the outbox already and the module its half-made list.
  RequestScope scope(request_id);
  const int rc = host.module->Mail(&context);
  if (rc == 0) return {kExitOk, {}};
  AppendEvent(host.home->events(), kEventLevelError, kEventModuleFailed,
              "MailExtension failed on " + std::string(resolved) + " (" + std::to_string(rc) + ")");
  return {kExitTempFail, "the module failed on " + file + " (code " + std::to_string(rc) + ")"};
}

// DomainTable - one entry per domain of the home, in id order
std::vector<DomainEntry> DomainTable(Store &store) {
  std::vector<DomainEntry> domains;
  for (const DomainRow &row : store.Domains()) {
    DomainEntry entry;
    entry.id = static_cast<uint32_t>(row.id);
    entry.name = row.name;
    entry.names = row.aliases.empty() ? row.name : row.name + " " + row.aliases;
    entry.ip = row.ip;
    const auto type = store.ReadSetting(DomainTypeKey(row.name));
    entry.type = type ? static_cast<uint32_t>(std::strtoul(type->c_str(), nullptr, 10)) : kDefaultDomainType;
    domains.push_back(std::move(entry));
  }
  return domains;
}

// SpoolToTemp - everything readable from fd into a file of the home's tmp/, its path or empty
std::string SpoolToTemp(const Home &home, int fd_in, const char *prefix) {
  std::string path = home.tmp() + prefix + "XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  std::string buffer(kCopyBuffer, '\0');
  bool ok = true;
  while (ok) {
    const ssize_t got = read(fd_in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t n = write(fd, buffer.data() + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      done += std::max<ssize_t>(n, 0);
    }
  }
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(path.c_str());
    return {};
  }
  return path;
}

// RunDeliver - load the module, serve the table, hand over each file
int RunDeliver(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1,
                  {{"--help", false},
                   {"--home", true},
                   {"--module", true},
                   {"--sender", true},
                   {"--recipient", true},
                   {"--threads", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kUsage);
  }
  if (args.Has("--help")) {
    std::cout << kUsage;
    return kExitOk;
  }
  const std::string threads_text = args.Get("--threads", "1");
  char *end = nullptr;
  const long threads = std::strtol(threads_text.c_str(), &end, 10);
  if (*end != '\0' || threads < 1 || threads > kMaxThreads) {
    return Fail(kExitUsage, "--threads takes a number from 1 to " + std::to_string(kMaxThreads));
  }
  // The envelope goes into the module's record and the reply's header: an
  // address or nothing (the null sender, "" or "<>"), never other text.
  const bool sender_given = args.Has("--sender");
  std::string sender = args.Get("--sender");
  if (sender == "<>") sender.clear();
  if (sender.size() >= kHostTextSize || args.Get("--recipient").size() >= kHostTextSize) {
    return Fail(kExitUsage, "an envelope address is longer than 255 characters");
  }
  if (!sender.empty() && !IsValidAddress(sender)) return Fail(kExitUsage, "--sender is not an address");
  if (args.Has("--recipient") && !IsValidAddress(args.Get("--recipient"))) {
    return Fail(kExitUsage, "--recipient is not an address");
  }

  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) {
    // A home that is there but cannot be used now (full, read-only, locked) may be mended: retry.
    return rc == kExitIoErr ? kExitTempFail : rc;
  }
  const Home &home = *opened.home;
  Store &store = *opened.store;
  std::string error;
  if (!UseHome(home, &error)) return Fail(kExitTempFail, error);
  CleanTemporaryFiles(home, store);
  // Replies whose submission failed before get their next try first, so a
  // message delivered now is not held up behind them for more than one time limit.
  FlushQueue(home, store, true);

  const std::vector<DomainEntry> domains = DomainTable(store);
  std::string recipient = args.Get("--recipient");
  if (recipient.empty()) {
    if (domains.empty()) return Fail(kExitConfig, "the home has no domain; add one or give --recipient");
    recipient = kListManagerLocal + domains.front().name;
  }

  std::vector<std::string> files = args.operands();
  std::string spooled;
  if (files.empty()) files.emplace_back("-");
  for (std::string &file : files) {
    if (file != "-") continue;
    if (spooled.empty()) spooled = SpoolToTemp(home, STDIN_FILENO, "stdin.");
    if (spooled.empty()) return Fail(kExitTempFail, "cannot spool standard input into " + home.tmp());
    file = spooled;
  }

  const std::string module_path = ChooseModule(args.Get("--module"), store);
  ServiceState state{&home, &store};
  BindServices(&state);
  int result = kExitOk;
  {
    auto module = Module::Load(module_path, domains, home.tmp(), &error);
    if (module == nullptr) {
      result = Fail(kExitConfig, error);
    } else {
      const DWORD slot = TlsAlloc();
      if (slot == TLS_OUT_OF_INDEXES) {
        result = Fail(kExitTempFail, "no thread-local slot for the service table");
      } else {
        Job job{{module.get(), &home, slot}, &files, {sender_given, sender, recipient}};
        const size_t workers = std::min(static_cast<size_t>(threads), files.size());
        if (workers <= 1) {
          Work(job, false);
        } else {
          std::vector<std::thread> pool;
          for (size_t i = 0; i < workers; ++i) pool.emplace_back(Work, std::ref(job), true);
          for (std::thread &worker : pool) worker.join();
        }
        result = job.worst.load();
        TlsFree(slot);
      }
    }
  }
  BindServices(nullptr);
  if (!spooled.empty()) unlink(spooled.c_str());
  return result;
}

}  // namespace vex::host
