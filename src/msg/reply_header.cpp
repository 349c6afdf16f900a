// reply_header.cpp - the six lines that open every reply: originator,
// recipient, subject, date, message identifier and mailer.
#include "msg/msg_internal.h"
#include "vex/addr.h"
#include "vex/config.h"
#include "vex/dates.h"
#include "vex/net.h"

namespace vex::msg {
namespace {

// MessageIdHost - this host's name for the originator's domain
void MessageIdHost(const char *fromAddress, char *out) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  user[0] = '\0';
  domain[0] = '\0';
  InterpretAddress(fromAddress, user, domain);
  SetLocalHostname(out, kMGAddressWork, domain, ShowRealHost);
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGCreateHeader - append From, To, Subject, Date, Message-Id and X-Mailer
VEX_API int MGCreateHeader(int LogNo, MGContext *Ctx, const char *FromName, const char *FromAddress,
                           const char *ToAddress, const char *Subject) {
  if (Ctx == nullptr) return kInvalidArgument;
  char line[kMGComposeLine];
  // Each step composes into line and stores it; the first failure to store ends the header.
  const auto store = [&]() {
    const int code = AddTextString(&Ctx->HeaderHead, &Ctx->HeaderTail, line);
    if (code != kOk) {
      LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGCreateHeader failed : %d", LogNo, code);
    }
    return code;
  };

  MGCreateAddress(LogNo, Ctx, "From:", FromName, FromAddress, line, sizeof line);
  if (const int code = store(); code != kOk) return code;
  MGCreateAddress(LogNo, Ctx, "To:", nullptr, ToAddress, line, sizeof line);
  if (const int code = store(); code != kOk) return code;
  Snprintf(line, sizeof line, "Subject: %s", Subject != nullptr ? Subject : "");
  if (const int code = store(); code != kOk) return code;

  char text[kMGDateSize];
  RFCTime(text, sizeof text);
  Snprintf(line, sizeof line, "Date: %s", text);
  if (const int code = store(); code != kOk) return code;

  char host[kMGAddressWork];
  vex::msg::MessageIdHost(FromAddress, host);
  CreateUDIL(text, sizeof text);
  Snprintf(line, sizeof line, "Message-Id: <%s@%s>", text, host);
  if (const int code = store(); code != kOk) return code;

  Snprintf(line, sizeof line, "X-Mailer: %s v%d.%02d.%04d", MG_MAILER_PRODUCT, kMGVersionMajor, kMGVersionMinor,
           kMGVersionBuild);
  return store();
}

}  // extern "C"
