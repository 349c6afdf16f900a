// lmtp_listen.h - where "vexhost lmtp" listens: a Unix socket path, a
// loopback TCP address, or the socket systemd passes (socket activation).
// LMTP has no authentication, so nothing beyond the machine may reach it.
#ifndef VEX_HOST_LMTP_LISTEN_H
#define VEX_HOST_LMTP_LISTEN_H

#include <sys/socket.h>

#include <string>
#include <string_view>

namespace vex::host::lmtp {

struct ListenAddress {
  enum class Kind { kUnix, kTcp } kind = Kind::kUnix;
  std::string path;  // kUnix: the socket's absolute path
  sockaddr_storage address{};
  socklen_t length = 0;
};

// "/absolute/path", "127.x.y.z:PORT" or "[::1]:PORT".  Empty on success,
// else why the text is refused (a relative path, a path too long for a
// socket, any address that is not loopback, a port out of 1..65535).
std::string ParseListenAddress(std::string_view text, ListenAddress *out);

// The listening socket for address, close-on-exec.  A Unix socket is made
// mode 0660 (the owner and its group: the mail server's user joins it); a
// socket file left by a server that is gone is replaced, while a live one or
// a file that is no socket is refused.  -1 with *error set on failure.
int OpenListener(const ListenAddress &address, std::string *error);

// The socket systemd passes when LISTEN_PID is this process and LISTEN_FDS
// is 1: fd 3, checked to be a listening stream socket.  -1 when no socket
// was passed; -2 with *error set when one was passed but is unusable.  The
// variables are removed so that child processes do not take them as theirs.
int ActivatedListener(std::string *error);

}  // namespace vex::host::lmtp

#endif  // VEX_HOST_LMTP_LISTEN_H
