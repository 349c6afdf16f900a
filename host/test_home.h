// test_home.h - fresh temporary folders for vexhost's tests.
#ifndef VEX_HOST_TEST_HOME_H
#define VEX_HOST_TEST_HOME_H

#include <string>
#include <vector>

namespace vex::host::test {

// A new directory under $VEX_TEST_TMP (or the system's temporary folder),
// removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string &path);
// Writes text to path, replacing it.
void WriteFile(const std::string &path, const std::string &text, unsigned mode = 0600);
// Regular files directly inside dir, sorted.
std::vector<std::string> FilesIn(const std::string &dir);

}  // namespace vex::host::test

#endif  // VEX_HOST_TEST_HOME_H
