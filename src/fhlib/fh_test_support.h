// fh_test_support.h - temporary directories, small files and the layer's
// start-up shared by the file layer's tests.
#ifndef VEX_FHLIB_FH_TEST_SUPPORT_H
#define VEX_FHLIB_FH_TEST_SUPPORT_H

#include <string>
#include <string_view>

namespace vex::fh::test {

// A fresh directory under $VEX_TEST_TMP (or the system's temporary
// directory), removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  // The directory, ending in "/".
  const std::string &path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

// The base directory the layer was started with for this test program
// (ending in "/"); the registry of the program lives beside it.
const std::string &BaseDirectory();

// Writes bytes to a file, replacing it.
void WriteBytes(const std::string &path, std::string_view bytes);
// The whole content of a file ("" when it cannot be read).
std::string ReadBytes(const std::string &path);
// Content of a fixture file in src/fhlib/testdata.
std::string Fixture(const std::string &name);
// Path of a fixture file.
std::string FixturePath(const std::string &name);
// Number of open descriptors of this process.
int OpenDescriptorCount();

}  // namespace vex::fh::test

#endif  // VEX_FHLIB_FH_TEST_SUPPORT_H
