// fh_internal.h - shared pieces of the file layer: the table lock, handle
// validation and bounded copies.
#ifndef VEX_FHLIB_FH_INTERNAL_H
#define VEX_FHLIB_FH_INTERNAL_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "vex/codes.h"
#include "vex/fh.h"

namespace vex::fh {

// Creates UpdateFileSection once, whoever comes first: FHInitialise or the
// first open of a program that never initialised the layer.
void EnsureFileSection();

// Holds UpdateFileSection for one step of table or name work.
class FileSectionLock {
 public:
  FileSectionLock() {
    EnsureFileSection();
    EnterCriticalSection(&UpdateFileSection);
  }
  ~FileSectionLock() { LeaveCriticalSection(&UpdateFileSection); }
  FileSectionLock(const FileSectionLock &) = delete;
  FileSectionLock &operator=(const FileSectionLock &) = delete;
};

// The entry Handle designates, or null: the address must be one of the
// table's entries and the entry in use.  Only the address is examined before
// the in-use flag of a proven entry is read, so a stray pointer is never
// dereferenced.
inline FileHandleEntry *LiveEntry(const FileHandleEntry *Handle) {
  const auto address = reinterpret_cast<uintptr_t>(Handle);
  const auto first = reinterpret_cast<uintptr_t>(&Handles[0]);
  if (address < first) return nullptr;
  const uintptr_t offset = address - first;
  if (offset >= sizeof(Handles) || offset % sizeof(FileHandleEntry) != 0) return nullptr;
  // The handle is the entry itself once it is known to point at one: no
  // division to find its index.
  auto *entry = reinterpret_cast<FileHandleEntry *>(reinterpret_cast<char *>(Handles) + offset);
  return __atomic_load_n(&entry->InUse, __ATOMIC_ACQUIRE) != 0 ? entry : nullptr;
}

// True for a platform handle that may name an open file.
inline bool IsPlatformHandle(HANDLE Handle) {
  return Handle != nullptr && Handle != INVALID_HANDLE_VALUE;
}

// Formats the arguments into Text (kFormatLine bytes: longer output is cut,
// the last byte always a terminator; no format gives an empty text).
// Returns the text's length.
inline size_t FormatLine(char (&Text)[kFormatLine], const char *Format, va_list Args) {
  Text[0] = '\0';
  if (Format != nullptr) std::vsnprintf(Text, sizeof(Text), Format, Args);
  return std::strlen(Text);
}

// Copies Text into Out (OutSize bytes), cut to fit and always terminated.
// Returns the length written.
inline size_t CopyBounded(char *Out, size_t OutSize, std::string_view Text) {
  if (Out == nullptr || OutSize == 0) return 0;
  const size_t n = Text.size() < OutSize - 1 ? Text.size() : OutSize - 1;
  for (size_t i = 0; i < n; ++i) Out[i] = Text[i];
  Out[n] = '\0';
  return n;
}

// Appends Text to the terminated text in Out (OutSize bytes), cut to fit.
inline size_t AppendBounded(char *Out, size_t OutSize, size_t Length, std::string_view Text) {
  if (Out == nullptr || OutSize == 0 || Length >= OutSize) return Length;
  return Length + CopyBounded(Out + Length, OutSize - Length, Text);
}

// Builds the full name of a relative or absolute Name (FHGetFilename).
void FullName(const char *Name, char *Out, size_t OutSize);

// Line-buffer I/O steps shared by the FH wrappers and the seek.
// Restores the line ending that the last ReadFileCR zeroed.
void RestoreLineEnd(FileCR *Record);
// Length of the buffered read text (the line ending restored first); a
// reading record's Pending is set to it.
size_t BufferedLength(FileCR *Record);
// ReadFileCR after its checks: Record is bound to a live platform handle and
// has its buffer and position; Line is not null.
int ReadLine(FileCR *Record, char **Line);

// Win32 write outcome to the layer's code: disk full or any other failure.
int WriteFailureCode();

// The named mutex "GetMessageNumber" (hGetMessageNumber, created on first
// use when the module has not created it) that serialises the registry
// counters across threads and processes.
HANDLE CounterMutex();

// Holds the counter mutex for its lifetime: waits without limit, and a wait
// that ends because the previous owner ended without releasing it counts as
// acquired.  held() is false when the mutex could not be created or waited on.
class CounterLock {
 public:
  CounterLock();
  ~CounterLock();
  CounterLock(const CounterLock &) = delete;
  CounterLock &operator=(const CounterLock &) = delete;
  bool held() const { return mutex_ != nullptr; }

 private:
  HANDLE mutex_;
};

}  // namespace vex::fh

#endif  // VEX_FHLIB_FH_INTERNAL_H
