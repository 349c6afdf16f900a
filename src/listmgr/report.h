// report.h - the report the list manager mails back for one request.
//
// A Report is opened over a new reply context: it composes the header
// ("List Manager" from the list-manager address to the sender, subject
// "Message Processing Results.") and writes it to a fresh temporary file;
// the body is then written line by line, refusals go out as a reply line
// and a host event together, and Submit finishes the file, hands it to the
// host and releases it.  Failures of single writes are not looked at (the
// report goes out as far as it was written).
#pragma once

#include "vex/host.h"
#include "vex/msg.h"

namespace vex::listmgr {

class Report {
 public:
  // A report written into Reply's open file (a context whose header was
  // already written, as ListManagerAdd receives it).
  Report(const HostContext& host, MGContext& reply) : host_(host), reply_(reply) {}

  // Composes the report's header into Reply (initialised by the caller with
  // the local host and address) and writes it to a new temporary file.
  // ListManager is the report's sender, Sender its recipient; ServedAddress
  // goes into "X-ListManager:".
  void Open(const char* list_manager, const char* sender, const char* served_address);

  // Text and CR LF.
  void Line(const char* text);
  // One formatted line, cut to kHeaderWork - 1 characters.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Every line of HelpText, up to its null pointer.
  void Help();
  // A refusal: Text as a reply line and event Code with the formatted event text.
  void Refuse(const char* text, int code, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // The closing lines: an empty line, "Completed processing request on"
  // with the date, an empty line.
  void Complete();
  // Closes the file, hands it to the host (envelope Sender and Recipient)
  // and releases the reply context, deleting the file.
  void Submit(const char* sender, const char* recipient);

  const HostContext& host() const { return host_; }

 private:
  const HostContext& host_;
  MGContext& reply_;
};

}  // namespace vex::listmgr
