// mime_words_test.cpp - deciding on and writing encoded words.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vex/mime.h"

namespace {

// Tests the encoded-word helpers: detection of the "=?" opener, the four field names never
// encoded, the choice of whether and how to encode a value, and the writing of one whole word into
// a bounded buffer. The marker constant fences output buffers to catch writes past their size, and
// the last test feeds written words through MIMEDecodeRFC1522Line to check they give back the
// text.
constexpr char kMarker = '#';

TEST(MIMEIsRFC1522Encoded, LooksForTheOpener) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {{"=?utf-8?Q?a?=", 1}, {"x =? y", 1}, {"=", 0}, {"?=", 0}, {"= ?", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(MIMEIsRFC1522Encoded(c.text), c.want);
  }
}

TEST(MIMERFC1522EncodingAllowed, FourFieldsNeverEncoded) {
  struct Case {
    const char* name;
    int want;
  } cases[] = {
      {"Received", 0},         {"content-type", 0}, {"CONTENT-DISPOSITION", 0}, {"Content-Transfer-Encoding", 0},
      {"Subject", 1},          {"From", 1},         {"Content-Type:", 1},       {"Content", 1},
      {"", 1},                 {nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(MIMERFC1522EncodingAllowed(c.name), c.want);
  }
}

// A run of 71 non-blank bytes passes and 72 needs encoding, so the longest word is 71 here.
TEST(MIMENeedsRFC1522Encoding, DecidesAndChoosesTheKind) {
  std::string run71(71, 'a');
  std::string run72(72, 'a');
  struct Case {
    const char* label;
    const char* field;
    std::string text;
    int want;
    int kind;
  } cases[] = {
      {"plain", "Subject", "Hello world", 0, 0},
      {"mostly ascii", "Subject", "M\xC3\xBCller", 1, kMIMEQuotedPrintable},
      {"mostly not ascii", "Subject", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 1, kMIMEBase64},
      {"even split is quoted-printable", "Subject", "ab\xC3\xBC", 1, kMIMEQuotedPrintable},
      {"never for content-type", "Content-Type", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 0},
      {"control character", "Subject", "a\x01" "b", 1, kMIMEQuotedPrintable},
      {"delete", "Subject", "a\x7F", 1, kMIMEQuotedPrintable},
      {"white space is plain", "Subject", "a\tb\r\n c\v\f", 0, 0},
      {"word of 71", "Subject", run71, 0, 0},
      {"word of 72", "Subject", run72, 1, kMIMEQuotedPrintable},
      {"words of 71 split by a space", "Subject", run71 + " " + run71, 0, 0},
      {"words of 71 split by a tab", "Subject", run71 + "\t" + run71, 0, 0},
      {"a line break does not split a word", "Subject", run71 + "\r\n" + run71, 1, kMIMEQuotedPrintable},
      {"null field", nullptr, "\xFF", 1, kMIMEBase64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Preset to -1 to show the kind is reset to not-encoded even when 0 is returned.
    int kind = -1;
    EXPECT_EQ(MIMENeedsRFC1522Encoding(c.field, c.text.c_str(), &kind), c.want);
    EXPECT_EQ(kind, c.kind);
  }
  EXPECT_EQ(MIMENeedsRFC1522Encoding("Subject", "\xFF", nullptr), 1);
  int kind = -1;
  EXPECT_EQ(MIMENeedsRFC1522Encoding("Subject", nullptr, &kind), 0);
  EXPECT_EQ(kind, 0);
}

// Kinds other than base64 and quoted-printable copy the text as is, "=?" included; for an empty
// text the encoder returns 0, which leaves the word without its "?=" end.
TEST(MIMEEncodeRFC1522Line, WordsOfEachKind) {
  struct Case {
    const char* label;
    const char* text;
    const char* charset;
    int kind;
    std::string want;
    int rc;
  } cases[] = {
      {"quoted-printable without charset", "a?b", nullptr, kMIMEQuotedPrintable, "=?us-ascii?Q?a=3Fb?=", 1},
      {"empty charset", "a b", "", kMIMEQuotedPrintable, "=?us-ascii?Q?a_b?=", 1},
      {"base64", "foo", "utf-8", kMIMEBase64, "=?utf-8?B?Zm9v?=", 1},
      {"utf-8 quoted-printable", "M\xC3\xBCller", "utf-8", kMIMEQuotedPrintable, "=?utf-8?Q?M=C3=BCller?=", 1},
      {"other kind copies", "a?b =?x", "utf-8", 0, "a?b =?x", 1},
      {"kind 4 copies", "text", nullptr, 4, "text", 1},
      // The encoders' results for an empty text show through.
      {"empty base64", "", nullptr, kMIMEBase64, "=?us-ascii?B?=", 0},
      {"empty quoted-printable", "", nullptr, kMIMEQuotedPrintable, "=?us-ascii?Q?", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    char out[64];
    EXPECT_EQ(MIMEEncodeRFC1522Line(c.text, c.charset, c.kind, out, sizeof out), c.rc);
    EXPECT_EQ(std::string(out), c.want);
  }
  char out[8] = "keep";
  // A null text returns before the output is touched.
  EXPECT_EQ(MIMEEncodeRFC1522Line(nullptr, nullptr, kMIMEBase64, out, sizeof out), 0);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(MIMEEncodeRFC1522Line("a", nullptr, kMIMEBase64, nullptr, 8), 0);
}

TEST(MIMEEncodeRFC1522Line, NeverPassesTheSize) {
  // Every kind at every size from 1 to 32 must leave a NUL strictly inside the buffer and every
  // marker intact.
  for (int kind : {int{kMIMEBase64}, int{kMIMEQuotedPrintable}, 0}) {
    for (int size = 1; size <= 32; ++size) {
      SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(size));
      std::vector<char> out(size + 8, kMarker);
      MIMEEncodeRFC1522Line("M\xC3\xBCller und Sohn", "utf-8", kind, out.data(), size);
      EXPECT_LT(strlen(out.data()), static_cast<size_t>(size));
      for (int i = size; i < size + 8; ++i) EXPECT_EQ(out[i], kMarker);
    }
  }
}

// A word written here decodes to its text again.
TEST(MIMEEncodeRFC1522Line, RoundTripsThroughTheDecoder) {
  std::mt19937 rng(2047);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    int kind = round % 2 ? kMIMEBase64 : kMIMEQuotedPrintable;
    std::string text(1 + rng() % 50, 'x');
    for (char& c : text) {
      // Header-mode quoted-printable writes all white space as "_".
      do c = static_cast<char>(rng());
      while (c == '\0' || strchr("\t\r\n\v\f", c) != nullptr);
    }
    char word[512];
    // Decoded in place in the same buffer, which must then equal the text.
    ASSERT_EQ(MIMEEncodeRFC1522Line(text.c_str(), "x-test", kind, word, sizeof word), 1);
    EXPECT_EQ(MIMEDecodeRFC1522Line(word, sizeof word), 1);
    EXPECT_EQ(std::string(word), text);
  }
}

}  // namespace
