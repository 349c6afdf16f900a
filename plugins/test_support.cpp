// test_support.cpp - temporary homes for the loader and plug-in tests.
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "vex/config.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vorrel/registry.h"

namespace vex::plugintest {
namespace {

constexpr char kPrivateKey[] = "SOFTWARE\\Tessaryn\\Mail\\Private";

// TempRoot - $VEX_TEST_TMP when set, else the system's temporary directory
std::string TempRoot() {
  const char *root = std::getenv("VEX_TEST_TMP");
  std::string out = root != nullptr && root[0] != '\0' ? root : "/tmp";
  std::filesystem::create_directories(out);
  return out;
}

}  // namespace

// CopyFile - byte copy, executable
bool CopyFile(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) return false;
  out << in.rdbuf();
  out.close();
  return static_cast<bool>(out) && chmod(to.c_str(), 0755) == 0;
}

// Home::Home - fresh base directory, bin/ and registry
Home::Home() {
  std::string pattern = TempRoot() + "/vexplug.XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) base_ = pattern + "/";
  std::filesystem::create_directories(base_ + "bin");
  VorrelSetRegistryPath((base_ + "registry.db").c_str());
  std::snprintf(BaseDir, sizeof(BaseDir), "%s", base_.c_str());
  FHInitialise(base_.c_str());
  MUMDLLLocation[0] = '\0';
}

// Home::~Home - unload, forget the registry file, remove everything
Home::~Home() {
  UnloadMUMDLL();
  VorrelSetRegistryPath(nullptr);
  BaseDir[0] = '\0';
  MUMDLLLocation[0] = '\0';
  std::error_code ignored;
  if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
}

// Home::Install - a plug-in copy in bin/
bool Home::Install(const char *from, const std::string &name) const { return CopyFile(from, bin() + name); }

// Home::ChooseType - the registry's plug-in choice
void Home::ChooseType(int value) const {
  if (value >= 0) RegSetInteger(kPrivateKey, "MUMDLLType", value);
}

}  // namespace vex::plugintest
