// manager.cpp - one command message to the list-manager account: find the
// password, echo and run the command, and mail the report back.
#include <arpa/inet.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "listmgr/addlist.h"
#include "listmgr/host_services.h"
#include "listmgr/report.h"
#include "text/chars.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/dates.h"
#include "vex/listmgr.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/net.h"
#include "vex/text.h"

namespace vex::listmgr {
namespace {

enum ManagerSize {
  // The password kept from the body: at most 79 characters.
  kPasswordSize = 80,
  // The boundary parameter of a multipart request.
  kBoundarySize = 256,
  // The request's line buffer: a line of kHeaderWork bytes, its CR LF and a terminator.
  kRequestLineBuffer = kHeaderWork + 3,
  // A number read from a setting.
  kNumberSettingSize = 32
};

// Defaults of the domain-wide limits on a reply's echo and on a request.
constexpr long long kDefaultEchoLines = 1000;
constexpr long long kDefaultEchoBytes = 256 * 1024;
constexpr long long kDefaultMaxRequestSize = 10 * 1024 * 1024;

constexpr std::string_view kPasswordKeyword = "password";
constexpr std::string_view kBoundaryParameter = "boundary=";

// The blanks of the password line are spaces and tabs.
using text::is_blank;

// SkipBlanks - first character after leading spaces and tabs
const char *SkipBlanks(const char *p) {
  while (is_blank(*p)) ++p;
  return p;
}

// CompleteAddress - a bare name gets "@" and the domain of the list manager
void CompleteAddress(char *address, const char *domain) {
  if (address[0] == '\0' || std::strchr(address, '@') != nullptr) return;
  Strcat(address, "@", kPathSize);
  Strcat(address, domain, kPathSize);
}

// ReadBoundary - the "boundary=" parameter of the request's "Content-Type:", or empty
void ReadBoundary(MGContext &request, char *boundary) {
  boundary[0] = '\0';
  char value[kHeaderWork] = "";
  char unfolded[kHeaderWork];
  TextString *position = request.HeaderHead;
  if (!MGFindClauseFromPositionEx(0, "Content-Type:", &position, 0, unfolded, sizeof unfolded, value, sizeof value)) {
    return;
  }
  const char *found = Stristr(value, kBoundaryParameter.data());
  if (found == nullptr) return;
  const char *p = SkipBlanks(found + kBoundaryParameter.size());
  const bool quoted = *p == '"';
  if (quoted) ++p;
  Strcpy(boundary, p, kBoundarySize);
  size_t length = std::strlen(boundary);
  while (length > 1 && is_blank(boundary[length - 1])) boundary[--length] = '\0';
  if (quoted && length > 0 && boundary[length - 1] == '"') boundary[--length] = '\0';
}

// ReadLimit - a domain-wide setting as a positive number, or the default
long long ReadLimit(const HostContext &host, const char *domain, const char *name, long long fallback) {
  char key[kSettingKeySize];
  Snprintf(key, sizeof key, "%s\\\\%s", domain, name);
  char value[kNumberSettingSize] = "";
  HostReadSetting(host, key, value, sizeof value);
  char *end = nullptr;
  const long long number = std::strtoll(value, &end, 10);
  return end != value && *end == '\0' && number > 0 ? number : fallback;
}

// Trimmed - a header value without surrounding blanks
std::string_view Trimmed(const char *value) {
  std::string_view text(value);
  while (!text.empty() && text::is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && text::is_space(text.back())) text.remove_suffix(1);
  return text;
}

// SameText - equal ignoring ASCII case
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// RobotSender - the envelope sender is nobody to answer (RFC 3834): the
// null sender, a mailer daemon, postmaster, or a list's owner or request address
bool RobotSender(const char *envelope_sender) {
  const std::string_view address = Trimmed(envelope_sender);
  if (address.empty() || address == "<>") return true;
  std::string_view local = address.substr(0, std::min(address.find('@'), address.size()));
  if (!local.empty() && local.front() == '<') local.remove_prefix(1);
  constexpr std::string_view kOwner = "owner-";
  constexpr std::string_view kRequest = "-request";
  return SameText(local, "mailer-daemon") || SameText(local, "postmaster") ||
         (local.size() > kOwner.size() && SameText(local.substr(0, kOwner.size()), kOwner)) ||
         (local.size() > kRequest.size() && SameText(local.substr(local.size() - kRequest.size()), kRequest));
}

// AutomaticReason - why a request must not be answered (automatic mail, a
// list's mail, our own reply coming back), or null when it may be
const char *AutomaticReason(MGContext &request, const char *envelope_sender, const char *loop_names[2]) {
  if (RobotSender(envelope_sender)) return "automatic sender";
  char value[kHeaderWork];
  char work[kHeaderWork];
  value[0] = '\0';
  if (MGFindClause(0, &request, "Auto-Submitted:", value, sizeof value)) {
    // "no" (with or without comments after a ";") is the only value a person's mail carries.
    std::string_view keyword = Trimmed(value);
    keyword = keyword.substr(0, keyword.find_first_of(" \t;("));
    if (!SameText(keyword, "no")) return "Auto-Submitted";
  }
  value[0] = '\0';
  if (MGFindClause(0, &request, "Precedence:", value, sizeof value)) {
    const std::string_view precedence = Trimmed(value);
    if (SameText(precedence, "bulk") || SameText(precedence, "junk") || SameText(precedence, "list")) {
      return "Precedence";
    }
  }
  if (MGFindClause(0, &request, "List-Id:", value, sizeof value)) return "List-Id";
  if (MGFindClause(0, &request, "List-Unsubscribe:", value, sizeof value)) return "List-Unsubscribe";
  // Every X-Loop line: one naming this list manager means our own reply came back.
  TextString *position = request.HeaderHead;
  while (position != nullptr &&
         MGFindClauseFromPositionEx(0, "X-Loop:", &position, 1, work, sizeof work, value, sizeof value)) {
    const std::string_view named = Trimmed(value);
    for (int i = 0; i < 2; ++i) {
      if (loop_names[i][0] != '\0' && SameText(named, loop_names[i])) return "X-Loop";
    }
  }
  return nullptr;
}

// FinishRequest - close the request's file, free its line buffer, release the context (the file stays)
void FinishRequest(MGContext &request) {
  if (request.Handle != nullptr) MGCloseHandle(0, &request);
  // Before the release, which forgets the buffer without freeing it.
  MGDetachBuffer(0, &request);
  MGRelease(0, &request, 0);
}

// IsPasswordLine - the line's first word, after blanks, is "password" (any case)
bool IsPasswordLine(const char *line) {
  const char *p = SkipBlanks(line);
  return strncasecmp(p, kPasswordKeyword.data(), kPasswordKeyword.size()) == 0;
}

// TakePassword - the value of a password line: after the keyword, blanks and an optional "="
void TakePassword(const char *line, char *password) {
  const char *p = SkipBlanks(SkipBlanks(line) + kPasswordKeyword.size());
  if (*p == '=') p = SkipBlanks(p + 1);
  // Trailing blanks are part of the password as the sender typed it.
  Strcpy(password, p, kPasswordSize);
}

// NextLine - the request's next line; false at the end (or a read failure)
bool NextLine(MGContext &request, const char **line) {
  char *text = nullptr;
  if (MGGetNextLine(0, &request, &text) != kOk) return false;
  *line = text != nullptr ? text : "";
  return true;
}

// SkipHeader - read up to and including the empty line after the header; false at the end
bool SkipHeader(MGContext &request) {
  const char *line = nullptr;
  while (NextLine(request, &line)) {
    if (line[0] == '\0') return true;
  }
  return false;
}

// FindPassword - pass 1: the first password line of the body
void FindPassword(MGContext &request, char *password) {
  password[0] = '\0';
  MGCloseHandle(0, &request);  // from the top of the message
  if (!SkipHeader(request)) return;
  const char *line = nullptr;
  bool found = false;
  // Read to the end even after a find: the reader then starts again at the top.
  while (NextLine(request, &line)) {
    if (!found && IsPasswordLine(line)) {
      TakePassword(line, password);
      found = true;
    }
  }
}

// Message - the state of one request and its report
struct Message {
  const HostContext &host;
  MGContext &request;
  MGContext &reply;
  Report &report;
  const char *domain;
  const char *sender;
  const char *list_manager;
  const char *password;
  // The echo stops after this many lines or bytes; what was left out is counted.
  long long echo_lines;
  long long echo_bytes;
  long long echoed_lines = 0;
  long long echoed_bytes = 0;
  long long omitted_lines = 0;
  long long omitted_bytes = 0;
};

// Echo - one request line into the report, while the echo is within its bounds
void Echo(Message &m, int counter, const char *line) {
  const long long length = static_cast<long long>(std::strlen(line));
  if (m.omitted_lines == 0 && m.echoed_lines < m.echo_lines && m.echoed_bytes + length <= m.echo_bytes) {
    m.report.Format("%2d: %s", counter, line);
    ++m.echoed_lines;
    m.echoed_bytes += length;
    return;
  }
  ++m.omitted_lines;
  m.omitted_bytes += length;
}

// EchoOmitted - the one line that says how much of the request was not echoed
void EchoOmitted(Message &m) {
  if (m.omitted_lines == 0) return;
  m.report.Format("    ... %lld more lines (%lld bytes) not echoed.", m.omitted_lines, m.omitted_bytes);
}

// RunAddList - an authorised "addlist", or the reason it is refused
void RunAddList(Message &m) {
  if (m.password[0] == '\0') {
    m.report.Refuse("    No password was specified.", kEventNoPassword, "ListManager no password %s", m.sender);
    return;
  }
  if (HostCheckPassword(m.host, m.sender, m.password) != 0) {
    m.report.Format("    Password for %s is incorrect.", m.sender);
    HostLogEvent(m.host, kEventBadPassword, "ListManager bad password %s", m.sender);
    return;
  }
  AddList(m.report, m.list_manager, m.sender, m.request);
}

// RunCommands - pass 2: echo the body's lines up to the command and run it; true when one was found
bool RunCommands(Message &m) {
  MGCloseHandle(0, &m.request);  // from the top of the message
  if (!SkipHeader(m.request)) return false;
  const char *line = nullptr;
  bool more = NextLine(m.request, &line);
  // Blank lines and boundary or separator lines before the first command line.
  while (more && (line[0] == '\0' || line[0] == '-')) more = NextLine(m.request, &line);
  int counter = 0;
  for (; more; more = NextLine(m.request, &line)) {
    // The password never appears in the report.
    if (Stristr(line, kPasswordKeyword.data()) == nullptr) Echo(m, ++counter, line);
    if (strcasecmp(line, "addlist") == 0) {
      EchoOmitted(m);
      // Without a sender there is nobody to check the password for.
      if (m.sender[0] != '\0') RunAddList(m);
      return true;
    }
  }
  EchoOmitted(m);
  return false;
}

// ReplyNoCommand - the help text and why it was sent
void ReplyNoCommand(Message &m) {
  m.report.Line("");
  m.report.Help();
  // The event names the domain alone, as the server's log has always shown it.
  HostLogEvent(m.host, kEventNoCommand, "ListManager %s%s No command", "", m.domain);
  m.report.Line("");
  m.report.Line("Did not find any command in your message.");
  m.report.Line("Sending help message.");
  m.report.Line("");
}

}  // namespace
}  // namespace vex::listmgr

extern "C" {

// MessageToManager - answer one command message
VEX_API int MessageToManager(HostContext *Context) {
  using namespace vex::listmgr;
  if (Context == nullptr) return kInvalidArgument;
  const HostContext &host = *Context;
  char envelope_sender[kHostTextSize];
  char envelope_recipient[kHostTextSize];
  char message_path[kHostTextSize];
  CopyHostText(envelope_sender, host.EnvelopeSender);
  CopyHostText(envelope_recipient, host.EnvelopeRecipient);
  CopyHostText(message_path, host.MessagePath);

  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  InterpretAddress(envelope_recipient, user, domain);

  char key[kSettingKeySize];
  char ip_text[kHeaderWork];
  Strcpy(ip_text, "127.0.0.1", sizeof ip_text);
  Snprintf(key, sizeof key, "%s\\\\IPAddress", domain);
  HostReadSetting(host, key, ip_text, sizeof ip_text);
  const uint32_t local_address = inet_addr(ip_text);
  char local_host[kPathSize];
  SetLocalHostname(local_host, sizeof local_host, domain, 0);

  MGContext request;
  MGInit(0, &request, local_host, local_address);
  // Body lines are read whole up to the line limit, so no tail of a long
  // line (a password's, say) comes out as a line of its own.
  MGAttachBuffer(0, &request, kRequestLineBuffer);
  Strcpy(request.FileName, message_path, sizeof request.FileName);
  MGSetIndexField(0, &request, 1, envelope_sender);
  MGSetIndexField(0, &request, 2, envelope_recipient);

  char null_account[kPathSize];
  Strcpy(null_account, "null", sizeof null_account);
  Snprintf(key, sizeof key, "%s\\\\NullAccount", domain);
  HostReadSetting(host, key, null_account, sizeof null_account);
  if (std::strchr(null_account, '@') == nullptr) {
    Strcat(null_account, "@", sizeof null_account);
    Strcat(null_account, domain, sizeof null_account);
  }

  const int header = MGReadHeader(0, &request, nullptr);
  if (header != kOk) {
    HostLogEvent(host, kEventMallocFailed, "ListManager Malloc failed");
    FinishRequest(request);
    return header;
  }

  // Automatic mail, a list's mail and our own replies coming back get no
  // answer: two robots would otherwise answer each other for ever, and a
  // forged sender would make us mail a stranger.
  char list_manager_address[kPathSize];
  Strcpy(list_manager_address, envelope_recipient, sizeof list_manager_address);
  CompleteAddress(list_manager_address, domain);
  const char *loop_names[2] = {list_manager_address, local_host};
  if (const char *reason = AutomaticReason(request, envelope_sender, loop_names); reason != nullptr) {
    HostLogEvent(host, kEventNoReplyAutomatic, "ListManager no reply to %s: %s", envelope_sender, reason);
    FinishRequest(request);
    return kOk;
  }

  char sender[kPathSize];
  Strcpy(sender, envelope_sender, sizeof sender);
  MGFindClause(0, &request, "From:", sender, sizeof sender);
  CompleteAddress(sender, domain);
  char list_manager[kPathSize];
  Strcpy(list_manager, envelope_recipient, sizeof list_manager);
  MGFindClause(0, &request, "To:", list_manager, sizeof list_manager);
  CompleteAddress(list_manager, domain);
  char boundary[kBoundarySize];
  ReadBoundary(request, boundary);

  MGContext reply;
  MGInit(0, &reply, local_host, local_address);
  Report report(host, reply);
  report.Open(list_manager, sender, envelope_recipient, list_manager_address);

  if (boundary[0] != '\0') {
    // A multipart request is not read for commands: its parts would be echoed raw.
    report.Help();
    const int submitted = report.Submit(null_account, envelope_sender);
    FinishRequest(request);
    return submitted;
  }

  // A request larger than any real one is answered without being read.
  struct stat info {};
  const long long max_request = ReadLimit(host, domain, "MaxRequestSize", kDefaultMaxRequestSize);
  if (stat(message_path, &info) == 0 && static_cast<long long>(info.st_size) > max_request) {
    const auto size = static_cast<long long>(info.st_size);
    report.Refuse("*** Request too large; not processed.", kEventRequestTooLarge,
                  "ListManager request from %s too large (%lld bytes)", sender, size);
    report.Complete();
    const int submitted = report.Submit(null_account, envelope_sender);
    FinishRequest(request);
    return submitted;
  }

  char password[kPasswordSize];
  FindPassword(request, password);
  Message message{host,
                  request,
                  reply,
                  report,
                  domain,
                  sender,
                  list_manager,
                  password,
                  ReadLimit(host, domain, "EchoLines", kDefaultEchoLines),
                  ReadLimit(host, domain, "EchoBytes", kDefaultEchoBytes)};
  const bool handled = RunCommands(message);
  if (request.Handle != nullptr) MGCloseHandle(0, &request);
  if (!handled) ReplyNoCommand(message);

  report.Complete();
  // A failed write anywhere leaves the request unanswered and the result
  // non-zero: the host keeps the message and delivers it again later.
  const int submitted = report.Submit(null_account, envelope_sender);
  FinishRequest(request);
  return submitted;
}

}  // extern "C"
