// report.cpp - the report the list manager mails back for one request.
#include "listmgr/report.h"

#include <cstdarg>
#include <cstdio>

#include "listmgr/host_services.h"
#include "vex/codes.h"
#include "vex/dates.h"
#include "vex/fh.h"
#include "vex/listmgr.h"
#include "vex/text.h"

namespace vex::listmgr {
namespace {

enum ReportSize {
  // The completion line's date.
  kCompletionDateSize = 64
};

}  // namespace

// Report::Open - compose the header and write it to a new temporary file
void Report::Open(const char* list_manager, const char* sender, const char* served_address,
                  const char* loop_address) {
  GetTempName(reply_.FileName, sizeof reply_.FileName);
  MGCreateHeader(0, &reply_, "List Manager", list_manager, sender, "Message Processing Results.");
  MGInsertReplyToLine(0, &reply_, "");
  AddTextStringLine(&reply_.HeaderHead, &reply_.HeaderTail, "X-ListManager: %s", served_address);
  // An automatic reply (RFC 3834): other robots and this one do not answer it.
  AddTextStringLine(&reply_.HeaderHead, &reply_.HeaderTail, "Auto-Submitted: auto-replied");
  AddTextStringLine(&reply_.HeaderHead, &reply_.HeaderTail, "X-Loop: %s", loop_address);
  DWORD header_bytes = 0;
  Fail(MGWriteHeader(0, nullptr, reply_.Owner, reply_.FileName, &reply_, &header_bytes));
}

// Report::Line - one line of the report
void Report::Line(const char* text) {
  DWORD count = 0;
  Fail(FHWriteFileCR(reply_.Handle, text, &count));
}

// Report::Format - one formatted line of the report, cut to the line buffer
void Report::Format(const char* format, ...) {
  char line[kHeaderWork];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Line(line);
}

// Report::Help - the help reply, line by line
void Report::Help() {
  for (int i = 0; i < kHelpTextSlots && HelpText[i] != nullptr; ++i) Line(HelpText[i]);
}

// Report::Refuse - the reply line and the administrator's event of one refusal
void Report::Refuse(const char* text, int code, const char* format, ...) {
  Line(text);
  char event[kEventTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(event, sizeof event, format, args);
  va_end(args);
  HostLogEvent(host_, code, "%s", event);
}

// Report::Complete - the closing lines with the date
void Report::Complete() {
  char date[kCompletionDateSize];
  RFCTime(date, sizeof date);
  Line("");
  Format("Completed processing request on %s", date);
  Line("");
}

// Report::Fail - keep the first failure
void Report::Fail(int code) {
  if (error_ == kOk) error_ = code;
}

// Report::CommitAfterSubmit - a setting and its event, held until the report is taken
void Report::CommitAfterSubmit(const char* key, const char* value, int code, const char* event_text) {
  pending_.push_back(Pending{key, value, code, event_text});
}

// Report::Commit - the held settings and their events, unless something failed before
int Report::Commit() {
  for (const Pending& p : pending_) {
    if (error_ != kOk) break;
    Fail(HostWriteSetting(host_, p.key.c_str(), p.value.c_str()));
    if (error_ == kOk) HostLogEvent(host_, p.code, "%s", p.event.c_str());
  }
  pending_.clear();
  return error_;
}

// Report::Submit - close the report; when whole, hand it to the host and commit; delete it
int Report::Submit(const char* sender, const char* recipient) {
  if (reply_.Handle != nullptr) {
    Fail(FHCloseFileCR(reply_.Handle));
    Fail(FHCloseFile(reply_.Handle));
    reply_.Handle = nullptr;
  }
  if (error_ == kOk) {
    // The host gets the name the file layer wrote to, whatever TempDir holds.
    char path[kPathSize] = "";
    FHGetFilename(reply_.Owner, reply_.FileName, path, sizeof path);
    Fail(HostSubmit(host_, path, sender, recipient));
  }
  Commit();
  MGRelease(0, &reply_, 1);
  return error_;
}

}  // namespace vex::listmgr
