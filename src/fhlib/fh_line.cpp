// fh_line.cpp - line buffers of file-handle entries, and seeking a handle
// whose read buffer is open.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace vex::fh {
namespace {

// LineBufferOpen - the entry's line buffer is open and has its buffer
bool LineBufferOpen(const FileHandleEntry *entry) { return entry->CROpen && entry->CR.Buffer != nullptr; }

// UnbindRecord - forget a buffer that could not be opened
void UnbindRecord(FileCR *record) {
  HANDLE handle = record->Handle;
  std::memset(static_cast<void *>(record), 0, sizeof(*record));
  record->Handle = handle;
}

}  // namespace
}  // namespace vex::fh

using vex::fh::LiveEntry;

extern "C" {

// FHOpenFileCR - open the entry's line buffer
VEX_API int FHOpenFileCR(FileHandleEntry *Handle, char *Buffer, DWORD Size) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->CR.Buffer != nullptr) return entry->CROpen ? int{kOk} : kBadHandle;
  entry->CR.Buffer = Buffer;
  entry->CR.BufferSize = Size != 0 ? Size : DWORD{kFHDefaultLineBuffer};
  entry->CR.Owned = 0;
  const int opened = OpenFileCR(0, entry->CR.Handle, &entry->CR);
  if (opened != kOk) {
    vex::fh::UnbindRecord(&entry->CR);
    return opened;
  }
  if (entry->Virtual) {
    const int code = MUMOpenFileCR(Handle, Buffer, Size);
    if (code != kOk) {
      CloseFileCR(0, entry->CR.Handle, &entry->CR);
      return code;
    }
  }
  entry->CROpen = 1;
  return kOk;
}

// FHReadFileCR - next line of the entry's file
VEX_API int FHReadFileCR(FileHandleEntry *Handle, char **Line) {
  if (Line != nullptr) *Line = nullptr;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (!vex::fh::LineBufferOpen(entry)) return kFileNotOpen;
  if (entry->Virtual) return MUMReadFileCR(Handle, Line);
  // ReadFileCR's checks, those the entry does not already prove.
  if (Line == nullptr) return kInvalidArgument;
  if (!vex::fh::IsPlatformHandle(entry->CR.Handle)) return kBadHandle;
  if (entry->CR.Position == nullptr) return kFileNotOpen;
  return vex::fh::ReadLine(&entry->CR, Line);
}

// FHWriteFileCR - buffer a line and its CR LF
VEX_API int FHWriteFileCR(FileHandleEntry *Handle, const char *Text, DWORD *Count) {
  if (Count != nullptr) *Count = 0;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (!vex::fh::LineBufferOpen(entry)) return kFileNotOpen;
  if (entry->Virtual) return MUMWriteFileCR(Handle, Text, Count);
  return WriteFileCR(0, entry->CR.Handle, &entry->CR, Count, Text);
}

// FHWriteFileLineCR - format a line and buffer it with CR LF
VEX_API int FHWriteFileLineCR(FileHandleEntry *Handle, DWORD *Count, const char *Format, ...) {
  char text[kFormatLine];
  va_list args;
  va_start(args, Format);
  const size_t length = vex::fh::FormatLine(text, Format, args);
  va_end(args);
  if (Count != nullptr) *Count = static_cast<DWORD>(length);
  if (length == 0) return kOk;
  return FHWriteFileCR(Handle, text, Count);
}

// FHFlushFileCR - write the entry's pending lines
VEX_API int FHFlushFileCR(FileHandleEntry *Handle) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (!vex::fh::LineBufferOpen(entry)) return kFileNotOpen;
  if (entry->Virtual) return MUMFlushFileCR(Handle);
  return FlushFileCR(0, entry->CR.Handle, &entry->CR);
}

// FHCloseFileCR - close the entry's line buffer; the file stays open
VEX_API int FHCloseFileCR(FileHandleEntry *Handle) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->CR.Buffer == nullptr) return kFileNotOpen;
  int plugin = kOk;
  if (entry->Virtual) plugin = MUMCloseFileCR(Handle);
  const int closed = CloseFileCR(0, entry->CR.Handle, &entry->CR);
  entry->CROpen = 0;
  return plugin != kOk ? plugin : closed;
}

// FHSetFilePointerEx - move the position, inside the read buffer when possible
VEX_API int FHSetFilePointerEx(FileHandleEntry *Handle, int64_t Distance, DWORD Method, int64_t *NewPosition) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMSetFilePointerEx(Handle, Distance, Method, NewPosition);
  FileCR &record = entry->CR;
  const bool reading = vex::fh::LineBufferOpen(entry) && !record.Dirty && record.Position != nullptr;
  int64_t position = 0;
  if (Method == FILE_CURRENT && reading) {
    // The platform's position is ahead by what is buffered: count from the
    // next unread byte instead.
    const int64_t current = record.BufferOffset + (record.Position - record.Buffer);
    if (__builtin_add_overflow(current, Distance, &position) || position < 0) return kFileNotOpen;
  } else {
    const auto distance = static_cast<uint64_t>(Distance);
    if (!SetFilePointerExEx(record.Handle, static_cast<DWORD>(distance), static_cast<LONG>(distance >> 32),
                            &position, Method)) {
      return kFileNotOpen;
    }
  }
  if (NewPosition != nullptr) *NewPosition = position;
  if (Method == FILE_CURRENT && Distance == 0) return kOk;
  if (reading) {
    const auto length = static_cast<int64_t>(vex::fh::BufferedLength(&record));
    if (position >= record.BufferOffset && position < record.BufferOffset + length) {
      record.Position = record.Buffer + (position - record.BufferOffset);
    } else {
      record.Buffer[0] = '\0';
      record.Position = record.Buffer;
      record.Pending = 0;
      record.BufferOffset = position;
    }
  }
  return kOk;
}

}  // extern "C"
