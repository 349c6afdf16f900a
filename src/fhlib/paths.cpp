// paths.cpp - path names: full-path test, cleaning, directory creation and
// a few file-system queries.
#include <cstring>

#include "fhlib/fh_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace vex::fh {
namespace {

// CollapseSlashes - every run of "/" becomes one; returns the new length
size_t CollapseSlashes(char *text, size_t length) {
  size_t out = 0;
  for (size_t in = 0; in < length; ++in) {
    if (text[in] == '/' && out > 0 && text[out - 1] == '/') continue;
    text[out++] = text[in];
  }
  return out;
}

// RemoveParents - remove "../" until none is left; returns the new length.
// Removing one can bring a new one together ("..././" gives "../"), so the
// output is checked after every byte: one pass gives the same text as
// removing them over and over.
size_t RemoveParents(char *text, size_t length) {
  size_t out = 0;
  for (size_t in = 0; in < length; ++in) {
    text[out++] = text[in];
    if (out >= 3 && text[out - 1] == '/' && text[out - 2] == '.' && text[out - 3] == '.') out -= 3;
  }
  return out;
}

// CreateLevel - one CreateDirectoryA on the first length bytes of path
BOOL CreateLevel(char *path, size_t length) {
  const char saved = path[length];
  path[length] = '\0';
  const BOOL created = CreateDirectoryA(path, nullptr);
  path[length] = saved;
  return created;
}

}  // namespace
}  // namespace vex::fh

extern "C" {

// IsFullySpecifiedPath - absolute, or explicitly relative to the current directory
VEX_API int IsFullySpecifiedPath(const char *Path, const char **Rest) {
  size_t prefix = 0;
  if (Path != nullptr) {
    if (Path[0] == '/') {
      prefix = 1;
    } else if (Path[0] == '.' && Path[1] == '/') {
      prefix = 2;
    } else if (Path[0] == '.' && Path[1] == '.' && Path[2] == '/') {
      prefix = 3;
    }
  }
  if (Rest != nullptr) *Rest = Path != nullptr ? Path + prefix : nullptr;
  return prefix != 0 ? 1 : 0;
}

// CorrectFilename - clean a path in place so it cannot climb
VEX_API char *CorrectFilename(char *Path, int LowerCase) {
  if (Path == nullptr) return Path;
  size_t length = std::strlen(Path);
  for (size_t i = 0; i < length; ++i) {
    char &c = Path[i];
    if (c == '\\') {
      c = '/';
    } else if (LowerCase && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  length = vex::fh::CollapseSlashes(Path, length);
  length = vex::fh::RemoveParents(Path, length);
  while (length > 0 && (Path[length - 1] == ' ' || Path[length - 1] == '.')) --length;
  Path[length] = '\0';
  return Path;
}

// RemoveParentFromPath - clean the program path of a command line
VEX_API char *RemoveParentFromPath(char *CommandLine) {
  if (CommandLine == nullptr) return nullptr;
  char *space = std::strchr(CommandLine, ' ');
  const size_t total = std::strlen(CommandLine);
  const size_t program = space != nullptr ? static_cast<size_t>(space - CommandLine) : total;
  size_t length = vex::fh::CollapseSlashes(CommandLine, program);
  length = vex::fh::RemoveParents(CommandLine, length);
  // Close the gap: the arguments (and the terminator) follow the cleaned path.
  std::memmove(CommandLine + length, CommandLine + program, total - program + 1);
  return space != nullptr ? CommandLine + length : nullptr;
}

// FixDir - the path with backslash separators
VEX_API char *FixDir(char *Path) {
  if (Path == nullptr) return Path;
  size_t out = 0;
  for (size_t in = 0; Path[in] != '\0'; ++in) {
    const char c = Path[in] == '/' ? '\\' : Path[in];
    if (c == '\\' && out > 0 && Path[out - 1] == '\\') continue;
    Path[out++] = c;
  }
  Path[out] = '\0';
  return Path;
}

// RecurseCreateDirectory - create every missing level of a path
VEX_API int RecurseCreateDirectory(const char *Path) {
  if (Path == nullptr) return 0;
  const size_t given = std::strlen(Path);
  if (given >= kPathSize) return 0;
  char path[kPathSize];
  std::memcpy(path, Path, given + 1);
  size_t length = given;
  if (length > 0 && path[length - 1] == '/') path[--length] = '\0';
  if (length == 0) return 0;
  // A "//host" or drive ("C:/") prefix is not a level of its own.
  char *slash = std::strchr(path + 1, '/');
  while (slash != nullptr && (slash[1] == '/' || slash[-1] == ':')) {
    slash = std::strchr(slash + (slash[1] == '/' ? 2 : 1), '/');
  }
  for (; slash != nullptr; slash = std::strchr(slash + 1, '/')) {
    vex::fh::CreateLevel(path, static_cast<size_t>(slash - path));  // the level may exist already
  }
  return CreateDirectoryA(path, nullptr) ? 1 : 0;
}

// EnsureDirectoryExists - create one directory level when it is missing
VEX_API int EnsureDirectoryExists(const char *Path) {
  if (Path == nullptr || Path[0] == '\0') return 0;
  char path[kPathSize];
  size_t length = vex::fh::CopyBounded(path, sizeof(path), Path);
  if (length > 1 && path[length - 1] == '/') path[--length] = '\0';
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path, &data);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    return 1;
  }
  return CreateDirectoryA(path, nullptr) ? 1 : 0;
}

// FileExists - does a search find the path
VEX_API int FileExists(const char *Path) {
  if (Path == nullptr) return 0;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(Path, &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return 1;
}

// GetAvailableDiskSpace - bytes free to the caller
VEX_API uint64_t GetAvailableDiskSpace(const char *Path) {
  ULARGE_INTEGER free_to_caller;
  free_to_caller.QuadPart = 0;
  if (!GetDiskFreeSpaceExA(Path, &free_to_caller, nullptr, nullptr)) return 0;
  return free_to_caller.QuadPart;
}

// GetLocalMachine - the machine's name, without a leading "\\"
VEX_API void GetLocalMachine(char *Out, int OutSize) {
  if (Out == nullptr || OutSize < 1) return;
  char name[kPathSize];
  DWORD size = sizeof(name);
  std::string_view text = "UNKNOWN";
  if (GetComputerNameA(name, &size)) {
    name[sizeof(name) - 1] = '\0';
    text = name;
    if (text.starts_with("\\\\")) text.remove_prefix(2);
  }
  vex::fh::CopyBounded(Out, static_cast<size_t>(OutSize), text);
}

}  // extern "C"
