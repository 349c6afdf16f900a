// modules.cpp - finding a plug-in library and checking it before it is loaded.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace vex::fh {
namespace {

// Readable - can the candidate be opened for reading
bool Readable(const char *path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Candidate - join the parts into out, cleaned, and test it
bool Candidate(char *out, int outSize, const char *a, const char *b, const char *c, const char *d) {
  char path[kPathSize];
  std::snprintf(path, sizeof(path), "%s%s%s%s", a, b, c, d);
  CorrectFilename(path, 0);
  CopyBounded(out, static_cast<size_t>(outSize), path);
  return Readable(path);
}

}  // namespace
}  // namespace vex::fh

extern "C" {

// FindDLL - locate a library: the configured path, else bin/ or the base
VEX_API int FindDLL(const char *Name, const char *BaseDir, const char *ConfiguredPath, char *Out, int OutSize) {
  if (Out == nullptr || OutSize < 1) return 0;
  const char *name = Name != nullptr ? Name : "";
  const char *base = BaseDir != nullptr ? BaseDir : "";
  if (ConfiguredPath != nullptr && ConfiguredPath[0] != '\0' && IsFullySpecifiedPath(ConfiguredPath, nullptr)) {
    return vex::fh::Candidate(Out, OutSize, ConfiguredPath, "", "", "") ? 1 : 0;
  }
  if (vex::fh::Candidate(Out, OutSize, base, "bin", "/", name)) return 1;
  return vex::fh::Candidate(Out, OutSize, base, name, "", "") ? 1 : 0;
}

// LoadDLL - find, check and load a library
VEX_API int LoadDLL(HMODULE *Module, const char *Name, const char *BaseDir, const char *ConfiguredPath) {
  if (Module == nullptr) return 0;
  *Module = nullptr;
  char path[kPathSize];
  if (!FindDLL(Name, BaseDir, ConfiguredPath, path, sizeof(path))) return 0;
  if (CheckFileType(path) != kOk) return 0;
  *Module = LoadLibraryA(path);
  return *Module != nullptr ? 1 : 0;
}

// CheckFileType - refuse libraries another user could have planted
VEX_API int CheckFileType(const char *Path) {
  if (Path == nullptr) return kNotFound;
  char path[kPathSize];
  size_t length = vex::fh::CopyBounded(path, sizeof(path), Path);
  for (size_t i = 0; i < length; ++i) {
    if (std::isspace(static_cast<unsigned char>(path[i]))) {
      path[i] = '\0';
      break;
    }
  }
  struct stat status;
  if (lstat(path, &status) != 0) return kNotFound;
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (user != 0) {
    if (status.st_uid != user) return kFHForeignOwner;
    if (group != 0 && status.st_gid != group) return kFHForeignOwner;
  }
  if (S_ISLNK(status.st_mode)) return kFHSymbolicLink;
  if ((status.st_mode & (S_ISUID | S_ISGID)) != 0) return kFHSetId;
  return kOk;
}

}  // extern "C"
