// flush.cpp - writing an edited message back over its own file: through a
// temporary file beside it, flushed to the disk, and a replacing move that
// is flushed too, so the file always holds the old message or the new one.
#include <cstring>

#include "msg/msg_internal.h"
#include "vex/fh.h"

namespace vex::msg {
namespace {

// TempBeside - a fresh temporary name in the directory of Name, so the
// replacing move is a rename within one file system; in the temporary
// directory for a message without a file
void TempBeside(const char *name, char *out, int outSize) {
  if (name[0] == '\0') {
    GetTempName(out, outSize);
    return;
  }
  const char *slash = std::strrchr(name, '/');
  char directory[kPathSize] = "";
  if (slash != nullptr) CopyOut(directory, sizeof directory, std::string_view(name, slash - name + 1));
  GetTempPathName(out, outSize, directory);
}

// SyncToDisk - the file's data on the disk before anything depends on it
int SyncToDisk(FileHandleEntry *handle) {
  // A file of the plug-in's store is made durable by the plug-in.
  if (handle->Virtual) return kOk;
  return FlushFileBuffers(FHGetRealHandle(handle)) ? int{kOk} : int{kFHWriteFailed};
}

// WriteTemporary - the message into a new file of that name, on the disk
int WriteTemporary(int logNo, MGContext *ctx, const char *name) {
  FileHandleEntry *out = nullptr;
  // A stale file of the same name must not leave its tail behind the message.
  int result = FHCreateFile(&out, ctx->Owner, name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, FileRetryCount);
  if (result != kOk) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d CreateFile %s (%d) - given up", logNo, name, result);
    return result;
  }
  uint64_t written = 0;
  result = MGWriteToFile(logNo, out, ctx->Owner, name, 0, 0, ctx, &written);
  if (result == kOk) result = SyncToDisk(out);
  const int closed = FHCloseFile(out);
  if (result == kOk) result = closed;
  if (result != kOk) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d MGFlushToFile %s (%d) - not written", logNo, name, result);
    FHDeleteFile(ctx->Owner, name);
  }
  return result;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGFlushToFile - the message with its edited header back over its file
VEX_API int MGFlushToFile(int LogNo, int Reserved, MGContext *Ctx, int KeepHeader, int KeepTemporary) {
  (void)Reserved;
  if (Ctx == nullptr) return kInvalidArgument;
  if (Ctx->HeaderHead == nullptr) return kOk;
  char temporary[kPathSize];
  vex::msg::TempBeside(Ctx->FileName, temporary, sizeof temporary);
  if (const int code = vex::msg::WriteTemporary(LogNo, Ctx, temporary); code != kOk) return code;
  if (KeepTemporary != 0) {
    Strcpy(Ctx->FileName, temporary, sizeof Ctx->FileName);
  } else {
    // Write-through: the rename is on the disk (the directory flushed)
    // before the old message is taken for gone.
    const int moved = FHMoveFile(Ctx->Owner, temporary, Ctx->Owner, Ctx->FileName,
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved != kOk) {
      LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MoveFile %s %s (%d)", LogNo, temporary,
             Ctx->FileName, moved);
      return moved;
    }
  }
  if (KeepHeader == 0) {
    FreeTextStrings(&Ctx->HeaderHead, &Ctx->HeaderTail);
    Ctx->LineCursor = nullptr;
  }
  return kOk;
}

}  // extern "C"
