// test_dir.h - scratch directories and small file helpers for the file tests.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vorrel::file::testing {

// A fresh directory under $VEX_TEST_TMP (or the given base), removed with
// everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(const char* base = nullptr) {
    std::string root = base ? base : (getenv("VEX_TEST_TMP") ? getenv("VEX_TEST_TMP") : "/tmp");
    ::mkdir(root.c_str(), 0777);
    std::string templ = root + "/vorrel-file-XXXXXX";
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~TempDir() {
    if (path_.empty()) return;
    // Read-only files and folders must not survive the test.
    ::nftw(path_.c_str(), &TempDir::remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static int remove_entry(const char* name, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP) return ::rmdir(name);
    return ::unlink(name);
  }
  std::string path_;
};

inline void write_text(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string read_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace vorrel::file::testing
