// line_paths_fuzz.cpp - the line reader's vector searches against the
// scalar one: a file made of the input, read whole through FHReadFileCR on
// every path with the same buffer size, must give the same lines and the
// same last result.
//
// Input: a selector byte (the buffer size), then the file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/simd.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

using vex::text::SimdLevel;

// ReadAll - every line and the last result, on one path
std::vector<std::string> ReadAll(SimdLevel level, const std::string &path, DWORD size) {
  vex::text::force_simd_level(level);
  std::vector<std::string> lines;
  FileHandleEntry *handle = nullptr;
  if (FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                   FILE_ATTRIBUTE_NORMAL, 0) != kOk) {
    __builtin_trap();
  }
  if (FHOpenFileCR(handle, nullptr, size) == kOk) {
    char *line = nullptr;
    int code;
    while ((code = FHReadFileCR(handle, &line)) == kOk) lines.emplace_back(line);
    lines.push_back(std::to_string(code));
    FHCloseFileCR(handle);
  }
  FHCloseFile(handle);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const std::string path = vex::fuzz::WriteFile("lines.txt", reader.Rest());
  const DWORD buffer = selector < 0x80 ? DWORD{kFHMinLineBuffer} + selector : DWORD{selector} * 64;
  const std::vector<std::string> scalar = ReadAll(SimdLevel::kScalar, path, buffer);
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (vex::text::force_simd_level(level) != level) continue;
    if (ReadAll(level, path, buffer) != scalar) __builtin_trap();
  }
  vex::text::force_simd_level(vex::text::supported_simd_level());
  return 0;
}
