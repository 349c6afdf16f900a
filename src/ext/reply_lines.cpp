// reply_lines.cpp - writing the report's body lines into the reply file.
#include "ext/reply_lines.h"

#include <cstdarg>
#include <cstdio>

#include "vex/codes.h"
#include "vex/ext.h"
#include "vex/fh.h"

namespace vex::ext {

// WriteReplyLine - one line of the report
void WriteReplyLine(MGContext& reply, const char* text) {
  DWORD count = 0;
  FHWriteFileCR(reply.Handle, text, &count);
}

// WriteReplyFormat - one formatted line of the report, cut to the line buffer
void WriteReplyFormat(MGContext& reply, const char* format, ...) {
  char line[kHeaderWork];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  WriteReplyLine(reply, line);
}

// WriteHelpText - the help reply, line by line
void WriteHelpText(MGContext& reply) {
  for (int i = 0; i < kHelpTextSlots && HelpText[i] != nullptr; ++i) WriteReplyLine(reply, HelpText[i]);
}

// CloseReplyFile - finish the report file before it is handed over
void CloseReplyFile(MGContext& reply) {
  if (reply.Handle == nullptr) return;
  FHCloseFileCR(reply.Handle);
  FHCloseFile(reply.Handle);
  reply.Handle = nullptr;
}

}  // namespace vex::ext
