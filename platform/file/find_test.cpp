// find_test.cpp - search patterns and FindFirstFileA/FindNextFileA/FindClose.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "file/test_dir.h"
#include "file/wildcard.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::TempDir;
using vorrel::file::testing::write_text;
using Names = std::set<std::string>;

// These cases pin down match_name: case is ignored, "*.txt" wants text before the dot, ".*" also
// accepts a name with no dot at all, brackets are literal characters, and an empty pattern matches
// only an empty name, while "**" still matches one.
TEST(Wildcard, MatchesAsWin32Searches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "anything", true},
      {"*", ".", true},
      {"*.txt", "member.txt", true},
      {"*.txt", "member.TXT", true},
      {"*.txt", "member.txt.bak", false},
      {"*.txt", "txt", false},
      {"a?c.*", "abc.log", true},
      {"a?c.*", "ac.log", false},
      {"a?c.*", "abbc.log", false},
      {"a?c.*", "abc", true},  // ".*" also matches no extension
      {"*.*", "noext", true},
      {"*.*", ".hidden", true},
      {"?", "a", true},
      {"?", "ab", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b", "xxaxxbxxa", false},
      {"[ab]", "a", false},  // brackets are plain characters
      {"[ab]", "[AB]", true},
      {"", "", true},
      {"", "a", false},
      {"**", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " ~ " << c.name);
    EXPECT_EQ(vorrel::file::match_name(c.pattern, c.name), c.matches);
  }
}

// names_found - every name a search returns, or the error of the first call
Names names_found(const std::string& pattern, DWORD* error) {
  // A set ignores the order readdir hands names out in, so expectations need not follow directory
  // order.
  Names names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return names;
  }
  *error = 0;
  // do/while because FindFirstFileA has already filled data with the first match; a loop that
  // called FindNextFileA first would drop it.
  do {
    names.insert(data.cFileName);
  } while (FindNextFileA(h, &data));
  // The loop must end at the end of the directory, not on a read error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  // The end stays the end.
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(Find, Patterns) {
  TempDir dir;
  for (const char* name : {"abc.txt", "aXc.log", "abd.txt", "notes", "Readme.TXT"}) write_text(dir / name, "x");
  ::mkdir((dir / "sub").c_str(), 0755);
  struct Case {
    const char* pattern;
    Names names;
    DWORD error;
  } cases[] = {
      {"*", {".", "..", "abc.txt", "aXc.log", "abd.txt", "notes", "Readme.TXT", "sub"}, 0},
      {"*.*", {".", "..", "abc.txt", "aXc.log", "abd.txt", "notes", "Readme.TXT", "sub"}, 0},
      {"*.txt", {"abc.txt", "abd.txt", "Readme.TXT"}, 0},
      {"a?c.*", {"abc.txt", "aXc.log"}, 0},
      {"ab?.txt", {"abc.txt", "abd.txt"}, 0},
      {"notes", {"notes"}, 0},
      {"sub", {"sub"}, 0},
      {"zz*", {}, ERROR_FILE_NOT_FOUND},
      {"absent", {}, ERROR_FILE_NOT_FOUND},
      {"missing/*", {}, ERROR_PATH_NOT_FOUND},
      {"missing/x", {}, ERROR_PATH_NOT_FOUND},
      {"notes/*", {}, ERROR_PATH_NOT_FOUND},
      {"s*/x", {}, ERROR_INVALID_NAME},
      {"sub/", {}, ERROR_FILE_NOT_FOUND},
      {"sub/*", {".", ".."}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The sentinel shows that names_found really stored an error, or 0 on success.
    DWORD error = 12345;
    EXPECT_EQ(names_found(dir / c.pattern, &error), c.names);
    EXPECT_EQ(error, c.error);
  }
}

TEST(Find, RecordsDescribeEachEntry) {
  TempDir dir;
  write_text(dir / "five", "12345");
  write_text(dir / "ro", "");
  ::chmod((dir / "ro").c_str(), 0444);
  ::mkdir((dir / "sub").c_str(), 0755);
  // Write time 1000000000 seconds after the Unix epoch, checked below in FILETIME ticks.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "five").c_str(), times, 0);
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD size;
  } cases[] = {
      {"five", FILE_ATTRIBUTE_NORMAL, 5},
      {"ro", FILE_ATTRIBUTE_READONLY, 0},
      {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  // Each entry's first letter is unique and matches neither "." nor "..", so the "x*" search's
  // first record is exactly that entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WIN32_FIND_DATAA data;
    std::string pattern = dir / (std::string(c.name).substr(0, 1) + "*");
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, c.name);
    EXPECT_EQ(data.dwFileAttributes, c.attributes);
    EXPECT_EQ(data.nFileSizeLow, c.size);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // fill clears the whole record before copying the name, so the short name stays empty.
    EXPECT_STREQ(data.cAlternateFileName, "");
    if (std::string(c.name) == "five") {
      // 2001-09-09 01:46:40 UTC in 100 ns units since 1601.
      ULONGLONG ticks = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
      // Trace: 116444736000000000 + 1000000000 s × 10000000 ticks per second = 126444736000000000.
      EXPECT_EQ(ticks, 116444736000000000ULL + 1000000000ULL * 10000000ULL);
    }
    FindClose(h);
  }
}

TEST(Find, BadArguments) {
  WIN32_FIND_DATAA data;
  // An empty pattern is a missing file, not a bad argument.
  EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A null record is rejected before the pattern is looked at, even though "*" is valid.
  EXPECT_EQ(FindFirstFileA("*", nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
