// line_cursor.cpp - handing out a message line by line: the listed header
// lines first, one empty line, then the body from the file.
#include <string_view>

#include "msg/context_file.h"
#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// The blank line between a listed header and the body.  Writable because
// lines are handed out as char *; it holds nothing a caller could spoil.
char empty_line[1] = "";

// IsDot - the lone "." that ends a message
bool IsDot(const char *line) { return line[0] == '.' && line[1] == '\0'; }

// SkipFileHeader - drop the header of a freshly opened file; 1 when a lone
// "." was met instead of its end (delivered in *line), else 0
int SkipFileHeader(MGContext *ctx, char **line) {
  char *text = nullptr;
  while (FHReadFileCR(ctx->Handle, &text) == kOk) {
    if (text[0] == '\0') return 0;
    if (IsDot(text)) {
      *line = text;
      return 1;
    }
  }
  // The end of file or the read error comes again from the next read.
  return 0;
}

// NextListedOrFile - the header-list walk shared by the line readers
int NextListedOrFile(int logNo, MGContext *ctx, char **line, int fileFlags, int afterListFlags) {
  if (line != nullptr) *line = nullptr;
  if (ctx == nullptr || line == nullptr) return kInvalidArgument;
  if (ctx->HeaderHead == nullptr) return MGGetNextFileLine(logNo, ctx, line, fileFlags);
  TextString *cursor = ctx->LineCursor;
  if (cursor == MG_END_OF_HEADER) return MGGetNextFileLine(logNo, ctx, line, afterListFlags);
  TextString *next = cursor == nullptr ? ctx->HeaderHead : cursor->next;
  if (next == nullptr) {
    *line = empty_line;
    ctx->LineCursor = MG_END_OF_HEADER;
    return kOk;
  }
  ctx->LineCursor = next;
  *line = next->text;
  return kOk;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGGetNextFileLine - next line of the file, opening it on demand
VEX_API int MGGetNextFileLine(int LogNo, MGContext *Ctx, char **Line, int Flags) {
  if (Line != nullptr) *Line = nullptr;
  if (Ctx == nullptr || Line == nullptr) return kInvalidArgument;
  if (Ctx->Handle == nullptr) {
    if (Ctx->FileName[0] == '\0') return kNotFound;
    const int opened = vex::msg::OpenForReading(LogNo, Ctx);
    if (opened != kOk) return opened;
    if ((Flags & kMGSkipHeader) != 0) {
      char *dot = nullptr;
      if (vex::msg::SkipFileHeader(Ctx, &dot)) {
        if ((Flags & kMGStopAtDot) != 0) return kMGEndOfMessage;
        *Line = dot;
        return kOk;
      }
    }
  }
  char *text = nullptr;
  const int code = FHReadFileCR(Ctx->Handle, &text);
  if (code == kOk) {
    if ((Flags & kMGStopAtDot) != 0 && vex::msg::IsDot(text)) return kMGEndOfMessage;
    *Line = text;
    return kOk;
  }
  if ((Flags & kMGKeepOpen) == 0) MGCloseHandle(LogNo, Ctx);
  return code;
}

// MGGetNextLine - next line of the message, listed header first
VEX_API int MGGetNextLine(int LogNo, MGContext *Ctx, char **Line) {
  return vex::msg::NextListedOrFile(LogNo, Ctx, Line, 0, kMGSkipHeader);
}

// MGGetNextMsgLineEx - as MGGetNextLine, stopping at the lone "."
VEX_API int MGGetNextMsgLineEx(int LogNo, MGContext *Ctx, char **Line, int Flags) {
  const int fileFlags = Flags | kMGStopAtDot;
  return vex::msg::NextListedOrFile(LogNo, Ctx, Line, fileFlags, fileFlags | kMGSkipHeader);
}

// MGGetNextMsgLine - MGGetNextMsgLineEx without extra flags
VEX_API int MGGetNextMsgLine(int LogNo, MGContext *Ctx, char **Line) { return MGGetNextMsgLineEx(LogNo, Ctx, Line, 0); }

// MGLocateBody - read past the header; report where the body begins
VEX_API int MGLocateBody(int LogNo, MGContext *Ctx, uint64_t *BodyOffset) {
  if (Ctx == nullptr) return kInvalidArgument;
  MGLocateHeader(LogNo, Ctx);
  char *line = nullptr;
  int code;
  while ((code = MGGetNextLine(LogNo, Ctx, &line)) == kOk) {
    if (line[0] == '\0' || vex::msg::IsDot(line)) break;
  }
  if (BodyOffset != nullptr) *BodyOffset = vex::msg::Position(Ctx);
  return code;
}

}  // extern "C"
