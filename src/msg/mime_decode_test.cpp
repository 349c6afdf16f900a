// mime_decode_test.cpp - decoding the encoded words of a header in place.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vex/charset.h"
#include "vex/codes.h"
#include "vex/mime.h"

namespace {

// Filled into the slack after each buffer, so any write past the size given to the decoder shows
// up as a changed byte.
constexpr char kMarker = '#';

// A site table that names the ISO-8859 sets and US-ASCII.
class DecodeWords : public ::testing::Test {
 protected:
  // Unloading first means each test starts from only the test data's table, whatever ran before
  // it.
  void SetUp() override {
    UnloadCharsetToCodePageTable();
    ASSERT_EQ(LoadCharsetToCodePageTable(VEX_MSG_TESTDATA "/charsets.txt"), kOk);
  }
  void TearDown() override { UnloadCharsetToCodePageTable(); }

  // Decodes text in a buffer of exactly its size (or size bytes when given).
  static std::string decode(const std::string& text, const char* target = nullptr, int size = 0) {
    // A size of zero means exactly the text plus its terminator.
    if (size == 0) size = static_cast<int>(text.size()) + 1;
    std::vector<char> buffer(size + 8, kMarker);
    // A text longer than the buffer is cut to size - 1 bytes. For example, size 4 keeps "=?u",
    // which holds no complete word and so comes back unchanged.
    memcpy(buffer.data(), text.c_str(), std::min<size_t>(text.size() + 1, size));
    buffer[size - 1] = '\0';
    EXPECT_EQ(MIMEDecodeRFC1522LineEx(target, buffer.data(), size), 1);
    for (int i = size; i < size + 8; ++i) EXPECT_EQ(buffer[i], kMarker);
    // The result ends at the first NUL, which the decoder writes after at most Size - 1 bytes.
    return buffer.data();
  }
};

TEST_F(DecodeWords, WordsWhiteSpaceAndIncompleteWords) {
  struct Case {
    const char* label;
    std::string text;
    std::string want;
  } cases[] = {
      {"display name", "Jo =?iso-8859-1?Q?M=FCller?=", "Jo M\xFCller"},
      {"two words and a space", "=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
      {"folded words", "=?utf-8?B?Zm9v?=\r\n\t=?utf-8?b?YmFy?=", "foobar"},
      {"adjacent words", "=?utf-8?Q?a?==?utf-8?Q?b?=", "ab"},
      {"space before plain text stays", "=?utf-8?Q?a?= b", "a b"},
      {"plain text between words stays", "=?utf-8?Q?a?= and =?utf-8?Q?b?=", "a and b"},
      {"space before the first word stays", "x  =?utf-8?Q?a?=", "x  a"},
      {"underscore is space", "=?utf-8?q?a_b=5F?=", "a b_"},
      {"unpadded base64", "=?utf-8?B?Zm9vYg?=", "foob"},
      {"unknown letter gives nothing", "<=?utf-8?X?abc?=>", "<>"},
      {"empty data", "a=?utf-8?Q?" "?=b", "ab"},
      {"soft break inside a word", "=?utf-8?Q?ab=?=", "ab"},
      {"no word", "plain text", "plain text"},
      {"opener only", "a =? b", "a =? b"},
      {"no letter", "=?utf-8", "=?utf-8"},
      {"no question mark after the letter", "=?utf-8?Q", "=?utf-8?Q"},
      {"letter not followed by ?", "=?utf-8?QQ?a?=", "=?utf-8?QQ?a?="},
      {"no closing", "=?utf-8?Q?abc", "=?utf-8?Q?abc"},
      {"incomplete after a word", "ok =?utf-8?Q?a?= then =?broken?Q?x", "ok a then =?broken?Q?x"},
      {"white space before an incomplete word stays", "=?utf-8?Q?a?= =?x", "a =?x"},
      {"empty", "", ""},
  };
  // No target charset is given, so no piece is converted: "M=FC" comes out as the raw byte 0xFC.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode(c.text), c.want);
  }
}

// With a target, plain text also goes through the conversion, with an empty charset name. A word
// is left alone when its charset equals the target, ignoring case.
TEST_F(DecodeWords, ConvertsPiecesIntoTheTargetCharset) {
  struct Case {
    const char* label;
    std::string text;
    const char* target;
    std::string want;
  } cases[] = {
      {"latin-1 word into utf-8", "Jo =?iso-8859-1?Q?M=FCller?=", "utf-8", "Jo M\xC3\xBCller"},
      {"same charset any case", "=?UTF-8?Q?M=C3=BCller?=", "utf-8", "M\xC3\xBCller"},
      {"utf-8 word into latin-2", "=?utf-8?B?xIU=?=", "iso-8859-2", "\xB1"},
      {"raw utf-8 plain text", "Gr\xC3\xBC\xC3\x9F" "e", "iso-8859-1", "Gr\xFC\xDF" "e"},
      {"plain ascii is left", "Hello", "iso-8859-1", "Hello"},
      // Input invalid in its charset is kept as it came.
      {"invalid word", "=?utf-8?Q?=FF?=", "iso-8859-1", "\xFF"},
      {"target the platform lacks", "=?iso-8859-1?Q?=FC?=", "windows-9999", "\xFC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode(c.text, c.target), c.want);
  }
}

// Size 1 leaves only the terminator. Size 19 is the text's 18 bytes plus one.
TEST_F(DecodeWords, ResultIsCutAtTheBufferAndTheWorkSize) {
  struct Case {
    std::string text;
    int size;
    std::string want;
  } cases[] = {
      {"=?utf-8?Q?abcdef?=", 1, ""},
      {"=?utf-8?Q?abcdef?=", 4, "=?u"},
      {"=?utf-8?Q?abcdef?=", 19, "abcdef"},
      {"x =?utf-8?Q?abcdef?=", 40, "x abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(decode(c.text, nullptr, c.size), c.want);
  }
  // The spaces between these words are dropped, so only a and b remain. The decoder's own work
  // buffer caps the result at kMIMEHeaderWork - 1 bytes, even though the caller's buffer is far
  // larger.
  std::string many;
  while (many.size() < 8 * kMIMEHeaderWork) many += "=?utf-8?Q?ab?= ";
  std::string out = decode(many);
  EXPECT_EQ(out.size(), static_cast<size_t>(kMIMEHeaderWork - 1));
  EXPECT_EQ(out.find_first_not_of("ab"), std::string::npos);
  // The Base64 text decodes to more bytes than the work buffer holds; the decoder stops at the
  // work size.
  std::string long_word = "=?utf-8?B?" + std::string(4 * kMIMEHeaderWork, 'Q') + "?=";
  out = decode(long_word);
  EXPECT_LE(out.size(), static_cast<size_t>(kMIMEHeaderWork - 1));
  // A charset name longer than kMIMEHeaderWork is compared as kTooLongName. That never equals
  // utf-8, so the fixed name, not the long one, reaches the conversion, and the text still comes
  // out as x.
  EXPECT_EQ(decode("=?" + std::string(2 * kMIMEHeaderWork, 'c') + "?Q?x?=", "utf-8"), "x");
  // A null text returns 1 and touches nothing.
  EXPECT_EQ(MIMEDecodeRFC1522Line(nullptr, 10), 1);
}

std::string from_hex(const std::string& hex) {
  std::string out;
  // Two hex digits make each byte; an odd trailing digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Headers written by Python's email package (testdata/make_rfc2047.py).
TEST_F(DecodeWords, HeadersOfAnotherMailLibrary) {
  std::ifstream file(VEX_MSG_TESTDATA "/rfc2047_words.txt");
  ASSERT_TRUE(file.good());
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    // Blank lines and lines starting with '#' carry no case.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string label, encoded, raw, utf8;
    // Tab-separated fields: a label, the encoded header, the bytes it decodes to without a target,
    // and the same as UTF-8, all in hex.
    std::getline(fields, label, '\t');
    std::getline(fields, encoded, '\t');
    std::getline(fields, raw, '\t');
    std::getline(fields, utf8, '\t');
    SCOPED_TRACE(label);
    EXPECT_EQ(decode(from_hex(encoded)), from_hex(raw));
    EXPECT_EQ(decode(from_hex(encoded), "utf-8"), from_hex(utf8));
    ++cases;
  }
  // Guards against a missing or empty data file passing silently.
  EXPECT_GT(cases, 0);
}

}  // namespace
