// header.cpp - reading a message's header into its context's list, with the
// validation the service setting EnforceRFC822Header asks for.
#include <cstring>
#include <string_view>

#include "msg/context_file.h"
#include "msg/msg_internal.h"
#include "vex/config.h"

namespace vex::msg {
namespace {

// Strict checking: every line is a field or a continuation, and an
// originator and a recipient must be present.
constexpr int kStrictMode = 1;

// IsDot - the lone "." that ends a message
bool IsDot(const char *line) { return line[0] == '.' && line[1] == '\0'; }

// What the header read has seen so far.
struct Validation {
  int mode = 0;
  bool originator = false;
  bool recipient = false;

  bool strict() const { return mode == kStrictMode; }

  // Note - look at one header line
  void Note(const char *line) {
    if (mode == 0) return;
    const std::string_view text(line);
    if (StartsWithNoCase(text, "From:") || (strict() && StartsWithNoCase(text, "Sender:"))) {
      originator = true;
    } else if (!recipient) {
      const uint32_t mask = strict() ? MG_STRICT_RECIPIENT_MASK : MG_RECIPIENT_MASK;
      recipient = RFC822MatchHeaderField(line, mask, nullptr) == kOk;
    }
  }

  // Flags - what the caller is told is missing
  int Flags() const {
    int flags = 0;
    if (strict()) return flags;
    if ((mode & kMGNoOriginator) != 0 && !originator) flags |= kMGNoOriginator;
    if ((mode & kMGNoRecipient) != 0 && !recipient) flags |= kMGNoRecipient;
    return flags;
  }
};

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGReadHeader - the message's header into the list, once
VEX_API int MGReadHeader(int LogNo, MGContext *Ctx, int *Flags) {
  if (Flags != nullptr) *Flags = 0;
  if (Ctx == nullptr) return kInvalidArgument;
  if (Ctx->HeaderHead != nullptr) return kOk;
  vex::msg::Validation check;
  check.mode = EnforceRFC822Header;
  const bool wasOpen = Ctx->Handle != nullptr;
  vex::msg::Rewind(Ctx);

  int code = kOk;
  bool complete = false;  // the header ended where a header may end
  char *line = nullptr;
  for (;;) {
    code = MGGetNextFileLine(LogNo, Ctx, &line, 0);
    if (code != kOk) {
      complete = code == kEndOfFile;
      break;
    }
    if (line[0] == '\0' || vex::msg::IsDot(line)) {
      complete = true;
      break;
    }
    if (check.strict() && std::strchr(line, ':') == nullptr && !vex::msg::IsSpace(line[0])) {
      code = kInvalidArgument;
      break;
    }
    check.Note(line);
    code = AddTextString(&Ctx->HeaderHead, &Ctx->HeaderTail, line);
    if (code != kOk) break;
  }

  // A header that could not be read says so first; only a complete one is
  // judged on what it lacks.
  int result = complete ? int{kOk} : code;
  if (complete && check.strict() && (!check.originator || !check.recipient)) result = kEndOfFile;
  if (Flags != nullptr) *Flags = check.Flags();
  if (!wasOpen && Ctx->Handle != nullptr) {
    const int closed = MGCloseHandle(LogNo, Ctx);
    if (closed != kOk) {
      LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGReadHeader cannot close %s : %d", LogNo,
             Ctx->FileName, closed);
    }
  }
  return result;
}

// MGMakeHeader - header lines from where the file stands, unchecked
VEX_API int MGMakeHeader(int LogNo, MGContext *Ctx) {
  if (Ctx == nullptr) return kInvalidArgument;
  char *line = nullptr;
  int code;
  for (;;) {
    code = MGGetNextFileLine(LogNo, Ctx, &line, 0);
    if (code != kOk) break;
    if (line[0] == '\0') break;
    if (vex::msg::IsDot(line)) {
      code = kEndOfFile;
      break;
    }
    code = AddTextString(&Ctx->HeaderHead, &Ctx->HeaderTail, line);
    if (code != kOk) break;
  }
  Ctx->LineCursor = MG_END_OF_HEADER;
  return code;
}

// MGFromList - the message came from a list manager
VEX_API int MGFromList(int LogNo, MGContext *Ctx) {
  (void)LogNo;
  if (Ctx == nullptr) return 0;
  for (const TextString *node = Ctx->HeaderHead; node != nullptr; node = node->next) {
    if (vex::msg::StartsWithNoCase(node->text, "X-List")) return 1;
  }
  return 0;
}

}  // extern "C"
