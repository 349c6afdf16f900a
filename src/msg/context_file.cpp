// context_file.cpp - the message file of a context: opening it for reading
// with its line reader, closing it, and moving within the message.
#include "msg/context_file.h"

#include "msg/msg_internal.h"
#include "vex/fh.h"

namespace vex::msg {

// OpenForReading - open the file at the message's start with its line reader
int OpenForReading(int logNo, MGContext *ctx) {
  if (ctx->FileName[0] == '\0') return kNotFound;
  FileHandleEntry *handle = nullptr;
  const int created = FHCreateFile(&handle, ctx->Owner, ctx->FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, FileRetryCount);
  if (created != kOk) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d cannot open %s : %d", logNo, ctx->FileName, created);
    return created;
  }
  ctx->Handle = handle;
  FHSetFilePointerEx(handle, static_cast<int64_t>(ctx->StartOffset), FILE_BEGIN, nullptr);
  return FHOpenFileCR(handle, ctx->LineBuffer, ctx->LineBuffer != nullptr ? ctx->LineBufferSize : 0);
}

// Rewind - move an open file back to the message's first byte
void Rewind(MGContext *ctx) {
  if (ctx->Handle != nullptr) FHSetFilePointerEx(ctx->Handle, static_cast<int64_t>(ctx->StartOffset), FILE_BEGIN, nullptr);
}

// Position - the reader's position relative to the message, 0 when closed
uint64_t Position(MGContext *ctx) {
  int64_t position = 0;
  if (ctx->Handle == nullptr || FHSetFilePointerEx(ctx->Handle, 0, FILE_CURRENT, &position) != kOk) return 0;
  const auto absolute = static_cast<uint64_t>(position);
  return absolute >= ctx->StartOffset ? absolute - ctx->StartOffset : 0;
}

}  // namespace vex::msg

extern "C" {

// MGOpenHandle - open the file unless it is open
VEX_API int MGOpenHandle(int LogNo, MGContext *Ctx, int *Opened) {
  if (Opened != nullptr) *Opened = 0;
  if (Ctx == nullptr) return kInvalidArgument;
  if (Ctx->Handle != nullptr) return kOk;
  const int code = vex::msg::OpenForReading(LogNo, Ctx);
  if (code != kOk) {
    // Without its reader the handle is of no use to the line operations.
    if (Ctx->Handle != nullptr) {
      FHCloseFile(Ctx->Handle);
      Ctx->Handle = nullptr;
    }
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGOpenHandle failed : %d", LogNo, code);
    return code;
  }
  if (Opened != nullptr) *Opened = 1;
  return kOk;
}

// MGCloseHandle - close reader and file; the next read starts at the header
VEX_API int MGCloseHandle(int LogNo, MGContext *Ctx) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  int code = kOk;
  if (Ctx->Handle != nullptr) {
    FHCloseFileCR(Ctx->Handle);
    code = FHCloseFile(Ctx->Handle);
    Ctx->Handle = nullptr;
  }
  Ctx->LineCursor = nullptr;
  return code;
}

// MGGetMsgPointer - where the next line begins, relative to the message
VEX_API int MGGetMsgPointer(MGContext *Ctx, uint64_t *Position) {
  if (Ctx == nullptr || Position == nullptr) return kInvalidArgument;
  *Position = vex::msg::Position(Ctx);
  return kOk;
}

// MGSetMsgPointer - move to a place relative to the message
VEX_API int MGSetMsgPointer(MGContext *Ctx, uint64_t Position) {
  if (Ctx == nullptr) return kInvalidArgument;
  if (Ctx->Handle != nullptr) {
    FHSetFilePointerEx(Ctx->Handle, static_cast<int64_t>(Ctx->StartOffset + Position), FILE_BEGIN, nullptr);
  }
  return kOk;
}

// MGInitialiseScan - start again at the first header line
VEX_API int MGInitialiseScan(int LogNo, MGContext *Ctx, int *NotOpen) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  if (NotOpen != nullptr) *NotOpen = Ctx->Handle == nullptr ? 1 : 0;
  vex::msg::Rewind(Ctx);
  Ctx->LineCursor = nullptr;
  return kOk;
}

// MGLocateHeader - read the raw file from the message's first line
VEX_API int MGLocateHeader(int LogNo, MGContext *Ctx) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  vex::msg::Rewind(Ctx);
  Ctx->LineCursor = MG_END_OF_HEADER;
  return kOk;
}

}  // extern "C"
