// charset_table_test.cpp - the charset table, its file and the fixed code pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vex/charset.h"
#include "vex/codes.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory under $VEX_TEST_TMP (or the system's temporary
// directory), removed with its files when the object goes.
class ScratchDir {
 public:
  // mkdtemp fills in the XXXXXX of the pattern in place, so the pattern has to be a writable
  // string. If mkdtemp fails, path_ stays empty and the destructor removes nothing.
  ScratchDir() {
    const char* base = getenv("VEX_TEST_TMP");
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string pattern = (root / "charset-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // This uses the error_code overload of remove_all, so a failed removal is ignored instead of
  // throwing out of a destructor.
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // Binary mode writes the bytes exactly as given, so "\n" is not translated. The full path is
  // returned for the loader to open.
  std::string file(const std::string& name, const std::string& bytes) const {
    std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Builds a path inside the directory without creating the file, for the open-failure case.
  std::string missing(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

class CharsetTable : public ::testing::Test {
 protected:
  // The code page table is global state shared by every test. Unloading it before and after each
  // test means every test starts with all buckets empty and leaves none behind.
  void SetUp() override { UnloadCharsetToCodePageTable(); }
  void TearDown() override { UnloadCharsetToCodePageTable(); }
  ScratchDir dir_;
};

// With no table loaded, only fixed names answer. "utf-8" and "utf-7" match in any case. A
// "windows-" prefix takes the digits that follow, so "windows-874x" gives 874. No digits, an
// overflowing number such as "windows-99999999999", any other name, "" and nullptr all give 0.
TEST_F(CharsetTable, FixedCodePagesWithoutTable) {
  struct Case {
    const char* name;
    unsigned int want;
  } cases[] = {
      {"utf-8", 65001},        {"UTF-8", 65001},         {"Utf-7", 65000},  {"windows-1250", 1250},
      {"WINDOWS-1252", 1252},  {"windows-874x", 874},    {"windows-", 0},   {"windows-abc", 0},
      {"iso-8859-1", 0},       {"us-ascii", 0},          {"utf8", 0},       {"", 0},
      {nullptr, 0},            {"windows-99999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(ConvertCharsetToCodePage(c.name), c.want);
    // The sentinel 12345 shows that a lookup that finds nothing in the table leaves the output
    // alone, even for names the fixed list knows.
    unsigned int cp = 12345;
    EXPECT_EQ(GetCodePageFromCharset(c.name, &cp), kCharsetNotFound);
    EXPECT_EQ(cp, 12345u);
  }
}

// Lookups match without regard to case. A name with a trailing space is a different key. A file
// line with no space produces no entry at all.
TEST_F(CharsetTable, LoadsFileLinesAndSkipsLinesWithoutSpace) {
  ASSERT_EQ(LoadCharsetToCodePageTable(VEX_CHARSET_TESTDATA "/charsets.txt"), kOk);
  struct Case {
    const char* name;
    int rc;
    unsigned int want;
  } cases[] = {
      {"iso-8859-1", kOk, 28591},
      {"ISO-8859-1", kOk, 28591},
      // Stored in lower case whatever the file says.
      {"iso-8859-2", kOk, 28592},
      {"us-ascii", kOk, 20127},
      {"gb18030", kOk, 54936},
      {"utf-8", kOk, 65001},
      {"this-line-has-no-space", kCharsetNotFound, 0},
      {"iso-8859-1 ", kCharsetNotFound, 0},
      {"iso-8859-15", kCharsetNotFound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned int cp = 0;
    EXPECT_EQ(GetCodePageFromCharset(c.name, &cp), c.rc);
    EXPECT_EQ(cp, c.want);
  }
  // ConvertCharsetToCodePage consults the loaded table as well, also without regard to case.
  EXPECT_EQ(ConvertCharsetToCodePage("ISO-8859-2"), 28592u);
}

// The file maps utf-8 to 65000 and windows-1252 to 1250, so those answers can only come from the
// table. "latin1" and "Latin1" collide after lower-casing, and the later line answers.
TEST_F(CharsetTable, TableComesBeforeFixedPagesAndLaterLinesWin) {
  std::string file = dir_.file("pages.txt",
                               "65000 utf-8\n"
                               "1250 windows-1252\n"
                               "28591 latin1\n"
                               "28605 Latin1\n"
                               " leading-space\n"
                               "x9 junk-number\n");
  ASSERT_EQ(LoadCharsetToCodePageTable(file.c_str()), kOk);
  EXPECT_EQ(ConvertCharsetToCodePage("UTF-8"), 65000u);
  EXPECT_EQ(ConvertCharsetToCodePage("windows-1252"), 1250u);
  EXPECT_EQ(ConvertCharsetToCodePage("latin1"), 28605u);
  // " leading-space" has an empty number and "x9" has no leading digits. Both still make entries,
  // with code page 0.
  EXPECT_EQ(ConvertCharsetToCodePage("leading-space"), 0u);
  // Starting cp at 1 shows that the lookup really writes the 0 rather than leaving the value
  // alone.
  unsigned int cp = 1;
  EXPECT_EQ(GetCodePageFromCharset("leading-space", &cp), kOk);
  EXPECT_EQ(cp, 0u);
  EXPECT_EQ(GetCodePageFromCharset("junk-number", &cp), kOk);
  EXPECT_EQ(cp, 0u);

  // Both "latin1" lines sit in their bucket, newest first.
  const CodePageEntry* e = CodePageHashTbl[hash_fn("latin1", kCharsetBuckets)];
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->Name, "latin1");
  EXPECT_EQ(e->CodePage, 28605u);
  // The older 28591 line stays in the chain behind the newer one rather than being replaced.
  EXPECT_EQ(e->Kind, kCharsetEntryLoaded);
  while (e != nullptr && e->CodePage != 28591u) e = e->Next;
  EXPECT_NE(e, nullptr);
}

// A 200-byte name is stored as its first kCharsetNameSize - 1 bytes. The cut prefix matches, and
// the full name does not.
TEST_F(CharsetTable, LongNamesAreCutToTheEntry) {
  std::string long_name(200, 'x');
  std::string file = dir_.file("long.txt", "1234 " + long_name + "\n");
  ASSERT_EQ(LoadCharsetToCodePageTable(file.c_str()), kOk);
  unsigned int cp = 0;
  EXPECT_EQ(GetCodePageFromCharset(long_name.substr(0, kCharsetNameSize - 1).c_str(), &cp), kOk);
  EXPECT_EQ(cp, 1234u);
  EXPECT_EQ(GetCodePageFromCharset(long_name.c_str(), &cp), kCharsetNotFound);
}

TEST_F(CharsetTable, LinesLongerThanTheReaderComeInPieces) {
  // A 5000-byte line is read as two pieces; the second holds a space and
  // becomes an entry of its own, as the line reader hands it over.
  std::string line = "77 " + std::string(kCharsetLineBuffer, 'a') + " tail";
  std::string file = dir_.file("pieces.txt", line + "\n");
  ASSERT_EQ(LoadCharsetToCodePageTable(file.c_str()), kOk);
  // Counts entries across all buckets by walking each chain through Next.
  int entries = 0;
  for (const CodePageEntry* bucket : CodePageHashTbl) {
    for (const CodePageEntry* e = bucket; e != nullptr; e = e->Next) ++entries;
  }
  EXPECT_GE(entries, 1);
  unsigned int cp = 0;
  // The first piece, "77 " followed by as many 'a' as fit, gives code page 77 under a name cut to
  // kCharsetNameSize - 1.
  EXPECT_EQ(GetCodePageFromCharset(std::string(kCharsetNameSize - 1, 'a').c_str(), &cp), kOk);
  EXPECT_EQ(cp, 77u);
}

TEST_F(CharsetTable, MissingFileGivesTheOpenError) {
  // An open failure returns kNotFound and adds nothing, so every bucket stays null.
  EXPECT_EQ(LoadCharsetToCodePageTable(dir_.missing("absent.txt").c_str()), kNotFound);
  for (const CodePageEntry* bucket : CodePageHashTbl) EXPECT_EQ(bucket, nullptr);
}

TEST_F(CharsetTable, UnloadEmptiesEveryBucket) {
  ASSERT_EQ(LoadCharsetToCodePageTable(VEX_CHARSET_TESTDATA "/charsets.txt"), kOk);
  UnloadCharsetToCodePageTable();
  for (const CodePageEntry* bucket : CodePageHashTbl) EXPECT_EQ(bucket, nullptr);
  // After an unload, a name only the file held answers 0, while the fixed utf-8 page still answers
  // 65001.
  EXPECT_EQ(ConvertCharsetToCodePage("iso-8859-1"), 0u);
  EXPECT_EQ(ConvertCharsetToCodePage("utf-8"), 65001u);
}

}  // namespace
