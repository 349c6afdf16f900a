// context_file.h - opening, rewinding and measuring a context's message file.
#ifndef VEX_MSG_CONTEXT_FILE_H
#define VEX_MSG_CONTEXT_FILE_H

#include <cstdint>

#include "vex/msg.h"

namespace vex::msg {

// Opens the context's file for reading at StartOffset and its line reader.
// kNotFound without a file name; the layer's code when the open fails
// (Handle stays null); the reader's code when it cannot be opened (Handle
// stays recorded).
int OpenForReading(int logNo, MGContext *ctx);
// Moves an open file to StartOffset; nothing when closed.
void Rewind(MGContext *ctx);
// The reader's logical position minus StartOffset; 0 when closed.
uint64_t Position(MGContext *ctx);

}  // namespace vex::msg

#endif  // VEX_MSG_CONTEXT_FILE_H
