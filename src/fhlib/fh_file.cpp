// fh_file.cpp - operations on file handles: open, close, read, write, size,
// times and directory searches.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace vex::fh {
namespace {

// CreateFailureCode - platform error of a failed open to the layer's code
int CreateFailureCode(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION: return kFHAccessDenied;
    case ERROR_FILE_EXISTS: return kFHFileExists;
    case ERROR_TOO_MANY_OPEN_FILES: return kFHTableFull;
    default: return kNotFound;
  }
}

// ReleaseReserved - give back an entry reserved for an open that failed
void ReleaseReserved(FileHandleEntry *entry) {
  FileSectionLock lock;
  entry->RefCount = 0;
  entry->Context = nullptr;
  __atomic_store_n(&entry->InUse, 0, __ATOMIC_RELEASE);
}

// WriteAll - one WriteFile of the whole text, mapped to the layer's codes
int WriteAll(HANDLE file, const void *data, DWORD *count) {
  DWORD written = 0;
  const DWORD wanted = *count;
  const BOOL ok = WriteFile(file, data, wanted, &written, nullptr);
  *count = written;
  if (ok && written == wanted) return kOk;
  return WriteFailureCode();
}

}  // namespace

// WriteFailureCode - disk full or any other write failure
int WriteFailureCode() {
  return GetLastError() == ERROR_DISK_FULL ? kFHDiskFull : kFHWriteFailed;
}

}  // namespace vex::fh

using vex::fh::LiveEntry;

extern "C" {

// FHCreateFile - open or create a file and bind it to a new entry
VEX_API int FHCreateFile(FileHandleEntry **Handle, void *Context, const char *Name, DWORD Access,
                         DWORD ShareMode, DWORD Disposition, DWORD FlagsAndAttributes, int Retries) {
  if (Handle == nullptr) return kInvalidArgument;
  *Handle = nullptr;
  if (Context != nullptr && !IsFullySpecifiedPath(Name, nullptr)) {
    return MUMCreateFile(Handle, Context, Name, Access, ShareMode, Disposition, FlagsAndAttributes, Retries);
  }
  char full[kPathSize];
  vex::fh::FullName(Name, full, sizeof(full));
  FileHandleEntry *entry = nullptr;
  if (FHGetFreeIndex(&entry) != kOk) return kFHTableFull;
  HANDLE file = RetryCreateFile(0, full, Access, ShareMode, Disposition, FlagsAndAttributes, Retries);
  if (file == INVALID_HANDLE_VALUE) {
    const int code = vex::fh::CreateFailureCode(GetLastError());
    vex::fh::ReleaseReserved(entry);
    return code;
  }
  FHOpenHandle(entry, Context, 0, file);
  *Handle = entry;
  return kOk;
}

// FHCloseFile - drop a reference, closing the file on the last
VEX_API int FHCloseFile(FileHandleEntry *Handle) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMCloseFile(Handle);
  return FHCloseHandle(entry, 0);
}

// FHReadFile - read up to *Count bytes
VEX_API int FHReadFile(FileHandleEntry *Handle, void *Buffer, DWORD *Count) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMReadFile(Handle, Buffer, Count);
  if (Buffer == nullptr || Count == nullptr || *Count == 0) return kInvalidArgument;
  DWORD got = 0;
  const BOOL ok = ReadFile(entry->CR.Handle, Buffer, *Count, &got, nullptr);
  *Count = got;
  return ok ? int{kOk} : kFHReadFailed;
}

// FHWriteFile - write *Count bytes at the file position
VEX_API int FHWriteFile(FileHandleEntry *Handle, const void *Data, DWORD *Count) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMWriteFile(Handle, Data, Count);
  if (Count == nullptr) return kInvalidArgument;
  if (*Count == 0) return kOk;
  if (Data == nullptr) return kInvalidArgument;
  return vex::fh::WriteAll(entry->CR.Handle, Data, Count);
}

// FHWriteFileLine - format a text and write it without a line ending
VEX_API int FHWriteFileLine(FileHandleEntry *Handle, DWORD *Count, const char *Format, ...) {
  char text[kFormatLine];
  va_list args;
  va_start(args, Format);
  DWORD length = static_cast<DWORD>(vex::fh::FormatLine(text, Format, args));
  va_end(args);
  if (Count != nullptr) *Count = length;
  if (length == 0) return kOk;
  const int code = FHWriteFile(Handle, text, &length);
  if (Count != nullptr) *Count = length;
  return code;
}

// FHSetFilePointer - 32-bit form of FHSetFilePointerEx
VEX_API int FHSetFilePointer(FileHandleEntry *Handle, LONG Distance, DWORD Method, DWORD *NewPosition) {
  int64_t position = 0;
  const int code = FHSetFilePointerEx(Handle, Distance, Method, &position);
  if (code == kOk && NewPosition != nullptr && position >= 0 && position <= UINT32_MAX) {
    *NewPosition = static_cast<DWORD>(position);
  }
  return code;
}

// FHGetFileSizeEx - 64-bit size of the file
VEX_API int FHGetFileSizeEx(FileHandleEntry *Handle, int64_t *Size) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMGetFileSizeEx(Handle, Size);
  return GetFileSizeExEx(entry->CR.Handle, Size) ? int{kOk} : kFileNotOpen;
}

// FHGetFileSize - 32-bit size; larger files are refused
VEX_API int FHGetFileSize(FileHandleEntry *Handle, DWORD *Size) {
  int64_t size = 0;
  const int code = FHGetFileSizeEx(Handle, &size);
  if (code != kOk) return code;
  if (size < 0 || size > UINT32_MAX) return kFileNotOpen;
  if (Size != nullptr) *Size = static_cast<DWORD>(size);
  return kOk;
}

// FHSetEndOfFile - cut the file at its position
VEX_API int FHSetEndOfFile(FileHandleEntry *Handle) {
  if (Handle == nullptr) return kNotFound;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMSetEndOfFile(Handle);
  return SetEndOfFile(entry->CR.Handle) ? int{kOk} : kFileNotOpen;
}

// FHGetFileTime - the file's times; the platform's result is not reported
VEX_API int FHGetFileTime(FileHandleEntry *Handle, FILETIME *Creation, FILETIME *LastAccess, FILETIME *LastWrite) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMGetFileTime(Handle, Creation, LastAccess, LastWrite);
  GetFileTime(entry->CR.Handle, Creation, LastAccess, LastWrite);
  return kOk;
}

// FHSetFileTime - set the file's times; the platform's result is not reported
VEX_API int FHSetFileTime(FileHandleEntry *Handle, const FILETIME *Creation, const FILETIME *LastAccess,
                          const FILETIME *LastWrite) {
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMSetFileTime(Handle, Creation, LastAccess, LastWrite);
  SetFileTime(entry->CR.Handle, Creation, LastAccess, LastWrite);
  return kOk;
}

// FHFindFirstFile - start a directory search on a new entry
VEX_API int FHFindFirstFile(FileHandleEntry **Handle, void *Context, const char *Pattern,
                            WIN32_FIND_DATAA *FindData) {
  if (Handle == nullptr) return kInvalidArgument;
  *Handle = nullptr;
  if (Context != nullptr && !IsFullySpecifiedPath(Pattern, nullptr)) {
    return MUMFindFirstFile(Handle, Context, Pattern, FindData);
  }
  char full[kPathSize];
  vex::fh::FullName(Pattern, full, sizeof(full));
  HANDLE find = FindFirstFileA(full, FindData);
  if (find == INVALID_HANDLE_VALUE) return kNotFound;
  FileHandleEntry *entry = nullptr;
  if (FHGetFreeIndex(&entry) != kOk) {
    FindClose(find);
    return kFHTableFull;
  }
  FHOpenHandle(entry, Context, 0, find);
  *Handle = entry;
  return kOk;
}

// FHFindNextFile - next match of a search
VEX_API int FHFindNextFile(FileHandleEntry *Handle, WIN32_FIND_DATAA *FindData) {
  if (Handle == nullptr) return kNotFound;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMFindNextFile(Handle, FindData);
  return FindNextFileA(entry->CR.Handle, FindData) ? int{kOk} : kFHNoMoreFiles;
}

// FHFindClose - end a search and free its entry
VEX_API int FHFindClose(FileHandleEntry *Handle) {
  if (Handle == nullptr) return kNotFound;
  FileHandleEntry *entry = LiveEntry(Handle);
  if (entry == nullptr) return kBadHandle;
  if (entry->Virtual) return MUMFindClose(Handle);
  FindClose(entry->CR.Handle);
  return FHCloseHandle(entry, 1);
}

// FHGetRealHandle - the platform handle behind a live entry
VEX_API HANDLE FHGetRealHandle(FileHandleEntry *Handle) {
  FileHandleEntry *entry = LiveEntry(Handle);
  return entry != nullptr ? entry->CR.Handle : INVALID_HANDLE_VALUE;
}

}  // extern "C"
