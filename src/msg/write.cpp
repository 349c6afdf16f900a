// write.cpp - writing a message to a file: its header (the edited list, or
// the raw header of the file) line by line, then its body copied in raw
// chunks, never parsed, then the end-of-message marker when it is missing.
#include <algorithm>
#include <atomic>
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

std::atomic<bool> kernelCopy{true};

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
    if (const int code = WholeChunks(start, length, &tail, &left); code != kOk) return code;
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

  // WholeChunks - the whole chunks before the last step, copied by the
  // platform from file to file in one call instead of a read and a write
  // each (the last step, where the marker is decided, stays with the chunk
  // loop).  The loop takes over where the copy stopped: where the source
  // ended, or after a failure at the last whole chunk that arrived, so the
  // failing step is the loop's own with its code, log line, count and
  // positions.  *Left and the count are reduced and raised by what is done.
  int WholeChunks(uint64_t start, uint64_t length, Tail *tail, uint64_t *left) {
    FileHandleEntry *const in = ctx->Handle;
    uint64_t bulk = WholeChunksBefore(length);
    if (bulk == 0 || !KernelCopy() || in->Virtual || out->Virtual) return kOk;
    // A file shorter than a span the context gave ends the copy early: the
    // loop then reads its last whole chunk itself, which the marker test
    // may need.  (Without a length the span was measured from the file.)
    if (ctx->MessageLength != 0) {
      int64_t size = 0;
      if (FHGetFileSizeEx(in, &size) != kOk) return kOk;
      const uint64_t held = static_cast<uint64_t>(size) > start ? static_cast<uint64_t>(size) - start : 0;
      if (held < length) {
        const uint64_t whole = held / kMGCopyChunk;
        bulk = std::min<uint64_t>(bulk, whole > 1 ? (whole - 1) * kMGCopyChunk : 0);
      }
    }
    const HANDLE from = FHGetRealHandle(in);
    const HANDLE to = FHGetRealHandle(out);
    LARGE_INTEGER zero{};
    LARGE_INTEGER target{};
    if (bulk == 0 || !SetFilePointerEx(to, zero, &target, FILE_CURRENT)) return kOk;
    ULONGLONG copied = 0;
    const bool ok = VorrelCopyFileData(from, to, bulk, &copied) != FALSE;
    if (ok && copied == bulk) {
      *byteCount += bulk;
      *left -= bulk;
      return kOk;
    }
    // A failure is met again from the start of its chunk (a disk file
    // takes those bytes again in place; a pipe cannot take them back).
    uint64_t resume = copied;
    if (!ok && GetFileType(to) == FILE_TYPE_DISK) resume = copied / kMGCopyChunk * kMGCopyChunk;
    LARGE_INTEGER at{};
    at.QuadPart = target.QuadPart + static_cast<LONGLONG>(resume);
    SetFilePointerEx(to, at, nullptr, FILE_BEGIN);
    // The bytes before the resume point, for the marker test of a last
    // step shorter than the marker; the read leaves the source there.
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(resume, sizeof tail->bytes));
    at.QuadPart = static_cast<LONGLONG>(start + resume - keep);
    SetFilePointerEx(from, at, nullptr, FILE_BEGIN);
    if (keep != 0) {
      DWORD got = 0;
      if (const int code = ReadFull(in, buffer, static_cast<DWORD>(keep), &got); code != kOk) {
        LogMes(&LogInfo, kLogLevel, kLogMask, "%d ReadFile %s (%d) - body", logNo, ctx->FileName, code);
        return code;
      }
      tail->Add(buffer, got);
    }
    *byteCount += resume;
    *left -= resume;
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

// KernelCopy - whether whole chunks go through the platform's copy
bool KernelCopy() { return kernelCopy.load(std::memory_order_relaxed); }

// SetKernelCopy - turn the platform's copy of whole chunks on or off
void SetKernelCopy(bool on) { kernelCopy.store(on, std::memory_order_relaxed); }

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
