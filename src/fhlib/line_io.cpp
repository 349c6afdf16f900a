// line_io.cpp - line buffers on platform handles: reading lines whatever
// their endings, writing CR LF lines, flushing and closing.
//
// Reading keeps the buffered text NUL-terminated and its length in Pending.
// NUL bytes of the file are turned into "?" as they are read, so the text
// holds no NUL and its end is known without looking for one: the search for
// a line ending looks for CR and LF only, in one pass, and stops at the end.
// (glibc's memchr, once for LF and once for CR before it, measured slower at
// mail's short lines: two calls a line cost more than they save.)  The line
// handed out ends where its first ending byte was zeroed; the next call
// puts that byte back first, so the buffer mirrors the file again before the
// next line is sought (a seek inside the buffer relies on that).  The search
// starts at the position and never goes back over text already returned, nor
// over the start of an unfinished line that a refill moved to the front.
//
// Reading a line is split in two: ReadLineWith, inlined into one function per
// instruction set, takes a line that is already in the buffer (nearly every
// call); ReadLineSlow handles the rest (the first call, refills, pieces, the
// end of the file, a record that was written to).
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "fhlib/fh_internal.h"
#include "text/simd.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace vex::fh {
namespace {

// Smallest buffer: one byte of text, the terminator and the byte after it
// that keeps the end-of-text mark.
constexpr uint32_t kMinLineBuffer = kFHMinLineBuffer;

// FindEndingScalar - first CR or LF in [p, end), or end when there is none
// (also when a vector step has gone past end); the fallback, and the
// reference the vector forms must match.
inline char *FindEndingScalar(char *p, char *end) {
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p < end ? p : end;
}

// FindEndingSse2 - the same, 16 bytes per step.  Blocks are read while they
// stay inside the buffer (limit is its end); a hit past the text's end does
// not count.
inline char *FindEndingSse2(char *p, char *end, const char *limit) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Two blocks at a time while lines run long; one at a time near the end.
  while (p < end && limit - p >= 32) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    const __m128i first_hits = _mm_or_si128(_mm_cmpeq_epi8(first, cr), _mm_cmpeq_epi8(first, lf));
    const __m128i second_hits = _mm_or_si128(_mm_cmpeq_epi8(second, cr), _mm_cmpeq_epi8(second, lf));
    if (_mm_movemask_epi8(_mm_or_si128(first_hits, second_hits)) != 0) {
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(first_hits)) |
                        static_cast<unsigned>(_mm_movemask_epi8(second_hits)) << 16;
      char *hit = p + __builtin_ctz(mask);
      return hit < end ? hit : end;
    }
    p += 32;
  }
  while (p < end && limit - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    if (mask != 0) {
      char *hit = p + __builtin_ctz(mask);
      return hit < end ? hit : end;
    }
    p += 16;
  }
  return FindEndingScalar(p, end);
}

// EndingMaskAvx2 - one bit per CR or LF among the 32 bytes at p.  One
// lookup by the low half of each byte gives the byte itself only for CR and
// LF (a byte with its top bit set looks up 0, and every other entry differs
// from the bytes that select it), so one compare finds both.
__attribute__((target("avx2"))) inline uint32_t EndingMaskAvx2(const char *p) {
  const __m256i endings = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, 0,  //
                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, 0);
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(endings, bytes), bytes)));
}

// FindEndingAvx2 - the same, 32 bytes per step (measured faster on mail's
// lines than looking at two or four blocks a step); the SSE2 form finishes
// the last bytes before the buffer's end.
__attribute__((target("avx2"))) inline char *FindEndingAvx2(char *p, char *end, const char *limit) {
  while (p < end && limit - p >= 32) {
    const uint32_t mask = EndingMaskAvx2(p);
    if (mask != 0) {
      char *hit = p + __builtin_ctz(mask);
      return hit < end ? hit : end;
    }
    p += 32;
  }
  return FindEndingSse2(p, end, limit);
}

// FindEndingAvx2Call - FindEndingAvx2 for callers compiled without AVX2
__attribute__((target("avx2"))) char *FindEndingAvx2Call(char *p, char *end, const char *limit) {
  return FindEndingAvx2(p, end, limit);
}

// FindEndingScalarIn - FindEndingScalar with the vector forms' arguments
inline char *FindEndingScalarIn(char *p, char *end, const char *) { return FindEndingScalar(p, end); }

// FindEnding - first CR or LF in [p, end), or end, by the form the processor
// and VEX_SCALAR allow.
inline char *FindEnding(char *p, char *end, const char *limit) {
  switch (vex::text::simd_level()) {
    case vex::text::SimdLevel::kAvx2:
      return FindEndingAvx2Call(p, end, limit);
    case vex::text::SimdLevel::kSse2:
      return FindEndingSse2(p, end, limit);
    case vex::text::SimdLevel::kScalar:
      break;
  }
  return FindEndingScalar(p, end);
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
[[gnu::always_inline]] inline Carry RestoreLineEndFor(FileCR *record) {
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

// TakeLine - hand out the line [start, stop) ended at stop; end is the end
// of the buffered text
inline int TakeLine(FileCR *record, char *start, char *stop, const char *end, char **line) {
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
  if (next == end) Mark(record, next, single ? ending : kMarkNone);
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
  // Counted rather than taken from Pending: a NUL the caller wrote into a
  // line handed out ends the text there, and the reader refills from the
  // file at that byte.
  const size_t length = std::strlen(Record->Buffer);
  if (!Record->Dirty) Record->Pending = static_cast<uint32_t>(length);
  return length;
}

namespace {

// ReadLineSlow - ReadLine when the buffer holds no line the fast path could
// take.  restored: the fast path has already put the last line's ending back
// and found no ending in what follows the position.
[[gnu::noinline]] int ReadLineSlow(FileCR *Record, char **Line, bool restored) {
  char *const buffer = Record->Buffer;
  const uint32_t size = Record->BufferSize;
  // A record holding lines to write keeps Pending for them; reading it
  // measures the text instead.
  const bool reading = Record->Dirty == 0;
  Carry carry = restored ? Carry::kNone : RestoreLineEndFor(Record);
  char *end = reading ? buffer + Record->Pending : Record->Position + std::strlen(Record->Position);
  // Bytes before 'from' hold no line ending: the search resumes there.
  char *from = restored ? end : Record->Position;

  for (;;) {
    char *start = Record->Position;
    char *stop = FindEnding(from, end, buffer + size);
    if (stop != end) return TakeLine(Record, start, stop, end, Line);

    // No complete line left: keep the unfinished one and refill after it.
    const auto remaining = static_cast<size_t>(end - start);
    Record->BufferOffset += start - buffer;
    std::memmove(buffer, start, remaining);
    buffer[remaining] = '\0';
    Record->Position = buffer;
    if (reading) Record->Pending = static_cast<uint32_t>(remaining);
    const uint64_t resume = static_cast<uint64_t>(Record->BufferOffset) + remaining;
    if (!SetFilePointerExEx(Record->Handle, static_cast<DWORD>(resume), static_cast<LONG>(resume >> 32), nullptr,
                            FILE_BEGIN)) {
      return kFHReadFailed;
    }
    const DWORD wanted = remaining + 2 < size ? static_cast<DWORD>(size - 2 - remaining) : 0;
    DWORD got = 0;
    if (!ReadMore(Record->Handle, buffer + remaining, wanted, &got)) return kFHReadFailed;
    const size_t length = remaining + got;
    buffer[length] = '\0';
    if (reading) Record->Pending = static_cast<uint32_t>(length);
    end = buffer + length;
    if (length == 0) return kEndOfFile;
    if (remaining == 0) {
      const size_t skip = SkipCarriedEnding(carry, buffer, length);
      const bool after_piece = carry == Carry::kPiece;
      carry = Carry::kNone;
      if (skip != 0) {
        // Look again from after the skipped bytes; a line that does not end
        // in what is left is refilled, so pieces keep their full length.
        Record->Position = buffer + skip;
        from = Record->Position;
        if (skip == length && after_piece && skip == 1) {
          // The skipped byte may be the first of a pair the next refill completes.
          carry = buffer[0] == '\r' ? Carry::kLoneCr : Carry::kLoneLf;
        }
        continue;
      }
    }
    if (got == 0) {
      // Nothing more fitted after an unfinished line that fills the buffer:
      // it goes out as a piece.  Otherwise the file ends inside this line:
      // it is the last one, without ending.
      *Line = buffer;
      Record->Position = end;
      Mark(Record, end, wanted == 0 ? kMarkPiece : kMarkNone);
      return kOk;
    }
    // The unfinished line moved to the front was searched before the refill.
    start = Record->Position;
    stop = FindEnding(buffer + remaining, end, buffer + size);
    if (stop != end) return TakeLine(Record, start, stop, end, Line);
    // A line longer than the buffer comes in pieces; an ending right after a
    // piece belongs to it.
    *Line = start;
    Record->Position = end;
    Mark(Record, end, kMarkPiece);
    return kOk;
  }
}

// ReadLineWith - the fast path: a reading record whose last line is followed
// by more text, in which Find meets the next line ending.  The last line's
// ending is put back here as RestoreLineEndFor does it; with text after the
// position there is nothing for a refill to carry.
template <char *(*Find)(char *, char *, const char *)>
[[gnu::always_inline]] inline int ReadLineWith(FileCR *Record, char **Line) {
  char *const buffer = Record->Buffer;
  char *const position = Record->Position;
  char *const end = buffer + Record->Pending;
  if (Record->Dirty != 0 || position <= buffer || position >= end) return ReadLineSlow(Record, Line, false);
  if (position[-1] == '\0') {
    position[-1] = *position == '\r' ? '\r' : '\n';
  } else if (position - buffer >= 2 && position[-2] == '\0') {
    position[-2] = position[-1] == '\n' ? '\r' : '\n';
  }
  char *const stop = Find(position, end, buffer + Record->BufferSize);
  if (stop == end) return ReadLineSlow(Record, Line, true);
  return TakeLine(Record, position, stop, end, Line);
}

// ReadLineAvx2 - the fast path with the AVX2 search inlined (flatten: the
// search cannot be inlined into the generic ReadLineWith on its own)
__attribute__((target("avx2"), flatten)) int ReadLineAvx2(FileCR *Record, char **Line) {
  return ReadLineWith<FindEndingAvx2>(Record, Line);
}

}  // namespace

// ReadLine - the next line of a bound record whose buffer is open
int ReadLine(FileCR *Record, char **Line) {
  switch (vex::text::simd_level()) {
    case vex::text::SimdLevel::kAvx2:
      return ReadLineAvx2(Record, Line);
    case vex::text::SimdLevel::kSse2:
      return ReadLineWith<FindEndingSse2>(Record, Line);
    case vex::text::SimdLevel::kScalar:
      break;
  }
  return ReadLineWith<FindEndingScalarIn>(Record, Line);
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
  return vex::fh::ReadLine(Record, Line);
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
