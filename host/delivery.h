// delivery.h - the step that hands one message file to the module for one
// recipient, shared by "deliver" (a process per message) and "lmtp" (a
// long-running intake): the same checks, the same request naming in the
// outbox, the same exit-code meaning.
#ifndef VEX_HOST_DELIVERY_H
#define VEX_HOST_DELIVERY_H

#include <cstdint>
#include <string>
#include <vector>

#include "home.h"
#include "module.h"
#include "store.h"
#include "vorrel/tls.h"

namespace vex::host {

// What every delivery of one process shares; the module and the home
// outlive every call.
struct DeliveryHost {
  const Module *module = nullptr;
  const Home *home = nullptr;
  DWORD slot = 0;  // the thread-local slot that holds the service table
};

struct Envelope {
  bool sender_given = false;  // else the sender is taken from the message's From: line
  std::string sender;         // an address or empty (the null sender)
  std::string recipient;      // an address
};

struct DeliveryResult {
  int code = 0;         // an exit code (exit_codes.h): 0 done, 75 try again, others permanent
  std::string message;  // why, when code is not 0
};

// Hands file to MailExtension on the calling thread, whose slot must hold
// ServiceTable().  sequence goes into the context's SubmitContext.  The
// services must be bound (BindServices) for the call.  Event 9002 is logged
// when the module fails; nothing is printed.
DeliveryResult DeliverMessage(const DeliveryHost &host, const std::string &file, const Envelope &envelope,
                              uint32_t sequence);

// The home's domains as the module's domain table.
std::vector<DomainEntry> DomainTable(Store &store);

// Copies everything readable from fd into a new file of the home's tmp/
// named prefix + six random characters.  Its path, or empty (nothing left
// behind) when it could not be written.
std::string SpoolToTemp(const Home &home, int fd, const char *prefix);

}  // namespace vex::host

#endif  // VEX_HOST_DELIVERY_H
