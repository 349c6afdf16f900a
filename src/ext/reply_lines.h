// reply_lines.h - writing the report's body lines into the reply file.
//
// The reply file was opened by MGWriteHeader and its line writer is open;
// failures of single writes are not looked at (the report goes out as far
// as it was written), so these helpers return nothing.
#pragma once

#include "vex/msg.h"

namespace vex::ext {

// Writes Text and CR LF to the reply's open file.
void WriteReplyLine(MGContext& reply, const char* text);

// Formats into a kHeaderWork buffer (longer output is cut) and writes it as
// one line.
void WriteReplyFormat(MGContext& reply, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes every line of HelpText, up to its null pointer.
void WriteHelpText(MGContext& reply);

// Closes the reply's line writer and file and forgets the handle, so that
// MGRelease can delete the file.
void CloseReplyFile(MGContext& reply);

}  // namespace vex::ext
