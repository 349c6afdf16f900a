// lmtp_listen.cpp - the listening socket of "vexhost lmtp".
#include "lmtp_listen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vex::host::lmtp {
namespace {

// Connections the kernel holds before accept(); the server bounds the rest.
constexpr int kBacklog = 64;
// Owner and group may read and write the Unix socket; OpenListener sets it after bind.
constexpr mode_t kSocketMode = 0660;
// The first descriptor systemd passes (SD_LISTEN_FDS_START).
constexpr int kActivatedFd = 3;
constexpr unsigned long kMaxPort = 65535;

// ParsePort - 1 to 65535, digits only
bool ParsePort(std::string_view text, in_port_t *port) {
  // Digits only and at most five of them, so strtoul cannot overflow and signs or spaces are
  // refused; "65536" passes here and fails the range check below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const unsigned long value = std::strtoul(std::string(text).c_str(), nullptr, 10);
  // Port 0 is refused; the value is stored in network byte order.
  if (value == 0 || value > kMaxPort) return false;
  *port = htons(static_cast<uint16_t>(value));
  return true;
}

// SystemError - "what: reason"
std::string SystemError(const std::string &what) { return what + ": " + std::strerror(errno); }

// ClearStaleSocket - remove a socket file nobody listens on; refuse anything else
bool ClearStaleSocket(const ListenAddress &address, std::string *error) {
  struct stat info {};
  // lstat examines a symbolic link itself rather than its target; a path that does not exist needs
  // no clearing.
  if (lstat(address.path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    *error = SystemError("cannot use " + address.path);
    return false;
  }
  // Anything but a socket, such as a regular file, is never removed.
  if (!S_ISSOCK(info.st_mode)) {
    *error = address.path + " exists and is not a socket";
    return false;
  }
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    *error = SystemError("socket");
    return false;
  }
  // A connect that succeeds means a server still listens; any failure is taken to mean the file is
  // left over.
  const bool live = connect(probe, reinterpret_cast<const sockaddr *>(&address.address), address.length) == 0;
  close(probe);
  if (live) {
    *error = "another server listens on " + address.path;
    return false;
  }
  // ENOENT is tolerated because the file may vanish between the probe and the unlink.
  if (unlink(address.path.c_str()) != 0 && errno != ENOENT) {
    *error = SystemError("cannot replace " + address.path);
    return false;
  }
  return true;
}

}  // namespace

// ParseListenAddress - an absolute socket path or a loopback address with its port
std::string ParseListenAddress(std::string_view text, ListenAddress *out) {
  *out = ListenAddress{};
  if (text.empty()) return "no address to listen on";
  if (text.front() == '/') {
    sockaddr_un unix_address{};
    // sun_path must keep room for the terminating NUL, which the zeroed struct supplies, so the
    // path has to be shorter than the array.
    if (text.size() >= sizeof unix_address.sun_path) return "socket path longer than 107 characters";
    // An embedded NUL would silently cut the path the kernel sees.
    if (text.find('\0') != std::string_view::npos) return "socket path holds a NUL";
    unix_address.sun_family = AF_UNIX;
    std::memcpy(unix_address.sun_path, text.data(), text.size());
    out->kind = ListenAddress::Kind::kUnix;
    out->path = std::string(text);
    std::memcpy(&out->address, &unix_address, sizeof unix_address);
    out->length = static_cast<socklen_t>(sizeof unix_address);
    return {};
  }
  // Splitting at the last colon keeps the colons of an IPv6 address in the host: "[::1]:24" gives
  // host "[::1]" and port "24".
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return "expected an absolute socket path, 127.0.0.1:PORT or [::1]:PORT";
  std::string_view host = text.substr(0, colon);
  in_port_t port = 0;
  if (!ParsePort(text.substr(colon + 1), &port)) return "port must be 1 to 65535";
  out->kind = ListenAddress::Kind::kTcp;
  // Only the bracketed form is parsed as IPv6, and only the loopback address ::1 passes.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = port;
    if (inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), &v6.sin6_addr) != 1) {
      return "not an IPv6 address: " + std::string(host);
    }
    if (!IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr)) return "refusing " + std::string(host) + ": only [::1] (loopback) is served";
    std::memcpy(&out->address, &v6, sizeof v6);
    out->length = static_cast<socklen_t>(sizeof v6);
    return {};
  }
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = port;
  // inet_pton needs a numeric dotted address, so "localhost" is refused rather than looked up.
  if (inet_pton(AF_INET, std::string(host).c_str(), &v4.sin_addr) != 1) {
    return "not an IPv4 address: " + std::string(host) + " (names are not looked up)";
  }
  // 127.0.0.0/8 is the loopback network.
  if ((ntohl(v4.sin_addr.s_addr) >> 24) != 127) {
    return "refusing " + std::string(host) + ": LMTP has no authentication, only loopback (127.0.0.1) is served";
  }
  std::memcpy(&out->address, &v4, sizeof v4);
  out->length = static_cast<socklen_t>(sizeof v4);
  return {};
}

// OpenListener - socket, bind, listen
int OpenListener(const ListenAddress &address, std::string *error) {
  const bool is_unix = address.kind == ListenAddress::Kind::kUnix;
  if (is_unix && !ClearStaleSocket(address, error)) return -1;
  // The family comes from the parsed address, so one path serves Unix, IPv4 and IPv6.
  const int fd = socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = SystemError("socket");
    return -1;
  }
  if (!is_unix) {
    // A restarted server binds at once, while the old connections linger in TIME_WAIT.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  // For Unix sockets the stale file was already cleared above, so a bind failure here is a real
  // one.
  if (bind(fd, reinterpret_cast<const sockaddr *>(&address.address), address.length) != 0) {
    *error = SystemError(is_unix ? "cannot bind " + address.path : std::string("cannot bind the address"));
    close(fd);
    return -1;
  }
  // bind() made the file under the host's umask (owner only); the mail
  // server's user reaches it through the group.
  if (is_unix && chmod(address.path.c_str(), kSocketMode) != 0) {
    *error = SystemError("cannot set the mode of " + address.path);
    // Each failure after bind removes the socket file it made, so no dead socket is left behind.
    unlink(address.path.c_str());
    close(fd);
    return -1;
  }
  if (listen(fd, kBacklog) != 0) {
    *error = SystemError("listen");
    if (is_unix) unlink(address.path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

// ActivatedListener - fd 3 when systemd passed exactly one socket to this process
int ActivatedListener(std::string *error) {
  const char *pid = std::getenv("LISTEN_PID");
  const char *fds = std::getenv("LISTEN_FDS");
  if (pid == nullptr || fds == nullptr) return -1;
  // The variables are removed before the checks, so a child never takes them as its own even when
  // they name another process.
  const bool ours = std::strtol(pid, nullptr, 10) == static_cast<long>(getpid());
  // Exact string compare: only "1" passes, so "01" or "2" yields -2.
  const bool one = std::strcmp(fds, "1") == 0;
  unsetenv("LISTEN_PID");
  unsetenv("LISTEN_FDS");
  unsetenv("LISTEN_FDNAMES");
  if (!ours) return -1;
  if (!one) {
    *error = std::string("systemd passed ") + fds + " sockets; the unit must pass one";
    return -2;
  }
  int listening = 0;
  int type = 0;
  socklen_t size = sizeof listening;
  socklen_t type_size = sizeof type;
  // SO_ACCEPTCONN is non-zero only on a socket that has called listen; together with SO_TYPE this
  // refuses datagram or unconnected sockets.
  if (getsockopt(kActivatedFd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 ||
      getsockopt(kActivatedFd, SOL_SOCKET, SO_TYPE, &type, &type_size) != 0 || listening == 0 ||
      type != SOCK_STREAM) {
    *error = "fd 3 from systemd is not a listening stream socket";
    return -2;
  }
  // Close-on-exec is set so modules or children started later do not inherit the listening socket.
  fcntl(kActivatedFd, F_SETFD, FD_CLOEXEC);
  return kActivatedFd;
}

}  // namespace vex::host::lmtp
