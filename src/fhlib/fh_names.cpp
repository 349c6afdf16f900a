// fh_names.cpp - full names and the operations on file and directory names.
#include <strings.h>

#include <cstring>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace vex::fh {
namespace {

// NameError - platform error of a name operation to the layer's code
int NameError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return kFHAccessDenied;
    default: return kFileNotOpen;
  }
}

// RemoveQuotes - drop every double quote, in place
void RemoveQuotes(char *text) {
  char *out = text;
  for (const char *in = text; *in != '\0'; ++in) {
    if (*in != '"') *out++ = *in;
  }
  *out = '\0';
}

// Delegated - true when the plug-in's store holds the name
bool Delegated(const void *context, const char *name) {
  return context != nullptr && !IsFullySpecifiedPath(name, nullptr);
}

// DirectoryName - full name of a directory to create, or false when a
// relative name has no base directory to resolve against
bool DirectoryName(const char *name, char *out, size_t outSize) {
  char work[kPathSize];
  CopyBounded(work, sizeof(work), name != nullptr ? name : "");
  CorrectFilename(work, 0);
  if (IsFullySpecifiedPath(work, nullptr)) {
    CopyBounded(out, outSize, work);
    return true;
  }
  // Before the layer knows its base, "" + "/" + name would land in the root
  // of the file system: refuse instead.
  if (!FHInitialised) return false;
  std::string_view base(FHBaseDir);
  if (!base.empty() && base.back() == '/') base.remove_suffix(1);
  size_t n = CopyBounded(out, outSize, base);
  if (work[0] != '\0') {
    n = AppendBounded(out, outSize, n, "/");
    AppendBounded(out, outSize, n, work);
  }
  return true;
}

}  // namespace

// FullName - base directory plus a relative name, cleaned
void FullName(const char *Name, char *Out, size_t OutSize) {
  if (Out == nullptr || OutSize == 0) return;
  Out[0] = '\0';
  if (Name != nullptr && Name[0] != '\0' && IsFullySpecifiedPath(Name, nullptr)) {
    CopyBounded(Out, OutSize, Name);
  } else if (FHInitialised) {
    std::string_view base(FHBaseDir);
    if (Name == nullptr || Name[0] == '\0') {
      if (!base.empty() && base.back() == '/') base.remove_suffix(1);
      CopyBounded(Out, OutSize, base);
    } else {
      AppendBounded(Out, OutSize, CopyBounded(Out, OutSize, base), Name);
    }
  }
  // Quotes go before the cleaning: removed afterwards, a name such as
  // ."./x would turn into ../x and climb out of the base directory.
  RemoveQuotes(Out);
  CorrectFilename(Out, 0);
}

}  // namespace vex::fh

using vex::fh::FileSectionLock;
using vex::fh::FullName;

extern "C" {

// FHGetFilename - the full name every name operation uses
VEX_API int FHGetFilename(void *Context, const char *Name, char *Out, int OutSize) {
  (void)Context;
  if (Out != nullptr && OutSize > 0) FullName(Name, Out, static_cast<size_t>(OutSize));
  return kOk;
}

// FHDeleteFile - delete a file
VEX_API int FHDeleteFile(void *Context, const char *Name) {
  if (vex::fh::Delegated(Context, Name)) return MUMDeleteFile(Context, Name);
  char full[kPathSize];
  FullName(Name, full, sizeof(full));
  FileSectionLock lock;
  return DeleteFileA(full) ? int{kOk} : vex::fh::NameError();
}

// FHDeleteDirectory - remove an empty directory
VEX_API int FHDeleteDirectory(void *Context, const char *Name) {
  if (vex::fh::Delegated(Context, Name)) return MUMDeleteDirectory(Context, Name);
  char full[kPathSize];
  FullName(Name, full, sizeof(full));
  FileSectionLock lock;
  return RemoveDirectoryA(full) ? int{kOk} : vex::fh::NameError();
}

// FHMoveFile - rename or move a file, copying across file systems
VEX_API int FHMoveFile(void *FromContext, const char *From, void *ToContext, const char *To, DWORD Flags) {
  if ((FromContext != nullptr || ToContext != nullptr) &&
      (!IsFullySpecifiedPath(From, nullptr) || !IsFullySpecifiedPath(To, nullptr))) {
    return MUMMoveFile(FromContext, From, ToContext, To, Flags);
  }
  char from[kPathSize];
  char to[kPathSize];
  FullName(From, from, sizeof(from));
  FullName(To, to, sizeof(to));
  if (std::strcmp(from, to) == 0) return kOk;
  FileSectionLock lock;
  return MoveFileExA(from, to, Flags | MOVEFILE_COPY_ALLOWED) ? int{kOk} : vex::fh::NameError();
}

// FHCopyFile - copy a file
VEX_API int FHCopyFile(void *FromContext, const char *From, void *ToContext, const char *To, BOOL FailIfExists) {
  if ((FromContext != nullptr || ToContext != nullptr) &&
      (!IsFullySpecifiedPath(From, nullptr) || !IsFullySpecifiedPath(To, nullptr))) {
    return MUMCopyFile(FromContext, From, ToContext, To, FailIfExists);
  }
  char from[kPathSize];
  char to[kPathSize];
  FullName(From, from, sizeof(from));
  FullName(To, to, sizeof(to));
  // Names equal but for case may be one file on a case-blind store: a copy
  // onto itself would truncate it.
  if (strcasecmp(from, to) == 0) return kOk;
  FileSectionLock lock;
  return CopyFileA(from, to, FailIfExists) ? int{kOk} : vex::fh::NameError();
}

// FHSetFileAttributes - set a file's attributes
VEX_API int FHSetFileAttributes(void *Context, const char *Name, DWORD Attributes) {
  if (vex::fh::Delegated(Context, Name)) return MUMSetFileAttributes(Context, Name, Attributes);
  char full[kPathSize];
  FullName(Name, full, sizeof(full));
  FileSectionLock lock;
  return SetFileAttributesA(full, Attributes) ? int{kOk} : kFileNotOpen;
}

// FHGetFileAttributes - read a file's attributes
VEX_API int FHGetFileAttributes(void *Context, const char *Name, DWORD *Attributes) {
  if (vex::fh::Delegated(Context, Name)) return MUMGetFileAttributes(Context, Name, Attributes);
  char full[kPathSize];
  FullName(Name, full, sizeof(full));
  DWORD attributes;
  {
    FileSectionLock lock;
    attributes = GetFileAttributesA(full);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) return kFileNotOpen;
  if (Attributes != nullptr) *Attributes = attributes;
  return kOk;
}

// FHCreateDirectory - create one directory level; an existing one fails
VEX_API int FHCreateDirectory(void *Context, const char *Name) {
  if (vex::fh::Delegated(Context, Name)) return MUMCreateDirectory(Context, Name);
  char full[kPathSize];
  if (!vex::fh::DirectoryName(Name, full, sizeof(full))) return kFHDirectoryNotCreated;
  FileSectionLock lock;
  return CreateDirectoryA(full, nullptr) ? int{kOk} : kFHDirectoryNotCreated;
}

// FHCreateDirectoryEx - create one directory level if needed and set its attributes
VEX_API int FHCreateDirectoryEx(void *Context, const char *Name, DWORD Attributes) {
  if (vex::fh::Delegated(Context, Name)) {
    const int created = MUMCreateDirectory(Context, Name);
    const int set = MUMSetFileAttributes(Context, Name, Attributes);
    return created != kOk ? created : set;
  }
  char full[kPathSize];
  if (!vex::fh::DirectoryName(Name, full, sizeof(full))) return kFHDirectoryNotCreated;
  FileSectionLock lock;
  if (!CreateDirectoryA(full, nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return kFHDirectoryNotCreated;
  }
  return SetFileAttributesA(full, Attributes) ? int{kOk} : kFHAttributesNotSet;
}

// FHFileExists - can the file be opened at all
VEX_API int FHFileExists(void *Context, const char *Name) {
  FileHandleEntry *handle = nullptr;
  if (FHCreateFile(&handle, Context, Name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL, 0) != kOk) {
    return 0;
  }
  FHCloseFile(handle);
  return 1;
}

// FHAccess - open probe that also accepts a directory
VEX_API int FHAccess(void *Context, const char *Name, int IsFile) {
  const bool plain = IsFile || (Name != nullptr && std::strchr(Name, '/') != nullptr);
  const DWORD flags = plain ? FILE_ATTRIBUTE_NORMAL : (FH_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL);
  FileHandleEntry *handle = nullptr;
  const int code = FHCreateFile(&handle, Context, Name, 0, FILE_SHARE_READ, OPEN_EXISTING, flags, 0);
  if (code == kOk) FHCloseFile(handle);
  return code;
}

}  // extern "C"
