// files.cpp - each record's own file area behind the file layer's
// operations: names resolve inside the area, open files become virtual
// entries of the file layer's handle table.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "userstore/operations.h"
#include "userstore/state.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace vex::plugin {
namespace {

constexpr DWORD kErrorDiskFull = 112;
constexpr DWORD kMoveCopyAllowed = 2;

// ValidRelative - a name inside an area: relative, no "." or ".." level, no control characters
bool ValidRelative(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.size() >= kPathSize) return false;
  size_t at = 0;
  while (at <= name.size()) {
    size_t slash = name.find('/', at);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view level = name.substr(at, slash - at);
    if (level == "." || level == "..") return false;
    at = slash + 1;
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') return false;
  }
  return true;
}

// AreaOfContext - the area of the record a Context names, or the reason there is none
int AreaOfContext(void *context, std::string *area) {
  const auto id = static_cast<MUMId>(reinterpret_cast<uintptr_t>(context));
  StoreAccess access;
  if (access.store() == nullptr) return access.code();
  const Record *record = access.store()->Get(id);
  if (record == nullptr || reinterpret_cast<uintptr_t>(context) > UINT32_MAX) return kMUMAccountNotFound;
  *area = AreaOf(*access.store(), *record);
  return area->empty() ? int{kMUMStoreFailed} : 0;
}

// MakeDirectories - create every missing level of a directory path
bool MakeDirectories(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// FullPath - the path of Name in the area of Context; kMUMBadName for a name the area refuses
int FullPath(void *context, const char *name, std::string *path, bool create_area) {
  if (name == nullptr || !ValidRelative(name)) return kMUMBadName;
  std::string area;
  const int code = AreaOfContext(context, &area);
  if (code != 0) return code;
  if (create_area && !MakeDirectories(area)) return kMUMStoreFailed;
  *path = area + name;
  return 0;
}

// PlainOrArea - a name of either kind: in an area for a Context, else as the file layer names it
int PlainOrArea(void *context, const char *name, std::string *path) {
  if (context != nullptr && !IsFullySpecifiedPath(name, nullptr)) return FullPath(context, name, path, true);
  char full[kPathSize];
  FHGetFilename(nullptr, name, full, sizeof(full));
  *path = full;
  return 0;
}

// MapNameError - platform error of a name operation to the file layer's code
int MapNameError(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return kNotFound;
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return kFHAccessDenied;
  return kFileNotOpen;
}

// EntryHandle - the platform handle of a live entry, or null for a handle the table refuses
FileHandleEntry *Live(FileHandleEntry *handle) {
  return FHGetRealHandle(handle) != INVALID_HANDLE_VALUE ? handle : nullptr;
}

// Bind - give an open platform handle a virtual entry of the table
int Bind(FileHandleEntry **out, void *context, HANDLE file, bool search) {
  FileHandleEntry *entry = nullptr;
  if (FHGetFreeIndex(&entry) != 0 || entry == nullptr) {
    if (search) {
      FindClose(file);
    } else {
      CloseHandle(file);
    }
    return kFHTableFull;
  }
  FHOpenHandle(entry, context, 1, file);
  *out = entry;
  return 0;
}

// ResetReadBuffer - forget buffered text after the position moved
void ResetReadBuffer(FileCR *record, int64_t position) {
  if (record->Buffer == nullptr) return;
  record->Buffer[0] = '\0';
  record->Position = record->Buffer;
  record->Pending = 0;
  record->BufferOffset = position;
}

}  // namespace

// MUMCreateFile - open or create a file of an area
int MUMCreateFile(FileHandleEntry **Handle, void *Context, const char *Name, DWORD Access, DWORD ShareMode,
                  DWORD Disposition, DWORD FlagsAndAttributes, int Retries) {
  if (Handle == nullptr) return kMUMBadName;
  *Handle = nullptr;
  std::string path;
  const bool creates = Disposition != OPEN_EXISTING && Disposition != TRUNCATE_EXISTING;
  const int code = FullPath(Context, Name, &path, creates);
  if (code != 0) return code;
  HANDLE file = RetryCreateFile(0, path.c_str(), Access, ShareMode, Disposition, FlagsAndAttributes, Retries);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return kFHAccessDenied;
    if (error == ERROR_FILE_EXISTS) return kFHFileExists;
    if (error == ERROR_TOO_MANY_OPEN_FILES) return kFHTableFull;
    return kNotFound;
  }
  return Bind(Handle, Context, file, false);
}

// MUMReadFile - read from a file of an area
int MUMReadFile(FileHandleEntry *Handle, void *Buffer, DWORD *Count) {
  if (Live(Handle) == nullptr) return kBadHandle;
  if (Buffer == nullptr || Count == nullptr || *Count == 0) return kInvalidArgument;
  DWORD read = 0;
  const BOOL ok = ReadFile(Handle->CR.Handle, Buffer, *Count, &read, nullptr);
  *Count = read;
  return ok ? 0 : int{kFHReadFailed};
}

// MUMWriteFile - write to a file of an area
int MUMWriteFile(FileHandleEntry *Handle, const void *Data, DWORD *Count) {
  if (Live(Handle) == nullptr) return kBadHandle;
  if (Count == nullptr) return kInvalidArgument;
  if (*Count == 0) return 0;
  const DWORD wanted = *Count;
  DWORD written = 0;
  const BOOL ok = WriteFile(Handle->CR.Handle, Data, wanted, &written, nullptr);
  *Count = written;
  if (ok && written == wanted) return 0;
  return GetLastError() == kErrorDiskFull ? int{kFHDiskFull} : int{kFHWriteFailed};
}

// MUMCloseFile - drop a reference; the last closes the file
int MUMCloseFile(FileHandleEntry *Handle) { return FHCloseHandle(Handle, 0); }

// MUMOpenFileCR - the file layer bound the line buffer; nothing more to do
int MUMOpenFileCR(FileHandleEntry *Handle, char * /*Buffer*/, DWORD /*Size*/) {
  return Live(Handle) != nullptr ? 0 : int{kBadHandle};
}

// MUMReadFileCR - next line of a file of an area
int MUMReadFileCR(FileHandleEntry *Handle, char **Line) {
  if (Live(Handle) == nullptr) return kBadHandle;
  return ReadFileCR(0, Handle->CR.Handle, &Handle->CR, Line);
}

// MUMWriteFileCR - buffer a line of a file of an area
int MUMWriteFileCR(FileHandleEntry *Handle, const char *Text, DWORD *Count) {
  if (Live(Handle) == nullptr) return kBadHandle;
  return WriteFileCR(0, Handle->CR.Handle, &Handle->CR, Count, Text);
}

// MUMFlushFileCR - write the pending lines
int MUMFlushFileCR(FileHandleEntry *Handle) {
  if (Live(Handle) == nullptr) return kBadHandle;
  return FlushFileCR(0, Handle->CR.Handle, &Handle->CR);
}

// MUMCloseFileCR - the file layer closes (and flushes) the buffer itself
int MUMCloseFileCR(FileHandleEntry *Handle) { return Live(Handle) != nullptr ? 0 : int{kBadHandle}; }

// MUMSetFilePointerEx - move the position; buffered text is written or dropped first
int MUMSetFilePointerEx(FileHandleEntry *Handle, int64_t Distance, DWORD Method, int64_t *NewPosition) {
  if (Live(Handle) == nullptr) return kBadHandle;
  FileCR &record = Handle->CR;
  const bool buffered = Handle->CROpen && record.Buffer != nullptr;
  if (buffered && record.Dirty && FlushFileCR(0, record.Handle, &record) != 0) return kFileNotOpen;
  int64_t position = 0;
  if (buffered && Method == FILE_CURRENT && record.Position != nullptr) {
    // The platform's position is ahead by what is buffered: count from the
    // next unread byte instead.
    const int64_t current = record.BufferOffset + (record.Position - record.Buffer);
    if (__builtin_add_overflow(current, Distance, &position) || position < 0) return kFileNotOpen;
    if (!SetFilePointerExEx(record.Handle, static_cast<DWORD>(static_cast<uint64_t>(position)),
                            static_cast<LONG>(static_cast<uint64_t>(position) >> 32), &position, FILE_BEGIN)) {
      return kFileNotOpen;
    }
  } else {
    const auto distance = static_cast<uint64_t>(Distance);
    if (!SetFilePointerExEx(record.Handle, static_cast<DWORD>(distance), static_cast<LONG>(distance >> 32),
                            &position, Method)) {
      return kFileNotOpen;
    }
  }
  if (buffered) ResetReadBuffer(&record, position);
  if (NewPosition != nullptr) *NewPosition = position;
  return 0;
}

// MUMSetFilePointer - the 32-bit form
int MUMSetFilePointer(FileHandleEntry *Handle, LONG Distance, DWORD Method, DWORD *NewPosition) {
  int64_t position = 0;
  const int code = MUMSetFilePointerEx(Handle, Distance, Method, &position);
  if (code == 0 && NewPosition != nullptr && position >= 0 && position <= INT64_C(0xFFFFFFFF)) {
    *NewPosition = static_cast<DWORD>(position);
  }
  return code;
}

// MUMGetFileSizeEx - size of a file of an area
int MUMGetFileSizeEx(FileHandleEntry *Handle, int64_t *Size) {
  if (Live(Handle) == nullptr) return kBadHandle;
  int64_t size = 0;
  if (!GetFileSizeExEx(Handle->CR.Handle, &size)) return kFileNotOpen;
  if (Size != nullptr) *Size = size;
  return 0;
}

// MUMGetFileSize - the 32-bit form
int MUMGetFileSize(FileHandleEntry *Handle, DWORD *Size) {
  int64_t size = 0;
  const int code = MUMGetFileSizeEx(Handle, &size);
  if (code != 0) return code;
  if (size > INT64_C(0xFFFFFFFF)) return kFileNotOpen;
  if (Size != nullptr) *Size = static_cast<DWORD>(size);
  return 0;
}

// MUMSetEndOfFile - cut a file at its position
int MUMSetEndOfFile(FileHandleEntry *Handle) {
  if (Handle == nullptr) return kNotFound;
  if (Live(Handle) == nullptr) return kBadHandle;
  return SetEndOfFile(Handle->CR.Handle) ? 0 : int{kFileNotOpen};
}

// MUMGetFileTime - the platform's times of a file
int MUMGetFileTime(FileHandleEntry *Handle, FILETIME *Creation, FILETIME *LastAccess, FILETIME *LastWrite) {
  if (Live(Handle) == nullptr) return kBadHandle;
  GetFileTime(Handle->CR.Handle, Creation, LastAccess, LastWrite);
  return 0;
}

// MUMSetFileTime - set the platform's times of a file
int MUMSetFileTime(FileHandleEntry *Handle, const FILETIME *Creation, const FILETIME *LastAccess,
                   const FILETIME *LastWrite) {
  if (Live(Handle) == nullptr) return kBadHandle;
  SetFileTime(Handle->CR.Handle, Creation, LastAccess, LastWrite);
  return 0;
}

// MUMFindFirstFile - start a search in an area
int MUMFindFirstFile(FileHandleEntry **Handle, void *Context, const char *Pattern, WIN32_FIND_DATAA *FindData) {
  if (Handle == nullptr) return kMUMBadName;
  *Handle = nullptr;
  std::string path;
  const int code = FullPath(Context, Pattern, &path, false);
  if (code != 0) return code;
  WIN32_FIND_DATAA scratch;
  HANDLE search = FindFirstFileA(path.c_str(), FindData != nullptr ? FindData : &scratch);
  if (search == INVALID_HANDLE_VALUE) return kNotFound;
  return Bind(Handle, Context, search, true);
}

// MUMFindNextFile - next match of a search
int MUMFindNextFile(FileHandleEntry *Handle, WIN32_FIND_DATAA *FindData) {
  if (Handle == nullptr) return kNotFound;
  if (Live(Handle) == nullptr) return kBadHandle;
  WIN32_FIND_DATAA scratch;
  return FindNextFileA(Handle->CR.Handle, FindData != nullptr ? FindData : &scratch) ? 0 : int{kFHNoMoreFiles};
}

// MUMFindClose - end a search
int MUMFindClose(FileHandleEntry *Handle) {
  if (Handle == nullptr) return kNotFound;
  if (Live(Handle) == nullptr) return kBadHandle;
  FindClose(Handle->CR.Handle);
  return FHCloseHandle(Handle, 1);
}

// MUMDeleteFile - delete a file of an area
int MUMDeleteFile(void *Context, const char *Name) {
  std::string path;
  const int code = FullPath(Context, Name, &path, false);
  if (code != 0) return code;
  return DeleteFileA(path.c_str()) ? 0 : MapNameError(GetLastError());
}

// MUMDeleteDirectory - remove an empty directory of an area
int MUMDeleteDirectory(void *Context, const char *Name) {
  std::string path;
  const int code = FullPath(Context, Name, &path, false);
  if (code != 0) return code;
  return RemoveDirectoryA(path.c_str()) ? 0 : MapNameError(GetLastError());
}

// MUMMoveFile - move a file between areas (or to or from a plain path)
int MUMMoveFile(void *FromContext, const char *From, void *ToContext, const char *To, DWORD Flags) {
  std::string from;
  std::string to;
  int code = PlainOrArea(FromContext, From, &from);
  if (code == 0) code = PlainOrArea(ToContext, To, &to);
  if (code != 0) return code;
  if (from == to) return 0;
  return MoveFileExA(from.c_str(), to.c_str(), Flags | kMoveCopyAllowed) ? 0 : MapNameError(GetLastError());
}

// MUMCopyFile - copy a file between areas (or to or from a plain path)
int MUMCopyFile(void *FromContext, const char *From, void *ToContext, const char *To, BOOL FailIfExists) {
  std::string from;
  std::string to;
  int code = PlainOrArea(FromContext, From, &from);
  if (code == 0) code = PlainOrArea(ToContext, To, &to);
  if (code != 0) return code;
  if (SameName(from, to)) return 0;
  return CopyFileA(from.c_str(), to.c_str(), FailIfExists) ? 0 : MapNameError(GetLastError());
}

// MUMGetFileAttributes - attributes of a file of an area
int MUMGetFileAttributes(void *Context, const char *Name, DWORD *Attributes) {
  std::string path;
  const int code = FullPath(Context, Name, &path, false);
  if (code != 0) return code;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kFileNotOpen;
  if (Attributes != nullptr) *Attributes = attributes;
  return 0;
}

// MUMSetFileAttributes - set the attributes of a file of an area
int MUMSetFileAttributes(void *Context, const char *Name, DWORD Attributes) {
  std::string path;
  const int code = FullPath(Context, Name, &path, false);
  if (code != 0) return code;
  return SetFileAttributesA(path.c_str(), Attributes) ? 0 : int{kFileNotOpen};
}

// MUMCreateDirectory - create one directory level in an area
int MUMCreateDirectory(void *Context, const char *Name) {
  std::string path;
  const int code = FullPath(Context, Name, &path, true);
  if (code != 0) return code;
  return CreateDirectoryA(path.c_str(), nullptr) ? 0 : int{kFHDirectoryNotCreated};
}

// MUMGetFilename - the full path of a name in an area
int MUMGetFilename(void *Context, const char *Name, char *Out, int OutSize) {
  CopyText("", Out, OutSize);
  std::string path;
  int code = 0;
  if (Name == nullptr || Name[0] == '\0') {
    code = AreaOfContext(Context, &path);
  } else {
    code = FullPath(Context, Name, &path, false);
  }
  if (code != 0) return code;
  if (Out == nullptr || OutSize < 1 || path.size() >= static_cast<size_t>(OutSize)) return kMUMBufferTooSmall;
  CopyText(path, Out, OutSize);
  return 0;
}

namespace {

// RemoveTree - delete a directory and everything below it
bool RemoveTree(const std::string &directory) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
  bool ok = true;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = directory + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ok = RemoveTree(path + "/") && ok;
      } else {
        ok = DeleteFileA(path.c_str()) && ok;
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (!RemoveDirectoryA(directory.c_str())) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ok = false;
  }
  return ok;
}

}  // namespace

// MUMUserDeleteFiles - remove a record's file area
int MUMUserDeleteFiles(MUMId Id) {
  std::string area;
  const int code = AreaOfContext(reinterpret_cast<void *>(static_cast<uintptr_t>(Id)), &area);
  if (code != 0) return code;
  struct stat info;
  if (stat(area.c_str(), &info) != 0) return 0;
  return RemoveTree(area) ? 0 : int{kFileNotOpen};
}

}  // namespace vex::plugin
