// copy.cpp - a second context on a copy of a message: its own temporary
// file and its own copy of the header list.
#include "msg/msg_internal.h"
#include "vex/fh.h"

extern "C" {

// MGCopy - a new context for a copy of Source's message
VEX_API int MGCopy(int LogNo, MGContext *Source, MGContext *Copy) {
  if (Source == nullptr || Copy == nullptr) return kInvalidArgument;
  MGInit(LogNo, Copy, Source->PeerHost, Source->PeerAddress);
  GetTempName(Copy->FileName, sizeof Copy->FileName);
  const int copied = FHCopyFile(Source->Owner, Source->FileName, nullptr, Copy->FileName, FALSE);
  if (copied != kOk) {
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d CopyFile %s %s (%d)", LogNo, Source->FileName,
           Copy->FileName, copied);
    return copied;
  }
  Copy->StartOffset = Source->StartOffset;
  Copy->MessageLength = Source->MessageLength;
  for (const TextString *node = Source->HeaderHead; node != nullptr; node = node->next) {
    if (AddTextString(&Copy->HeaderHead, &Copy->HeaderTail, node->text) != kOk) return kOutOfMemory;
  }
  // The copy is read from its own first header line, never from a node of Source's list.
  Copy->LineCursor = nullptr;
  return kOk;
}

}  // extern "C"
