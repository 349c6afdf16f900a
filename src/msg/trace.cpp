// trace.cpp - the "Received:" trace line of a message and its place at the
// top of the header.
#include <strings.h>

#include <cstring>
#include <string_view>

#include "msg/msg_internal.h"
#include "vex/config.h"
#include "vex/dates.h"
#include "vex/net.h"

namespace vex::msg {
namespace {

// The dotted-decimal text of an IPv4 address: "255.255.255.255" and a NUL.
constexpr int kDottedSize = 16;

// Endings of message file names that the trace id leaves out.
constexpr std::string_view kMessageSuffixes[] = {".mbx", ".qbx"};

// InstallationId - the identifier of this installation written after the version
void InstallationId(char *out) {
  // A generous scratch: a long value is cut, not refused.
  char value[kHeaderWork];
  value[0] = '\0';
  RegGetString(MG_INSTALLATION_KEY, MG_INSTALLATION_VALUE, value, sizeof value);
  // Only the first word: a blank or a line break would tear the trace line apart.
  size_t length = 0;
  while (value[length] != '\0' && static_cast<unsigned char>(value[length]) > ' ' && value[length] != '\x7f') {
    ++length;
  }
  if (length == 0) {
    CopyOut(out, kMGInstallationIdSize, MG_DEFAULT_INSTALLATION_ID);
  } else {
    CopyOut(out, kMGInstallationIdSize, std::string_view(value, length));
  }
}

// Dotted - an address kept in network byte order as dotted-decimal text
void Dotted(uint32_t address, char *out) {
  unsigned char bytes[4];
  std::memcpy(bytes, &address, sizeof bytes);
  Snprintf(out, kDottedSize, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// TraceId - the message file's name without its folder and message ending
std::string_view TraceId(const char *fileName) {
  std::string_view id(fileName);
  const size_t slash = id.rfind('/');
  if (slash != std::string_view::npos) id.remove_prefix(slash + 1);
  for (std::string_view suffix : kMessageSuffixes) {
    if (id.size() >= suffix.size() && StartsWithNoCase(id.substr(id.size() - suffix.size()), suffix)) {
      id.remove_suffix(suffix.size());
      break;
    }
  }
  return id;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGCreateReceivedLine - one trace line for the context's message
VEX_API int MGCreateReceivedLine(int LogNo, MGContext *Ctx, const char *ForAddress, const char *Id, const char *Date,
                                 char *Out, int OutSize, int Flags) {
  (void)LogNo;
  if (Ctx == nullptr || Out == nullptr) return kInvalidArgument;
  if (OutSize < 1) return kOk;
  const int size = OutSize < kMGReplyLine ? OutSize : kMGReplyLine;
  const bool has_for = ForAddress != nullptr && ForAddress[0] != '\0' && (Flags & kMGReceivedNoFor) == 0;
  char now[kMGDateSize];
  if (Date == nullptr) Date = RFCTime(now, sizeof now);
  if (Id == nullptr) Id = "";
  if (Ctx->LocalHost[0] == '\0') vex::msg::CopyOut(Ctx->LocalHost, kMGIndexFieldSize, Hostname);
  const char *receiving = Ctx->LocalHost;
  const char *sending = Ctx->PeerHost[0] != '\0' ? Ctx->PeerHost : Hostname;
  char installation[kMGInstallationIdSize];
  vex::msg::InstallationId(installation);
  const char *protocol = "with ESMTP";

  // The for part and the date close the line alike in every form.
  char tail[kMGReplyLine];
  if (has_for) {
    Snprintf(tail, sizeof tail, " for %s; %s", ForAddress, Date);
  } else {
    Snprintf(tail, sizeof tail, "; %s", Date);
  }
  if (IsIPAddress(sending)) {
    Snprintf(Out, size, "Received: from %s by %s (%s %d.%02d.%04d/%s) %s%s id %s%s", sending, receiving,
             MG_TRACE_PRODUCT, kMGVersionMajor, kMGVersionMinor, kMGVersionBuild, installation, protocol, "", Id,
             tail);
  } else {
    char peer[vex::msg::kDottedSize];
    vex::msg::Dotted(Ctx->PeerAddress, peer);
    Snprintf(Out, size, "Received: from %s (%s [%s]) by %s (%s %d.%02d.%04d/%s) %s%s id %s%s", sending, sending, peer,
             receiving, MG_TRACE_PRODUCT, kMGVersionMajor, kMGVersionMinor, kMGVersionBuild, installation, protocol,
             "", Id, tail);
  }
  return kOk;
}

// MGInsertReceivedLine - a trace line, folded, in front of the header
VEX_API int MGInsertReceivedLine(int LogNo, MGContext *Ctx, const char *ForAddress, const char *Date, int Flags) {
  if (Ctx == nullptr || Ctx->FileName[0] == '\0') return kNotFound;
  char id[kPathSize];
  vex::msg::CopyOut(id, sizeof id, vex::msg::TraceId(Ctx->FileName));
  char line[kMGReplyLine];
  MGCreateReceivedLine(LogNo, Ctx, ForAddress, id, Date, line, sizeof line, Flags);

  // Fold into a list of its own, so that a failure leaves the header untouched.
  TextString *head = nullptr;
  TextString *tail = nullptr;
  const int code = MGAddSectionClause(LogNo, line, vex::msg::MaxLineLen(), 1, &head, &tail);
  if (code != kOk) {
    FreeTextStrings(&head, &tail);
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGInsertReceivedLine failed : %d", LogNo, code);
    return code;
  }
  if (head == nullptr) return kOk;
  tail->next = Ctx->HeaderHead;
  if (Ctx->HeaderHead == nullptr) Ctx->HeaderTail = tail;
  Ctx->HeaderHead = head;
  return kOk;
}

}  // extern "C"
