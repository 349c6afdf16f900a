// test_support.h - a fresh home for loader and plug-in tests: a base
// directory with bin/, a registry file of its own, and plug-in copies.
#ifndef VEX_PLUGINS_TEST_SUPPORT_H
#define VEX_PLUGINS_TEST_SUPPORT_H

#include <string>

namespace vex::plugintest {

// A temporary home: base directory (BaseDir points at it), its bin/, and a
// registry database inside it.  Everything is removed again, the plug-in
// unloaded, when the home goes.
class Home {
 public:
  Home();
  ~Home();
  Home(const Home &) = delete;
  Home &operator=(const Home &) = delete;

  const std::string &base() const { return base_; }
  std::string bin() const { return base_ + "bin/"; }
  // Copies the built plug-in at from to bin/<name> (a copy: links are refused).
  bool Install(const char *from, const std::string &name) const;
  // Sets "MUMDLLType" (absent when value is negative).
  void ChooseType(int value) const;

 private:
  std::string base_;
};

// Copies a file byte for byte, executable for its owner.
bool CopyFile(const std::string &from, const std::string &to);

}  // namespace vex::plugintest

#endif  // VEX_PLUGINS_TEST_SUPPORT_H
