// message_io.cpp - the raw header of a message file, the span of a message
// in its file, and the buffered line writer of the message writers.
#include "msg/message_io.h"

#include <cstring>

#include "msg/context_file.h"
#include "msg/msg_internal.h"

namespace vex::msg {

// MeasureRawHeader - the header's bytes in the file, up to its empty line
RawHeader MeasureRawHeader(int logNo, MGContext *ctx) {
  RawHeader header;
  Rewind(ctx);
  char *line = nullptr;
  // A file opened by the first read stands at StartOffset: position 0.
  uint64_t before = ctx->Handle != nullptr ? Position(ctx) : 0;
  for (;;) {
    header.code = MGGetNextFileLine(logNo, ctx, &line, 0);
    if (header.code != kOk) break;
    if (line[0] == '\0' || IsEndLine(line)) {
      header.ended = line[0] != '\0';
      break;
    }
    before = Position(ctx);
  }
  header.length = before;
  return header;
}

// MessageSpan - the message's bytes from its start offset
uint64_t MessageSpan(const MGContext *ctx, FileHandleEntry *handle) {
  if (ctx->MessageLength != 0) return ctx->MessageLength;
  int64_t size = 0;
  if (handle == nullptr || FHGetFileSizeEx(handle, &size) != kOk) return 0;
  const auto bytes = static_cast<uint64_t>(size);
  return bytes > ctx->StartOffset ? bytes - ctx->StartOffset : 0;
}

// LineOut::Write - one write of the file layer, the first failure kept
int LineOut::Write(const char *data, size_t length) {
  while (error_ == kOk && length != 0) {
    DWORD count = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    error_ = FHWriteFile(handle_, data, &count);
    data += count;
    length -= count;
  }
  return error_;
}

// LineOut::Raw - buffer bytes, writing the buffer when they do not fit
int LineOut::Raw(std::string_view bytes) {
  if (error_ != kOk) return error_;
  if (used_ + bytes.size() > size_) {
    if (Flush() != kOk) return error_;
    // Longer than the whole buffer: straight to the file.
    if (bytes.size() > size_) return Write(bytes.data(), bytes.size());
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return kOk;
}

// LineOut::Line - a line and its CR LF
int LineOut::Line(std::string_view text, uint64_t *count) {
  if (Raw(text) != kOk || Raw("\r\n") != kOk) return error_;
  if (count != nullptr) *count += text.size() + 2;
  return kOk;
}

// LineOut::Flush - write the buffered bytes
int LineOut::Flush() {
  const size_t used = used_;
  used_ = 0;
  return Write(buffer_, used);
}

}  // namespace vex::msg
