// line_io.cpp - line buffers on platform handles: reading lines whatever
// their endings, writing CR LF lines, flushing and closing.
//
// Reading keeps the buffered text NUL-terminated.  The line handed out ends
// where its first ending byte was zeroed; the next call puts that byte back
// first, so the buffer mirrors the file again before the next line is sought
// (a seek inside the buffer relies on that).  The scan for the next ending
// starts at the position and never goes back over text already returned.
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace vex::fh {
namespace {

// Smallest buffer: one byte of text, the terminator and the byte after it
// that keeps the end-of-text mark.
constexpr uint32_t kMinLineBuffer = kFHMinLineBuffer;

// FindStop - first CR, LF or NUL in [p, limit); the buffered text's
// terminator guarantees one before limit.  CR (13), LF (10) and NUL are all
// at most 13: one unsigned minimum finds every candidate of a block, and the
// rare other control bytes among them are passed over one by one.
char *FindStop(char *p, const char *limit) {
#if defined(__SSE2__)
  const __m128i thirteen = _mm_set1_epi8(13);
  while (limit - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, thirteen), bytes)));
    for (; mask != 0; mask &= mask - 1) {
      char *candidate = p + __builtin_ctz(mask);
      if (*candidate == '\r' || *candidate == '\n' || *candidate == '\0') return candidate;
    }
    p += 16;
  }
#endif
  while (p < limit && *p != '\r' && *p != '\n' && *p != '\0') ++p;
  return p;
}

// Bound - true when the record is bound to this live platform handle
bool Bound(const FileCR *record, HANDLE handle) {
  return record != nullptr && IsPlatformHandle(handle) && record->Handle == handle;
}

// EmptyBuffer - no buffered text; the next read refills at offset
void EmptyBuffer(FileCR *record, int64_t offset) {
  record->Buffer[0] = '\0';
  record->Position = record->Buffer;
  record->Pending = 0;
  record->BufferOffset = offset;
}

// What ended the text handed out last, when it reached the end of the
// buffered text: a refill that starts with the rest of that line ending must
// not turn it into an extra empty line.
enum class Carry { kNone, kLoneCr, kLoneLf, kPiece };

// Marks kept in the byte after the terminator when a line ended exactly at
// the end of the buffered text (CR and LF mark a single ending byte).
constexpr char kMarkNone = '\0';
constexpr char kMarkPiece = '\x01';

// Mark - note how the text handed out ended, when there is room for it
void Mark(FileCR *record, const char *end, char mark) {
  const auto at = static_cast<size_t>(end - record->Buffer) + 1;
  if (at < record->BufferSize) record->Buffer[at] = mark;
}

// RestoreLineEndFor - put back the ending byte the last line's return zeroed
// and tell what a refill must know about the text handed out last
Carry RestoreLineEndFor(FileCR *record) {
  char *buffer = record->Buffer;
  char *position = record->Position;
  if (buffer == nullptr || position == nullptr || position == buffer) return Carry::kNone;
  const auto end = static_cast<size_t>(position - buffer);
  const bool at_end = *position == '\0';
  const char mark = at_end && end + 1 < record->BufferSize ? buffer[end + 1] : kMarkNone;
  if (position[-1] == '\0') {
    // A single ending byte.  When text follows, the byte after it decides:
    // a CR there means the ending was a CR (a LF before it would have made
    // one LF CR ending); otherwise a LF splits the lines the same way.  At
    // the end of the text the mark tells.
    const bool was_cr = at_end ? mark == '\r' : *position == '\r';
    position[-1] = was_cr ? '\r' : '\n';
    if (!at_end) return Carry::kNone;
    return was_cr ? Carry::kLoneCr : Carry::kLoneLf;
  }
  if (end >= 2 && position[-2] == '\0') {
    position[-2] = position[-1] == '\n' ? '\r' : '\n';  // first byte of a pair
    return Carry::kNone;
  }
  return at_end && mark == kMarkPiece ? Carry::kPiece : Carry::kNone;
}

// TakeLine - hand out the line [start, stop) ended at stop
int TakeLine(FileCR *record, char *start, char *stop, char **line) {
  const char ending = *stop;
  const char partner = ending == '\n' ? '\r' : '\n';
  *stop = '\0';
  *line = start;
  char *next = stop + 1;
  bool single = true;
  if (*next == partner) {
    ++next;  // CR LF or LF CR: one line ending
    single = false;
  }
  if (*next == '\0') Mark(record, next, single ? ending : kMarkNone);
  record->Position = next;
  return kOk;
}

// SkipCarriedEnding - at the start of a refill, step over the rest of a line
// ending that belongs to the text handed out before; the bytes skipped
size_t SkipCarriedEnding(Carry carry, const char *text, size_t length) {
  if (length == 0) return 0;
  if (carry == Carry::kLoneCr) return text[0] == '\n' ? 1 : 0;
  if (carry == Carry::kLoneLf) return text[0] == '\r' ? 1 : 0;
  if (carry != Carry::kPiece || (text[0] != '\r' && text[0] != '\n')) return 0;
  const char partner = text[0] == '\n' ? '\r' : '\n';
  return length > 1 && text[1] == partner ? 2 : 1;
}

// WriteChunk - one WriteFile of a whole chunk; 0 or the failure's code
int WriteChunk(HANDLE handle, const char *data, DWORD length) {
  DWORD written = 0;
  if (WriteFile(handle, data, length, &written, nullptr) && written == length) return kOk;
  return WriteFailureCode();
}

// ReadMore - ReadFile into the buffer, NUL bytes turned into "?"
bool ReadMore(HANDLE handle, char *into, DWORD wanted, DWORD *got) {
  *got = 0;
  if (wanted == 0) return true;
  if (!ReadFile(handle, into, wanted, got, nullptr)) return false;
  ConvertNulls(into, *got);
  return true;
}

}  // namespace

// RestoreLineEnd - as above, for callers that only need the text restored
void RestoreLineEnd(FileCR *Record) { RestoreLineEndFor(Record); }

// BufferedLength - length of the read text, line ending restored
size_t BufferedLength(FileCR *Record) {
  RestoreLineEndFor(Record);
  return std::strlen(Record->Buffer);
}

}  // namespace vex::fh

extern "C" {

// ConvertNulls - NUL bytes of file data read as "?"
VEX_API void ConvertNulls(char *Data, DWORD Length) {
  if (Data == nullptr) return;
  char *end = Data + Length;
  for (char *p = Data; p < end;) {
    p = static_cast<char *>(std::memchr(p, '\0', static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    *p++ = '?';
  }
}

// OpenFileCR - bind a line buffer to a platform handle
VEX_API int OpenFileCR(int Reserved, HANDLE Handle, FileCR *Record) {
  (void)Reserved;
  if (Record == nullptr || !vex::fh::IsPlatformHandle(Handle)) return kBadHandle;
  uint32_t size = Record->BufferSize != 0 ? Record->BufferSize : uint32_t{kFHDefaultLineBuffer};
  if (Record->Buffer == nullptr) {
    if (size < vex::fh::kMinLineBuffer) size = vex::fh::kMinLineBuffer;
    Record->Buffer = static_cast<char *>(std::malloc(size));
    if (Record->Buffer == nullptr) return kOutOfMemory;
    Record->Owned = 1;
  } else {
    // A caller's buffer cannot be grown to the minimum.
    if (size < vex::fh::kMinLineBuffer) return kInvalidArgument;
    Record->Owned = 0;
  }
  Record->Handle = Handle;
  Record->BufferSize = size;
  Record->Dirty = 0;
  vex::fh::EmptyBuffer(Record, 0);
  int64_t position = 0;
  if (!SetFilePointerExEx(Handle, 0, 0, &position, FILE_CURRENT)) {
    if (Record->Owned) std::free(Record->Buffer);
    Record->Buffer = nullptr;
    Record->Position = nullptr;
    Record->BufferSize = 0;
    Record->Owned = 0;
    return kFileNotOpen;
  }
  Record->BufferOffset = position;
  return kOk;
}

// ReadFileCR - the next line of the file, without its ending
VEX_API int ReadFileCR(int Reserved, HANDLE Handle, FileCR *Record, char **Line) {
  (void)Reserved;
  if (Line == nullptr) return kInvalidArgument;
  *Line = nullptr;
  if (!vex::fh::Bound(Record, Handle)) return kBadHandle;
  if (Record->Buffer == nullptr || Record->Position == nullptr) return kFileNotOpen;
  char *const buffer = Record->Buffer;
  const uint32_t size = Record->BufferSize;
  const char *const limit = buffer + size;
  vex::fh::Carry carry = vex::fh::RestoreLineEndFor(Record);

  for (;;) {
    char *start = Record->Position;
    char *stop = vex::fh::FindStop(start, limit);
    if (*stop != '\0') return vex::fh::TakeLine(Record, start, stop, Line);

    // No complete line left: keep the unfinished one and refill after it.
    const size_t remaining = static_cast<size_t>(stop - start);
    Record->BufferOffset += start - buffer;
    std::memmove(buffer, start, remaining);
    buffer[remaining] = '\0';
    Record->Position = buffer;
    const uint64_t resume = static_cast<uint64_t>(Record->BufferOffset) + remaining;
    if (!SetFilePointerExEx(Handle, static_cast<DWORD>(resume), static_cast<LONG>(resume >> 32), nullptr,
                            FILE_BEGIN)) {
      return kFHReadFailed;
    }
    const DWORD wanted = remaining + 2 < size ? static_cast<DWORD>(size - 2 - remaining) : 0;
    DWORD got = 0;
    if (!vex::fh::ReadMore(Handle, buffer + remaining, wanted, &got)) return kFHReadFailed;
    const size_t end = remaining + got;
    buffer[end] = '\0';
    if (end == 0) return kEndOfFile;
    if (remaining == 0) {
      const size_t skip = vex::fh::SkipCarriedEnding(carry, buffer, end);
      const bool after_piece = carry == vex::fh::Carry::kPiece;
      carry = vex::fh::Carry::kNone;
      if (skip != 0) {
        // Look again from after the skipped bytes; a line that does not end
        // in what is left is refilled, so pieces keep their full length.
        Record->Position = buffer + skip;
        if (skip == end && after_piece && skip == 1) {
          // The skipped byte may be the first of a pair the next refill completes.
          carry = buffer[0] == '\r' ? vex::fh::Carry::kLoneCr : vex::fh::Carry::kLoneLf;
        }
        continue;
      }
    }
    if (got == 0) {
      // Nothing more fitted after an unfinished line that fills the buffer:
      // it goes out as a piece.  Otherwise the file ends inside this line:
      // it is the last one, without ending.
      *Line = buffer;
      Record->Position = buffer + end;
      vex::fh::Mark(Record, Record->Position, wanted == 0 ? vex::fh::kMarkPiece : vex::fh::kMarkNone);
      return kOk;
    }
    start = Record->Position;
    stop = vex::fh::FindStop(start, limit);
    if (*stop != '\0') return vex::fh::TakeLine(Record, start, stop, Line);
    // A line longer than the buffer comes in pieces; an ending right after a
    // piece belongs to it.
    *Line = start;
    Record->Position = stop;
    vex::fh::Mark(Record, stop, vex::fh::kMarkPiece);
    return kOk;
  }
}

// WriteFileCR - append a line and CR LF to the buffer
VEX_API int WriteFileCR(int Reserved, HANDLE Handle, FileCR *Record, DWORD *Count, const char *Text) {
  (void)Reserved;
  if (Count != nullptr) *Count = 0;
  if (!vex::fh::Bound(Record, Handle)) return kBadHandle;
  if (Record->Buffer == nullptr || Record->Position == nullptr) return kFileNotOpen;
  if (Text == nullptr) return kOk;
  const size_t length = std::strlen(Text);
  const size_t size = Record->BufferSize;
  int result = kOk;
  // The first write after reading starts on an empty buffer: the read text
  // must never be taken for pending lines.
  if (!Record->Dirty) vex::fh::EmptyBuffer(Record, Record->BufferOffset);
  Record->Dirty = 1;
  if (Record->Pending + length >= size - 2) {
    if (Record->Pending != 0) {
      const int code = vex::fh::WriteChunk(Handle, Record->Buffer, Record->Pending);
      if (code != kOk) result = code;
    }
    vex::fh::EmptyBuffer(Record, Record->BufferOffset);
  }
  // Text longer than the buffer goes straight to the file, in buffer-sized
  // chunks, leaving a tail that fits together with its CR LF.
  const char *rest = Text;
  size_t left = length;
  while (left > size - 3) {
    const size_t chunk = left < size - 1 ? left : size - 1;
    const int code = vex::fh::WriteChunk(Handle, rest, static_cast<DWORD>(chunk));
    if (code != kOk) result = code;
    rest += chunk;
    left -= chunk;
  }
  char *end = Record->Position;
  std::memcpy(end, rest, left);
  end += left;
  *end++ = '\r';
  *end++ = '\n';
  *end = '\0';
  Record->Position = end;
  Record->Pending += static_cast<uint32_t>(left + 2);
  if (Count != nullptr) *Count = static_cast<DWORD>(length + 2);
  return result;
}

// FlushFileCR - write the pending lines at the end of the file
VEX_API int FlushFileCR(int Reserved, HANDLE Handle, FileCR *Record) {
  (void)Reserved;
  if (!vex::fh::Bound(Record, Handle)) return kBadHandle;
  if (Record->Buffer == nullptr || !Record->Dirty) return kOk;  // a read buffer keeps its text
  int result = kOk;
  if (!SetFilePointerExEx(Handle, 0, 0, nullptr, FILE_END)) {
    result = kFHWriteFailed;
  } else if (Record->Pending != 0) {
    result = vex::fh::WriteChunk(Handle, Record->Buffer, Record->Pending);
  }
  // Emptied even after a failure: the caller learns of the loss from the code.
  vex::fh::EmptyBuffer(Record, 0);
  Record->Dirty = 0;
  return result;
}

// CloseFileCR - flush, free an owned buffer, unbind
VEX_API int CloseFileCR(int Reserved, HANDLE Handle, FileCR *Record) {
  (void)Reserved;
  if (Record == nullptr || Record->Handle != Handle) return kBadHandle;
  const int result = Record->Dirty ? FlushFileCR(0, Handle, Record) : kOk;
  if (Record->Owned) std::free(Record->Buffer);
  Record->Buffer = nullptr;
  Record->Position = nullptr;
  Record->BufferOffset = 0;
  Record->Pending = 0;
  Record->BufferSize = 0;
  Record->Dirty = 0;
  Record->Owned = 0;
  return result;
}

}  // extern "C"
