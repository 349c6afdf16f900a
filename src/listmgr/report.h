// report.h - the report the list manager mails back for one request.
//
// A Report is opened over a new reply context: it composes the header
// ("List Manager" from the list-manager address to the sender, subject
// "Message Processing Results.") and writes it to a fresh temporary file;
// the body is then written line by line, refusals go out as a reply line
// and a host event together, and Submit finishes the file, hands it to the
// host and releases it.
//
// The report keeps one sticky error: the first failed write of the report
// itself, or a failure a command reports with Fail (a list write that a
// later delivery of the same request can repeat).  A report with an error
// is never submitted: the request is answered only when everything it asked
// for was done, so the host can have it delivered again.  Settings that make
// a command's work visible (CommitAfterSubmit) are written only after the
// host has taken the report.
#pragma once

#include <string>
#include <vector>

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
  // goes into "X-ListManager:", LoopAddress into "X-Loop:" (beside
  // "Auto-Submitted: auto-replied"), by which the list manager knows its own
  // replies when they come back.
  void Open(const char* list_manager, const char* sender, const char* served_address, const char* loop_address);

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

  // Records a failure that a retry can cure (Code non-zero); the first one is kept.
  void Fail(int code);
  // The sticky error: 0 while every write succeeded.
  int error() const { return error_; }

  // Setting Key is written with Value once the report is with the host, then
  // event Code with EventText is logged: the command counts as done only then.
  void CommitAfterSubmit(const char* key, const char* value, int code, const char* event_text);
  // Writes the pending settings now (for a caller that submits nothing
  // itself); the sticky error afterwards.
  int Commit();

  // Closes the file; without an error hands it to the host (envelope Sender
  // and Recipient) and writes the pending settings.  The reply context is
  // released and its file deleted in every case.  The sticky error.
  int Submit(const char* sender, const char* recipient);

  const HostContext& host() const { return host_; }

 private:
  struct Pending {
    std::string key;
    std::string value;
    int code;
    std::string event;
  };

  const HostContext& host_;
  MGContext& reply_;
  int error_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace vex::listmgr
