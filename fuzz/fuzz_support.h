// fuzz_support.h - what every fuzz target shares: a per-process scratch
// folder, the module's file layer and registry pointed into it, and helpers
// that cut the fuzzer's bytes into texts and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex::fuzz {

// Inputs above this size are skipped: every parser here reads lines, header
// work copies or blocks of at most a few KiB, so longer inputs only slow the
// search down.
constexpr size_t kMaxInput = 64 * 1024;

// Sets the process up once: a scratch folder (removed at exit), the registry
// in a file inside it, the file layer's base directory and TempDir there, and
// FileRetryCount 0 so that no open waits on a retry.  Returns the folder,
// ending in "/".
const std::string &Scratch();

// Writes Data to the file Name inside the scratch folder, replacing it, and
// returns its full path.  Aborts when the file cannot be written: a target
// that cannot make its input is broken, not the code under test.
std::string WriteFile(const std::string &name, std::string_view data);

// Splits Data at NUL bytes into at most Count parts; the last part keeps the
// rest (NULs included).  Missing parts are empty.
std::vector<std::string> Split(std::string_view data, size_t count);

// Reads input bytes from the front: a selector byte, then the rest.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(reinterpret_cast<const char *>(data), size) {}
  // The next byte, 0 when the input is used up.
  uint8_t Byte();
  // The next N bytes (fewer when the input runs out).
  std::string_view Take(size_t n);
  // Everything not read yet.
  std::string_view Rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace vex::fuzz
