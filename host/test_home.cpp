// test_home.cpp - fresh temporary folders for vexhost's tests.
#include "test_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vex::host::test {

// TempDir::TempDir - mkdtemp under the tests' root
TempDir::TempDir() {
  const char *root = std::getenv("VEX_TEST_TMP");
  std::string base = root != nullptr && root[0] != '\0' ? root : "/tmp";
  std::filesystem::create_directories(base);
  std::string pattern = base + "/vexhost.XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

// TempDir::~TempDir - remove everything
TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// ReadFile - whole file
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// WriteFile - replace with text
void WriteFile(const std::string &path, const std::string &text, unsigned mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

// FilesIn - regular files of a folder
std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vex::host::test
