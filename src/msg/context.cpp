// context.cpp - life of a message context: set-up, release under the
// library lock, index fields and the attached line buffer.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "msg/msg_internal.h"
#include "vex/fh.h"

namespace vex::msg {
namespace {

// The library lock: makes the test-and-clear of the in-use word atomic.
CRITICAL_SECTION library_section;
std::once_flag library_once;

// IndexField - storage of index field 1 to 7 (null for any other index)
char *IndexField(MGContext *ctx, int index) {
  switch (index) {
    case 1: return ctx->Sender;
    case 2: return ctx->Recipient;
    case 3: return ctx->FromDomain;
    case 4: return ctx->ToDomain;
    case 5: return ctx->IndexField5;
    case 6: return ctx->PeerHost;
    case 7: return ctx->LocalHost;
    default: return nullptr;
  }
}

// TakeInUse - test and clear the in-use word under the library lock
bool TakeInUse(MGContext *ctx) {
  InitialiseMessages();
  EnterCriticalSection(&library_section);
  const bool was = ctx->InUse != 0;
  ctx->InUse = 0;
  LeaveCriticalSection(&library_section);
  return was;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// InitialiseMessages - create the library lock once
VEX_API int InitialiseMessages(void) {
  // Guarded although the first call is meant to come before threads share
  // the library: a host that skips that step must not get two locks.
  std::call_once(vex::msg::library_once, [] { InitializeCriticalSection(&vex::msg::library_section); });
  return kOk;
}

// MGInitBuffer - nothing to prepare
VEX_API int MGInitBuffer(void) { return kOk; }

// MGInit - a fresh context in use
VEX_API int MGInit(int LogNo, MGContext *Ctx, const char *PeerHost, uint32_t PeerAddress) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  std::memset(static_cast<void *>(Ctx), 0, sizeof(*Ctx));
  LogInitializeCriticalSection(&Ctx->ContextLock);
  if (PeerHost != nullptr) Strcpy(Ctx->PeerHost, PeerHost, sizeof(Ctx->PeerHost));
  Ctx->PeerAddress = PeerAddress != 0 ? PeerAddress : htonl(INADDR_LOOPBACK);
  Ctx->InUse = 1;
  return kOk;
}

// MGRelease - give back what the context holds, once
VEX_API int MGRelease(int LogNo, MGContext *Ctx, int DeleteFile) {
  if (Ctx == nullptr || !vex::msg::TakeInUse(Ctx)) return kOk;
  // The buffer belongs to whoever attached or lent it; MGDetachBuffer frees it.
  Ctx->LineBuffer = nullptr;
  Ctx->LineBufferSize = 0;
  // An open file may still be written or read by the caller: it is neither
  // closed nor deleted here, and keeps its name so the caller can finish.
  const bool remove = DeleteFile != 0 && Ctx->FileName[0] != '\0' && Ctx->Handle == nullptr;
  if (remove) {
    const int code = FHDeleteFile(Ctx->Owner, Ctx->FileName);
    if (code != kOk) {
      LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGRelease failed to delete %s : %d", LogNo,
             Ctx->FileName, code);
    }
  }
  LogDeleteCriticalSection(&Ctx->ContextLock);
  FreeTextStrings(&Ctx->HeaderHead, &Ctx->HeaderTail);
  Ctx->LineCursor = nullptr;
  if (remove) {
    Ctx->FileName[0] = '\0';
    Ctx->Owner = nullptr;
    Ctx->Handle = nullptr;
  }
  Ctx->MessageLength = 0;
  Ctx->StartOffset = 0;
  for (int index = kMGFirstIndexField; index <= kMGLastIndexField; ++index) {
    vex::msg::IndexField(Ctx, index)[0] = '\0';
  }
  Ctx->StatusList[0] = '\0';
  Ctx->StatusResult = 0;
  Ctx->PeerAddress = 0;
  return kOk;
}

// MGGetIndexField - copy out one index field
VEX_API int MGGetIndexField(int LogNo, MGContext *Ctx, int Index, char *Out, int OutSize) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  const char *field = vex::msg::IndexField(Ctx, Index);
  if (field == nullptr || Index == 5) {
    vex::msg::CopyOut(Out, OutSize, "");
    return field == nullptr ? int{kInvalidArgument} : int{kOk};
  }
  vex::msg::CopyOut(Out, OutSize, std::string_view(field, strnlen(field, kMGIndexFieldSize - 1)));
  return kOk;
}

// MGSetIndexField - store one index field, cut to its size
VEX_API int MGSetIndexField(int LogNo, MGContext *Ctx, int Index, const char *Text) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  char *field = vex::msg::IndexField(Ctx, Index);
  if (field == nullptr) return kInvalidArgument;
  if (Index == 5 || Text == nullptr) {
    field[0] = '\0';
    return kOk;
  }
  Strcpy(field, Text, kMGIndexFieldSize);
  return kOk;
}

// MGAttachBuffer - one line buffer for every open of this context's file
VEX_API int MGAttachBuffer(int LogNo, MGContext *Ctx, uint32_t Size) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  if (Ctx->LineBuffer != nullptr) return kOk;
  // The reader refuses smaller buffers, and a zero size leaves no byte for
  // the terminator written below.
  if (Size < kFHMinLineBuffer) return kInvalidArgument;
  char *buffer = static_cast<char *>(std::malloc(Size));
  if (buffer == nullptr) return kOutOfMemory;
  buffer[0] = '\0';
  Ctx->LineBuffer = buffer;
  Ctx->LineBufferSize = Size;
  return kOk;
}

// MGDetachBuffer - free the attached line buffer
VEX_API int MGDetachBuffer(int LogNo, MGContext *Ctx) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  std::free(Ctx->LineBuffer);
  Ctx->LineBuffer = nullptr;
  Ctx->LineBufferSize = 0;
  return kOk;
}

}  // extern "C"
