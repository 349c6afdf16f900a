// header_write.cpp - writing a context's header list to a message file that
// stays open, with its line writer, for the body.
#include "msg/msg_internal.h"
#include "vex/fh.h"

namespace vex::msg {

// CreateForWriting - open or create the named file, read and write, not shared
int CreateForWriting(void *owner, const char *fileName, FileHandleEntry **handle, int *layerCode) {
  *handle = nullptr;
  if (fileName == nullptr || fileName[0] == '\0') return kFileNotOpen;
  const int code = FHCreateFile(handle, owner, fileName, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, FileRetryCount);
  if (layerCode != nullptr) *layerCode = code;
  if (code != kOk) {
    *handle = nullptr;
    return kFileNotOpen;
  }
  return kOk;
}

namespace {

// Tally - add a write's byte count when the caller keeps one
void Tally(DWORD *byteCount, DWORD written) {
  if (byteCount != nullptr) *byteCount += written;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGWriteHeader - write the header list and the empty line behind it
VEX_API int MGWriteHeader(int LogNo, FileHandleEntry *Handle, void *Owner, const char *FileName, MGContext *Ctx,
                          DWORD *ByteCount) {
  if (Ctx == nullptr) return kInvalidArgument;
  if (Handle == nullptr) {
    if (const int code = vex::msg::CreateForWriting(Owner, FileName, &Handle); code != kOk) {
      LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGWriteHeader cannot create %s", LogNo,
             FileName != nullptr ? FileName : "");
      Ctx->Handle = nullptr;
      return code;
    }
  }
  // The header goes behind whatever the file already holds.
  FHSetFilePointerEx(Handle, 0, FILE_END, nullptr);
  const DWORD size = Ctx->LineBuffer != nullptr && Ctx->LineBufferSize != 0 ? Ctx->LineBufferSize
                                                                              : static_cast<DWORD>(kFHDefaultLineBuffer);
  if (const int code = FHOpenFileCR(Handle, Ctx->LineBuffer, size); code != kOk) {
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGWriteHeader line writer failed : %d", LogNo,
           code);
    Ctx->Handle = Handle;
    return code;
  }
  int result = kOk;
  if (Ctx->HeaderHead != nullptr) {
    for (const TextString *node = Ctx->HeaderHead; node != nullptr && result == kOk; node = node->next) {
      DWORD written = 0;
      result = FHWriteFileCR(Handle, node->text, &written);
      if (result == kOk) vex::msg::Tally(ByteCount, written);
    }
    if (result == kOk) {
      DWORD written = 0;
      result = FHWriteFileCR(Handle, "", &written);
      if (result == kOk) vex::msg::Tally(ByteCount, written);
    }
  }
  Ctx->Handle = Handle;
  return result;
}

}  // extern "C"
