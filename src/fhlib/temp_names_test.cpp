// temp_names_test.cpp - registry counters and temporary names, also drawn by
// two processes at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vorrel/registry.h"

namespace {

using vex::fh::test::BaseDirectory;
using vex::fh::test::ReadBytes;
using vex::fh::test::ScratchDir;

// A missing value reads as 0 and is incremented before it is stored, so each new counter name
// first yields 1.
TEST(TempNames, CountersStartAtOne) {
  EXPECT_EQ(GetNextNumber("CounterStartsAtOne"), 1u);
  EXPECT_EQ(GetNextNumber("CounterStartsAtOne"), 2u);
  EXPECT_EQ(GetNextNumber("AnotherCounter"), 1u);
}

TEST(TempNames, FolderNamesAreEightLettersLeastSignificantFirst) {
  char name[kFHFolderNameSize];
  // GetFolderName draws the next value. 1 gives "b" followed by seven "a" (value % 26 first), and
  // 2 gives "caaaaaaa".
  EXPECT_STREQ(GetFolderName("FolderNames", name), "baaaaaaa");
  EXPECT_STREQ(GetFolderName("FolderNames", name), "caaaaaaa");
  // 27 = 1 * 26 + 1
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Private", &key), ERROR_SUCCESS);
  // Storing 26 directly means the next draw is 27.
  const DWORD value = 26;
  ASSERT_EQ(RegSetValueExA(key, "FolderNames", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value)),
            ERROR_SUCCESS);
  const char text[] = "not a number";
  ASSERT_EQ(RegSetValueExA(key, "TextCounter", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof(text)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_STREQ(GetFolderName("FolderNames", name), "bbaaaaaa");
  // A REG_SZ value fails the type test, so counting starts from 0 again.
  EXPECT_EQ(GetNextNumber("TextCounter"), 1u);  // another type restarts the counter
}

TEST(TempNames, TempNamesUseTheDirectoryAndTheMailCounter) {
  char out[kPathSize];
  GetTempPathName(out, sizeof(out), "/spool/tmp/");
  // The directory, eight letters and the four-byte ".qbx" suffix; 11 + 8 = 19 is where the suffix
  // starts.
  ASSERT_EQ(std::strlen(out), std::strlen("/spool/tmp/") + 8 + 4);
  EXPECT_EQ(std::string(out).substr(0, 11), "/spool/tmp/");
  EXPECT_EQ(std::string(out).substr(19), ".qbx");
  char second[kPathSize];
  GetTempPathName(second, sizeof(second), "/spool/tmp/");
  // Each call draws a new MailNumber, so two names in a row differ.
  EXPECT_STRNE(out, second);
  std::strcpy(TempDir, "/t/");
  GetTempName(out, sizeof(out));
  EXPECT_EQ(std::string(out).substr(0, 3), "/t/");
  // TempDir is emptied so that later names carry no directory prefix.
  TempDir[0] = '\0';
  char small[6];
  std::memset(small, 'z', sizeof(small));
  // snprintf writes four bytes and a terminator into OutSize 5; small[5] still holding 'z' shows
  // nothing past OutSize was written.
  GetTempPathName(small, 5, "/spool/tmp/");
  EXPECT_STREQ(small, "/spo");
  EXPECT_EQ(small[5], 'z');
}

TEST(TempNames, TwoProcessesNeverDrawTheSameName) {
  constexpr int kNamesEach = 200;
  ScratchDir dir;
  const std::string registry = BaseDirectory() + "registry.db";
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    const std::string out_path = dir / ("names" + std::to_string(child));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A child opens the registry and the mutex afresh, as another process would.
      hGetMessageNumber = nullptr;
      // Exit codes 2 and 3 tell the setup failures apart from a clean run.
      if (VorrelSetRegistryPath(registry.c_str()) != ERROR_SUCCESS) _exit(2);
      FILE *out = std::fopen(out_path.c_str(), "w");
      if (out == nullptr) _exit(3);
      char name[kPathSize];
      for (int i = 0; i < kNamesEach; ++i) std::fprintf(out, "%s\n", GetTempPathName(name, sizeof(name), "/q/"));
      std::fclose(out);
      _exit(0);
    }
    children[child] = pid;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  std::set<std::string> names;
  int drawn = 0;
  for (int child = 0; child < 2; ++child) {
    std::istringstream lines(ReadBytes(dir / ("names" + std::to_string(child))));
    for (std::string line; std::getline(lines, line);) {
      ++drawn;
      // insert returns false for a name drawn a second time.
      EXPECT_TRUE(names.insert(line).second) << "drawn twice: " << line;
    }
  }
  // The count confirms that both children wrote all their names, since a short file would
  // otherwise pass the duplicate check.
  EXPECT_EQ(drawn, 2 * kNamesEach);
}

}  // namespace
