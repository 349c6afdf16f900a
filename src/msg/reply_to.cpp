// reply_to.cpp - composing the "Reply-To:" line of a reply and putting it
// into (or taking it out of) the header.
#include "msg/msg_internal.h"

extern "C" {

// MGCreateReplyToLine - "Reply-To:" for an address or the originator's domain
VEX_API int MGCreateReplyToLine(int LogNo, MGContext *Ctx, const char *Address, char *Out, int OutSize) {
  (void)LogNo;
  if (Ctx == nullptr || Out == nullptr) return kInvalidArgument;
  if (OutSize < 1) return kOk;
  const int size = OutSize < kMGReplyLine ? OutSize : kMGReplyLine;
  if (Address != nullptr && Address[0] != '\0') {
    Snprintf(Out, size, "Reply-To: <%s>", Address);
  } else if (Ctx->FromDomain[0] != '\0') {
    Snprintf(Out, size, "Reply-To: <null@%s>", Ctx->FromDomain);
  } else {
    Out[0] = '\0';
  }
  return kOk;
}

// MGInsertReplyToLine - replace, add or remove the header's "Reply-To:"
VEX_API int MGInsertReplyToLine(int LogNo, MGContext *Ctx, const char *Address) {
  if (Ctx == nullptr) return kInvalidArgument;
  char line[kMGReplyLine];
  MGCreateReplyToLine(LogNo, Ctx, Address, line, sizeof line);
  if (line[0] == '\0') return MGRemoveClause(LogNo, Ctx, "Reply-To:");
  return MGReplaceInHeader(LogNo, Ctx, line, 1, 0, 1);
}

}  // extern "C"
