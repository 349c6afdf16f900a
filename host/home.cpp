// home.cpp - the home folder: layout, choice and creation.
#include "home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vex::host {
namespace {

// The home holds password hashes and every list's settings: only its owner reads it.
constexpr unsigned kHomeMode = 0700;

}  // namespace

// Home::Home - absolute root without a trailing slash
Home::Home(std::string_view root) : root_(root) {
  if (!root_.empty() && root_[0] != '/') {
    std::error_code ignored;
    root_ = (std::filesystem::current_path(ignored) / root_).lexically_normal().string();
  }
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Home::Exists - initialised when its database is there
bool Home::Exists() const {
  struct stat info {};
  return stat(registry().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Home::MakeFolders - every folder of the layout
bool Home::MakeFolders(std::string *error) const {
  const std::string folders[] = {root_,          base(),           bin(),           tmp(),
                                 outbox(),       outbox() + "tmp", outbox() + "new", outbox() + "cur",
                                 domains(),      locks()};
  for (const std::string &dir : folders) {
    if (!MakeDirectories(dir, kHomeMode)) {
      if (error != nullptr) *error = dir + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// ChooseHome - option, environment, or the user's default
std::string ChooseHome(std::string_view option) {
  if (!option.empty()) return std::string(option);
  if (const char *env = std::getenv("VEXHOST_HOME"); env != nullptr && env[0] != '\0') return env;
  if (const char *user = std::getenv("HOME"); user != nullptr && user[0] != '\0') {
    return std::string(user) + "/.vexhost";
  }
  return {};
}

// MakeDirectories - mkdir -p with a mode for what is new
bool MakeDirectories(const std::string &dir, unsigned mode) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), mode)) return false;
  if (mkdir(path.c_str(), mode) == 0) return true;
  // Another thread or process made it first.
  return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace vex::host
