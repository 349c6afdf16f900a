// message_io.h - pieces shared by the operations that write, move and
// measure whole messages: the raw header as it lies in the file, the span
// of the message in its file, and a buffered writer of CR LF lines that
// writes where the file stands.
#ifndef VEX_MSG_MESSAGE_IO_H
#define VEX_MSG_MESSAGE_IO_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vex/fh.h"
#include "vex/msg.h"

namespace vex::msg {

// The lone "." that ends a message.
inline bool IsEndLine(const char *line) { return line[0] == '.' && line[1] == '\0'; }

// CopyStep - bytes of the next step of a body copy with Left bytes to go:
// whole chunks while more remain, but never a last step of less than
// kMGCopyMinRest after a whole chunk (at most kMGCopyChunk + kMGCopyMinRest - 1)
inline uint32_t CopyStep(uint64_t left) {
  if (left <= kMGCopyChunk || left - kMGCopyChunk < kMGCopyMinRest) return static_cast<uint32_t>(left);
  return kMGCopyChunk;
}

// WholeChunksBefore - bytes of the whole chunks CopyStep gives for a body of
// Length bytes before its last step
inline uint64_t WholeChunksBefore(uint64_t length) {
  return length < kMGCopyMinRest ? 0 : (length - kMGCopyMinRest) / kMGCopyChunk * kMGCopyChunk;
}

// Whether body copies hand their whole chunks to the platform's copy
// between two open files (on unless turned off; tests compare both ways).
bool KernelCopy();
void SetKernelCopy(bool on);

// Whether MGGetLength counts plain body lines from large reads of the file
// instead of line by line through the reader (on unless turned off).
bool LineScan();
void SetLineScan(bool on);

// LineLength - length of the line the reader of Handle handed out last.
// The reader ends a line by zeroing the first byte of its line ending and
// leaves Position at the next line, and file text holds no NUL (the reader
// turns them into "?"), so the length follows from where the next line
// begins without scanning the line again; any other case is measured.
inline size_t LineLength(const FileHandleEntry *handle, const char *line) {
  const FileCR &reader = handle->CR;
  const char *next = reader.Position;
  if (handle->Virtual || next == nullptr || next <= line || next > reader.Buffer + reader.BufferSize) {
    return std::strlen(line);
  }
  if (next[-1] == '\0') return static_cast<size_t>(next - line) - 1;                       // CR or LF
  if (next - line >= 2 && next[-2] == '\0') return static_cast<size_t>(next - line) - 2;  // CR LF or LF CR
  return std::strlen(line);  // a piece of a longer line, or the file's last line without ending
}

// The header as it lies in the message file, from StartOffset.
struct RawHeader {
  // Bytes before the empty line that ends it (or before the lone "." that
  // ends the message in its place; or all that was read at the end of the
  // file).  Taken from the reader's position, so line endings of any kind
  // and lines longer than the reader's buffer are measured exactly.
  uint64_t length = 0;
  // A lone "." stood where the empty line belongs.
  bool ended = false;
  // kOk, or the code that stopped the reading (kEndOfFile: the file is
  // closed; kNotFound: no file name; any other: the open or a read failed).
  int code = kOk;
};

// Reads the raw header from StartOffset (an open file is moved there, a
// closed one opened) up to its empty line; the file is left after that line.
RawHeader MeasureRawHeader(int logNo, MGContext *ctx);

// Bytes of the message from StartOffset: MessageLength, or up to the end of
// its file, open as Handle, when that is 0.  0 when the size cannot be read.
uint64_t MessageSpan(const MGContext *ctx, FileHandleEntry *handle);

// Buffered writer of CR LF lines at the file's current position (the line
// writer of the file layer writes at the end of the file instead).  The
// first failure sticks: later calls write nothing and return it.
class LineOut {
 public:
  LineOut(FileHandleEntry *handle, char *buffer, size_t size) : handle_(handle), buffer_(buffer), size_(size) {}
  // Line - Text and CR LF; the bytes taken into *count (length plus 2)
  int Line(std::string_view text, uint64_t *count);
  // Raw - bytes as they are
  int Raw(std::string_view bytes);
  // Flush - write what is buffered
  int Flush();

 private:
  int Write(const char *data, size_t length);

  FileHandleEntry *handle_;
  char *buffer_;
  size_t size_;
  size_t used_ = 0;
  int error_ = kOk;
};

}  // namespace vex::msg

#endif  // VEX_MSG_MESSAGE_IO_H
