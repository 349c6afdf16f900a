// url_test.cpp - URL coding and the links to the action page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/html.h"

namespace {

// Each case gives the input, what CharToURL gives and what CharToURLForXml gives. A space becomes
// "+". Reserved characters, control bytes and bytes from 0x80 become "%" and two upper-case hex
// digits. "-_.!*" and the byte 0x7f pass unchanged. The XML form differs only in keeping "[" and
// "]".
TEST(CharToURL, EncodesReservedControlAndHighBytes) {
  struct Case {
    const char* text;
    const char* want;
    const char* xml;
  };
  const Case cases[] = {
      {"a b", "a+b", "a+b"},
      {"x@y.z", "x%40y.z", "x%40y.z"},
      {"[1]", "%5B1%5D", "[1]"},
      {"a+b=c&d", "a%2Bb%3Dc%26d", "a%2Bb%3Dc%26d"},
      {"\x01\x7f\x80\xff", "%01\x7f%80%FF", "%01\x7f%80%FF"},
      {";/?:@=&<>\"#%{}|\\^~'+(),", "%3B%2F%3F%3A%40%3D%26%3C%3E%22%23%25%7B%7D%7C%5C%5E%7E%27%2B%28%29%2C",
       "%3B%2F%3F%3A%40%3D%26%3C%3E%22%23%25%7B%7D%7C%5C%5E%7E%27%2B%28%29%2C"},
      {"-_.!*", "-_.!*", "-_.!*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[256];
    // CharToURL returns its output buffer, so one call can be nested inside another, as
    // URLToChar(CharToURLEx(...)) is below.
    EXPECT_EQ(CharToURL(c.text, out), out);
    EXPECT_STREQ(out, c.want);
    EXPECT_STREQ(CharToURLForXml(c.text, out), c.xml);
  }
}

TEST(CharToURL, EveryByteRoundTrips) {
  char text[256];
  // Byte 0 is left out because it would end the string, so the other 255 bytes fill text[0..254].
  for (int i = 1; i < 256; ++i) text[i - 1] = static_cast<char>(i);
  text[255] = '\0';
  // In the worst case each of the 255 bytes becomes three characters, plus the terminator: 766
  // bytes.
  char encoded[3 * 255 + 1];
  CharToURL(text, encoded);
  for (const char* p = encoded; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    EXPECT_TRUE(c >= 32 && c < 128 && c != ' ') << "byte " << int(c) << " left unencoded";
  }
  EXPECT_STREQ(URLToChar(encoded), text);
  char bounded[3 * 255 + 1];
  // With room for the worst case, the bounded encoder must cut nothing, so its output round-trips
  // as well.
  EXPECT_STREQ(URLToChar(CharToURLEx(text, bounded, sizeof bounded)), text);
}

// The extra characters are encoded along with the usual ones, and size counts the terminator. Each
// character, encoded or not, is written only while at least 4 bytes are left. For "a@b" with 5:
// "a" leaves 4, "%40" leaves 1, then "b" stops, giving "a%40" in exactly 5 bytes.
TEST(CharToURLEx2, ExtraCharactersAndRoom) {
  struct Case {
    const char* text;
    const char* extra;
    int size;
    const char* want;
  };
  const Case cases[] = {
      {"a.b-c", ".-", 64, "a%2Eb%2Dc"},
      {"abcdef", nullptr, 6, "abc"},       // stops with fewer than 4 bytes left
      {"a@b", nullptr, 6, "a%40"},         // "%40" needs 3 bytes; 5 of 6 were left
      {"a@b", nullptr, 5, "a%40"},
      {"a@b", nullptr, 4, "a"},
      {"abc", nullptr, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[80];
    // The 'Z' fill shows, through out[c.size] below, whether anything was written past the given
    // size.
    memset(out, 'Z', sizeof out);
    EXPECT_STREQ(CharToURLEx2(c.text, c.extra, out, c.size), c.want);
    EXPECT_EQ(out[c.size], 'Z');
  }
}

// A percent sign not followed by two hex digits is dropped and the characters after it are kept. A
// literal "+" decodes to a space, and hex digits of either case are accepted.
TEST(URLToChar, DecodesInPlace) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"%2B+%zz", "+ zz"},  // encoded plus, literal plus, stray percent
      {"a%41%4a%4A", "aAJJ"},
      {"50%", "50"},
      {"%4", "4"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[64];
    strcpy(buf, c.text);
    EXPECT_STREQ(URLToChar(buf), c.want);
  }
}

// A "scheme:address[?query]" link becomes an anchor to base, with scheme=address added after "?",
// or after "&" when base already holds a query. The link's own "?" becomes "&amp;". The title and
// link text show the decoded address without the query. An empty address, or no colon, copies the
// link unchanged and returns 0.
TEST(ActionURLSprintf, LinksToTheActionPage) {
  struct Case {
    const char* link;
    const char* base;
    int rewritten;
    const char* want;
  };
  const Case cases[] = {
      {"mailto:ann@example.com?subject=Hi%20there", "compose.html", 1,
       "<a title=\"ann@example.com\" href=\"compose.html?mailto=ann@example.com&amp;subject=Hi%20there\" "
       "target=\"w\">ann@example.com</a>"},
      {"mailto:ann@example.com", "do.cgi?id=7", 1,
       "<a title=\"ann@example.com\" href=\"do.cgi?id=7&mailto=ann@example.com\" target=\"w\">ann@example.com</a>"},
      // The display text is URL-decoded: a plus sign shows as a space.
      {"sms:+4917012", "c", 1, "<a title=\" 4917012\" href=\"c?sms=+4917012\" target=\"w\"> 4917012</a>"},
      // A quote decoded from the link is escaped in the title, the raw one in the href.
      {"mailto:a%22b\"c@x", "c", 1,
       "<a title=\"a&quot;b&quot;c@x\" href=\"c?mailto=a%22b&quot;c@x\" target=\"w\">a&quot;b&quot;c@x</a>"},
      {"mailto:", "c", 0, "mailto:"},
      {"no colon here", "c", 0, "no colon here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    char out[512];
    const int n = ActionURLSprintf(out, sizeof out, c.link, c.base, "w");
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(n, c.rewritten ? static_cast<int>(strlen(c.want)) : 0);
  }
}

// With 10 bytes the anchor is cut to 9 characters plus its terminator. The result counts what was
// written, not what was wanted, and out[10] keeps its 'Z'.
TEST(ActionURLSprintf, CutToTheBuffer) {
  char out[16];
  memset(out, 'Z', sizeof out);
  const int n = ActionURLSprintf(out, 10, "mailto:ann@example.com", "c", "w");
  EXPECT_EQ(n, 9);
  EXPECT_STREQ(out, "<a title=");
  EXPECT_EQ(out[10], 'Z');
}

TEST(HTMLActionURLSprintf, RewritesTheHref) {
  struct Case {
    const char* tag;
    int offset;
    const char* want;
    int consumed;
  };
  const Case cases[] = {
      {"<a href=\"mailto:ann@x.org\">", 3, "<a href=\"c?mailto=ann@x.org\" target=\"w\"", 23},
      {"<a href=mailto:ann@x.org>", 3, "<a href=\"c?mailto=ann@x.org\" target=\"w\"", 21},
      {"<a class=k HREF=\"SMS:+49 1\">", 11, "<a class=k href=\"c?sms= 49 1\" target=\"w\"", 16},
      {"<a href=\"pager:123?x=1\">", 3, "<a href=\"c?pager=123&amp;x=1\" target=\"w\"", 20},
      {"<a href=mailto:<ann@x.org>", 3, "<a href=\"c?mailto=&lt;ann@x.org&gt;\" target=\"w\"", 22},
      // A decoded quote cannot end the attribute.
      {"<a href=\"mailto:a%22onclick=x\">", 3, "<a href=\"c?mailto=a&quot;onclick=x\" target=\"w\"", 27},
      // A quoted value is read to its closing quote, so no part of it stays behind as an attribute.
      {"<a href=\"mailto:a onmouseover=x b\">", 3, "<a href=\"c?mailto=a onmouseover=x b\" target=\"w\"", 31},
      // An unquoted value ends where the browser ends it, quotes included.
      {"<a href=mailto:a\"onclick=x>", 3, "<a href=\"c?mailto=a&quot;onclick=x\" target=\"w\"", 23},
      {"<a href=\"http://x\">", 3, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    char out[512];
    int consumed = -1;
    const int n = HTMLActionURLSprintf(out, sizeof out, c.tag, c.offset, "c", "w", &consumed);
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(n, static_cast<int>(strlen(c.want)));
    EXPECT_EQ(consumed, c.consumed);
  }
}

// The output need keep only part of the 400-character address. But consumed covers the whole
// quoted value, so the " onclick=x" inside it is dropped rather than left behind after offset +
// consumed.
TEST(HTMLActionURLSprintf, LongAddressIsConsumedWhole) {
  std::string tag = "<a href=\"mailto:" + std::string(400, 'a') + " onclick=x\">";
  char out[2048];
  int consumed = 0;
  ASSERT_GT(HTMLActionURLSprintf(out, sizeof out, tag.c_str(), 3, "c", "w", &consumed), 0);
  EXPECT_EQ(tag.substr(3 + static_cast<size_t>(consumed)), ">");
  EXPECT_EQ(strstr(out, "onclick"), nullptr);  // cut with the rest of the address
  EXPECT_NE(strstr(out, std::string(254, 'a').c_str()), nullptr);
}

}  // namespace
