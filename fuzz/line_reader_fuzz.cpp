// line_reader_fuzz.cpp - the line reader: FHReadFileCR over a file made of
// the input, with a buffer of the reader's smallest size, a few small ones,
// a caller's buffer and the default one.  Every line must lie inside the
// buffer and be shorter than it.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vorrel/file.h"

namespace {

// ReadAll - every line of the file through a line buffer of Size bytes (0: default)
void ReadAll(const std::string &path, DWORD size, bool own_buffer) {
  FileHandleEntry *handle = nullptr;
  if (FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL, 0) != kOk) {
    __builtin_trap();
  }
  char *buffer = own_buffer ? new char[size] : nullptr;
  if (FHOpenFileCR(handle, buffer, size) == kOk) {
    const size_t limit = size == 0 ? kFHDefaultLineBuffer : size;
    char *line = nullptr;
    while (FHReadFileCR(handle, &line) == kOk) {
      if (line == nullptr || std::strlen(line) >= limit) __builtin_trap();
    }
    FHCloseFileCR(handle);
  }
  FHCloseFile(handle);
  delete[] buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const std::string path =
      vex::fuzz::WriteFile("lines.txt", std::string_view(reinterpret_cast<const char *>(data), size));
  for (DWORD buffer_size : {static_cast<DWORD>(kFHMinLineBuffer), DWORD{4}, DWORD{7}, DWORD{64}, DWORD{0}}) {
    ReadAll(path, buffer_size, false);
  }
  ReadAll(path, 5, true);
  ReadAll(path, 130, true);
  return 0;
}
