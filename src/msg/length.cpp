// length.cpp - measuring a message: its length and line count as stored
// (or without the transparency dots of its body), its size with an edited
// header, the dotted lines of its body, and the octets and lines of MIME
// parts in the file or in a section list.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "msg/context_file.h"
#include "msg/message_io.h"
#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// Flags of MGGetLength.
constexpr int kHeaderOnly = 1;
constexpr int kBodyOnly = 2;
constexpr int kWithoutDots = 4;

// Octets and lines of lines counted as CR LF lines.
struct Count {
  uint64_t octets = 0;
  uint64_t lines = 0;
  uint64_t dots = 0;

  void Add(size_t length) {
    octets += length + 2;
    ++lines;
  }
  // A body line: one octet less for its transparency dot when asked
  void AddBody(const char *line, size_t length, bool withoutDots) {
    Add(length);
    if (line[0] == '.' && (length != 1)) {
      ++dots;
      if (withoutDots) --octets;
    }
  }
};

// Delimiter - the line is a boundary delimiter ("--" and the boundary);
// with Last only the closing one ("--" boundary "--" and nothing more)
bool Delimiter(std::string_view line, std::string_view boundary, bool last) {
  if (line.size() < 2 || line[0] != '-' || line[1] != '-') return false;
  const std::string_view rest = line.substr(2);
  if (!last) return rest.substr(0, boundary.size()) == boundary;
  return rest.size() == boundary.size() + 2 && rest.substr(0, boundary.size()) == boundary &&
         rest.substr(boundary.size()) == "--";
}

// Bytes read at a time by the scan of plain lines, and the least rest of
// the file that is worth a scan rather than the reader alone.
constexpr size_t kScanBuffer = 64 << 10;
constexpr uint64_t kScanWorth = 64 << 10;

std::atomic<bool> lineScan{true};

// ScanPlainLines - counts body lines straight from the file from offset
// From, in large reads, while they are plain: ending in CR LF, no other CR
// or LF in them, not the lone ".", and no longer than Longest (so the
// reader would hand each out whole).  Returns the offset of the first line
// that is not plain, or of the file's end: the reader takes over there and
// sees the same lines from that line on.  A read failure stops the scan
// the same way (the reader meets it again and reports it).
uint64_t ScanPlainLines(FileHandleEntry *handle, uint64_t from, size_t longest, bool withoutDots, Count *count) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kScanBuffer]);
  if (!buffer || FHSetFilePointerEx(handle, static_cast<int64_t>(from), FILE_BEGIN, nullptr) != kOk) return from;
  size_t held = 0;  // bytes in the buffer, the first at offset From
  for (;;) {
    DWORD got = static_cast<DWORD>(kScanBuffer - held);
    // One line filling the buffer, the end of the file, or a failure.
    if (got == 0 || FHReadFile(handle, buffer.get() + held, &got) != kOk || got == 0) return from;
    held += got;
    const char *p = buffer.get();
    const char *const end = p + held;
    // One search a line for its LF; the line's own bytes are searched
    // for a CR only when it is short enough to count at all.
    while (const auto *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
      const auto length = static_cast<size_t>(lf - p);  // with its CR
      if (length == 0 || lf[-1] != '\r' || length > longest || (p[0] == '.' && length == 2) ||
          std::memchr(p, '\r', length - 1) != nullptr) {
        return from + static_cast<uint64_t>(p - buffer.get());
      }
      count->AddBody(p, length - 1, withoutDots);
      p = lf + 1;
    }
    // The unfinished line moves to the front; the next read completes it.
    const auto done = static_cast<size_t>(p - buffer.get());
    from += done;
    held -= done;
    std::memmove(buffer.get(), p, held);
  }
}

// CountBody - the body lines from where the file stands, up to and
// including the lone "." that ends the message; 0 at its end or the end of
// the file, else the read failure
int CountBody(int logNo, MGContext *ctx, bool withoutDots, Count *count) {
  // The file stands open after its header: the reader is asked directly,
  // one call a line fewer over a large body.
  FileHandleEntry *const handle = ctx->Handle;
  if (handle == nullptr) return kOk;
  // A large rest of plain lines is counted from large reads; the reader,
  // placed after them, counts from the first line that is not plain on.
  const FileCR &reader = handle->CR;
  int64_t at = 0;
  int64_t size = 0;
  if (LineScan() && !handle->Virtual && reader.Buffer != nullptr &&
      reader.BufferSize > 16 && FHSetFilePointerEx(handle, 0, FILE_CURRENT, &at) == kOk &&
      FHGetFileSizeEx(handle, &size) == kOk && size > at && static_cast<uint64_t>(size - at) >= kScanWorth) {
    // The reader finds a line ending within BufferSize - 2 bytes of text.
    const uint64_t stop =
        ScanPlainLines(handle, static_cast<uint64_t>(at), reader.BufferSize - 4, withoutDots, count);
    if (FHSetFilePointerEx(handle, static_cast<int64_t>(stop), FILE_BEGIN, nullptr) != kOk) return kFHReadFailed;
  }
  char *line = nullptr;
  int code;
  while ((code = FHReadFileCR(handle, &line)) == kOk) {
    count->AddBody(line, LineLength(handle, line), withoutDots);
    if (IsEndLine(line)) return kOk;
  }
  // As the message reader does: the end of the file closes it.
  MGCloseHandle(logNo, ctx);
  return code == kEndOfFile ? int{kOk} : code;
}

// Length - the counts of MGGetLength; the file is left where the count ended
int Length(int logNo, MGContext *ctx, int flags, Count *count) {
  const bool headerWanted = (flags & kBodyOnly) == 0;
  const bool bodyWanted = (flags & kHeaderOnly) == 0;
  const bool withoutDots = (flags & kWithoutDots) != 0;
  ctx->LineCursor = nullptr;
  if (ctx->HeaderHead != nullptr) {
    if (headerWanted) {
      for (const TextString *node = ctx->HeaderHead; node != nullptr; node = node->next) count->Add(std::strlen(node->text));
    }
    if (!bodyWanted) return kOk;
    if (headerWanted) count->Add(0);
    // An open file is placed after its header as a closed one is opened:
    // the raw header is never counted as body.
    const RawHeader raw = MeasureRawHeader(logNo, ctx);
    if (raw.code != kOk) return raw.code == kEndOfFile ? int{kOk} : raw.code;
    if (raw.ended) {
      count->AddBody(".", 1, withoutDots);
      return kOk;
    }
    return CountBody(logNo, ctx, withoutDots, count);
  }
  // The raw file: header lines, the empty line, then the body.
  Rewind(ctx);
  char *line = nullptr;
  for (;;) {
    const int code = MGGetNextFileLine(logNo, ctx, &line, 0);
    if (code == kEndOfFile) return kOk;
    if (code != kOk) return code;
    if (line[0] == '\0') break;
    if (IsEndLine(line)) {
      if (bodyWanted) count->AddBody(line, 1, withoutDots);
      return kOk;
    }
    if (headerWanted) count->Add(LineLength(ctx->Handle, line));
  }
  if (!bodyWanted) return kOk;
  if (headerWanted) count->Add(0);
  return CountBody(logNo, ctx, withoutDots, count);
}

}  // namespace

// LineScan - whether MGGetLength counts plain body lines from large reads
bool LineScan() { return lineScan.load(std::memory_order_relaxed); }

// SetLineScan - turn the scan of plain body lines on or off
void SetLineScan(bool on) { lineScan.store(on, std::memory_order_relaxed); }

}  // namespace vex::msg

extern "C" {

// MGGetLength - octets and lines of the message, or of its header or body
VEX_API int MGGetLength(int LogNo, MGContext *Ctx, uint64_t *Octets, uint64_t *Lines, int Flags) {
  if (Octets != nullptr) *Octets = 0;
  if (Lines != nullptr) *Lines = 0;
  if (Ctx == nullptr) return kInvalidArgument;
  const bool wasOpen = Ctx->Handle != nullptr;
  vex::msg::Count count;
  const int result = vex::msg::Length(LogNo, Ctx, Flags, &count);
  if (!wasOpen && Ctx->Handle != nullptr) MGCloseHandle(LogNo, Ctx);
  if (Octets != nullptr) *Octets = count.octets;
  if (Lines != nullptr) *Lines = count.lines;
  return result;
}

// MGGetSize - bytes of the message as written with its edited header
VEX_API int MGGetSize(int LogNo, MGContext *Ctx, uint64_t *Size) {
  if (Size != nullptr) *Size = 0;
  if (Ctx == nullptr || Size == nullptr) return kInvalidArgument;
  if (Ctx->FileName[0] == '\0') {
    int64_t size = 0;
    if (Ctx->Handle != nullptr && FHGetFileSizeEx(Ctx->Handle, &size) == kOk) *Size = static_cast<uint64_t>(size);
    return kOk;
  }
  const bool wasOpen = Ctx->Handle != nullptr;
  const bool lend = Ctx->LineBuffer == nullptr;
  if (lend && MGAttachBuffer(LogNo, Ctx, kMGPipeLineBuffer) != kOk) return kOutOfMemory;
  const vex::msg::RawHeader raw = vex::msg::MeasureRawHeader(LogNo, Ctx);
  uint64_t listed = raw.length;
  if (Ctx->HeaderHead != nullptr) {
    listed = 0;
    for (const TextString *node = Ctx->HeaderHead; node != nullptr && node->text[0] != '\0'; node = node->next) {
      listed += std::strlen(node->text) + 2;
    }
  }
  // The message's own span, not the whole file: a folder holds others too.
  const uint64_t span = vex::msg::MessageSpan(Ctx, Ctx->Handle);
  *Size = listed + (span > raw.length ? span - raw.length : 0);
  const bool onLent = lend && Ctx->Handle != nullptr && Ctx->Handle->CR.Buffer == Ctx->LineBuffer;
  if ((!wasOpen || onLent) && Ctx->Handle != nullptr) MGCloseHandle(LogNo, Ctx);
  if (lend) MGDetachBuffer(LogNo, Ctx);
  const int code = raw.code;
  return code == kEndOfFile || code == kNotFound ? int{kOk} : code;
}

// MGCalcNumDots - body lines that carry a transparency dot
VEX_API int MGCalcNumDots(int LogNo, MGContext *Ctx, uint64_t *Count) {
  if (Count != nullptr) *Count = 0;
  if (Ctx == nullptr || Count == nullptr) return kInvalidArgument;
  const bool wasOpen = Ctx->Handle != nullptr;
  vex::msg::Rewind(Ctx);
  char *line = nullptr;
  int code;
  while ((code = MGGetNextFileLine(LogNo, Ctx, &line, kMGStopAtDot)) == kOk) {
    if (line[0] == '.') ++*Count;
  }
  if (!wasOpen && Ctx->Handle != nullptr) MGCloseHandle(LogNo, Ctx);
  return code == kEndOfFile || code == kMGEndOfMessage ? int{kOk} : code;
}

// MGCalcNumOctetsAndLines - octets, lines and dotted lines of a MIME part
VEX_API int MGCalcNumOctetsAndLines(int LogNo, MGContext *Ctx, const char *Boundary, int Last, int Flags,
                                    uint64_t *Octets, uint64_t *Lines, uint64_t *Dots) {
  if (Octets != nullptr) *Octets = 0;
  if (Lines != nullptr) *Lines = 0;
  if (Dots != nullptr) *Dots = 0;
  if (Ctx == nullptr) return kInvalidArgument;
  const std::string_view boundary = Boundary != nullptr ? Boundary : "";
  const uint64_t position = vex::msg::Position(Ctx);
  TextString *const cursor = Ctx->LineCursor;
  vex::msg::Count count;
  char *line = nullptr;
  int code;
  while ((code = MGGetNextMsgLineEx(LogNo, Ctx, &line, Flags)) == kOk) {
    if ((Last != 0 || !boundary.empty()) && vex::msg::Delimiter(line, boundary, Last != 0)) break;
    count.AddBody(line, std::strlen(line), true);
  }
  // A measurement, not a read: the context stands where it stood (unless
  // the end of the file closed it).
  if (code != kEndOfFile && Ctx->Handle != nullptr) {
    MGSetMsgPointer(Ctx, position);
    Ctx->LineCursor = cursor;
  }
  if (Octets != nullptr) *Octets = count.octets;
  if (Lines != nullptr) *Lines = count.lines;
  if (Dots != nullptr) *Dots = count.dots;
  return code == kOk || code == kEndOfFile || code == kMGEndOfMessage ? int{kOk} : code;
}

// MGCalcNumHdrOctetsAndLines - octets and lines of a section list
VEX_API int MGCalcNumHdrOctetsAndLines(TextString *Head, const char *Boundary, int Last, uint64_t *Octets,
                                       uint64_t *Lines) {
  if (Octets != nullptr) *Octets = 0;
  if (Lines != nullptr) *Lines = 0;
  if (Octets == nullptr || Lines == nullptr) return kInvalidArgument;
  const std::string_view boundary = Boundary != nullptr ? Boundary : "";
  bool counted = false;
  for (const TextString *node = Head; node != nullptr; node = node->next) {
    const std::string_view line(node->text);
    if (Last != 0 && vex::msg::Delimiter(line, boundary, true)) {
      *Octets += line.size();
      return kOk;
    }
    if (Last == 0 && !boundary.empty() && vex::msg::Delimiter(line, boundary, false)) {
      // The line end before a delimiter belongs to the delimiter.
      if (counted) {
        *Octets -= 2;
        --*Lines;
      }
      return kOk;
    }
    *Octets += line.size() + 2;
    ++*Lines;
    counted = true;
  }
  return kOk;
}

}  // extern "C"
