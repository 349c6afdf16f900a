// pipe.cpp - sending a message line by line to a pipe or other raw handle
// whose reader takes a line "." as the end of the message.
//
// A message file keeps the transparency dots its body arrived with (a body
// line "." is stored as "..", one beginning with "." carries one more): it
// is already in the form such a reader expects.  So its lines go out as
// stored, without a second stuffing, and the stored lone "." is the end of
// the message: reading stops there, and nothing that follows it in the file
// reaches the reader.
#include "msg/context_file.h"
#include "msg/message_io.h"
#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// StartReading - put the context before its first line: the header list
// first, the file then continuing after its own header (measured, so that
// an open file is placed there as a closed one would be), else the raw file
// from StartOffset.  True when a lone "." ends the message at its header.
bool StartReading(int logNo, MGContext *ctx) {
  ctx->LineCursor = nullptr;
  if (ctx->HeaderHead == nullptr) {
    Rewind(ctx);
    return false;
  }
  return MeasureRawHeader(logNo, ctx).ended;
}

// SendLines - every line of the message up to its end; 0 or the failure
int SendLines(int logNo, HANDLE pipe, FileCR *writer, MGContext *ctx, bool headerOnly, uint64_t *byteCount) {
  char *line = nullptr;
  for (;;) {
    const int code = MGGetNextMsgLine(logNo, ctx, &line);
    // A message composed in memory has no file: its header list is all.
    if (code == kMGEndOfMessage || code == kEndOfFile || (code == kNotFound && ctx->FileName[0] == '\0')) return kOk;
    if (code != kOk) return code;
    // The header and the "." line, as the writer gives such a message.
    if (headerOnly && line[0] == '\0' && ctx->LineCursor == MG_END_OF_HEADER) return kOk;
    DWORD written = 0;
    if (const int wrote = WriteFileCR(0, pipe, writer, &written, line); wrote != kOk) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d MGFileToPipe write failed (%d)", logNo, wrote);
      return wrote;
    }
    *byteCount += written;
  }
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGFileToPipe - the message as an SMTP DATA reader takes it, ended by "."
VEX_API int MGFileToPipe(int LogNo, HANDLE Pipe, FileCR *PipeWriter, MGContext *Ctx, uint64_t *ByteCount) {
  if (ByteCount != nullptr) *ByteCount = 0;
  if (PipeWriter == nullptr || PipeWriter->Buffer == nullptr) return kOutOfMemory;
  if (Ctx == nullptr) return kInvalidArgument;
  if (Pipe == INVALID_HANDLE_VALUE) {
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGFileToPipe invalid pipe", LogNo);
    return kFileNotOpen;
  }
  const bool wasOpen = Ctx->Handle != nullptr;
  const bool lend = Ctx->LineBuffer == nullptr;
  if (lend && MGAttachBuffer(LogNo, Ctx, kMGPipeLineBuffer) != kOk) return kOutOfMemory;
  uint64_t count = 0;
  const bool headerOnly = vex::msg::StartReading(LogNo, Ctx);
  int result = vex::msg::SendLines(LogNo, Pipe, PipeWriter, Ctx, headerOnly, &count);
  // A message cut short by a failure gets no "." line: the reader must not
  // take a part for the whole.
  if (result == kOk) result = WriteFileCR(0, Pipe, PipeWriter, nullptr, ".");
  // The lent buffer goes back; no reader may stay open on it.
  const bool onLent = lend && Ctx->Handle != nullptr && Ctx->Handle->CR.Buffer == Ctx->LineBuffer;
  if ((!wasOpen || onLent) && Ctx->Handle != nullptr) MGCloseHandle(LogNo, Ctx);
  if (lend) MGDetachBuffer(LogNo, Ctx);
  if (ByteCount != nullptr) *ByteCount = count;
  return result == kEndOfFile ? int{kOk} : result;
}

}  // extern "C"
