// registry_dir.cpp - directory values: one trailing "/", and the directory made to exist.

#include <cstring>

#include "vex/codes.h"
#include "vex/config.h"
#include "vex/text.h"
#include "vorrel/file.h"

// RegGetDir - a directory value with exactly one trailing "/", creating the directory
int RegGetDir(HKEY Key, const char *Name, char *Out, int OutSize) {
  char value[kRegDirScratch + 1] = {};
  DWORD type = REG_NONE;
  // Room for one byte more than is accepted, so a value of exactly
  // kRegDirScratch bytes (its terminator counted) is read and then refused.
  DWORD size = kRegDirScratch;
  if (Out == nullptr || OutSize <= 0 ||
      RegQueryValueExA(Key, Name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ || size >= kRegDirScratch || size >= static_cast<DWORD>(OutSize)) {
    return kRegNoValue;
  }
  Strcpy(Out, value, OutSize);
  // Keep room for the separator added below; a one-byte buffer keeps nothing.
  size_t keep = OutSize >= 2 ? static_cast<size_t>(OutSize - 2) : 0;
  size_t len = strnlen(Out, static_cast<size_t>(OutSize));
  if (len > keep) {
    len = keep;
    Out[len] = '\0';
  }
  if (len > 0 && Out[len - 1] == '/') {
    Out[--len] = '\0';
  }
  bool made = CreateDirectoryA(Out, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  Strcat(Out, "/", OutSize);
  if (!made) {
    return kRegNoDirectory;
  }
  return kOk;
}
