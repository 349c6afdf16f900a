// charset_convert_test.cpp - conversion between charsets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vex/charset.h"
#include "vex/codes.h"

namespace {

// The site table of the fixture: ISO-8859-1/2, US-ASCII, GB18030 and more.
class Convert : public ::testing::Test {
 protected:
  // Loading only prepends entries and never clears, so the table is emptied first. The ASSERT
  // stops a test whose table file cannot be read.
  void SetUp() override {
    UnloadCharsetToCodePageTable();
    ASSERT_EQ(LoadCharsetToCodePageTable(VEX_CHARSET_TESTDATA "/charsets.txt"), kOk);
  }
  void TearDown() override { UnloadCharsetToCodePageTable(); }
};

// The -1 sentinels show whether ConvertToMultibyte wrote rc and converted at all.
struct Result {
  int rc = -1;
  int converted = -1;
  bool has_text = false;
  std::string text;
};

Result convert(const char* from, const std::string& text, const char* to) {
  Result r;
  // Starting out at a non-null address, never dereferenced, proves the function resets *Result to
  // null on every path.
  char* out = reinterpret_cast<char*>(1);
  int length = -1;
  r.rc = ConvertToMultibyte(from, text.data(), static_cast<int>(text.size()), to, &out, &length, &r.converted);
  r.has_text = out != nullptr;
  if (out != nullptr) {
    // Every returned buffer carries a NUL just past length, including an empty one.
    EXPECT_EQ(out[length], '\0');
    r.text.assign(out, length);
    free(out);
  } else {
    EXPECT_EQ(length, 0);
  }
  return r;
}

TEST_F(Convert, ConvertsOrLeavesAlone) {
  struct Case {
    const char* label;
    const char* from;
    std::string text;
    const char* to;
    int rc;
    int converted;
    // converted 0 means the caller keeps its own text. Latin-1 0xFC widens to U+00FC and narrows
    // to C3 BC. Pure ASCII skips conversion only for an empty, us-ascii or iso-8859 source, so
    // utf-8 "abc" is still converted. windows-9999 parses to code page 9999, which the platform
    // cannot write, so nothing is returned.
    std::string want;
  } cases[] = {
      {"ascii labelled latin-1", "iso-8859-1", "plain text", "utf-8", kOk, 0, ""},
      {"ascii without charset", "", "plain", "utf-8", kOk, 0, ""},
      {"ascii labelled us-ascii", "US-ASCII", "plain", "utf-8", kOk, 0, ""},
      {"same charset ignoring case", "utf-8", "M\xC3\xBCller", "UTF-8", kOk, 0, ""},
      {"both names null", nullptr, "M\xFCller", nullptr, kOk, 0, ""},
      {"latin-1 to utf-8", "iso-8859-1", "M\xFCller", "utf-8", kOk, 1, "M\xC3\xBCller"},
      {"utf-8 to latin-1", "utf-8", "M\xC3\xBCller", "iso-8859-1", kOk, 1, "M\xFCller"},
      {"utf-8 ascii is still converted", "utf-8", "abc", "iso-8859-1", kOk, 1, "abc"},
      {"latin-2 to utf-8", "iso-8859-2", "\xB1", "utf-8", kOk, 1, "\xC4\x85"},
      {"windows page without table", "windows-1252", "\x80", "utf-8", kOk, 1, "\xE2\x82\xAC"},
      {"unmappable becomes ?", "utf-8", "\xE2\x82\xAC!", "iso-8859-1", kOk, 1, "?!"},
      {"invalid utf-8", "utf-8", "ab\xC3", "iso-8859-1", kCharsetInvalidInput, 0, ""},
      {"invalid utf-8 in the middle", "utf-8", "a\xFF" "b", "iso-8859-1", kCharsetInvalidInput, 0, ""},
      // The probe fails for a code page the platform lacks: the text is
      // read as the platform's own (UTF-8).
      {"unknown windows page", "windows-9999", "\xC3\xBC", "iso-8859-1", kOk, 1, "\xFC"},
      {"unknown name", "x-unknown", "\xC3\xBC", "iso-8859-1", kOk, 1, "\xFC"},
      {"raw bytes without charset", "", "\xC3\xBC", "iso-8859-1", kOk, 1, "\xFC"},
      // A target the platform cannot write leaves the text to the caller.
      {"unknown target page", "iso-8859-1", "\xFC", "windows-9999", kOk, 0, ""},
      {"unknown target name", "iso-8859-1", "\xFC", "x-unknown", kOk, 1, "\xC3\xBC"},
      {"embedded NUL is counted", "iso-8859-1", std::string("\xFC\0\xFC", 3), "utf-8", kOk, 1,
       std::string("\xC3\xBC\0\xC3\xBC", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Result r = convert(c.from, c.text, c.to);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.converted, c.converted);
    // A buffer is handed back exactly when converted is 1.
    EXPECT_EQ(r.has_text, c.converted == 1);
    EXPECT_EQ(r.text, c.want);
  }
}

TEST_F(Convert, OnlyLengthBytesAreRead) {
  const char text[] = "\xFC\xFC\xFC";
  char* out = nullptr;
  int length = 0;
  int converted = 0;
  // A length of 1 converts only the first byte. Lengths of 0 and -1 return early with no buffer,
  // and a null Result is rejected.
  EXPECT_EQ(ConvertToMultibyte("iso-8859-1", text, 1, "utf-8", &out, &length, &converted), kOk);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out, length), "\xC3\xBC");
  free(out);
  for (int bad : {0, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ConvertToMultibyte("iso-8859-1", text, bad, "utf-8", &out, &length, &converted), kOk);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(converted, 0);
  }
  EXPECT_EQ(ConvertToMultibyte("iso-8859-1", text, 3, "utf-8", nullptr, &length, &converted), kInvalidArgument);
}

TEST_F(Convert, LongTextIntoWiderTargetIsKept) {
  // U+00A5 takes four bytes in GB18030: more than the three bytes per
  // character the first buffer allows.
  std::string yen;
  // 3000 copies of U+00A5 need 12000 GB18030 bytes, against 9000 plus kCharsetConvertSlack in
  // narrow's first buffer.
  for (int i = 0; i < 3000; ++i) yen += "\xC2\xA5";
  Result r = convert("utf-8", yen, "gb18030");
  ASSERT_EQ(r.rc, kOk);
  ASSERT_EQ(r.converted, 1);
  ASSERT_EQ(r.text.size(), 12000u);
  EXPECT_EQ(r.text.substr(0, 4), "\x81\x30\x84\x36");
  // Converting back to UTF-8 must restore the original bytes.
  Result back = convert("gb18030", r.text, "utf-8");
  EXPECT_EQ(back.text, yen);
}

TEST_F(Convert, IntoBufferCutsAndTerminates) {
  struct Case {
    const char* label;
    const char* from;
    const char* text;
    int size;
    int converted;
    std::string want;
  } cases[] = {
      {"fits", "iso-8859-1", "M\xFCller", 32, 1, "M\xC3\xBCller"},
      {"cut to size", "iso-8859-1", "M\xFCller", 4, 1, "M\xC3\xBC"},
      {"size one", "iso-8859-1", "M\xFCller", 1, 1, ""},
      {"not converted is empty", "iso-8859-1", "Muller", 32, 0, ""},
      {"invalid is empty", "utf-8", "\xFF", 32, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    char out[40];
    memset(out, '#', sizeof out);
    int converted = -1;
    ConvertToMultibyteBuffer(c.from, c.text, "utf-8", out, c.size, &converted);
    EXPECT_EQ(converted, c.converted);
    EXPECT_EQ(std::string(out), c.want);
    // No byte at or past Size may be touched.
    for (size_t i = c.size; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << i;
  }
  char untouched = '#';
  // A Size of 0 leaves Out unwritten, and a null Converted pointer is accepted. The return code is
  // passed through even when only a NUL fits.
  EXPECT_EQ(ConvertToMultibyteBuffer("iso-8859-1", "\xFC", "utf-8", &untouched, 0, nullptr), kOk);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(ConvertToMultibyteBuffer("utf-8", "\xFF", "iso-8859-1", &untouched, 1, nullptr), kCharsetInvalidInput);
}

}  // namespace
