// lmtp_command.cpp - "vexhost lmtp": a long-running LMTP intake a mail server delivers to.
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "args.h"
#include "commands.h"
#include "delivery.h"
#include "exit_codes.h"
#include "lmtp_listen.h"
#include "lmtp_server.h"
#include "module.h"
#include "platform_setup.h"
#include "queue.h"
#include "services.h"

namespace vex::host {
namespace {

constexpr char kUsage[] =
    "usage: vexhost lmtp [--home DIR] --listen ADDRESS [--module PATH]\n"
    "                    [--connections N] [--threads N]\n"
    "\n"
    "Serves LMTP (RFC 2033) on ADDRESS: an absolute Unix socket path (made\n"
    "mode 0660) or a loopback address, 127.0.0.1:PORT or [::1]:PORT.  LMTP has\n"
    "no authentication: it is never served beyond the machine.  Without\n"
    "--listen, the socket systemd passes (LISTEN_FDS=1) is served.  Every\n"
    "message is handed to the module once per recipient, as deliver does, and\n"
    "each recipient gets its own reply: 250 delivered, 451/452 try again later,\n"
    "550/554 refused.  --connections N (default: the LmtpConnections setting,\n"
    "16) conversations and --threads N (LmtpThreads, 4) module calls at once.\n"
    "\"listening on ADDRESS\" goes to standard error once it serves.  SIGTERM\n"
    "finishes the messages in progress and exits 0.\n"
    "\n"
    "Exit: 0 stopped by SIGTERM, 64 usage (also an address beyond loopback),\n"
    "73 the socket cannot be made, 75 the home cannot be used now,\n"
    "78 no home, no domain or no module.\n";

// Host settings (no backslash: the module cannot reach them) and their defaults.
constexpr char kConnectionsKey[] = "LmtpConnections";
constexpr char kThreadsKey[] = "LmtpThreads";
constexpr char kIdleTimeoutKey[] = "LmtpIdleTimeout";
constexpr char kSessionTimeoutKey[] = "LmtpSessionTimeout";
constexpr char kLineLimitKey[] = "LmtpLineLimit";
constexpr long kDefaultConnections = 16;
constexpr long kDefaultThreads = 4;
constexpr long kDefaultIdleSeconds = 300;       // RFC 5321 4.5.3.2.7 asks servers to wait 5 minutes
constexpr long kDefaultSessionSeconds = 3600;
constexpr long kDefaultLineBytes = 10240;       // the longest body line the module reads whole
constexpr long kMaxConnections = 1024;
constexpr long kMaxThreads = 64;                // as deliver --threads
constexpr long kMaxSeconds = INT_MAX / 1000;    // poll() takes milliseconds in an int
constexpr long kMaxLineBytes = 1 << 20;
// The request-size setting of each domain, and its default (the module's).
constexpr char kMaxRequestSizeValue[] = "\\\\MaxRequestSize";
constexpr uint64_t kDefaultRequestBytes = 10485760;

// CountOption - an option's number within 1..max, else the setting's, else fallback
bool CountOption(const Args &args, const char *option, Store &store, const char *key, long fallback, long max,
                 long *out, std::string *error) {
  if (args.Has(option)) {
    const std::string text = args.Get(option);
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > max) {
      *error = std::string(option) + " takes a number from 1 to " + std::to_string(max);
      return false;
    }
    *out = value;
    return true;
  }
  *out = std::min(NumberSetting(store, key, fallback), max);
  return true;
}

// LargestRequest - the SIZE to offer: the largest request any domain takes
uint64_t LargestRequest(Store &store, const std::vector<DomainEntry> &domains) {
  uint64_t largest = 0;
  for (const DomainEntry &domain : domains) {
    const auto value = store.ReadSetting(domain.name + kMaxRequestSizeValue);
    const unsigned long long bytes = value ? std::strtoull(value->c_str(), nullptr, 10) : 0;
    largest = std::max<uint64_t>(largest, bytes > 0 ? bytes : kDefaultRequestBytes);
  }
  return largest > 0 ? largest : kDefaultRequestBytes;
}

// SignalDescriptor - SIGTERM, SIGINT and SIGHUP blocked in every thread to
// come, and read from a descriptor by the accepting thread
int SignalDescriptor() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

}  // namespace

// RunLmtp - load the home and the module once, then serve until SIGTERM
int RunLmtp(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1,
                  {{"--help", false},
                   {"--home", true},
                   {"--listen", true},
                   {"--module", true},
                   {"--connections", true},
                   {"--threads", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kUsage);
  }
  if (args.Has("--help")) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (!args.operands().empty()) return Fail(kExitUsage, "lmtp takes no operands\n" + std::string(kUsage));
  std::string error;
  lmtp::ListenAddress address;
  int listener = -1;
  std::string listening_on;
  if (args.Has("--listen")) {
    listening_on = args.Get("--listen");
    if (error = lmtp::ParseListenAddress(listening_on, &address); !error.empty()) {
      return Fail(kExitUsage, "--listen " + listening_on + ": " + error);
    }
  } else {
    listener = lmtp::ActivatedListener(&error);
    if (listener == -2) return Fail(kExitConfig, error);
    if (listener < 0) return Fail(kExitUsage, "--listen ADDRESS is needed (or a socket from systemd)\n" + std::string(kUsage));
    listening_on = "the socket systemd passed (fd 3)";
  }

  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) {
    return rc == kExitIoErr ? kExitTempFail : rc;
  }
  const Home &home = *opened.home;
  Store &store = *opened.store;
  if (!UseHome(home, &error)) return Fail(kExitTempFail, error);
  const std::vector<DomainEntry> domains = DomainTable(store);
  if (domains.empty()) return Fail(kExitConfig, "the home has no domain; add one first");

  lmtp::Limits limits;
  long connections = 0, threads = 0;
  if (!CountOption(args, "--connections", store, kConnectionsKey, kDefaultConnections, kMaxConnections,
                   &connections, &error) ||
      !CountOption(args, "--threads", store, kThreadsKey, kDefaultThreads, kMaxThreads, &threads, &error)) {
    return Fail(kExitUsage, error);
  }
  limits.connections = static_cast<int>(connections);
  limits.threads = static_cast<int>(threads);
  limits.idle_seconds = static_cast<int>(std::min(NumberSetting(store, kIdleTimeoutKey, kDefaultIdleSeconds), kMaxSeconds));
  limits.session_seconds =
      static_cast<int>(std::min(NumberSetting(store, kSessionTimeoutKey, kDefaultSessionSeconds), kMaxSeconds));
  limits.line_bytes = static_cast<size_t>(std::min(NumberSetting(store, kLineLimitKey, kDefaultLineBytes), kMaxLineBytes));
  limits.message_bytes = LargestRequest(store, domains);

  // Before any thread starts, so that every thread inherits the mask.
  const int signals = SignalDescriptor();
  if (signals < 0) return Fail(kExitTempFail, "cannot take signals through a descriptor");
  const bool own_socket = listener < 0 && address.kind == lmtp::ListenAddress::Kind::kUnix;
  struct stat made {};
  if (listener < 0) {
    listener = lmtp::OpenListener(address, &error);
    if (listener < 0) {
      close(signals);
      return Fail(kExitCantCreate, error);
    }
    if (own_socket) stat(address.path.c_str(), &made);
  }
  // What a crash left, and replies whose submission failed, as every deliver does first.
  CleanTemporaryFiles(home, store);
  FlushQueue(home, store, true);

  ServiceState state{&home, &store};
  BindServices(&state);
  int result = kExitOk;
  {
    auto module = Module::Load(ChooseModule(args.Get("--module"), store), domains, home.tmp(), &error);
    const DWORD slot = module != nullptr ? TlsAlloc() : TLS_OUT_OF_INDEXES;
    if (module == nullptr) {
      result = Fail(kExitConfig, error);
      close(listener);
    } else if (slot == TLS_OUT_OF_INDEXES) {
      result = Fail(kExitTempFail, "no thread-local slot for the service table");
      close(listener);
    } else {
      std::cerr << "listening on " << listening_on << std::endl;
      if (!lmtp::Serve(DeliveryHost{module.get(), &home, slot}, store, limits, listener, signals)) {
        result = Fail(kExitTempFail, "cannot make the server's pipe");
      }
      TlsFree(slot);
    }
  }
  BindServices(nullptr);
  // Only our own socket file: a server started while this one finished its
  // messages has replaced it with its own.
  struct stat now {};
  if (own_socket && stat(address.path.c_str(), &now) == 0 && now.st_ino == made.st_ino && now.st_dev == made.st_dev) {
    unlink(address.path.c_str());
  }
  close(signals);
  return result;
}

}  // namespace vex::host
