// lmtp_server.h - the long-running LMTP intake: accepts connections, holds
// one conversation per connection, and hands every message to a bounded
// pool of worker threads that call the module through the same delivery
// step as "deliver".
//
// Threads: the caller's thread accepts and takes the signals (through a
// signalfd); each connection has a thread of its own (at most
// `connections`); `threads` workers call the module, each with the service
// table in its thread-local slot and the module's thread notifications, as
// "deliver --threads" does.
#ifndef VEX_HOST_LMTP_SERVER_H
#define VEX_HOST_LMTP_SERVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "delivery.h"
#include "store.h"

namespace vex::host::lmtp {

struct Limits {
  int connections = 16;         // conversations at once; more are answered 421 and closed
  int threads = 4;              // module calls at once
  int idle_seconds = 300;       // waiting for one command or one line of data
  int session_seconds = 3600;   // a whole connection
  uint64_t message_bytes = 0;   // the SIZE offered; larger messages are refused
  size_t line_bytes = 0;        // a data line, without its CR LF
  size_t recipients = 100;      // RCPTs per message (RFC 5321 4.5.3.1.8 asks for at least 100)
};

// What a conversation sees of the server.
class Server;

// Serves listener (closed when it stops accepting) until SIGTERM or SIGINT arrives on signal_fd (a signalfd
// for SIGTERM, SIGINT and SIGHUP, blocked in every thread).  On stop it
// accepts no more, lets each message in progress finish (its data read,
// delivered and answered), answers 421 to any further command, and returns
// once every connection and worker is done.  SIGHUP is taken and changes
// nothing: the event log is opened anew for every event, so a log rotated
// away is left at once.  store is used for the queue's periodic retry.
// False, without serving, when the server's own descriptors cannot be made.
bool Serve(const DeliveryHost &host, Store &store, const Limits &limits, int listener, int signal_fd);

}  // namespace vex::host::lmtp

#endif  // VEX_HOST_LMTP_SERVER_H
