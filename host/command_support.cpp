// command_support.cpp - what vexhost's commands share: the home, the module's path, errors.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "exit_codes.h"

#ifndef VEXHOST_DEFAULT_MODULE
#define VEXHOST_DEFAULT_MODULE ""
#endif
#ifndef VEXHOST_DEFAULT_PLUGIN_DIR
#define VEXHOST_DEFAULT_PLUGIN_DIR ""
#endif

namespace vex::host {
namespace {

// Env - a variable's value, empty when unset
std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Installed - <prefix>/lib/vex/<name> when this vexhost runs from an installed tree (<prefix>/bin), else empty
std::string Installed(const char *name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path candidate = self.parent_path().parent_path() / "lib" / "vex" / name;
  return std::filesystem::exists(candidate, error) ? candidate.string() : std::string();
}

}  // namespace

// Fail - message on standard error
int Fail(int code, const std::string &message) {
  std::cerr << "vexhost: " << message << '\n';
  return code;
}

// OpenExistingHome - the chosen home, initialised
int OpenExistingHome(const std::string &option, OpenedHome *out) {
  const std::string root = ChooseHome(option);
  if (root.empty()) return Fail(kExitConfig, "no home: give --home or set VEXHOST_HOME");
  auto home = std::make_unique<Home>(root);
  if (!home->Exists()) {
    // Only a home that is not there is "no home"; one the caller may not
    // read (another owner, a folder without x) says so, and may be mended.
    struct stat info {};
    if (stat(home->registry().c_str(), &info) != 0 && errno != ENOENT && errno != ENOTDIR) {
      return Fail(kExitIoErr, "cannot use the home at " + home->root() + ": " + home->registry() + ": " +
                                  std::strerror(errno) + (errno == EACCES ? " (run as the home's owner)" : ""));
    }
    return Fail(kExitConfig, "no home at " + home->root() + " (run: vexhost init --home " + home->root() + ")");
  }
  std::string error;
  auto store = Store::Open(home->registry(), &error);
  if (store == nullptr) return Fail(kExitIoErr, error);
  out->home = std::move(home);
  out->store = std::move(store);
  return kExitOk;
}

// ChooseModule - option, environment, setting, build
std::string ChooseModule(const std::string &option, Store &store) {
  if (!option.empty()) return option;
  if (std::string env = Env("VEXHOST_MODULE"); !env.empty()) return env;
  if (auto setting = store.ReadSetting(kModulePathKey); setting && !setting->empty()) return *setting;
  if (std::string installed = Installed("vexmgr.so"); !installed.empty()) return installed;
  return VEXHOST_DEFAULT_MODULE;
}

// ChoosePluginDir - option, environment, build
std::string ChoosePluginDir(const std::string &option) {
  if (!option.empty()) return option;
  if (std::string env = Env("VEXHOST_PLUGINS"); !env.empty()) return env;
  if (std::string installed = Installed("qbxuserreg.so"); !installed.empty()) {
    return std::filesystem::path(installed).parent_path().string();
  }
  return VEXHOST_DEFAULT_PLUGIN_DIR;
}

}  // namespace vex::host
