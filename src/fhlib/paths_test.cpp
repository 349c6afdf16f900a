// paths_test.cpp - full-path test, path cleaning and directory creation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

using vex::fh::test::ScratchDir;

// The rest offset is the prefix length: 1 for "/", 2 for "./", 3 for "../". A path that is not
// full gets offset 0. "." fails because Path[1] is the terminator, not "/".
TEST(Paths, IsFullySpecifiedPath) {
  struct Case {
    const char *path;
    int full;
    int rest;  // offset of the rest
  };
  const Case cases[] = {
      {"/var/x", 1, 1}, {"./x", 1, 2}, {"../x", 1, 3}, {"x/y", 0, 0},
      {".x", 0, 0},     {"", 0, 0},    {"..x", 0, 0},  {".", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const char *rest = nullptr;
    EXPECT_EQ(IsFullySpecifiedPath(c.path, &rest), c.full);
    EXPECT_EQ(rest, c.path + c.rest);
  }
  // Rest is null here, so only the return value is checked.
  EXPECT_EQ(IsFullySpecifiedPath(nullptr, nullptr), 0);
}

// NaiveCorrect - the cleaning done the slow way: each rule until it no longer applies
std::string NaiveCorrect(std::string text) {
  for (char &c : text) {
    if (c == '\\') c = '/';
  }
  // Erasing one slash of each "//" until none is left turns every run into a single slash.
  for (size_t at; (at = text.find("//")) != std::string::npos;) text.erase(at, 1);
  // Parents are removed after slashes, in the same order CorrectFilename uses.
  for (size_t at; (at = text.find("../")) != std::string::npos;) text.erase(at, 3);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

TEST(Paths, CorrectFilename) {
  struct Case {
    const char *path;
    int lower;
    const char *expected;
  };
  // For example, "....//x" becomes "..../x". The fourth dot plus "/" ends in "../", which is
  // removed, leaving "..x". In "x/..", no "../" occurs, so only the trailing dots go.
  const Case cases[] = {
      {"Dir\\Sub//x/../y. . ", 0, "Dir/Sub/x/y"},
      {"Dir\\Sub//x/../y. . ", 1, "dir/sub/x/y"},
      {"a/../b", 0, "a/b"},
      {"../../../etc/passwd", 0, "etc/passwd"},
      {"..././x", 0, "x"},
      {"....//x", 0, "..x"},
      {"a/..\\..\\b", 0, "a/b"},
      {"a////b", 0, "a/b"},
      {"x/..", 0, "x/"},
      {"...", 0, ""},
      {"  . ", 0, ""},
      {"a. b", 0, "a. b"},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = c.path;
    EXPECT_STREQ(CorrectFilename(text.data(), c.lower), c.expected);
    // NaiveCorrect never lower-cases, so it is compared only for cases without LowerCase.
    if (!c.lower) {
      EXPECT_EQ(NaiveCorrect(c.path), c.expected);
    }
  }
  EXPECT_EQ(CorrectFilename(nullptr, 0), nullptr);
}

// Lengths 1 to 6 over five symbols give 5 + 25 + 125 + 625 + 3125 + 15625 = 19530 names.
TEST(Paths, CorrectFilenameMatchesTheNaiveRulesOnEveryShortName) {
  // Every name of up to six characters over the bytes that matter.
  const char alphabet[] = {'.', '/', '\\', 'a', ' '};
  std::string name;
  for (int length = 1; length <= 6; ++length) {
    int total = 1;
    for (int i = 0; i < length; ++i) total *= 5;
    for (int n = 0; n < total; ++n) {
      name.clear();
      // n is read as base-5 digits, least significant first, one symbol per digit.
      for (int i = 0, v = n; i < length; ++i, v /= 5) name.push_back(alphabet[v % 5]);
      std::string cleaned = name;
      CorrectFilename(cleaned.data(), 0);
      // CorrectFilename writes its terminator inside the string without changing its size, so the
      // size is cut to match.
      cleaned.resize(std::strlen(cleaned.c_str()));
      ASSERT_EQ(cleaned, NaiveCorrect(name)) << name;
      ASSERT_EQ(cleaned.find("../"), std::string::npos) << name;
    }
  }
}

TEST(Paths, RemoveParentFromPath) {
  struct Case {
    const char *line;
    const char *expected;
    int space;  // offset of the returned space, -1 for none
  };
  // Only the text before the first space is cleaned, so "../b" among the arguments stays.
  // "/opt/bin/tool" is 13 bytes long, so the returned space is at offset 13. In " -x" the program
  // is empty and the space is at offset 0.
  const Case cases[] = {
      {"/opt//bin/../tool -a ../b", "/opt/bin/tool -a ../b", 13},
      {"/opt/..././tool", "/opt/tool", -1},
      {"tool", "tool", -1},
      {" -x", " -x", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = c.line;
    char *space = RemoveParentFromPath(text.data());
    EXPECT_STREQ(text.c_str(), c.expected);
    EXPECT_EQ(space == nullptr ? -1 : static_cast<int>(space - text.data()), c.space);
  }
}

TEST(Paths, FixDir) {
  struct Case {
    const char *path;
    const char *expected;
  };
  // Both "//" and "\\\\" collapse, because each "/" becomes "\\" before the run test.
  const Case cases[] = {{"/a/b/", "\\a\\b\\"}, {"a//b\\\\c", "a\\b\\c"}, {"", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = c.path;
    EXPECT_STREQ(FixDir(text.data()), c.expected);
  }
}

TEST(Paths, DirectoryCreation) {
  ScratchDir dir;
  const std::string deep = dir / "a/b/c/";
  EXPECT_NE(RecurseCreateDirectory(deep.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  // The result is that of the last CreateDirectoryA, which fails on an existing level even though
  // the earlier levels are ignored.
  EXPECT_EQ(RecurseCreateDirectory(deep.c_str()), 0);  // the last level exists
  EXPECT_EQ(RecurseCreateDirectory((dir.path() + std::string(300, 'x')).c_str()), 0);
  EXPECT_EQ(RecurseCreateDirectory(nullptr), 0);

  const std::string one = dir / "one/";
  EXPECT_EQ(FileExists((dir / "one").c_str()), 0);
  // The trailing slash is dropped before the search, so the second call finds the directory and
  // returns 1 without creating it.
  EXPECT_EQ(EnsureDirectoryExists(one.c_str()), 1);
  EXPECT_EQ(FileExists((dir / "one").c_str()), 1);
  EXPECT_EQ(EnsureDirectoryExists(one.c_str()), 1);
  EXPECT_EQ(EnsureDirectoryExists(""), 0);
  // Only one level is created, so a missing parent makes CreateDirectoryA fail.
  EXPECT_EQ(EnsureDirectoryExists((dir / "missing/two").c_str()), 0);
}

TEST(Paths, MachineAndDiskQueries) {
  ScratchDir dir;
  EXPECT_GT(GetAvailableDiskSpace(dir.path().c_str()), 0u);
  // A failed query reports 0 free bytes.
  EXPECT_EQ(GetAvailableDiskSpace((dir / "missing/").c_str()), 0u);
  char name[256];
  GetLocalMachine(name, sizeof(name));
  EXPECT_GT(std::strlen(name), 0u);
  EXPECT_NE(name[0], '\\');
  // With OutSize 3, at most two characters fit before the terminator.
  char small[3] = {'x', 'x', 'x'};
  GetLocalMachine(small, sizeof(small));
  EXPECT_LE(std::strlen(small), 2u);
}

}  // namespace
