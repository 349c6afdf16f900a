// write.cpp - writing a message to a file: its header (the edited list, or
// the raw header of the file) line by line, then its body copied in raw
// chunks, never parsed, then the end-of-message marker when it is missing.
#include <cstring>
#include <string_view>

#include "msg/context_file.h"
#include "msg/message_io.h"
#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

constexpr std::string_view kMarker = MG_END_OF_MESSAGE;
constexpr std::string_view kDotLine = MG_DOT_LINE;
constexpr std::string_view kLineEnd = "\r\n";

// ReadFull - read Wanted bytes unless the file ends first; 0 or the code
int ReadFull(FileHandleEntry *handle, char *into, DWORD wanted, DWORD *got) {
  *got = 0;
  while (*got < wanted) {
    DWORD count = wanted - *got;
    const int code = FHReadFile(handle, into + *got, &count);
    if (code != kOk) return code;
    if (count == 0) break;
    *got += count;
  }
  return kOk;
}

// The last bytes of the data copied so far: the marker test of the final
// step may need bytes of the step before when the data is short.
struct Tail {
  char bytes[kMarker.size()] = {};
  size_t length = 0;

  void Add(const char *data, size_t count) {
    if (count >= sizeof bytes) {
      std::memcpy(bytes, data + count - sizeof bytes, sizeof bytes);
      length = sizeof bytes;
      return;
    }
    const size_t keep = length + count > sizeof bytes ? sizeof bytes - count : length;
    std::memmove(bytes, bytes + length - keep, keep);
    std::memcpy(bytes + keep, data, count);
    length = keep + count;
  }
  bool EndsWith(std::string_view text) const {
    return length >= text.size() && std::string_view(bytes + length - text.size(), text.size()) == text;
  }
};

// Closing - what the data still needs so that the message ends with the
// marker: nothing, "." CR LF after a last line ending, else the whole marker
std::string_view Closing(const Tail &tail) {
  if (tail.EndsWith(kMarker)) return {};
  if (tail.length != 0 && tail.EndsWith(kLineEnd)) return kDotLine;
  return kMarker;
}

// Writer of one message: the destination, its name for the log, the copy buffer.
struct Writer {
  int logNo;
  FileHandleEntry *out;
  const char *name;
  MGContext *ctx;
  uint64_t *byteCount;
  char buffer[kMGCopyBuffer];

  // WriteChunk - one copy step at the destination's position
  int WriteChunk(const char *data, DWORD length, DWORD *written) {
    *written = length;
    const int code = FHWriteFile(out, data, written);
    if (code != kOk) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d WriteFile %s (%d) - body", logNo, name, code);
    }
    return code;
  }

  // Header - every header line with CR LF, up to the empty line or a lone "."
  int Header(bool *ended) {
    LineOut lines(out, buffer, sizeof buffer);
    ctx->LineCursor = nullptr;
    Rewind(ctx);
    int result = kOk;
    char *line = nullptr;
    for (;;) {
      const int code = MGGetNextLine(logNo, ctx, &line);
      if (code != kOk) {
        if (code != kEndOfFile) result = code;
        break;
      }
      if (line[0] == '\0') break;
      if (IsEndLine(line)) {
        *ended = true;
        break;
      }
      if (const int wrote = lines.Line(line, byteCount); wrote != kOk) {
        LogMes(&LogInfo, kLogLevel, kLogMask, "%d WriteFile %s (%d) - header", logNo, name, wrote);
        result = wrote;
        break;
      }
    }
    if (const int flushed = lines.Flush(); flushed != kOk && result == kOk) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d CloseFile %s (%d) - header", logNo, name, flushed);
      result = flushed;
    }
    return result;
  }

  // Body - the data from the raw header's end, in chunks, then what the
  // marker still needs; the count leaves out the final "." CR LF
  int Body(uint64_t start, uint64_t length, bool ended) {
    if (length == 0) return Ending(ended);
    if (FHSetFilePointerEx(ctx->Handle, static_cast<int64_t>(start), FILE_BEGIN, nullptr) != kOk) {
      return kFHReadFailed;
    }
    Tail tail;
    uint64_t left = length;
    while (left != 0) {
      const DWORD wanted = CopyStep(left);
      DWORD got = 0;
      if (const int code = ReadFull(ctx->Handle, buffer, wanted, &got); code != kOk) {
        LogMes(&LogInfo, kLogLevel, kLogMask, "%d ReadFile %s (%d) - body", logNo, ctx->FileName, code);
        return code;
      }
      // The file may end before the length the context gave.
      const bool last = got == left || got < wanted;
      left = last ? 0 : left - got;
      tail.Add(buffer, got);
      DWORD size = got;
      if (last && !ended) {
        const std::string_view closing = Closing(tail);
        if (!closing.empty()) std::memcpy(buffer + size, closing.data(), closing.size());
        size += static_cast<DWORD>(closing.size());
      }
      DWORD written = 0;
      if (size != 0) {
        if (const int code = WriteChunk(buffer, size, &written); code != kOk) return code;
      }
      if (last) written = written > kDotLine.size() ? written - static_cast<DWORD>(kDotLine.size()) : 0;
      *byteCount += written;
    }
    return kOk;
  }

  // Ending - the end of a message without data to copy (not counted)
  int Ending(bool ended) {
    const std::string_view closing = ended ? kDotLine : kMarker;
    DWORD written = 0;
    return WriteChunk(closing.data(), static_cast<DWORD>(closing.size()), &written);
  }
};

// WriteMessage - header, body and marker at the destination's offset
int WriteMessage(int logNo, FileHandleEntry *out, const char *fileName, uint64_t offset, MGContext *ctx,
                 uint64_t *byteCount, int closeSource) {
  if (const int code = FHSetFilePointerEx(out, static_cast<int64_t>(offset), FILE_BEGIN, nullptr); code != kOk) {
    LogMes(&LogInfo, kLogLevel, kLogMask, "%d SetFilePointer (%d)", logNo, code);
  }
  Writer writer{logNo, out, fileName != nullptr ? fileName : "", ctx, byteCount, {}};
  bool ended = false;
  int result = writer.Header(&ended);
  if (result == kOk) {
    const RawHeader raw = MeasureRawHeader(logNo, ctx);
    if (raw.code != kOk && raw.code != kEndOfFile && raw.code != kNotFound && ctx->Handle != nullptr) {
      result = raw.code;  // a read failure inside an open file
    } else if (ctx->Handle == nullptr || ended || raw.ended) {
      // A lone "." in the header ends the message there: the header and
      // that line, nothing of what follows it in the file.
      result = writer.Ending(ended || raw.ended);
    } else {
      const uint64_t span = MessageSpan(ctx, ctx->Handle);
      const uint64_t data = span > raw.length ? span - raw.length : 0;
      result = writer.Body(ctx->StartOffset + raw.length, data, false);
    }
  }
  if (closeSource != 0 && ctx->Handle != nullptr) MGCloseHandle(logNo, ctx);
  return result;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGWriteToFileEx - the message with its edited header, at an offset of a file
VEX_API int MGWriteToFileEx(int LogNo, FileHandleEntry *Handle, void *Owner, const char *FileName, DWORD OffsetLow,
                            DWORD OffsetHigh, MGContext *Ctx, uint64_t *ByteCount, int CloseSource) {
  using vex::msg::kLogLevel;
  using vex::msg::kLogMask;
  if (ByteCount != nullptr) *ByteCount = 0;
  if (Ctx == nullptr || ByteCount == nullptr) return kInvalidArgument;
  const uint64_t offset = static_cast<uint64_t>(OffsetHigh) << 32 | OffsetLow;
  FileHandleEntry *created = nullptr;
  if (Handle == nullptr) {
    if (FileName == nullptr || FileName[0] == '\0') {
      LogMes(&LogInfo, kLogLevel, kLogMask, FileName == nullptr ? "%d MGWriteToFile null filename"
                                                                : "%d MGWriteToFile nofile",
             LogNo);
      return kFileNotOpen;
    }
    int layer = kOk;
    if (vex::msg::CreateForWriting(Owner, FileName, &created, &layer) != kOk) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d CreateFile %s (%d) - given up", LogNo, FileName, layer);
      return kFileNotOpen;
    }
    Handle = created;
  }
  int result = Handle == Ctx->Handle
                   ? MGWriteFromAndToSameFile(Handle, offset, Ctx, ByteCount)
                   : vex::msg::WriteMessage(LogNo, Handle, FileName, offset, Ctx, ByteCount, CloseSource);
  if (created != nullptr) {
    // A close can fail after every write went well; the caller must hear of it.
    if (const int closed = FHCloseFile(created); closed != kOk) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "%d CreateFile %s (%d)", LogNo, FileName, closed);
      if (result == kOk) result = closed;
    }
  }
  return result == kEndOfFile ? int{kOk} : result;
}

// MGWriteToFile - MGWriteToFileEx closing the message file afterwards
VEX_API int MGWriteToFile(int LogNo, FileHandleEntry *Handle, void *Owner, const char *FileName, DWORD OffsetLow,
                          DWORD OffsetHigh, MGContext *Ctx, uint64_t *ByteCount) {
  return MGWriteToFileEx(LogNo, Handle, Owner, FileName, OffsetLow, OffsetHigh, Ctx, ByteCount, 1);
}

}  // extern "C"
