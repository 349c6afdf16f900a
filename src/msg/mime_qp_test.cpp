// mime_qp_test.cpp - quoted-printable encoder and decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vex/mime.h"

namespace {

// Tests the quoted-printable encoder and decoder through two helpers that fence the output buffer
// with marker bytes, so any write past the stated size shows up as a changed marker. Table cases
// pin the per-character rules of body and header mode, the whole-character cut when room runs out,
// the decoder's escapes, soft breaks and underscores, and its stop at the capacity. A seeded
// random round trip then ties both directions together.
constexpr char kMarker = '#';

std::string encode(const std::string& text, int header, const char* charset, int size = 256) {
  // Eight extra marker bytes lie past size; the encoder is told only size, so each of them must
  // survive.
  std::vector<char> out(size + 8, kMarker);
  int rc = MIMEEncodeQuotedPrintableEx(text.c_str(), static_cast<int>(text.size()), out.data(), size, header, charset);
  // An empty text returns 0; any other returns 1, even when the output was cut short.
  EXPECT_EQ(rc, text.empty() ? 0 : 1);
  for (int i = size; i < size + 8; ++i) EXPECT_EQ(out[i], kMarker);
  return out.data();
}

std::string decode(const std::string& text, int underscore, int* rc, int capacity = 256) {
  // A counted copy, since the decoder need not see a NUL; an empty vector's data() may be null, so
  // "" is passed then.
  std::vector<char> in(text.begin(), text.end());
  std::vector<char> out(capacity + 8, kMarker);
  // In: the capacity, NUL included. Out: the number of decoded bytes.
  int size = capacity;
  *rc = MIMEDecodeQuotedPrintableEx(in.empty() ? "" : in.data(), static_cast<int>(in.size()), out.data(), &size,
                                    underscore);
  EXPECT_EQ(out[size], '\0');
  for (int i = capacity; i < capacity + 8; ++i) EXPECT_EQ(out[i], kMarker);
  // Built from the count rather than the NUL, so a decoded "=00" byte is kept.
  return std::string(out.data(), size);
}

TEST(QuotedPrintableEncode, CharacterRules) {
  struct Case {
    const char* label;
    std::string text;
    int header;
    const char* charset;
    std::string want;
  } cases[] = {
      {"trailing space", "a b ", 0, nullptr, "a b=20"},
      {"equals", "x=y", 0, nullptr, "x=3Dy"},
      {"header mode", "a b?", 1, nullptr, "a_b=3F"},
      {"header underscore", "a_b", 1, nullptr, "a=5Fb"},
      {"underscore in body", "a_b", 0, nullptr, "a_b"},
      {"question mark in body", "a?b", 0, nullptr, "a?b"},
      {"trailing tab", "a\tb\t", 0, nullptr, "a\tb=09"},
      {"trailing space in header", "a ", 1, nullptr, "a=20"},
      {"white space in header", "a\tb\r\nc", 1, nullptr, "a_b__c"},
      {"line feed last", "line\n", 0, nullptr, "line\n"},
      {"carriage return last", "end\r", 0, nullptr, "end=0D"},
      {"vertical tab inside", "a\vb\fc", 0, nullptr, "a\vb\fc"},
      {"controls", "\x01\x7F~", 0, nullptr, "=01=7F~"},
      {"equals last", "=", 0, nullptr, "=3D"},
      {"high bytes one by one", "caf\xE9", 0, "iso-8859-1", "caf=E9"},
      {"utf-8 character whole", "caf\xC3\xA9!", 1, "utf-8", "caf=C3=A9!"},
      {"utf-8 last", "\xC3\xA9", 0, "UTF-8", "=C3=A9"},
      {"utf-8 before space", "\xE2\x82\xAC x", 1, "utf-8", "=E2=82=AC_x"},
      {"truncated utf-8", "a\xC3", 0, "utf-8", "a=C3"},
  };
  // For example "a b " keeps its inner space but escapes the last one as "=20", and in header mode
  // tab, CR and LF each become "_" because none of them is last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(encode(c.text, c.header, c.charset), c.want);
  }
  char out[8] = "xyz";
  // The length 0 alone gives 0 and an empty output.
  EXPECT_EQ(MIMEEncodeQuotedPrintable("abc", 0, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(MIMEEncodeQuotedPrintable(nullptr, 3, out, sizeof out), 0);
  // Only the NUL ends the text; the length is not a bound.
  EXPECT_EQ(MIMEEncodeQuotedPrintable("a b", 1, out, sizeof out), 1);
  EXPECT_STREQ(out, "a b");
}

// With size 6 only 5 bytes are free: "abc" takes 3 and "=3D" would need 3 more, so the output
// stops there and "def" is never written, though it would fit.
TEST(QuotedPrintableEncode, CharacterThatDoesNotFitEndsTheOutput) {
  struct Case {
    std::string text;
    const char* charset;
    int size;
    std::string want;
  } cases[] = {
      {"abc=def", nullptr, 1, ""},
      {"abc=def", nullptr, 4, "abc"},
      {"abc=def", nullptr, 6, "abc"},
      {"abc=def", nullptr, 7, "abc=3D"},
      {"a\xC3\xA9z", "utf-8", 7, "a"},
      {"a\xC3\xA9z", "utf-8", 8, "a=C3=A9"},
      // Bytes of other charsets are characters of their own.
      {"a\xC3\xA9z", nullptr, 7, "a=C3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.size));
    EXPECT_EQ(encode(c.text, 0, c.charset, c.size), c.want);
  }
}

// For "==41" the first "=" is followed by "=4", which is not hex, so it is copied; "=41" then
// decodes to "A". Trailing spaces are cut before the soft-break "=" is looked for.
TEST(QuotedPrintableDecode, EscapesSoftBreaksAndUnderscores) {
  struct Case {
    const char* label;
    std::string text;
    int underscore;
    std::string want;
    int rc;
  } cases[] = {
      {"escape", "a=3Db", 0, "a=b", 1},
      {"lower-case digits", "=c3=a9", 0, "\xC3\xA9", 1},
      {"soft break", "abc=", 0, "abc", 0},
      {"soft break before spaces", "abc=   ", 0, "abc", 0},
      {"lone equals", "=", 0, "", 0},
      {"trailing spaces dropped", "a  ", 0, "a", 1},
      {"cut escape at end", "=4", 0, "=4", 1},
      {"not hex", "=4g", 0, "=4g", 1},
      {"equals then escape", "==41", 0, "=A", 1},
      {"nul byte", "a=00b", 0, std::string("a\0b", 3), 1},
      {"underscore as space", "a_b", 1, "a b", 1},
      {"underscore kept", "a_b", 0, "a_b", 1},
      {"escaped underscore", "=5F", 1, "_", 1},
      {"empty", "", 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int rc = -1;
    EXPECT_EQ(decode(c.text, c.underscore, &rc), c.want);
    EXPECT_EQ(rc, c.rc);
  }
}

// Capacity 3 leaves 2 bytes: "a", then "=3D" as "=", and the loop stops; the result stays 1 as
// there is no soft break.
TEST(QuotedPrintableDecode, StopsAtTheCapacity) {
  struct Case {
    int capacity;
    std::string want;
  } cases[] = {{1, ""}, {2, "a"}, {3, "a="}, {4, "a=b"}, {10, "a=bc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    int rc = -1;
    EXPECT_EQ(decode("a=3Dbc", 0, &rc, c.capacity), c.want);
    EXPECT_EQ(rc, 1);
  }
  char untouched = kMarker;
  int size = 0;
  // A zero capacity writes nothing to the output, yet the soft break is still reported and the
  // size set to 0.
  EXPECT_EQ(MIMEDecodeQuotedPrintable("abc=", 4, &untouched, &size), 0);
  EXPECT_EQ(untouched, kMarker);
  EXPECT_EQ(size, 0);
}

// Every byte but NUL survives a body-mode round trip; header mode keeps
// everything but the white space it turns into "_".
TEST(QuotedPrintable, RoundTrips) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(1522);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    int header = round % 2;
    std::string text(1 + rng() % 60, 'x');
    for (char& c : text) {
      do c = static_cast<char>(rng());
      while (c == '\0' || (header && strchr("\t\r\n\v\f", c) != nullptr));
    }
    // Rounds 0 and 1 of every four use utf-8 and rounds 2 and 3 none, so each mode meets both
    // charsets; 60 bytes escape to at most 180.
    std::string encoded = encode(text, header, round % 4 < 2 ? "utf-8" : nullptr, 1024);
    int rc = -1;
    // The encoder escapes "=" and a last space, so its output never ends in a soft break or a
    // trimmed space and the result is 1.
    EXPECT_EQ(decode(encoded, header, &rc, 1024), text);
    EXPECT_EQ(rc, 1);
  }
}

}  // namespace
