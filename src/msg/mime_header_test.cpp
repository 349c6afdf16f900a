// mime_header_test.cpp - encoding and folding header values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vex/config.h"
#include "vex/mime.h"

namespace {

constexpr char kMarker = '#';
// The separator passed to the encoder, and the only split lines_of knows.
constexpr char kFold[] = "\r\n";

struct Folded {
  std::string text;
  int last;
};

Folded fold(const char* charset, const char* field, int used, const std::string& text, const char* separator = kFold,
            int size = 4096) {
  // The eight marker bytes after size must survive; the encoder may write only within OutSize.
  std::vector<char> out(size + 8, kMarker);
  Folded f;
  f.last = MGEncodeHeader(charset, field, used, text.c_str(), separator, out.data(), size);
  for (int i = size; i < size + 8; ++i) EXPECT_EQ(out[i], kMarker);
  f.text = out.data();
  return f;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The last piece is always kept, even when empty. A text with no separator is one line.
  for (size_t at; (at = text.find(kFold, start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// valid_utf8 - every sequence complete, with the right continuation bytes.
bool valid_utf8(const char* text) {
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    // The lead byte gives the sequence length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives
    // 4. A stray continuation byte or 0xF8 and above fails. A NUL inside a sequence fails its
    // continuation check, so the scan never passes the terminator.
    int n = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : (*p & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0) return false;
    for (int i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += n;
  }
  return true;
}

// last is the length of the last line as written. For the empty value no character is walked, so
// it is the fixed cost: strlen("utf-8") + 7 = 12.
TEST(MGEncodeHeader, ShortValues) {
  struct Case {
    const char* label;
    const char* charset;
    const char* field;
    std::string text;
    std::string want;
    int last;
  } cases[] = {
      {"plain", "utf-8", "Subject", "Hello world", "Hello world", 11},
      {"quoted-printable", "utf-8", "Subject", "M\xC3\xBCller", "=?utf-8?Q?M=C3=BCller?=", 23},
      {"base64", "utf-8", "Subject", "\xE6\x97\xA5\xE6\x9C\xAC", "=?utf-8?B?5pel5pys?=", 20},
      {"no charset", nullptr, "Subject", "a\x01", "=?us-ascii?Q?a=01?=", 19},
      {"never encoded field", "utf-8", "Content-Type", "text/plain; name=\"\xC3\xBC\"",
       "text/plain; name=\"\xC3\xBC\"", 21},
      // An empty value writes nothing and reports the fixed cost of a word.
      {"empty", "utf-8", "Subject", "", "", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // 9 is the length of "Subject: ", which takes room on the first line.
    Folded f = fold(c.charset, c.field, 9, c.text);
    EXPECT_EQ(f.text, c.want);
    EXPECT_EQ(f.last, c.last);
  }
}

TEST(MGEncodeHeader, PlainTextFoldsAtSpaces) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  text.pop_back();
  Folded f = fold("utf-8", "Subject", 9, text);
  std::vector<std::string> lines = lines_of(f.text);
  ASSERT_GT(lines.size(), 2u);
  // Each continuation line starts with the one space; dropping the
  // separators gives the text back.
  std::string joined = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i][0], ' ');
    joined += lines[i];
  }
  EXPECT_EQ(joined, text);
  // The reported length leaves out the single space written before each continuation line.
  EXPECT_EQ(f.last, static_cast<int>(lines.back().size()) - 1);
  // First line: 78 + 2 - 9 less the word's fixed cost of 12.
  EXPECT_EQ(lines[0], text.substr(0, lines[0].size()));
  EXPECT_LE(lines[0].size(), 59u);
}

TEST(MGEncodeHeader, EncodedLinesKeepToTheLimitAndDecodeBack) {
  struct Case {
    const char* label;
    std::string text;
    int used;
  } cases[] = {
      {"quoted-printable", std::string(60, 'x') + " M\xC3\xBCller und S\xC3\xB6hne " + std::string(80, 'y'), 9},
      {"base64", [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "\xE6\x97\xA5";
         return s;
       }(), 9},
      {"no field name", "\xC3\xA9t\xC3\xA9 " + std::string(200, 'z'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Folded f = fold("utf-8", "Subject", c.used, c.text);
    std::vector<std::string> lines = lines_of(f.text);
    ASSERT_GT(lines.size(), 1u);
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      size_t limit = i == 0 ? (c.used ? kMIMEDefaultMaxLineLen + 2 - c.used : kMIMEDefaultMaxLineLen)
                            : kMIMEDefaultMaxLineLen - 1;
      // The leading space is not counted: each continuation word must fit max - 1, so the whole
      // line fits max.
      std::string word = i == 0 ? lines[i] : lines[i].substr(1);
      EXPECT_LE(word.size(), limit);
      // The first 10 characters are "=?utf-8?B?" or "=?utf-8?Q?"; the label's first letter picks
      // which.
      EXPECT_EQ(word.substr(0, 10), "=?utf-8?" + std::string(c.label[0] == 'b' ? "B" : "Q") + "?");
      // Every line holds whole characters: it decodes alone into valid UTF-8.
      std::vector<char> one(word.begin(), word.end());
      one.push_back('\0');
      MIMEDecodeRFC1522Line(one.data(), static_cast<int>(one.size()));
      EXPECT_TRUE(valid_utf8(one.data()));
    }
    EXPECT_EQ(f.last, static_cast<int>(lines.back().size()) - 1);
    std::vector<char> all(f.text.begin(), f.text.end());
    all.push_back('\0');
    // The separator and space between two encoded words are folding white space the decoder drops,
    // so the whole output decodes back to the original value.
    MIMEDecodeRFC1522Line(all.data(), static_cast<int>(all.size()));
    EXPECT_EQ(std::string(all.data()), c.text);
  }
}

TEST(MGEncodeHeader, FollowsTheLineLengthSetting) {
  // The setting of the same name rules the lines; restored afterwards.
  struct Restore {
    // Runs even when an assertion ends the test early, so later tests see the default.
    ~Restore() { SetIntValue(SvcGlobalInts, "MaxLineLen", kMIMEDefaultMaxLineLen); }
  } restore;
  SetIntValue(SvcGlobalInts, "MaxLineLen", 30);
  Folded f = fold("utf-8", "Subject", 0, "\xC3\xA9t\xC3\xA9 " + std::string(40, 'z'));
  std::vector<std::string> lines = lines_of(f.text);
  // Estimates from the word's fixed cost of 12: 6 per escaped UTF-8
  // character, 3 for the space, 1 per letter; 30 for the first line, 29
  // for the others, which the letters fill exactly.
  ASSERT_EQ(lines.size(), 4u);
  // Traced estimate: 12, then +6 for é, +1 for t, +6 for é, +3 for the space and +1 per z reaches
  // 30 at the second z. The third z would make 31 and folds the line. The next lines each take 17
  // z's (12 + 17 = 29), and the last line holds the 4 that are left.
  EXPECT_EQ(lines[0], "=?utf-8?Q?=C3=A9t=C3=A9_zz?=");
  EXPECT_EQ(lines[1], " =?utf-8?Q?" + std::string(17, 'z') + "?=");
  EXPECT_EQ(lines[2], " =?utf-8?Q?" + std::string(17, 'z') + "?=");
  EXPECT_EQ(lines[3], " =?utf-8?Q?zzzz?=");
  EXPECT_EQ(f.last, 16);
}

TEST(MGEncodeHeader, FieldNameFillingTheFirstLine) {
  // The first line has no room: the value starts on a continuation line.
  Folded f = fold("utf-8", "Subject", 90, "M\xC3\xBCller");
  // With Used 90 the first limit is negative, so the first character folds at once. The empty
  // first piece writes nothing, and the value starts after the separator and a space.
  EXPECT_EQ(f.text, "\r\n =?utf-8?Q?M=C3=BCller?=");
  Folded plain = fold("utf-8", "Subject", 90, "Hello");
  EXPECT_EQ(plain.text, "\r\n Hello");
}

TEST(MGEncodeHeader, SeparatorIsOptionalAndOutputIsCut) {
  std::string text(100, 'a');
  // The one non-ASCII character makes the value come out as encoded words, which the search below
  // expects.
  text += " \xC3\xBC";
  // With no separator, lines are joined by the single space alone.
  Folded f = fold("utf-8", "Subject", 0, text, nullptr);
  EXPECT_EQ(f.text.find('\r'), std::string::npos);
  EXPECT_NE(f.text.find("?= =?utf-8?Q?"), std::string::npos);
  for (int size = 1; size < 40; ++size) {
    SCOPED_TRACE(size);
    Folded cut = fold("utf-8", "Subject", 9, text, kFold, size);
    // The output is cut to size - 1 bytes and stays terminated.
    EXPECT_LT(cut.text.size(), static_cast<size_t>(size));
  }
  char untouched = kMarker;
  // A size of zero leaves the buffer untouched.
  MGEncodeHeader("utf-8", "Subject", 0, "x", nullptr, &untouched, 0);
  EXPECT_EQ(untouched, kMarker);
  char out[8] = "keep";
  // A null value still empties the buffer, then returns 0.
  EXPECT_EQ(MGEncodeHeader("utf-8", "Subject", 0, nullptr, nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
