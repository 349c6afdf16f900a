// modules_test.cpp - finding, checking and loading a library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

using vex::fh::test::ScratchDir;
using vex::fh::test::WriteBytes;

// CheckFileType cuts the path at its first white space and uses lstat, so a symbolic link is
// reported itself rather than followed. The owner test comes first and passes for all of these
// files, because the test user created each of them.
TEST(Modules, CheckFileTypeRefusesLinksAndSetIdFiles) {
  ScratchDir dir;
  WriteBytes(dir / "plain.so", "x");
  WriteBytes(dir / "setuid.so", "x");
  WriteBytes(dir / "setgid.so", "x");
  chmod((dir / "setuid.so").c_str(), 04755);
  chmod((dir / "setgid.so").c_str(), 02755);
  // The link and its target are owned by the same user, so only S_ISLNK can refuse link.so.
  std::filesystem::create_symlink(dir / "plain.so", dir / "link.so");
  struct Case {
    std::string path;
    int code;
  };
  // The two cases with a space or a tab still check plain.so, because everything from the first
  // white space on is dropped as arguments.
  const Case cases[] = {
      {dir / "plain.so", kOk},
      {dir / "plain.so -with arguments", kOk},
      {dir / "plain.so\targ", kOk},
      {dir / "missing.so", kNotFound},
      {dir / "link.so", kFHSymbolicLink},
      {dir / "setuid.so", kFHSetId},
      {dir / "setgid.so", kFHSetId},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CheckFileType(c.path.c_str()), c.code);
  }
}

// With a non-root user, any file whose owner differs is refused. With root, the owner checks are
// skipped, so the foreign case needs a child process running as another id.
TEST(Modules, CheckFileTypeRefusesAnotherUsersFile) {
  ScratchDir dir;
  const std::string path = dir / "owned.so";
  WriteBytes(path, "x");
  if (geteuid() != 0) {
    // The first line here holds only while the test user is not root; for root, the branch below
    // is taken.
    EXPECT_EQ(CheckFileType("/"), kFHForeignOwner);  // root's, and we are not root
    return;
  }
  // As the super-user, look at our own file as another user would (who may
  // pass through the scratch directory).
  chmod(dir.path().c_str(), 0755);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group is dropped before the user, because once the effective user is no longer root,
    // setegid to another group would be refused. Exit code 99 marks that switch failing, so it
    // cannot be taken for a result code.
    if (setegid(65534) != 0 || seteuid(65534) != 0) _exit(99);
    _exit(CheckFileType(path.c_str()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kFHForeignOwner);
  // The parent is still root, so user == 0 skips both owner comparisons.
  EXPECT_EQ(CheckFileType(path.c_str()), kOk);  // the super-user accepts any owner
}

// FindDLL tries base + "bin/" + name first, then base + name. Out always holds the last candidate
// it tried, even when it fails.
TEST(Modules, FindDLLTriesBinThenTheBase) {
  ScratchDir dir;
  const std::string base = dir.path();
  std::filesystem::create_directory(base + "bin");
  char out[kPathSize];
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), "", out, sizeof(out)), 0);
  EXPECT_EQ(std::string(out), base + "plugin.so");  // the last candidate tried
  WriteBytes(base + "plugin.so", "b");
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), nullptr, out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), base + "plugin.so");
  WriteBytes(base + "bin/plugin.so", "a");
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), "", out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), base + "bin/plugin.so");
  // A configured full path is the only candidate.
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), (base + "elsewhere.so").c_str(), out, sizeof(out)), 0);
  EXPECT_EQ(std::string(out), base + "elsewhere.so");
  // CorrectFilename collapses the doubled slash before the file is opened.
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), (base + "bin//plugin.so").c_str(), out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), base + "bin/plugin.so");
  // A relative configured path is not used.
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), "other.so", out, sizeof(out)), 1);
  char small[8];
  // Readable tests the full path held on the stack, so the call succeeds while Out receives only 7
  // bytes and its terminator.
  EXPECT_EQ(FindDLL("plugin.so", base.c_str(), "", small, sizeof(small)), 1);
  EXPECT_EQ(std::strlen(small), 7u);
}

TEST(Modules, LoadDLLLoadsOnlyAFileThatPassesTheCheck) {
  ScratchDir dir;
  const std::string base = dir.path();
  std::filesystem::create_directory(base + "bin");
  std::filesystem::copy_file(VEX_FHLIB_TEST_MODULE, base + "bin/module.so");
  // A non-null starting value shows that LoadDLL itself writes nullptr on every failure.
  HMODULE module = reinterpret_cast<HMODULE>(1);
  ASSERT_EQ(LoadDLL(&module, "module.so", base.c_str(), ""), 1);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "FhlibTestModuleAnswer"), nullptr);
  FreeLibrary(module);

  // Now bin/module.so is a link. FindDLL still picks it as the first readable candidate,
  // CheckFileType refuses it, and LoadDLL stops without trying base + name.
  std::filesystem::rename(base + "bin/module.so", base + "real.so");
  std::filesystem::create_symlink(base + "real.so", base + "bin/module.so");
  module = reinterpret_cast<HMODULE>(1);
  EXPECT_EQ(LoadDLL(&module, "module.so", base.c_str(), ""), 0);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(LoadDLL(&module, "absent.so", base.c_str(), ""), 0);
  EXPECT_EQ(module, nullptr);
}

}  // namespace
