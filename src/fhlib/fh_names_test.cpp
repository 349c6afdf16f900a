// fh_names_test.cpp - full names and the operations on names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fhlib/fh_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace {

using vex::fh::test::BaseDirectory;
using vex::fh::test::ReadBytes;
using vex::fh::test::WriteBytes;

// FullName - FHGetFilename into a path buffer
std::string FullName(const char *name) {
  // Prefilling with 'z' means any byte the call leaves unwritten shows up as a visible 'z' in the
  // result instead of leftover stack contents.
  char out[kPathSize];
  std::memset(out, 'z', sizeof(out));
  // A null context makes the name resolve against the layer's base directory instead of going to
  // the plugin, as ContextNamesGoToThePlugin shows.
  EXPECT_EQ(FHGetFilename(nullptr, name, out, sizeof(out)), kOk);
  return out;
}

// Relative names get the base in front. An empty or null name yields the base without its trailing
// '/'. Double quotes are dropped, names starting with '/' or './' pass through unchanged, and a
// backslash becomes '/'.
TEST(Names, FullNamesResolveAgainstTheBase) {
  const std::string base = BaseDirectory();
  // The base always ends in '/', so dropping the last character gives the directory itself:
  // '/tmp/fhlib-abc123/' becomes '/tmp/fhlib-abc123'.
  const std::string bare = base.substr(0, base.size() - 1);
  struct Case {
    const char *name;
    std::string expected;
  };
  const Case cases[] = {
      {"list/member.txt", base + "list/member.txt"},
      {"", bare},
      {nullptr, bare},
      {"\"quoted name\".txt", base + "quoted name.txt"},
      {"/abs/x.txt", "/abs/x.txt"},
      {"./here", "./here"},
      {"sub\\file.TXT", base + "sub/file.TXT"},
  };
  for (const Case &c : cases) {
    // A null pointer cannot be streamed into the trace message, so the null case is labelled
    // '(null)'.
    SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
    EXPECT_EQ(FullName(c.name), c.expected);
  }
}

// The attempts spell '..' with backslashes, quotes, doubled dots, a trailing space or an encoded
// slash. Whatever the spelling, a name resolved against the base must stay inside it and keep no
// '..' component.
TEST(Names, RelativeNamesNeverClimbAboveTheBase) {
  const std::string base = BaseDirectory();
  const char *attempts[] = {
      "../../etc/passwd", "a/../../../etc/passwd", "..\\..\\etc", "....//....//etc", "..././..././etc",
      "x/..",             "..",                    ".\"./etc",    "\"..\"/etc",       "a/.\".\"/b",
      "x/.. ",            "..%2f",
  };
  for (const char *name : attempts) {
    SCOPED_TRACE(name);
    std::string full = FullName(name);
    // Names the layer classes as fully specified are not prefixed with the base, so the only check
    // left for them is that no '../' survives.
    if (IsFullySpecifiedPath(name, nullptr)) {
      // "../x" is an explicit name of its own; cleaned, it still climbs nowhere.
      EXPECT_EQ(full.find("../"), std::string::npos);
      continue;
    }
    // Only the first size()-1 characters are compared, so a result equal to the bare base still
    // passes (as from 'x/..' or '..'), while anything outside the base fails.
    EXPECT_EQ(full.compare(0, base.size() - 1, base, 0, base.size() - 1), 0) << full;
    // A leftover '..' component could sit in the middle ('/../') or at the very end ('/..'). The
    // next two checks rule out both.
    EXPECT_EQ(full.find("/../"), std::string::npos) << full;
    EXPECT_FALSE(full.size() >= 3 && full.compare(full.size() - 3, 3, "/..") == 0) << full;
  }
}

// The size counts the terminator: with size 5 only '/012' and the NUL are written, and out[5]
// keeps its 'z', so nothing past the limit is touched.
TEST(Names, OutputIsBoundedBySize) {
  char out[8];
  std::memset(out, 'z', sizeof(out));
  EXPECT_EQ(FHGetFilename(nullptr, "/0123456789", out, 5), kOk);
  EXPECT_STREQ(out, "/012");
  EXPECT_EQ(out[5], 'z');
  // A size of 0 still returns kOk and leaves out[5] as it was.
  EXPECT_EQ(FHGetFilename(nullptr, "/x", out, 0), kOk);
  EXPECT_EQ(out[5], 'z');
}

TEST(Names, MoveIsCaseSensitiveAndCopyIsNot) {
  const std::string base = BaseDirectory();
  WriteBytes(base + "MoveMe", "m");
  // Moving to a name that differs only in case renames the file, and moving a file onto itself
  // reports kOk.
  EXPECT_EQ(FHMoveFile(nullptr, "MoveMe", nullptr, "moveme", 0), kOk);
  EXPECT_FALSE(std::filesystem::exists(base + "MoveMe"));
  EXPECT_EQ(ReadBytes(base + "moveme"), "m");
  EXPECT_EQ(FHMoveFile(nullptr, "moveme", nullptr, "moveme", 0), kOk);

  WriteBytes(base + "CopyMe", "c");
  // FHCopyFile compares names without regard to case. Copying 'CopyMe' to 'copyme' counts as
  // copying onto itself: it returns kOk and makes no second file.
  EXPECT_EQ(FHCopyFile(nullptr, "CopyMe", nullptr, "copyme", FALSE), kOk);
  EXPECT_FALSE(std::filesystem::exists(base + "copyme"));
  // With the last argument TRUE the copy refuses an existing target, so the first copy to 'copy2'
  // succeeds and the repeat fails.
  EXPECT_EQ(FHCopyFile(nullptr, "CopyMe", nullptr, "copy2", TRUE), kOk);
  EXPECT_EQ(ReadBytes(base + "copy2"), "c");
  EXPECT_EQ(FHCopyFile(nullptr, "CopyMe", nullptr, "copy2", TRUE), kFileNotOpen);  // exists: error 80

  EXPECT_EQ(FHDeleteFile(nullptr, "copy2"), kOk);
  // A second delete of the same name and a move from a missing name both report kNotFound. The
  // deletes that follow clear the shared base for other tests.
  EXPECT_EQ(FHDeleteFile(nullptr, "copy2"), kNotFound);
  EXPECT_EQ(FHMoveFile(nullptr, "nothing", nullptr, "else", 0), kNotFound);
  EXPECT_EQ(FHDeleteFile(nullptr, "CopyMe"), kOk);
  EXPECT_EQ(FHDeleteFile(nullptr, "moveme"), kOk);
}

// The base is shared by every test in the program, so each directory made here is removed at the
// end.
TEST(Names, DirectoriesAndAttributes) {
  const std::string base = BaseDirectory();
  EXPECT_EQ(FHCreateDirectory(nullptr, "newdir"), kOk);
  // Making an existing directory fails with FHCreateDirectory but reports kOk through
  // FHCreateDirectoryEx, which also accepts a trailing '/'.
  EXPECT_EQ(FHCreateDirectory(nullptr, "newdir"), kFHDirectoryNotCreated);
  EXPECT_EQ(FHCreateDirectoryEx(nullptr, "newdir", FILE_ATTRIBUTE_NORMAL), kOk);
  EXPECT_EQ(FHCreateDirectoryEx(nullptr, "exdir/", FILE_ATTRIBUTE_NORMAL), kOk);
  EXPECT_TRUE(std::filesystem::is_directory(base + "exdir"));
  EXPECT_EQ(FHCreateDirectory(nullptr, "../../climb"), kOk);  // lands inside the base
  EXPECT_TRUE(std::filesystem::is_directory(base + "climb"));
  // Only the last level is created, so a name whose parent is missing fails.
  EXPECT_EQ(FHCreateDirectory(nullptr, "no/such/parent"), kFHDirectoryNotCreated);
  DWORD attributes = 0;
  EXPECT_EQ(FHGetFileAttributes(nullptr, "newdir", &attributes), kOk);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // A missing name is reported as kFileNotOpen by the attribute calls, as 0 by FHFileExists and as
  // kNotFound by FHAccess.
  EXPECT_EQ(FHGetFileAttributes(nullptr, "missing", &attributes), kFileNotOpen);
  WriteBytes(base + "newdir/f.txt", "f");
  EXPECT_EQ(FHSetFileAttributes(nullptr, "newdir/f.txt", FILE_ATTRIBUTE_NORMAL), kOk);
  EXPECT_EQ(FHSetFileAttributes(nullptr, "newdir/missing.txt", FILE_ATTRIBUTE_NORMAL), kFileNotOpen);
  EXPECT_EQ(FHFileExists(nullptr, "newdir/f.txt"), 1);
  EXPECT_EQ(FHFileExists(nullptr, "newdir/none.txt"), 0);
  EXPECT_EQ(FHAccess(nullptr, "newdir/f.txt", 1), kOk);
  EXPECT_EQ(FHAccess(nullptr, "newdir/none.txt", 1), kNotFound);
  EXPECT_NE(FHDeleteDirectory(nullptr, "newdir"), kOk);  // not empty
  EXPECT_EQ(FHDeleteFile(nullptr, "newdir/f.txt"), kOk);
  // Once the file is gone the directory can be deleted, and a repeat delete reports kNotFound.
  EXPECT_EQ(FHDeleteDirectory(nullptr, "newdir"), kOk);
  EXPECT_EQ(FHDeleteDirectory(nullptr, "newdir"), kNotFound);
  EXPECT_EQ(FHDeleteDirectory(nullptr, "exdir"), kOk);
  EXPECT_EQ(FHDeleteDirectory(nullptr, "climb"), kOk);
}

// Records what the fakes receive, so a test can tell whether a call reached the plugin and with
// which context and name.
struct NameCall {
  void *context = nullptr;
  std::string name;
};
NameCall last_call;

// Fake plugin delete: it records the call and returns 61, so a result of 61 marks a delegated
// call.
int FakeDelete(void *context, const char *name) {
  last_call = {context, name};
  return 61;
}
// Fake plugin move: it records only the source name and returns 62 as its marker.
int FakeMove(void *, const char *from, void *, const char *, DWORD) {
  last_call = {nullptr, from};
  return 62;
}

TEST(Names, ContextNamesGoToThePlugin) {
  // MUMDeleteFile and MUMMoveFile are process-wide pointers, so the originals are saved here and
  // put back after the cases.
  int (*saved_delete)(void *, const char *) = MUMDeleteFile;
  int (*saved_move)(void *, const char *, void *, const char *, DWORD) = MUMMoveFile;
  MUMDeleteFile = &FakeDelete;
  MUMMoveFile = &FakeMove;
  int context = 0;
  struct Case {
    const char *name;
    bool delegated;
  };
  // With a context, relative and empty names go to the plugin with the same context and name. An
  // absolute name, or one starting with '../', stays on disk.
  const Case cases[] = {{"user/file.txt", true}, {"", true}, {"/abs/file.txt", false}, {"../up.txt", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    last_call = {};
    const int code = FHDeleteFile(&context, c.name);
    EXPECT_EQ(code == 61, c.delegated);
    EXPECT_EQ(last_call.name == c.name && last_call.context == &context, c.delegated);
  }
  // Here the destination's context and relative name send the move to the plugin. On the next line
  // both names are absolute, so the move runs on disk and fails on the missing source.
  EXPECT_EQ(FHMoveFile(nullptr, "/abs/a", &context, "rel", 0), 62);
  EXPECT_EQ(FHMoveFile(&context, "/abs/a", nullptr, "/abs/b", 0), kNotFound);  // both on disk
  MUMDeleteFile = saved_delete;
  MUMMoveFile = saved_move;
}

}  // namespace
