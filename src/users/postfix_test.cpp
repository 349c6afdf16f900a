// postfix_test.cpp - the postfix file of a base domain, kept in the file
// area of the domain's own record of a real plug-in store.
#include "vex/postfix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"
#include "vex/codes.h"
#include "vex/domain.h"
#include "vex/fh.h"
#include "vex/mum.h"

namespace {

using vex::plugintest::Home;

class Postfixes : public ::testing::Test {
 protected:
  // Loads the registry plug-in and creates two accounts whose IDs serve as base.example and
  // bare.example in the domain table built below.
  void SetUp() override {
    ASSERT_TRUE(home_.Install(VEX_PLUGIN_REG, "qbxuserreg.so"));
    ASSERT_EQ(LoadMUMDLL(), 1);
    ASSERT_EQ(MUMUserAdd("base.example", 0, nullptr, 0, &domain_), 0);
    ASSERT_EQ(MUMUserAdd("bare.example", 0, nullptr, 0, &bare_), 0);
    // The tests check that this directory is empty after each change, so a temporary copy left
    // behind makes them fail.
    std::snprintf(TempDir, sizeof(TempDir), "%stmp/", home_.base().c_str());
    std::filesystem::create_directories(TempDir);
    std::memset(records_, 0, sizeof(records_));
    records_[0].Id = domain_;
    records_[0].PostfixFile = file_name_;
    // A record whose PostfixFile is null gives an empty file name, which AddPostFix turns into
    // kNotFound.
    records_[1].Id = bare_;
    records_[1].PostfixFile = nullptr;
    Domain = records_;
    MaxDomain = 2;
  }
  void TearDown() override {
    // Domain points into records_, which goes away with the fixture, so the table is cleared
    // before the next test.
    Domain = nullptr;
    MaxDomain = 0;
    TempDir[0] = '\0';
  }

  // Path - where the postfix file of base.example lies
  std::string Path() const {
    MUMId own = 0;
    // The domain's own record ID is passed as the context for MUMGetFilename together with
    // file_name_, the same lookup the code under test uses to reach the file.
    MUMUserFind("", domain_, &own, nullptr);
    char out[kPathSize] = "";
    MUMGetFilename(reinterpret_cast<void *>(static_cast<uintptr_t>(own)), file_name_, out, sizeof(out));
    return out;
  }
  void Write(const std::string &text) const {
    std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
    std::ofstream(Path(), std::ios::binary) << text;
  }
  std::string Read() const {
    std::ifstream in(Path(), std::ios::binary);
    // A missing file reads as "(none)", which tells it apart from an empty file.
    if (!in) return "(none)";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool TempDirEmpty() const { return std::filesystem::is_empty(TempDir); }
  int Add(const char *postfix, MUMId domain = 0) {
    // AddPostFix lowercases its argument in place, so it gets a writable copy, and lowered_ keeps
    // the result for the tests to check.
    std::string copy = postfix;
    const int result = AddPostFix(domain != 0 ? domain : domain_, copy.data());
    lowered_ = copy;
    return result;
  }
  int Remove(const char *postfix) {
    std::string copy = postfix;
    return RemovePostFix(domain_, copy.data());
  }
  std::string Load(int *result) const {
    // The list is preset to a non-null value, so "(null)" proves that LoadPostFixes itself stored
    // nullptr.
    char *list = reinterpret_cast<char *>(1);
    *result = LoadPostFixes(domain_, &list);
    if (list == nullptr) return "(null)";
    std::string out = list;
    std::free(list);
    return out;
  }

  Home home_;
  MUMId domain_ = 0;
  MUMId bare_ = 0;
  char file_name_[16] = "postfixes.txt";
  DomainRecord records_[2];
  std::string lowered_;
};

TEST_F(Postfixes, AddKeepsTheFileSortedAndLowerCase) {
  Write("alpha\r\nzulu\r\n");
  EXPECT_EQ(Add("MiKe"), 0);
  EXPECT_EQ(lowered_, "mike");
  // mike goes before zulu, the first line that compares greater. Then aaa goes before alpha, and
  // zzz, which has no greater line, is appended at the end.
  EXPECT_EQ(Read(), "alpha\r\nmike\r\nzulu\r\n");
  EXPECT_EQ(Add("aaa"), 0);
  EXPECT_EQ(Add("zzz"), 0);
  EXPECT_EQ(Read(), "aaa\r\nalpha\r\nmike\r\nzulu\r\nzzz\r\n");
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Postfixes, ADuplicateInAnyCaseLeavesTheFileAlone) {
  Write("alpha\r\nmike\r\nzulu\r\n");
  // MIKE is lowered to mike before comparing, so both calls meet an equal line and the file is not
  // replaced.
  EXPECT_EQ(Add("MIKE"), kPostfixExists);
  EXPECT_EQ(Add("mike"), kPostfixExists);
  EXPECT_EQ(Read(), "alpha\r\nmike\r\nzulu\r\n");
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Postfixes, TheFirstPostfixCreatesTheFile) {
  ASSERT_EQ(Read(), "(none)");
  // Adding opens with OPEN_ALWAYS, so the new empty file yields no lines and the postfix is
  // appended.
  EXPECT_EQ(Add("first"), 0);
  EXPECT_EQ(Read(), "first\r\n");
}

TEST_F(Postfixes, RemoveTakesOutTheFirstEqualLineOnly) {
  Write("alpha\r\nmike\r\nmike\r\nzulu\r\n");
  // Only the first equal line is left out, and the second mike is copied. Removing an absent
  // postfix copies every line and still returns 0.
  EXPECT_EQ(Remove("MIKE"), 0);
  EXPECT_EQ(Read(), "alpha\r\nmike\r\nzulu\r\n");
  EXPECT_EQ(Remove("absent"), 0);
  EXPECT_EQ(Read(), "alpha\r\nmike\r\nzulu\r\n");
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Postfixes, RemoveNeedsTheFile) {
  // Removing opens with OPEN_EXISTING, so a missing file fails before anything is written.
  EXPECT_NE(Remove("mike"), 0);
  EXPECT_EQ(Read(), "(none)");
  EXPECT_TRUE(TempDirEmpty());
}

// The move that publishes the new list fails (a read-only postfix file is
// never replaced): the old list stays whole and the copy is deleted.
TEST_F(Postfixes, AFailedMoveLeavesTheOldFileWhole) {
  Write("alpha\r\nzulu\r\n");
  ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
  EXPECT_NE(Add("mike"), 0);
  EXPECT_EQ(Read(), "alpha\r\nzulu\r\n");
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(Postfixes, APostfixIsOneLabel) {
  Write("alpha\r\n");
  // There is one case per ValidPostfix rule: empty, slash, backslash, two dots, space, bytes below
  // 0x20 such as tab, CR and LF, and 0x7f.
  for (const char *bad : {"", "a/b", "a\\b", "..", "a..b", "../up", "a b", "a\tb", "a\r\nb", "a\x7f"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Add(bad), kInvalidArgument);
    EXPECT_EQ(Remove(bad), kInvalidArgument);
  }
  EXPECT_EQ(Read(), "alpha\r\n");
  EXPECT_EQ(Add("sub.domain-1"), 0);
}

TEST_F(Postfixes, DomainsWithoutAFileNameOrOwnRecord) {
  EXPECT_EQ(Add("mike", bare_), kNotFound);
  // An ID with no own record fails with the plug-in's kMUMAccountNotFound from the own-record
  // lookup.
  EXPECT_EQ(Add("mike", 999999), kMUMAccountNotFound);
  EXPECT_TRUE(TempDirEmpty());
  char *list = nullptr;
  EXPECT_EQ(LoadPostFixes(999999, &list), kMUMAccountNotFound);
  EXPECT_EQ(list, nullptr);
}

TEST_F(Postfixes, LoadJoinsTheLinesWithSpaces) {
  struct Case {
    const char *label;
    const char *file;  // null: no file
    const char *list;
  };
  // An empty file leaves the list unset, giving "(null)" with result 0. Empty lines are skipped
  // and the trailing space is cut, so one and two become "one two".
  const Case cases[] = {
      {"no file", nullptr, "(null)"},
      {"empty file", "", "(null)"},
      {"one", "one\r\n", "one"},
      {"empty line between two", "one\r\n\r\ntwo\r\n", "one two"},
      {"no final line ending", "one\r\ntwo", "one two"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The file is removed first so that a file from the previous case does not carry over.
    std::filesystem::remove(Path());
    if (c.file != nullptr) Write(c.file);
    int result = -1;
    EXPECT_EQ(Load(&result), c.list);
    EXPECT_EQ(result, 0);
  }
}

TEST(StripPostfix, CutsAtTheDotBeforeThePostfix) {
  struct Case {
    const char *name;
    const char *postfix;
    int result;
    const char *after;
  };
  // Take john.vd with vd: the name has length 7 and the postfix 2. The byte at 4 is the dot and
  // the tail matches case-insensitively, so a NUL written there leaves john, and the name keeps
  // its own case.
  const Case cases[] = {
      {"john.vd", "vd", 0, "john"},
      {"John.VD", "vd", 0, "John"},
      {"a.b.vd", "VD", 0, "a.b"},
      {"vd", "vd", kInvalidArgument, "vd"},          // equal to the postfix
      {".vd", "vd", 0, ""},                          // longer than it, by the dot
      {"johnvd", "vd", kInvalidArgument, "johnvd"},  // no dot before it
      {"john.vdx", "vd", kInvalidArgument, "john.vdx"},
      {"john.", "", kInvalidArgument, "john."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.postfix);
    std::string name = c.name;
    EXPECT_EQ(MUMStripPostfix(name.data(), c.postfix), c.result);
    // The name is read through c_str, since the cut writes a NUL inside the string without
    // changing its length.
    EXPECT_EQ(std::string(name.c_str()), c.after);
  }
}

}  // namespace
